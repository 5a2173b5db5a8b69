#include "families/buffer_register.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "gfx/bitmap32.h"
#include "gfx/surfaces.h"
#include "gfx/vertex_buffers.h"
#include "gfx/vertex_formats.h"
#include "io/buffer.h"
#include "io/buffer_builtins.h"

namespace {
// The buffer and surface of a surface copy; null after the fatal error that names the bad one.
IBuffer* SurfaceCopyArgs(BuiltinArgs& a, int32_t* surface) {
    IBuffer* b = BufferArg(a.Int());
    if (!b) return nullptr;
    *surface = a.Int();
    if (!GR_Surface_Exists(*surface)) {
        Error_Fatal("surface does not exist %d", *surface);
        return nullptr;
    }
    return b;
}
}  // namespace

// The surface's w x h RGBA pixels, row by row to the offset, each row followed by the row gap; nothing
// when they do not fit between the offset and the end of the buffer.
QD_BUILTIN(F_BufferGetSurface) {
    BuiltinArgs a{args, argc};
    int32_t surface = -1;
    IBuffer* b = SurfaceCopyArgs(a, &surface);
    if (!b) return;
    a.Skip();  // the mode is not used
    const int64_t offset = a.Int(), gap = a.Int();
    RValue_SetUndefined(&result);
    const int64_t w = GR_Surface_GetWidth(surface), h = GR_Surface_GetHeight(surface);
    if (w <= 0 || h <= 0 || offset < 0 || gap < 0) return;
    const int64_t row = w * 4;
    if (offset + h * row + (h - 1) * gap > b->Size()) return;
    uint8_t* pixels = GR_Texture_ReadPixels(GR_Surface_GetD3DTexture(surface), 0, 0, int32_t(w), int32_t(h));
    if (!pixels) return;
    for (int64_t y = 0; y < h; ++y) std::memcpy(b->Data() + offset + y * (row + gap), pixels + y * row, size_t(row));
    QD_FREE(pixels);
}

// w x h pixels contiguous from the offset into the surface at (0, 0); the mode and the row gap are not used.
QD_BUILTIN(F_BufferSetSurface) {
    BuiltinArgs a{args, argc};
    int32_t surface = -1;
    IBuffer* b = SurfaceCopyArgs(a, &surface);
    if (!b) return;
    a.Skip();
    const int64_t offset = a.Int();
    RValue_SetUndefined(&result);
    const int64_t w = GR_Surface_GetWidth(surface), h = GR_Surface_GetHeight(surface);
    if (w <= 0 || h <= 0 || offset < 0 || offset + w * h * 4 > b->Size()) return;
    GR_Texture_WritePixels(b->Data() + offset, GR_Surface_GetTexture(surface), 0, 0, int32_t(w), int32_t(h));
}

namespace {
// The vertex buffer a copy reads, with its format: null after the message (not fatal) naming why, each
// message with the built-in's name in front.
const CVertexBuffer* SourceVertexBuffer(const char* name, int32_t handle, const char* missing, const char* noun,
                                        const CVertexFormat** format) {
    char message[160];
    const CVertexBuffer* vb = VertexBuffer_Get(handle);
    if (!vb) {
        snprintf(message, sizeof message, "%s: %s", name, missing);
    } else if (vb->frozen) {
        snprintf(message, sizeof message, "%s: Can't %s frozen vertex buffer.", name, noun);
    } else if (vb->vertexCount <= 0 || vb->format == -1) {
        snprintf(message, sizeof message, "%s: Can't %s empty vertex buffer.", name, noun);
    } else {
        *format = VertexFormat_Find(vb->format);
        return vb;
    }
    Error_Report(message, false);
    return nullptr;
}

// The vertex bytes a copy may read: never past what the buffer holds.
int64_t VertexBytes(const CVertexBuffer& vb) { return int64_t(vb.used); }

void Report(const char* name, const char* what) {
    char message[160];
    snprintf(message, sizeof message, "%s: %s", name, what);
    Error_Report(message, false);
}

// (start vertex, vertex count) checked and cut to the vertices after the start; false after the message.
bool VertexRange(const char* name, const CVertexBuffer& vb, int32_t start, int32_t* count) {
    if (*count <= 0) {
        Report(name, "Specified number of verts invalid.");
        return false;
    }
    if (start < 0 || start >= vb.vertexCount) {
        Report(name, "Specified start vertex out of range.");
        return false;
    }
    *count = std::min(*count, vb.vertexCount - start);
    return true;
}

// The vertex buffer a new byte buffer copies from, with the new buffer's alignment in range; null after the
// message.
const CVertexBuffer* CopySource(const char* name, int32_t handle, int32_t alignment, const CVertexFormat** format) {
    const CVertexBuffer* vb = SourceVertexBuffer(name, handle, "Specified vertex buffer doesn't exist.", "create buffer from", format);
    if (!vb) return nullptr;
    if (alignment < 1 || alignment > 1024) {
        Report(name, "Illegal alignment size");
        return nullptr;
    }
    return vb;
}

// A byte buffer holding vertices of a vertex buffer: its id, or -1 after the message.
int32_t NewBufferFromVertices(const CVertexBuffer& vb, int64_t offset, int64_t bytes, int32_t kind, int32_t alignment) {
    const int32_t id = Buffer_Create(bytes, kind, alignment);
    IBuffer* b = Buffer_Get(id);
    if (!b) {
        Error_Report("buffer_create_from_vertex_buffer: Error occurred created buffer", false);
        return -1;
    }
    IBuffer::CopyIn(b, vb.data.data(), VertexBytes(vb), offset, bytes, 0, false, false, false);
    return id;
}
}  // namespace

