/*
 * Keeps a table of vertex buffers addressed by integer handles, and implements the built-in
 * functions that fill, freeze, draw and delete them. A buffer goes through vertex_begin, element
 * writes and vertex_end; it is then submitted from its CPU bytes through the batch, or frozen into
 * an immutable GPU buffer that is drawn directly. Validating writers place an element by its type
 * and usage in the format and report misuse, while release-mode writers append bytes in call order
 * and quietly skip what they cannot write. Both kinds share `used`: for the first it is the start
 * of the current vertex, for the second the end of the last element. `writingFormat` is -1 outside
 * a begin/end pair, and vertex_end moves it to `format`, which submit and freeze read.
 */
#include "gfx/vertex_buffers.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/error_report.h"
#include "core/fresh_state.h"
#include "core/function_registry.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/shader_assets.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "gfx/vertex_formats.h"
#include "platform/gpu/gpu_device.h"

namespace {
struct VertexBufferState {
    // The index is the handle. A null entry is a free slot that VertexBuffer_Create may hand out
    // again.
    std::vector<std::unique_ptr<CVertexBuffer>> table;
};
VertexBufferState g_VBuffers;

// Callers still return straight after this, leaving the buffer as it was, so no path relies on the
// report ending the program.
void VBufferFatal(const char* message) { Error_Report(message, true); }

// Room for `need` more bytes after what is used: capacity grows by half plus one vertex.
void VBufferGrow(CVertexBuffer* b, uint32_t stride, uint32_t need) {
    // The subtraction is unsigned, so it relies on `used` never passing `capacity`.
    if (b->capacity - b->used >= need) return;
    // With capacity 100, used 90, stride 20 and need 20 this gives 100 + 50 + 20 = 170; the max
    // below matters only when `need` is larger than that step. The sum is 64-bit so that it cannot
    // wrap.
    uint64_t cap = uint64_t(b->capacity) + b->capacity / 2 + stride;
    cap = std::max<uint64_t>(cap, uint64_t(b->used) + need);
    // May move the bytes, so a pointer into `data` has to be taken after growing. New bytes are
    // zero, and `capacity` is kept equal to the size of `data`.
    b->data.resize(size_t(cap), 0);
    b->capacity = uint32_t(cap);
}

// The complete vertices of a buffer: counted by the validating writers as they go, or, while release-mode
// writers append, the whole vertices among the elements appended.
int32_t WrittenCount(const CVertexBuffer& b) {
    // Validating writers leave elementsWritten at 0, so their own vertexCount is used. Outside a
    // begin the stored count is final.
    if (b.writingFormat == -1 || b.elementsWritten == 0 || b.elementsPerVertex <= 0) return b.vertexCount;
    // Seven elements appended at three per vertex count as 2 vertices; the seventh element is left
    // out.
    return int32_t(std::min<uint32_t>(b.elementsWritten / uint32_t(b.elementsPerVertex), INT32_MAX));
}

// ---- writers: validating mode --------------------------------------------------------------------

// The buffer a validating writer writes into (argument 0), or null after the fatal error naming why.
CVertexBuffer* WriterBuffer(const RValue* args, int argc, int expected) {
    // The count is checked before the handle is read. `expected` includes the buffer argument
    // itself.
    if (argc != expected) {
        VBufferFatal("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    CVertexBuffer* b = VertexBuffer_Get(BuiltinArgs{args, argc}.Int());
    if (!b || b->frozen) {
        VBufferFatal("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    if (b->writingFormat == -1) {
        VBufferFatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    return b;
}

// Where the value of the first unwritten element of this type (and usage, when usage > 0) goes in the
// current vertex, or null after the fatal error. `Done` completes the write.
struct Slot {
    // `at` points into the buffer's data, so a slot is good only until the buffer next grows; the
    // writers fill it and finish at once.
    CVertexBuffer* buffer;
    const CVertexFormat* format;
    uint32_t bit;
    uint8_t* at;
};
// Elements may be written in an order other than the format's, because each has its own bit in
// writtenMask. A usage of 0 matches on type alone: in a format with two FLOAT2 elements, two
// vertex_float2 calls fill the first and then the second.
bool FindSlot(CVertexBuffer* b, int32_t type, int32_t usage, Slot* out) {
    const CVertexFormat* f = VertexFormat_Find(b->writingFormat);
    if (!f) {
        VBufferFatal("VERTEX BUILDER: vertex format invalid\n\n");
        return false;
    }
    // An empty mask means a new vertex starts here, so room for all of it is made once and its
    // later elements fit without growing.
    if (b->writtenMask == 0) VBufferGrow(b, uint32_t(f->stride), uint32_t(f->stride));
    bool matched = false;
    for (const SVertexElement& e : f->elements) {
        if (e.type != type || (usage > 0 && e.usage != usage)) continue;
        matched = true;
        // Already filled in this vertex; a later element of the same type may still be free, so
        // the search goes on.
        if (b->writtenMask & e.bit) continue;
        // A vertex is always whole inside the data (grown above before its first element).
        if (uint64_t(b->used) + uint64_t(e.offset) + uint64_t(VertexElement_Size(e.type)) > b->capacity)
            VBufferGrow(b, uint32_t(f->stride), uint32_t(f->stride));
        *out = Slot{b, f, e.bit, b->data.data() + b->used + e.offset};
        return true;
    }
    // Reaching this point with `matched` set means that every element of this kind is already
    // filled and the vertex still lacks some other element.
    VBufferFatal(matched ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                  : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return false;
}
// Records the element, and closes the vertex once the mask holds all of the format's bits. `used`
// moves on only then, so a half-written vertex is never counted and its offsets stay relative to
// one start.
void VBufferDone(const Slot& s) {
    CVertexBuffer* b = s.buffer;
    b->writtenMask |= s.bit;
    if (b->writtenMask == s.format->elementMask) {
        b->writtenMask = 0;
        b->vertexCount += 1;
        b->used += uint32_t(s.format->stride);
    }
}

// N is the number of floats after the buffer argument. The values are read only once WriterBuffer
// has accepted the argument count.
template <int N>
void WriteFloats(RValue& result, const RValue* args, int argc, int32_t type, int32_t usage) {
    RValue_SetReal(&result, 0);
    CVertexBuffer* b = WriterBuffer(args, argc, N + 1);
    if (!b) return;
    BuiltinArgs a{args, argc};
    a.Skip();
    float v[N];
    for (float& f : v) f = a.Float();
    Slot s;
    if (!FindSlot(b, type, usage, &s)) return;
    memcpy(s.at, v, sizeof v);
    VBufferDone(s);
}

// The caller works out `value` beforehand and passes 0 when its argument count is wrong;
// WriterBuffer then reports that count before the value can be stored.
void WriteU32(RValue& result, const RValue* args, int argc, int expected, uint32_t value, int32_t type, int32_t usage) {
    RValue_SetReal(&result, 0);
    CVertexBuffer* b = WriterBuffer(args, argc, expected);
    if (!b) return;
    Slot s;
    if (!FindSlot(b, type, usage, &s)) return;
    memcpy(s.at, &value, 4);
    VBufferDone(s);
}

// Replaces the top byte of the colour with alpha scaled to 0..255, clamped and truncated: colour
// 0x0000FF with alpha 0.5 gives 127.5, so byte 127 and 0x7F0000FF.
uint32_t ColourWithAlpha(uint32_t colour, float alpha) {
    const float a = alpha * 255.0f;
    const int32_t byte = a >= 255.0f ? 255 : a <= 0.0f ? 0 : int32_t(a);  // NaN gives 0
    return (colour & 0xFFFFFFu) | uint32_t(byte) << 24;
}

// The first value goes to the lowest byte: 1, 2, 3, 4 pack to 0x04030201. Each value is masked to
// 8 bits rather than clamped, so 256 becomes 0.
uint32_t Ubyte4(const RValue* args, int argc) {
    BuiltinArgs a{args, argc};
    a.Skip();
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) packed |= (a.Uint(0) & 0xFFu) << (8 * i);
    return packed;
}

QD_BUILTIN(F_VertexPosition) { WriteFloats<2>(result, args, argc, VTYPE_FLOAT2, VUSAGE_POSITION); }
QD_BUILTIN(F_VertexPosition3d) { WriteFloats<3>(result, args, argc, VTYPE_FLOAT3, VUSAGE_POSITION); }
QD_BUILTIN(F_VertexTexcoord) { WriteFloats<2>(result, args, argc, VTYPE_FLOAT2, VUSAGE_TEXCOORD); }
QD_BUILTIN(F_VertexNormal) { WriteFloats<3>(result, args, argc, VTYPE_FLOAT3, VUSAGE_NORMAL); }
QD_BUILTIN(F_VertexFloat1) { WriteFloats<1>(result, args, argc, VTYPE_FLOAT1, 0); }
QD_BUILTIN(F_VertexFloat2) { WriteFloats<2>(result, args, argc, VTYPE_FLOAT2, 0); }
QD_BUILTIN(F_VertexFloat3) { WriteFloats<3>(result, args, argc, VTYPE_FLOAT3, 0); }
QD_BUILTIN(F_VertexFloat4) { WriteFloats<4>(result, args, argc, VTYPE_FLOAT4, 0); }
QD_BUILTIN(F_VertexColour) {
    uint32_t c = 0;
    // Arguments are read only when they are all there; otherwise WriteU32 gets the real count and
    // reports it.
    if (argc == 3) {
        BuiltinArgs a{args, argc};
        a.Skip();
        const uint32_t colour = a.Uint();
        c = ColourWithAlpha(colour, a.Float());
    }
    WriteU32(result, args, argc, 3, c, VTYPE_COLOUR, VUSAGE_COLOUR);
}
QD_BUILTIN(F_VertexArgb) {
    const uint32_t c = argc == 2 ? BuiltinArgs{args, argc}.At(1).Uint() : 0;
    WriteU32(result, args, argc, 2, c, VTYPE_COLOUR, VUSAGE_COLOUR);
}
QD_BUILTIN(F_VertexUbyte4) {
    const uint32_t c = argc == 5 ? Ubyte4(args, argc) : 0;
    WriteU32(result, args, argc, 5, c, VTYPE_UBYTE4, 0);
}

// ---- writers: release mode ---------------------------------------------------------------------

// Room for an element of n bytes that did not fit below appendLimit: grows a buffer being written (by
// whole vertices) and gives false for one that is not being written.
[[gnu::noinline]] bool AppendRoom(CVertexBuffer* b, uint32_t n) {
    // A buffer outside a begin has appendLimit 0, so each append to it ends up here and is
    // refused.
    if (b->writingFormat == -1) return false;
    // Taking the larger of the two covers an element bigger than the format's whole vertex, which
    // is possible because these writers do not check the format.
    VBufferGrow(b, b->writeStride, std::max(b->writeStride, n));
    b->appendLimit = b->capacity;
    return true;
}

// The n bytes the next element of a buffer being written goes to, appended in call order; null when the
// handle names no buffer being written. One comparison covers both the pending begin and the room left,
// since appendLimit is 0 outside a begin; the vertex count is taken from the elements at the end.
inline uint8_t* AppendSlot(const RValue* args, int argc, uint32_t n) {
    // A missing handle reads as -1, which VertexBuffer_Get turns into null.
    CVertexBuffer* b = VertexBuffer_Get(BuiltinArgs{args, argc}.Int(-1));
    if (!b) return nullptr;
    if (uint64_t(b->used) + n > b->appendLimit && !AppendRoom(b, n)) return nullptr;
    // Taken after AppendRoom, since growing may have moved the data.
    uint8_t* p = b->data.data() + b->used;
    b->used += n;
    b->elementsWritten += 1;
    return p;
}

// The floats are read before the slot is claimed, and missing ones count as 0. Nothing here
// compares N with the format, so the calls must follow the format's element order for the vertices
// to come out right.
template <int N>
void AppendFloats(const RValue* args, int argc) {
    BuiltinArgs a{args, argc};
    a.Skip();
    float v[N];
    for (float& f : v) f = a.Float(0.0f);
    if (uint8_t* p = AppendSlot(args, argc, sizeof v)) memcpy(p, v, sizeof v);
}
void AppendU32(const RValue* args, int argc, uint32_t value) {
    if (uint8_t* p = AppendSlot(args, argc, 4)) memcpy(p, &value, 4);
}

// The release-mode handlers report no errors and leave `result` untouched, unlike their validating
// counterparts, which set it to 0.
QD_BUILTIN(F_VertexPositionFast) { AppendFloats<2>(args, argc); }
QD_BUILTIN(F_VertexPosition3dFast) { AppendFloats<3>(args, argc); }
QD_BUILTIN(F_VertexTexcoordFast) { AppendFloats<2>(args, argc); }
QD_BUILTIN(F_VertexNormalFast) { AppendFloats<3>(args, argc); }
QD_BUILTIN(F_VertexFloat1Fast) { AppendFloats<1>(args, argc); }
QD_BUILTIN(F_VertexFloat2Fast) { AppendFloats<2>(args, argc); }
QD_BUILTIN(F_VertexFloat3Fast) { AppendFloats<3>(args, argc); }
QD_BUILTIN(F_VertexFloat4Fast) { AppendFloats<4>(args, argc); }
// A colour argument read as the getter reads it, without the call when it is a real (the usual case).
uint32_t ColourArgument(BuiltinArgs& a) {
    const RValue* v = a.Has() ? &a.args[a.next] : nullptr;
    if (v && (v->kind & KIND_MASK) == VALUE_REAL) {
        a.Skip();
        const double d = v->val;
        // Casting a double outside the target's range is undefined in C++, so negative, huge and
        // NaN values go through Double_Low32 instead.
        return d >= 0.0 && d < 4294967296.0 ? uint32_t(d) : Double_Low32(d);
    }
    return a.Uint(0);
}

QD_BUILTIN(F_VertexColourFast) {
    BuiltinArgs a{args, argc};
    a.Skip();
    const uint32_t colour = ColourArgument(a);
    AppendU32(args, argc, ColourWithAlpha(colour, a.Float(0.0f)));
}
QD_BUILTIN(F_VertexArgbFast) { AppendU32(args, argc, BuiltinArgs{args, argc}.At(1).Uint(0)); }
QD_BUILTIN(F_VertexUbyte4Fast) { AppendU32(args, argc, Ubyte4(args, argc)); }

// ---- submit and freeze ---------------------------------------------------------------------------

// Draws a frozen buffer's GPU copy.
void DrawFrozen(const CVertexBuffer& b, int kind, CTexture* texture) {
    // `gpu` is null on a frozen buffer once the device objects have been released or forgotten;
    // such a buffer draws nothing.
    if (!b.gpu || b.vertexCount <= 0) return;
    // Flushed before the texture is changed, so that vertices batched earlier are drawn ahead of
    // this buffer and with their own state.
    GR_Batch_Flush();
    GR_D3D_SetTexture(GR_Batch_TextureStage(), texture);
    GR_Batch_Draw(kind, uint32_t(b.vertexCount), 0, uint32_t(b.format), b.gpu);
}

// Sends the complete vertices of an unfrozen buffer through the batch, in one request when they fit,
// else in chunks of whole primitives (lists only).
void SubmitVertices(const CVertexBuffer& b, const CVertexFormat& f, int kind, CTexture* texture) {
    // Used as a divisor below; Submit has already turned away formats whose stride is not
    // positive.
    const uint32_t stride = uint32_t(f.stride);
    // Never more vertices than the data holds (release-mode writes need not match the format).
    uint32_t count = std::min<uint32_t>(uint32_t(std::max(b.vertexCount, 0)), b.used / stride);
    // A list sends whole primitives only: vertices left over would join the next request that extends the
    // batch, and make a primitive of vertices from two submits.
    const uint32_t per = kind == PRIM_POINTLIST ? 1 : kind == PRIM_LINELIST ? 2 : kind == PRIM_TRIANGLELIST ? 3 : 0;
    // Seven vertices of a triangle list become 6. Strips and fans have `per` 0 and keep their full
    // count.
    if (per) count -= count % per;
    if (count == 0) return;
    const uint8_t* src = b.data.data();
    // Both limits must be strictly undercut for a single request.
    if (uint64_t(stride) * count < kBatchMaxBytes && count < uint32_t(kBatchMaxVerts)) {
        if (void* dst = GR_Batch_Alloc(kind, texture, uint32_t(f.id), int(count))) memcpy(dst, src, size_t(stride) * count);
        return;
    }
    // Cutting a strip or fan would need vertices repeated across the cut, so one too large for a
    // single request is not drawn.
    if (per == 0) return;
    // Rounded down to whole primitives so that none is split between requests: a limit of 100
    // vertices gives chunks of 99 for triangles.
    const uint32_t chunk = std::min<uint32_t>(kBatchMaxBytes / stride, uint32_t(kBatchMaxVerts)) / per * per;
    // A stride above the byte limit gives a chunk of 0, with which the loop below would never
    // advance.
    if (chunk == 0) return;
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(count - done, chunk);
        void* dst = GR_Batch_Alloc(kind, texture, uint32_t(f.id), int(n));
        // Without batch memory the remaining chunks are dropped; those already copied stay in the
        // batch.
        if (!dst) return;
        memcpy(dst, src + size_t(done) * stride, size_t(n) * stride);
        done += n;
    }
}

// Common end of both submit handlers. The caller has checked the handle, that `format` is set, and
// the range of `kind`.
void Submit(CVertexBuffer& b, int32_t kind, int64_t textureArg) {
    CTexture* texture = GR_Texture_FromArgument(textureArg);
    if (b.frozen) {
        // The validating handler refuses fans for frozen buffers with an error, but the
        // release-mode one lets them through, so they are ignored here.
        if (kind != PRIM_TRIANGLEFAN) DrawFrozen(b, kind, texture);
        return;
    }
    const CVertexFormat* f = VertexFormat_Find(b.format);
    if (!f || f->stride <= 0) {
        VBufferFatal("vertex_submit: vertex format invalid");
        return;
    }
    // Without a shader, both bits of the mask 6 must be set in the format. Frozen buffers have
    // returned above and do not get this test.
    if (!Shader_AnySet() && (f->usageMask & 6) != 6) {
        VBufferFatal("vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
              "position and colour)");
        return;
    }
    SubmitVertices(b, *f, kind, texture);
}

QD_BUILTIN(F_VertexSubmit) {
    RValue_SetReal(&result, -1);
    if (argc != 3) {
        VBufferFatal("vertex_submit: Illegal argument count");
        return;
    }
    BuiltinArgs a{args, argc};
    CVertexBuffer* b = VertexBuffer_Get(a.Int());
    if (!b) {
        VBufferFatal("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    const int32_t kind = a.Int();
    const int64_t texture = a.Ptr();
    if (b->format == -1) {
        VBufferFatal("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    // The highest kind allowed depends on the buffer: a frozen one stops at strips, an unfrozen
    // one may also be a fan.
    if (kind < PRIM_POINTLIST || kind > (b->frozen ? PRIM_TRIANGLESTRIP : PRIM_TRIANGLEFAN)) {
        VBufferFatal("vertex_submit: Primitive type error.");
        return;
    }
    Submit(*b, kind, texture);
}

QD_BUILTIN(F_VertexSubmitFast) {
    RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    CVertexBuffer* b = VertexBuffer_Get(a.Int(-1));
    const int32_t kind = a.Int(0);
    const int64_t texture = a.Has() ? a.Ptr() : -1;
    // The same conditions as in the validating handler, but a bad call returns -1 without a
    // report.
    if (!b || b->format == -1 || kind < PRIM_POINTLIST || kind > PRIM_TRIANGLEFAN) return;
    Submit(*b, kind, texture);
}

// Makes the static GPU copy of a finished buffer; on failure the buffer stays as it was.
void Freeze(CVertexBuffer& b) {
    const CVertexFormat* f = VertexFormat_Find(b.format);
    GpuDevice* dev = GR_D3D_Device();
    if (!f || f->stride <= 0 || !dev) return;
    // Limited to the bytes really written, as the count may ask for more: 10 vertices of stride 20
    // with 150 bytes used upload 150 bytes.
    const uint64_t bytes = std::min<uint64_t>(uint64_t(std::max(b.vertexCount, 0)) * uint32_t(f->stride), b.used);
    if (bytes == 0 || bytes > UINT32_MAX) return;
    GpuBufferDesc d;
    d.byteWidth = uint32_t(bytes);
    d.usage = GpuUsage::Immutable;
    d.bindFlags = GPU_BIND_VERTEX_BUFFER;
    GpuBuffer* gpu = nullptr;
    // An immutable buffer cannot be written after creation, so the contents are passed in here.
    GR_D3D_CheckHResult(dev->CreateBuffer(d, b.data.data(), &gpu), "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    if (!gpu) return;
    b.gpu = gpu;
    // Counted again from the bytes uploaded, so a draw stays inside the GPU buffer; 150 bytes at
    // stride 20 make 7 vertices.
    b.vertexCount = int32_t(bytes / uint32_t(f->stride));
    b.frozen = true;
    // Swapping with an empty vector gives the memory back, which clear() would not do. From here
    // on the GPU buffer holds the only copy.
    std::vector<uint8_t>().swap(b.data);
    b.capacity = b.used = 0;
}

QD_BUILTIN(F_VertexFreeze) {
    RValue_SetReal(&result, -1);
    if (argc != 1) {
        VBufferFatal("vertex_freeze: Illegal argument count");
        return;
    }
    CVertexBuffer* b = VertexBuffer_Get(BuiltinArgs{args, argc}.Int());
    if (!b || b->frozen) {
        VBufferFatal("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    // A buffer never ended has no content to freeze either.
    if (b->writingFormat != -1 || b->format == -1) {
        VBufferFatal("vertex_freeze: must end the vertex builder first");
        return;
    }
    Freeze(*b);
}

QD_BUILTIN(F_VertexFreezeFast) {
    RValue_SetReal(&result, -1);
    CVertexBuffer* b = VertexBuffer_Get(BuiltinArgs{args, argc}.Int(-1));
    // An unusable handle, a buffer already frozen and one still being written are all passed over
    // without a report.
    if (b && !b->frozen && b->writingFormat == -1) Freeze(*b);
}

// ---- buffers -----------------------------------------------------------------------------------

QD_BUILTIN(F_VertexCreateBuffer) {
    (void)args;
    (void)argc;
    RValue_SetReal(&result, VertexBuffer_Create(kVertexBufferDefaultSize));
}

QD_BUILTIN(F_VertexCreateBufferExt) {
    const uint32_t size = BuiltinArgs{args, argc}.Uint();
    // Requests below the minimum are raised to it, so the new capacity can exceed the size asked
    // for.
    RValue_SetReal(&result, VertexBuffer_Create(std::max(size, kVertexBufferMinSize)));
}

QD_BUILTIN(F_VertexDeleteBuffer) {
    RValue_SetReal(&result, -1);
    if (argc != 1) {
        VBufferFatal("vertex_delete_buffer: Illegal argument count");
        return;
    }
    if (!VertexBuffer_Delete(BuiltinArgs{args, argc}.Int())) VBufferFatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

QD_BUILTIN(F_VertexBegin) {
    BuiltinArgs a{args, argc};
    CVertexBuffer* b = VertexBuffer_Get(a.Int());
    if (!b || b->frozen) {
        VBufferFatal("Illegal vertex buffer specified");
        return;
    }
    const int32_t id = a.Int();
    CVertexFormat* f = VertexFormat_Find(id);
    if (!f) {
        VBufferFatal("Illegal vertex format specified");
        return;
    }
    // Starting again discards the earlier contents but keeps the memory: only the counters go back
    // to 0, and old bytes are overwritten as writing proceeds.
    b->writtenMask = 0;
    b->writingFormat = id;
    b->used = 0;
    b->vertexCount = 0;
    b->elementsWritten = 0;
    // Lets WrittenCount turn appended elements into vertices; writeStride likewise spares the
    // append path a format lookup when it grows.
    b->elementsPerVertex = f->ElementCount();
    b->writeStride = uint32_t(std::max(f->stride, 0));
    // Opens the buffer to release-mode appends, which compare only against this limit.
    b->appendLimit = b->capacity;
}

QD_BUILTIN(F_VertexEnd) {
    CVertexBuffer* b = VertexBuffer_Get(BuiltinArgs{args, argc}.Int());
    if (!b || b->frozen) {
        VBufferFatal("Illegal vertex buffer specified.");
        return;
    }
    // Only validating writers set this mask. An unfinished vertex from release-mode writers
    // passes, and WrittenCount leaves it out.
    if (b->writtenMask != 0) {
        VBufferFatal("Must finish writing vertex before end.");
        return;
    }
    // Must come before writingFormat is cleared, because WrittenCount ignores the appended
    // elements once it is -1.
    b->vertexCount = WrittenCount(*b);
    b->format = b->writingFormat;
    b->writingFormat = -1;
    // Closes the buffer to appends: with a limit of 0 the next one falls into AppendRoom, which
    // refuses it.
    b->appendLimit = 0;
    b->writtenMask = 0;
}

QD_BUILTIN(F_VertexGetNumber) {
    RValue_SetReal(&result, 0);
    if (argc != 1) {
        VBufferFatal("vertex_get_number: Illegal argument count");
        return;
    }
    const CVertexBuffer* b = VertexBuffer_Get(BuiltinArgs{args, argc}.Int());
    if (!b) {
        VBufferFatal("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    // Also works between begin and end, where it gives the whole vertices written so far.
    RValue_SetReal(&result, WrittenCount(*b));
}

QD_BUILTIN(F_VertexGetBufferSize) {
    const CVertexBuffer* b = VertexBuffer_Get(BuiltinArgs{args, argc}.Int());
    if (!b) {
        RValue_SetReal(&result, -1);
        VBufferFatal("Vertex Buffer index is out of range");
        return;
    }
    // The allocated bytes, not those in use; a frozen buffer gives 0 because its CPU data has been
    // freed.
    RValue_SetReal(&result, b->capacity);
}

// The number in each row is the argument count including the buffer handle, so it has to agree
// with the count its validating handler checks. Rows start out with the validating handlers.
const BuiltinRow kVertexRows[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
    {"vertex_begin", F_VertexBegin, 2},
    {"vertex_end", F_VertexEnd, 1},
    {"vertex_position", F_VertexPosition, 3},
    {"vertex_position_3d", F_VertexPosition3d, 4},
    {"vertex_colour", F_VertexColour, 3},
    {"vertex_color", F_VertexColour, 3},
    {"vertex_argb", F_VertexArgb, 2},
    {"vertex_texcoord", F_VertexTexcoord, 3},
    {"vertex_normal", F_VertexNormal, 4},
    {"vertex_float1", F_VertexFloat1, 2},
    {"vertex_float2", F_VertexFloat2, 3},
    {"vertex_float3", F_VertexFloat3, 4},
    {"vertex_float4", F_VertexFloat4, 5},
    {"vertex_ubyte4", F_VertexUbyte4, 5},
    {"vertex_submit", F_VertexSubmit, 3},
    {"vertex_freeze", F_VertexFreeze, 1},
    {"vertex_get_number", F_VertexGetNumber, 1},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1},
};

// The handlers that release mode swaps: name, validating handler, release-mode handler.
struct ModeSwap {
    const char* name;
    BuiltinHandler validating, fast;
};
// Both spellings of the colour function need a row, as the swap goes by name. Functions not
// listed, such as vertex_begin and vertex_end, behave the same in both modes.
const ModeSwap kModeSwaps[] = {
    {"vertex_position", F_VertexPosition, F_VertexPositionFast},
    {"vertex_position_3d", F_VertexPosition3d, F_VertexPosition3dFast},
    {"vertex_colour", F_VertexColour, F_VertexColourFast},
    {"vertex_color", F_VertexColour, F_VertexColourFast},
    {"vertex_argb", F_VertexArgb, F_VertexArgbFast},
    {"vertex_texcoord", F_VertexTexcoord, F_VertexTexcoordFast},
    {"vertex_normal", F_VertexNormal, F_VertexNormalFast},
    {"vertex_float1", F_VertexFloat1, F_VertexFloat1Fast},
    {"vertex_float2", F_VertexFloat2, F_VertexFloat2Fast},
    {"vertex_float3", F_VertexFloat3, F_VertexFloat3Fast},
    {"vertex_float4", F_VertexFloat4, F_VertexFloat4Fast},
    {"vertex_ubyte4", F_VertexUbyte4, F_VertexUbyte4Fast},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitFast},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeFast},
};
}  // namespace

// Accepts a texture id, -1 for no texture, or a handle that leads to a page item. The range test
// comes before the cast so that a large handle is not cut down to an id: 4294967299 would
// otherwise become 3.
CTexture* GR_Texture_FromArgument(int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX && GR_Texture_Exists(int32_t(value))) return GR_Texture_GetD3DTexture(int32_t(value));
    if (value == -1) return nullptr;
    const STexturePageItem* item = TextureHandle_Item(value);
    return item ? GR_Texture_GetD3DTexture(item->page) : nullptr;
}

// Takes the lowest free slot, so the handle of a deleted buffer can come back for a new one. The
// table starts at 32 entries and doubles when full; buffers are held by pointer, so a
// CVertexBuffer* stays valid through that.
int32_t VertexBuffer_Create(uint32_t size) {
    auto& t = g_VBuffers.table;
    size_t slot = 0;
    while (slot < t.size() && t[slot]) ++slot;
    if (slot == t.size()) t.resize(t.empty() ? 32 : t.size() * 2);
    auto b = std::make_unique<CVertexBuffer>();
    b->data.assign(size, 0);
    b->capacity = size;
    t[slot] = std::move(b);
    return int32_t(slot);
}

// Makes an unfrozen buffer that can be submitted at once, with no begin or end, from a copy of
// `bytes`. The vertex count is stored as given; SubmitVertices and Freeze later limit it to what
// the data holds.
int32_t VertexBuffer_CreateFrom(const uint8_t* bytes, uint32_t size, uint32_t minCapacity, const CVertexFormat& format,
                                int32_t vertexCount) {
    const int32_t h = VertexBuffer_Create(std::max(size, minCapacity));
    CVertexBuffer* b = VertexBuffer_Get(h);
    // A size of 0 skips the copy, so `bytes` may be null then.
    if (size) memcpy(b->data.data(), bytes, size);
    b->used = size;
    b->vertexCount = vertexCount;
    b->format = format.id;
    b->elementsPerVertex = format.ElementCount();
    return h;
}

// Null for a negative handle, one past the table or a free slot. The pointer is good until the
// buffer is deleted.
CVertexBuffer* VertexBuffer_Get(int32_t handle) {
    return handle >= 0 && size_t(handle) < g_VBuffers.table.size() ? g_VBuffers.table[size_t(handle)].get() : nullptr;
}

bool VertexBuffer_Delete(int32_t handle) {
    CVertexBuffer* b = VertexBuffer_Get(handle);
    if (!b) return false;
    if (b->gpu) {
        // Work still in the batch is sent before the GPU buffer is released.
        GR_Batch_Flush();
        if (GpuDevice* dev = GR_D3D_Device()) dev->Release(b->gpu);
    }
    g_VBuffers.table[size_t(handle)].reset();
    return true;
}

// The buffers stay in the table and remain frozen. Their CPU bytes went when they were frozen, so
// DrawFrozen skips them afterwards.
void VertexBuffer_ReleaseAllFrozen() {
    GpuDevice* dev = GR_D3D_Device();
    for (auto& b : g_VBuffers.table)
        if (b && b->gpu) {
            if (dev) dev->Release(b->gpu);
            b->gpu = nullptr;
        }
}

// For when the device that owned the buffers is gone: pointers are dropped without a Release call.
void VertexBuffer_ForgetAllFrozen() {
    for (auto& b : g_VBuffers.table)
        if (b) b->gpu = nullptr;
}

void VertexBuffer_FreeAll() {
    // Has to come first, since resetting the table destroys the only pointers to the GPU buffers.
    VertexBuffer_ReleaseAllFrozen();
    State_MakeFresh(&g_VBuffers);
}

// Can be called repeatedly; false puts the validating handlers back. Buffers are not touched, only
// the handlers behind the names.
void VertexFunctions_SetReleaseMode(bool on) {
    for (const ModeSwap& s : kModeSwaps) Function_Replace(s.name, on ? s.fast : s.validating);
}

void VertexFunctions_Register() { Function_AddRows(kVertexRows); }
