// Shader assets: the SHDR chunk read into the shader table (one CShader per non-empty entry, indexed in
// chunk order), each prepared into a program of the GPU layer (shader_programs.h) or given its error text,
// the pending and current shader, the uniform writers and the shader built-ins. A shader set by a script
// becomes pending; it is made current (its built-in uniforms filled) when anything needs it: at once in
// shader_set and shader_reset when it differs, and before any uniform write.
//
// SHDR body: count, then count entry offsets (file offsets; 0 = an empty entry that takes no index). An
// entry: name, type (bit 31: extended layout), six offsets for other targets, the vertex blob, the pixel
// blob, the attribute count n and n name offsets; extended: version, then (v >= 1) four offset-size pairs
// and (v >= 2) four more words. Every entry, name and blob must lie inside the chunk (names inside the
// file); one that does not is kept as a shader with the error text "Invalid shader". Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SShaderProgram;

// Built-in uniform handles of a shader (-1 when it declares none).
enum { SHADER_BASE_TEXTURE, SHADER_MATRICES, SHADER_LIGHTS_DIRECTION, SHADER_LIGHTS_POS_RANGE, SHADER_LIGHTS_COLOUR,
       SHADER_AMBIENT_COLOUR, SHADER_LIGHTING_ENABLED, SHADER_HANDLES };

struct CShader {
    int32_t index = 0;
    std::string name;
    int32_t type = 0;
    uint32_t otherTargets[6] = {};
    const uint8_t* vertexBlob = nullptr;  // inside the loaded game file; null when absent
    uint64_t vertexBlobSize = 0;          // bytes it may use (to the end of the chunk)
    const uint8_t* pixelBlob = nullptr;
    uint64_t pixelBlobSize = 0;
    uint32_t otherPairs[8] = {};
    uint32_t furtherOffsets[2] = {};
    bool hasError = false;
    std::string errorText;
    int32_t errorStage = 0;  // 0 vertex, 1 pixel
    std::vector<std::string> attributes;
    int32_t program = -1;
    int32_t handles[SHADER_HANDLES] = {-1, -1, -1, -1, -1, -1, -1};
};

// Reads the chunk body (file offsets; the body starts at bodyOffset of the file). Never fails the load.
bool Shader_Load(const uint8_t* file, uint32_t fileSize, uint32_t bodyOffset, uint32_t length);
int32_t Shader_Count();
CShader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
int32_t Shader_Find(const char* name);

// Makes the program of a shader and looks up its built-in handles; false with the error text set.
bool Shader_Prepare(CShader* shader);
int32_t Shader_FindSampler(const CShader* shader, const char* name);
int32_t Shader_FindUniform(const CShader* shader, const char* name);

void Shader_SetPending(CShader* shader);
// -1 selects none; an index outside the table reports "Illegal shader handle".
void Shader_Set(int32_t index);
void Shader_ApplyPending();
// A shader is pending (set by a script), whether or not it is current yet.
bool Shader_AnySet();
// The program of the current shader, null when there is none (or it has none).
SShaderProgram* Shader_CurrentProgram();
// The matrices changed: tk_Matrices of the current shader gets the five transform matrices.
void Shader_WriteMatrices();

// Uniform writers acting on the current shader; false when the handle, shader or program is not valid or
// the data does not fit the uniform.
bool Shader_SetUniformF(int32_t uniform, int count, const double* values);
bool Shader_SetUniformI(int32_t uniform, int count, const double* values);
bool Shader_SetUniformFArray(int32_t uniform, int count, const float* values);
bool Shader_SetUniformIArray(int32_t uniform, int count, const int32_t* values);
bool Shader_SetUniformMatrix(int32_t uniform, int count, const float* matrices);

// Every shader and program freed, no pending or current shader (the end of a run).
void Shader_FreeAll();

void ShaderFunctions_Register();
