// Vertex formats made by scripts: a format is opened, given elements one by one (each at the offset
// after the ones before it) and closed, which gives its id (0x1000000 | n, never reused). Finished formats
// are immutable and live in one table until deleted or until the end of the run; only one format can be
// under construction at a time. Vertex buffers validate their writers against a format, the batcher draws
// with its stride and usage mask, and input layouts are built from its input elements.
// Vertex data described by a format is in the host's (little-endian) byte order. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_device.h"

// Element types (1 float1 .. 4 float4, 5 colour, 6 ubyte4) and usage codes (1 position, 2 colour,
// 3 normal, 4 texture coordinate, 5 .. 14 the other shader semantics).
enum : int32_t {
    VTYPE_FLOAT1 = 1, VTYPE_FLOAT2, VTYPE_FLOAT3, VTYPE_FLOAT4, VTYPE_COLOUR, VTYPE_UBYTE4,
};
enum : int32_t {
    VUSAGE_POSITION = 1, VUSAGE_COLOUR, VUSAGE_NORMAL, VUSAGE_TEXCOORD, VUSAGE_LAST = 14,
};

struct SVertexElement {
    int32_t offset;
    int32_t type;
    int32_t usage;
    uint32_t bit;  // 1 << position among the elements; 0 from the 33rd on
};

class CVertexFormat {
public:
    int32_t id = 0;
    std::vector<SVertexElement> elements;
    std::vector<GpuInputElement> inputElements;  // built when the format is ended
    uint32_t elementMask = 0;
    int32_t stride = 0;
    uint32_t usageMask = 0;

    int32_t ElementCount() const { return int32_t(elements.size()); }
    void AddElement(int32_t type, int32_t usage, uint32_t bit);
};

// Bytes of an element type, 0 for a type outside 1..6.
int32_t VertexElement_Size(int32_t type);
GpuFormat VertexElement_GpuFormat(int32_t type);
// The shader semantic of a usage code ("POSITION" .. "SAMPLE"), "INVALID" outside 1..14.
const char* VertexUsage_Semantic(int32_t usage);

// The finished format with this id, or null (a deleted or never-made id).
CVertexFormat* VertexFormat_Find(int32_t id);

// The operations behind the built-ins; each reports its own failures (not fatal) and then does nothing.
void VertexFormat_Begin();
// A fixed add (type and usage of position, position_3d, colour, normal or texcoord); `name` is the
// built-in named in the messages.
void VertexFormat_AddFixed(int32_t type, int32_t usage, const char* name);
void VertexFormat_AddCustom(int32_t type, int32_t usage);
// The id of the closed format, or -1 when none was open.
int32_t VertexFormat_End();
void VertexFormat_Delete(int32_t id);

// Every format deleted, the open one too, and the id counter back to 0 (the end of a run).
void VertexFormat_FreeAll();

void VertexFormatFunctions_Register();