QD_BUILTIN(F_BufferCreateFromVertexBuffer) {
    RValue_SetReal(&result, -1);
    const char* name = "buffer_create_from_vertex_buffer";
    BuiltinArgs a{args, argc};
    const int32_t handle = a.Int(), kind = a.Int(), alignment = a.Int();
    const CVertexFormat* f = nullptr;
    const CVertexBuffer* vb = CopySource(name, handle, alignment, &f);
    if (!vb) return;
    const int64_t bytes = f ? std::min<int64_t>(int64_t(vb->vertexCount) * f->stride, VertexBytes(*vb)) : VertexBytes(*vb);
    const int32_t id = NewBufferFromVertices(*vb, 0, bytes, kind, alignment);
    if (id >= 0) RValue_SetReal(&result, id);
}

QD_BUILTIN(F_BufferCreateFromVertexBufferExt) {
    RValue_SetReal(&result, -1);
    const char* name = "buffer_create_from_vertex_buffer_ext";
    BuiltinArgs a{args, argc};
    const int32_t handle = a.Int(), kind = a.Int(), alignment = a.Int(), start = a.Int();
    int32_t count = a.Int();
    const CVertexFormat* f = nullptr;
    const CVertexBuffer* vb = CopySource(name, handle, alignment, &f);
    if (!vb) return;
    if (!VertexRange(name, *vb, start, &count)) return;
    if (!f || f->stride <= 0) {
        Report(name, "vertex format is invalid.");
        return;
    }
    const int64_t offset = int64_t(start) * f->stride;
    const int64_t bytes = std::min<int64_t>(int64_t(count) * f->stride, std::max<int64_t>(VertexBytes(*vb) - offset, 0));
    const int32_t id = NewBufferFromVertices(*vb, offset, bytes, kind, alignment);
    if (id >= 0) RValue_SetReal(&result, id);
}

QD_BUILTIN(F_BufferCopyFromVertexBuffer) {
    RValue_SetUndefined(&result);
    const char* name = "buffer_copy_from_vertex_buffer";
    BuiltinArgs a{args, argc};
    const int32_t handle = a.Int(), start = a.Int();
    int32_t count = a.Int();
    const int32_t dest = a.Int();
    const int64_t destOffset = a.Int64();
    const CVertexFormat* f = nullptr;
    const CVertexBuffer* vb = SourceVertexBuffer(name, handle, "Illegal Vertex Buffer Index", "copy from", &f);
    if (!vb || !VertexRange(name, *vb, start, &count)) return;
    if (!f || f->stride <= 0) {
        Report(name, "vertex format is invalid.");
        return;
    }
    IBuffer* b = Buffer_Get(dest);
    if (!b) {
        Report(name, "Illegal Destination Buffer Index");
        return;
    }
    const int64_t offset = int64_t(start) * f->stride;
    const int64_t bytes = std::min<int64_t>(int64_t(count) * f->stride, std::max<int64_t>(VertexBytes(*vb) - offset, 0));
    IBuffer::CopyIn(b, vb->data.data(), VertexBytes(*vb), offset, bytes, destOffset, b->Kind() == eBuffer_Grow,
                    b->Kind() == eBuffer_Wrap, false);
}

namespace {
// The byte buffer and format of a vertex buffer made from bytes; null after the fatal error.
IBuffer* FromBufferArgs(const char* name, int argc, int expected, BuiltinArgs& a, const CVertexFormat** format) {
    char message[160];
    if (argc != expected) {
        snprintf(message, sizeof message, "%s: Illegal argument count", name);
        Error_Report(message, true);
        return nullptr;
    }
    IBuffer* b = Buffer_Get(a.Int());
    if (!b) {
        snprintf(message, sizeof message, "%s: specified buffer doesn't exists", name);
        Error_Report(message, true);
        return nullptr;
    }
    *format = VertexFormat_Find(a.Int());
    if (!*format) {
        snprintf(message, sizeof message, "%s: specified vertex format doesn't exist", name);
        Error_Report(message, true);
        return nullptr;
    }
    // A format ended without elements has no vertex size to count vertices by.
    if ((*format)->stride <= 0) {
        snprintf(message, sizeof message, "%s: specified vertex format has no elements", name);
        Error_Report(message, true);
        return nullptr;
    }
    return b;
}
}  // namespace

