// Vertex buffers built by scripts: a buffer is begun with a vertex format, written element by element
// with typed writers, ended, and submitted as often as wanted with a primitive kind and a texture, through
// the vertex batch. A frozen buffer keeps only a static GPU copy and is drawn from it. Handles are indices
// into one table; a deleted handle is reused by the next create.
//
// The writers run in one of two modes. Validating (the default): every writer checks its arguments, the
// buffer, the pending begin and the format, and puts its value at its element's offset. Release mode
// (VertexFunctions_SetReleaseMode): writers append values in call order, checking only that the handle
// names a buffer being written and that the bytes fit, so that no mistake of a script touches memory
// outside the buffer. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

struct CTexture;
struct GpuBuffer;
class CVertexFormat;

struct CVertexBuffer {
    std::vector<uint8_t> data;      // CPU copy; empty once frozen
    uint32_t capacity = 0;          // bytes allocated for data (data.size())
    uint32_t used = 0;              // complete vertices (validating) or every written element (release)
    uint32_t elementsWritten = 0;   // elements appended since the begin (release mode)
    int32_t elementsPerVertex = 0;
    uint32_t appendLimit = 0;       // release mode: the bytes writers may fill (capacity between begin and end, else 0)
    uint32_t writeStride = 0;       // of the format being written
    uint32_t writtenMask = 0;       // element bits of the current vertex (validating mode)
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t writingFormat = -1;     // between vertex_begin and vertex_end
    int32_t format = -1;            // of the finished content
    GpuBuffer* gpu = nullptr;       // the static copy of a frozen buffer
};

constexpr uint32_t kVertexBufferDefaultSize = 32768;
constexpr uint32_t kVertexBufferMinSize = 256;

// A new buffer of `size` zero bytes; its handle.
int32_t VertexBuffer_Create(uint32_t size);
// A new finished buffer holding a copy of `bytes` (capacity max(size, minCapacity)), vertexCount vertices
// of the format; its handle.
int32_t VertexBuffer_CreateFrom(const uint8_t* bytes, uint32_t size, uint32_t minCapacity, const CVertexFormat& format,
                                int32_t vertexCount);
// The buffer behind a handle, or null (out of range or deleted).
CVertexBuffer* VertexBuffer_Get(int32_t handle);
bool VertexBuffer_Delete(int32_t handle);

// The texture a script's texture argument names: a texture index, -1 (none) or a page-item handle; a value
// that names nothing gives none.
CTexture* GR_Texture_FromArgument(int64_t value);

// Graphics shutdown: the GPU copy of every frozen buffer is released. The device is lost: the copies are
// forgotten (they died with it).
void VertexBuffer_ReleaseAllFrozen();
void VertexBuffer_ForgetAllFrozen();
// Every buffer deleted and the table emptied (the end of a run).
void VertexBuffer_FreeAll();

// Installs the release-mode writers (true) or the validating ones (false) of vertex_position ..
// vertex_ubyte4, vertex_submit and vertex_freeze.
void VertexFunctions_SetReleaseMode(bool on);
void VertexFunctions_Register();
