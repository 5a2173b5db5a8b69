#include "families/buffer_register.h"

#include <cstring>
#include <iterator>

#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "gfx/bitmap32.h"
#include "gfx/surfaces.h"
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

// Vertex buffers are not built yet: every vertex buffer index names none, which these report in their
// own words (non-fatal, the result stays -1 or undefined).
QD_BUILTIN(F_BufferCreateFromVertexBuffer) {
    RValue_SetReal(&result, -1);
    Error_Report("buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.", false);
}

QD_BUILTIN(F_BufferCreateFromVertexBufferExt) {
    RValue_SetReal(&result, -1);
    Error_Report("buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.", false);
}

QD_BUILTIN(F_BufferCopyFromVertexBuffer) {
    RValue_SetUndefined(&result);
    Error_Report("buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index", false);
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
};
static_assert(std::size(kBufferRows) == 39);
}  // namespace

void FunctionBuffer_Register() {
    Function_AddRows(kBufferRows);
}
