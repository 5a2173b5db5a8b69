// User shader programs on the GPU layer: the parsed compiled-shader blobs of a shader asset (one vertex,
// one pixel), the vertex and pixel shaders made from their byte code, a CPU shadow copy and a GPU buffer
// for every constant buffer of both stages, the uniforms and samplers by name, and the input layouts of
// the program, one per vertex format, made on demand and cached (a failure too).
//
// A blob (all words little-endian u32, offsets from the blob's first byte, 0 = absent):
//   4 constant buffer count, 8 uniform count, 12 sampler count, 20 input element count, 24 byte-code size,
//   28 constant buffer table (20-byte entries: name, slot, -, -, size), 32 uniform table (32-byte entries:
//   name, buffer index in its stage, byte offset, size, kind, columns, rows, element count), 36 sampler
//   table (12-byte entries: name, slot, -), 44 input element table (20-byte entries: semantic, index, -, -, -),
//   48 byte code. Names are offsets of zero-terminated texts. Words 0, 16 and 40 are not read.
// Every count, offset and text is checked against the bytes the blob may use; one that does not fit makes
// the whole blob unusable.
//
// The OpenGL device cannot run the byte code these blobs carry: there program creation fails and the
// shader asset reports itself not compatible (drawing keeps the built-in shaders). The null device accepts
// any byte code, so the whole program (uniforms, handles, layouts, device reset) works on it. Main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GpuVertexShader;
struct GpuPixelShader;
struct GpuBuffer;
struct GpuInputLayout;

struct SShaderReflection {
    struct ConstantBuffer {
        std::string name;
        uint32_t slot, size;
    };
    struct Uniform {
        std::string name;
        uint32_t buffer, offset, size, kind, columns, rows, elements;
    };
    struct Sampler {
        std::string name;
        uint32_t slot;
    };
    struct Input {
        std::string semantic;
        uint32_t index;
    };
    std::vector<ConstantBuffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Sampler> samplers;
    std::vector<Input> inputs;
    std::vector<uint8_t> byteCode;
};

// Parses the blob at `blob`, which may use at most `size` bytes; false (out untouched or partly filled)
// when any table, text or the byte code does not lie inside them.
bool ShaderReflection_Parse(const uint8_t* blob, uint64_t size, SShaderReflection* out);

struct SShaderConstantBuffer {
    uint32_t slot, size;
    int stage;                    // 0 vertex, 1 pixel
    std::vector<uint8_t> shadow;  // the values written, kept over a device reset
    GpuBuffer* gpu = nullptr;
    bool dirty = true;
};
struct SShaderUniform {
    std::string name;
    uint32_t buffer;  // index into the program's buffers (pixel uniforms after the vertex buffers)
    uint32_t offset, size, kind, columns, rows, elements;
};
struct SShaderSampler {
    std::string name;
    uint32_t slot;
    bool pixel;
};
struct SShaderInput {
    int32_t usage;
    uint32_t index;
};

struct SShaderProgram {
    GpuVertexShader* vs = nullptr;
    GpuPixelShader* ps = nullptr;
    SShaderReflection vertex, pixel;
    std::vector<SShaderConstantBuffer> buffers;
    std::vector<SShaderSampler> samplers;
    std::vector<SShaderUniform> uniforms;
    std::vector<SShaderInput> inputs;
    struct CachedLayout {
        uint32_t key;  // vertex format id, or the stride of a built-in vertex kind (16, 24, 36)
        GpuInputLayout* layout;
    };
    std::vector<CachedLayout> layouts;
    int lastHit = -1;
};

// Usage code of a semantic name (case ignored; unknown names count as 4, texture coordinate).
int32_t ShaderUsage_FromSemantic(const char* semantic);

// Makes the program from two parsed blobs: its index, -1 when the vertex shader cannot be made, -2 when
// the pixel shader cannot.
int ShaderProgram_Create(const SShaderReflection& vertex, const SShaderReflection& pixel);
SShaderProgram* ShaderProgram_Get(int index);
int ShaderProgram_Count();

// Writes `length` bytes of values into a uniform's shadow copy (shaderType 1 transposes 4 x 4 matrices of
// kind 5); false, with the console line, when the data is too little or too much for the uniform.
bool ShaderProgram_WriteUniform(SShaderProgram* p, int uniform, const void* data, uint32_t length, int shaderType);
// Before a draw with the program: dirty shadow copies are uploaded, every buffer bound to its slot.
void ShaderProgram_Bind(SShaderProgram* p);
// The program's input layout for a vertex format id or built-in vertex kind; null when it cannot be made
// (reported once on the console, then cached).
GpuInputLayout* ShaderProgram_GetInputLayout(SShaderProgram* p, uint32_t key);

// Device reset: the device objects are released (or forgotten, when their device is already gone) and
// made again from the kept byte code; the shadow copies stay, and reach the new buffers at the next bind.
void ShaderProgram_ReleaseAll();
void ShaderProgram_ForgetAll();
void ShaderProgram_RestoreAll();
// Every program destroyed (the end of a run).
void ShaderProgram_FreeAll();
