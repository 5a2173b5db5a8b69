// Models: script-built lists of three-dimensional drawing commands (primitives, vertices, shapes) kept in a
// table of indices, saved to and loaded from a small text format, and drawn at a position. The first draw
// with a texture replays the commands into a recorder node; later draws use the node's static GPU copy.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// One command: a code 0..15 and ten values; the integer fields (colours, closed, steps) hold integers.
struct SModelPrimitive {
    int32_t code = 0;
    union Value {
        float f;
        int32_t i;
    } values[10] = {};
};
enum {
    MODEL_BEGIN = 0, MODEL_END = 1, MODEL_VERTEX = 2, MODEL_VERTEX_COLOUR = 3, MODEL_VERTEX_TEXTURE = 4,
    MODEL_VERTEX_TEXTURE_COLOUR = 5, MODEL_VERTEX_NORMAL = 6, MODEL_VERTEX_NORMAL_COLOUR = 7,
    MODEL_VERTEX_NORMAL_TEXTURE = 8, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR = 9, MODEL_BLOCK = 10, MODEL_CYLINDER = 11,
    MODEL_CONE = 12, MODEL_ELLIPSOID = 13, MODEL_WALL = 14, MODEL_FLOOR = 15,
};
// Whether value k (0..9) of a command of that code is an integer field.
bool Model_IsIntegerField(int32_t code, int k);

// The text of a model (version 100): file layout ("%10.4f" fields) or buffer layout ("%.4f" fields, each
// line followed by a zero byte). Numbers are written the same in every locale.
std::string Model_Format(const std::vector<SModelPrimitive>& commands, bool bufferLayout);
// Reads the text: false when the first line is not "100" (commands then empty). Missing values of a line
// keep those of the line before; the announced count never reserves memory beyond the lines present.
bool Model_Parse(const uint8_t* data, size_t size, std::vector<SModelPrimitive>* commands);

int32_t Model_Create();
bool Model_Exists(int32_t index);
void Model_Destroy(int32_t index);
void Model_Clear(int32_t index);
// Adds a command; float values in order (integer fields given as their value), 10 at most.
void Model_AddPrimitive(int32_t index, int32_t code, std::initializer_list<double> values);
const std::vector<SModelPrimitive>* Model_Commands(int32_t index);
int Model_NodeCount(int32_t index);
// The recorder node i of a model (read-outs), or null.
const struct CRecorderNode* Model_Node(int32_t index, int i);
void Model_Draw(int32_t index, float x, float y, float z, int64_t texture);
// Replays since the model was made (for tests: a second draw with the same texture replays nothing).
uint64_t Model_ReplayCount();
bool Model_LoadFromFile(int32_t index, const char* path);
bool Model_LoadFromBuffer(int32_t index, int32_t buffer);
bool Model_SaveToFile(int32_t index, const char* path);
bool Model_SaveToBuffer(int32_t index, int32_t buffer);
void Models_ResetState();