QD_BUILTIN(F_VertexCreateBufferFromBuffer) {
    RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const CVertexFormat* f = nullptr;
    IBuffer* b = FromBufferArgs("vertex_create_buffer_from_buffer", argc, 2, a, &f);
    if (!b) return;
    const int64_t used = std::clamp<int64_t>(b->UsedSize(), 0, b->Size());
    if (used > int64_t(UINT32_MAX)) {
        Error_Report("vertex_create_buffer_from_buffer: could not create vertex buffer", true);
        return;
    }
    RValue_SetReal(&result, VertexBuffer_CreateFrom(b->Data(), uint32_t(used), kVertexBufferMinSize, *f,
                                                    int32_t(used / f->stride)));
}

QD_BUILTIN(F_VertexCreateBufferFromBufferExt) {
    RValue_SetReal(&result, -1);
    const char* name = "vertex_create_buffer_from_buffer_ext";
    BuiltinArgs a{args, argc};
    const CVertexFormat* f = nullptr;
    IBuffer* b = FromBufferArgs(name, argc, 4, a, &f);
    if (!b) return;
    const int64_t offset = a.Int64(), count = a.Int64();
    const int64_t size = count * f->stride;
    const bool wraps = b->Kind() == eBuffer_Wrap;
    // The part read lies in the byte buffer (a wrap buffer goes round at most once).
    if (offset < 0 || count < 0 || offset > b->Size() || size > b->Size() || (!wraps && size > b->Size() - offset)) {
        Error_Report("vertex_create_buffer_from_buffer_ext: specified offset or vertex count out of range", true);
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int64_t i = 0; i < size; ++i) bytes[size_t(i)] = b->Data()[(offset + i) % b->Size()];
    RValue_SetReal(&result, VertexBuffer_CreateFrom(bytes.data(), uint32_t(size), 0, *f, int32_t(count)));
}

namespace {
const BuiltinRow kBufferRows[] = {
    {"buffer_create", F_BufferCreate, 3},
    {"buffer_delete", F_BufferDelete, 1},
    {"buffer_write", F_BufferWrite, 3},
    {"buffer_read", F_BufferRead, 2},
    {"buffer_poke", F_BufferPoke, 4},
    {"buffer_peek", F_BufferPeek, 3},
    {"buffer_seek", F_BufferSeek, 3},
    {"buffer_save", F_BufferSave, 2},
    {"buffer_save_ext", F_BufferSaveExt, 4},
    {"buffer_load", F_BufferLoad, 1},
    {"buffer_load_ext", F_BufferLoadExt, 3},
    {"buffer_load_partial", F_BufferLoadPartial, 5},
    {"buffer_save_async", F_BufferSaveAsync, 4},
    {"buffer_load_async", F_BufferLoadAsync, 4},
    {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
    {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
    {"buffer_async_group_option", F_BufferAsyncGroupOption, 2},
    {"buffer_copy", F_BufferCopy, 5},
    {"buffer_exists", F_BufferExists, 1},
    {"buffer_get_type", F_BufferGetType, 1},
    {"buffer_get_alignment", F_BufferGetAlignment, 1},
    {"buffer_fill", F_BufferFill, 5},
    {"buffer_get_size", F_BufferGetSize, 1},
    {"buffer_tell", F_BufferTell, 1},
    {"buffer_resize", F_BufferResize, 2},
    {"buffer_md5", F_BufferMd5, 3},
    {"buffer_sha1", F_BufferSha1, 3},
    {"buffer_base64_encode", F_BufferBase64Encode, 3},
    {"buffer_base64_decode", F_BufferBase64Decode, 1},
    {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
    {"buffer_sizeof", F_BufferSizeof, 1},
    {"buffer_get_address", F_BufferGetAddress, 1},
    {"buffer_get_surface", F_BufferGetSurface, 5},
    {"buffer_set_surface", F_BufferSetSurface, 5},
    {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
    {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
    {"buffer_compress", F_BufferCompress, 3},
    {"buffer_decompress", F_BufferDecompress, 1},
    // The vertex buffers made from byte buffers (their family is the vertex buffers').
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4},
};
static_assert(std::size(kBufferRows) == 41);
}  // namespace

void FunctionBuffer_Register() {
    Function_AddRows(kBufferRows);
}
