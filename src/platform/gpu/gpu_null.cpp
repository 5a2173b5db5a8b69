/*
 * A graphics device that works entirely in main memory: resources hold real bytes, state calls
 * record what is bound, and draws only add to counters. A texture level is stored either as one
 * repeated pixel or as a full byte array, so clears and copies of a plain level touch a few bytes,
 * and the array is built when something needs individual pixels. Created objects belong to the
 * device until Release or its destructor deletes them, and bindings are plain pointers that are
 * nulled before their object goes. The back buffer is kept apart from the callers' objects and
 * replaced on resize.
 */
#include "platform/gpu/gpu_null.h"
#include "platform/gpu/gpu_pixels.h"
#include <algorithm>
#include <cstring>

// Halves per level, rounding down and stopping at 1: a width of 5 gives 5, 2, 1, 1.
uint32_t GpuNullTexture::LevelWidth(uint32_t mip) const { return std::max(1u, desc.width >> mip); }
uint32_t GpuNullTexture::LevelHeight(uint32_t mip) const { return std::max(1u, desc.height >> mip); }
size_t GpuNullTexture::LevelSize(uint32_t mip) const {
    return size_t(LevelWidth(mip)) * LevelHeight(mip) * Gpu_FormatSize(desc.format);
}

// Gives writable pixels with their current values, expanding a uniform level first. With 4-byte
// pixels and a size of 20, the fill writes 4 bytes, then copies 4, 8 and the last 4. Clearing the
// uniform flag makes the array the truth from here on, so later writes through the reference
// count.
std::vector<uint8_t>& GpuNullTexture::Level(uint32_t mip) {
    Store& s = store[mip];
    if (!s.uniform) return s.bytes;
    const size_t size = LevelSize(mip), bpp = Gpu_FormatSize(desc.format);
    s.bytes.resize(size);
    if (size) {
        memcpy(s.bytes.data(), s.fill, bpp);
        // Doubling copies: a few large copies instead of one per pixel.
        for (size_t done = bpp; done < size; done *= 2)
            memcpy(s.bytes.data() + done, s.bytes.data(), std::min(done, size - done));
    }
    s.uniform = false;
    return s.bytes;
}

// Leaves the old array allocated but stale, so code that reads bytes directly must check for a
// uniform level first. A pointer taken from the array earlier no longer reaches the visible
// pixels: the next Level call refills over whatever was written there.
void GpuNullTexture::SetUniform(uint32_t mip, const uint8_t* pixel) {
    Store& s = store[mip];
    s.uniform = true;
    memcpy(s.fill, pixel, Gpu_FormatSize(desc.format));
}

// Skips the expansion that Level does, so the contents are leftovers or zeros. Use it only when
// every byte of the level is about to be written.
std::vector<uint8_t>& GpuNullTexture::Overwrite(uint32_t mip) {
    Store& s = store[mip];
    s.bytes.resize(LevelSize(mip));
    s.uniform = false;
    return s.bytes;
}

GpuNullDevice::GpuNullDevice(uint32_t width, uint32_t height) {
    ResizeBackBuffer(width ? width : 1, height ? height : 1);
    // The resize above counted itself and the texture creation; the caller's count starts from
    // zero.
    m_calls = 0;
}

GpuNullDevice::~GpuNullDevice() {
    for (GpuResource* o : m_live) delete o;  // objects the callers never released
    // Deleted separately because ResizeBackBuffer took it out of m_live; otherwise the loop would
    // already have freed it.
    delete m_backBuffer;
}

// One quality level for 1, 2, 4 or 8 samples of a format with a known pixel size, otherwise 0,
// meaning unsupported.
uint32_t GpuNullDevice::MultisampleQualityLevels(GpuFormat format, uint32_t samples) {
    ++m_calls;
    if (Gpu_FormatSize(format) == 0) return 0;
    return (samples == 1 || samples == 2 || samples == 4 || samples == 8) ? 1 : 0;
}

int32_t GpuNullDevice::CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* init, GpuTexture** out) {
    ++m_calls;
    *out = nullptr;
    uint32_t bpp = Gpu_FormatSize(desc.format);
    if (desc.width == 0 || desc.height == 0 || bpp == 0 || desc.width > 16384 || desc.height > 16384)
        return GPU_E_INVALIDARG;
    auto* t = new GpuNullTexture;
    t->desc = desc;
    // Zero asks for the full chain down to the smallest level. The resolved count is stored, so
    // later code never sees the zero.
    t->desc.mipLevels = desc.mipLevels ? desc.mipLevels : Gpu_FullMipCount(desc.width, desc.height);
    t->store.resize(t->desc.mipLevels);  // every level starts as zero pixels
    // Initial data fills level 0 alone; other levels stay zero. A pitch of 0 means tightly packed
    // rows. With 100 pixels of 4 bytes and a pitch of 512, row 3 is read at byte 1536 and stored
    // at byte 1200, dropping the padding.
    if (init && init->data) {
        size_t row = size_t(desc.width) * bpp;
        uint32_t pitch = init->rowPitch ? init->rowPitch : uint32_t(row);
        std::vector<uint8_t>& level = t->Overwrite(0);
        for (uint32_t y = 0; y < desc.height; ++y)
            memcpy(&level[y * row], static_cast<const uint8_t*>(init->data) + size_t(y) * pitch, row);
    }
    return Keep(t, out);
}

int32_t GpuNullDevice::CreateBuffer(const GpuBufferDesc& desc, const void* init, GpuBuffer** out) {
    ++m_calls;
    *out = nullptr;
    if (desc.byteWidth == 0) return GPU_E_INVALIDARG;
    auto* b = new GpuNullBuffer;
    b->desc = desc;
    // The caller's data must hold at least byteWidth bytes, since no length comes with it.
    if (init) memcpy(b->Bytes().data(), init, desc.byteWidth);
    return Keep(b, out);
}

// Shader is the concrete type and must be named by the caller; Interface is deduced from out. The
// code is copied and not examined, so the caller may free its own memory afterwards.
template <typename Shader, typename Interface>
int32_t GpuNullDevice::CreateShader(const void* code, size_t size, Interface** out) {
    ++m_calls;
    *out = nullptr;
    if (!code || size == 0) return GPU_E_INVALIDARG;
    auto* s = new Shader;
    s->code.assign(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size);
    return Keep(s, out);
}

int32_t GpuNullDevice::CreateVertexShader(const void* code, size_t size, GpuVertexShader** out) {
    return CreateShader<GpuNullShader>(code, size, out);
}

int32_t GpuNullDevice::CreatePixelShader(const void* code, size_t size, GpuPixelShader** out) {
    return CreateShader<GpuNullPixelShader>(code, size, out);
}

int32_t GpuNullDevice::CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuVertexShader* vs,
                                         GpuInputLayout** out) {
    ++m_calls;
    *out = nullptr;
    // The vertex shader must be present but is neither checked against the elements nor kept. A
    // null element list is accepted when count is 0 and gives an empty layout.
    if (!vs || (count && !elements)) return GPU_E_INVALIDARG;
    auto* l = new GpuNullInputLayout;
    l->elements.assign(elements, elements + count);
    return Keep(l, out);
}

// A new state object of the kind out hands out, holding the description.
template <typename T, typename D>
static T* NewState(const D& desc, T**) {
    auto* s = new T;
    s->desc = desc;
    return s;
}
int32_t GpuNullDevice::CreateBlendState(const GpuBlendDesc& d, GpuBlendState** out) {
    ++m_calls; return Keep(NewState(d, out), out);
}
int32_t GpuNullDevice::CreateDepthStencilState(const GpuDepthStencilDesc& d, GpuDepthStencilState** out) {
    ++m_calls; return Keep(NewState(d, out), out);
}
int32_t GpuNullDevice::CreateRasterizerState(const GpuRasterizerDesc& d, GpuRasterizerState** out) {
    ++m_calls; return Keep(NewState(d, out), out);
}
int32_t GpuNullDevice::CreateSamplerState(const GpuSamplerDesc& d, GpuSamplerState** out) {
    ++m_calls; return Keep(NewState(d, out), out);
}

// Nulls each binding that points at the object, so that none dangles once it is deleted. It goes
// through all slots without stopping early, because one object can be bound in several places,
// such as a texture that is both a target and a shader input.
void GpuNullDevice::Forget(GpuResource* o) {
    Bound& b = bound;
    auto clear = [o](auto*& p) { if (static_cast<GpuResource*>(p) == o) p = nullptr; };
    clear(b.vertexBuffer); clear(b.indexBuffer); clear(b.layout); clear(b.vs); clear(b.ps);
    for (auto& p : b.vsCB) clear(p);
    for (auto& p : b.psCB) clear(p);
    for (auto& p : b.textures) clear(p);
    for (auto& p : b.samplers) clear(p);
    for (auto& p : b.targets) clear(p);
    clear(b.blend); clear(b.depthStencil); clear(b.rasterizer); clear(b.depth);
}

void GpuNullDevice::Release(GpuResource* object) {
    ++m_calls;
    // There is no reference count: one Release destroys the object. The pointer is looked up by
    // address before it is used, so null, the back buffer and anything not in m_live are ignored
    // and leave the counters alone.
    if (!object || object == m_backBuffer || !m_live.erase(object)) return;
    Forget(object);
    ++released; --liveObjects;
    delete object;
}

// Binding takes no ownership; the pointer stays until it is replaced or Forget nulls it.
void GpuNullDevice::IASetVertexBuffer(GpuBuffer* b, uint32_t stride, uint32_t offset) {
    ++m_calls; bound.vertexBuffer = b; bound.stride = stride; bound.offset = offset;
}
void GpuNullDevice::IASetIndexBuffer(GpuBuffer* b, GpuFormat, uint32_t) { ++m_calls; bound.indexBuffer = b; }
void GpuNullDevice::IASetPrimitiveTopology(GpuTopology t) { ++m_calls; bound.topology = t; }
void GpuNullDevice::IASetInputLayout(GpuInputLayout* l) { ++m_calls; bound.layout = l; }
void GpuNullDevice::VSSetShader(GpuVertexShader* s) { ++m_calls; bound.vs = s; }
void GpuNullDevice::PSSetShader(GpuPixelShader* s) { ++m_calls; bound.ps = s; }
void GpuNullDevice::VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* bufs) {
    ++m_calls;
    // Slots past the end are dropped and slots outside the given range keep their binding.
    // Starting at the last slot with a count of 3 stores bufs[0] alone.
    for (uint32_t i = 0; i < count && slot + i < kCBSlots; ++i) bound.vsCB[slot + i] = bufs[i];
}
void GpuNullDevice::PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* bufs) {
    ++m_calls;
    for (uint32_t i = 0; i < count && slot + i < kCBSlots; ++i) bound.psCB[slot + i] = bufs[i];
}
void GpuNullDevice::PSSetShaderResources(uint32_t slot, uint32_t count, GpuTexture* const* t) {
    ++m_calls;
    for (uint32_t i = 0; i < count && slot + i < kStages; ++i) bound.textures[slot + i] = t[i];
}
void GpuNullDevice::PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* s) {
    ++m_calls;
    for (uint32_t i = 0; i < count && slot + i < kStages; ++i) bound.samplers[slot + i] = s[i];
}
void GpuNullDevice::OMSetBlendState(GpuBlendState* s, const float f[4], uint32_t mask) {
    ++m_calls;
    bound.blend = s;
    // A null factor stands for 1.0 in all four channels.
    for (int i = 0; i < 4; ++i) bound.blendFactor[i] = f ? f[i] : 1.0f;
    bound.sampleMask = mask;
}
void GpuNullDevice::OMSetDepthStencilState(GpuDepthStencilState* s, uint32_t ref) {
    ++m_calls; bound.depthStencil = s; bound.stencilRef = ref;
}
void GpuNullDevice::RSSetState(GpuRasterizerState* s) { ++m_calls; bound.rasterizer = s; }
void GpuNullDevice::RSSetViewport(const GpuViewport& v) { ++m_calls; bound.viewport = v; }
void GpuNullDevice::RSSetScissorRect(const GpuRect& r) { ++m_calls; bound.scissor = r; }
void GpuNullDevice::OMSetRenderTargets(uint32_t count, GpuTexture* const* t, GpuTexture* depth) {
    ++m_calls;
    // Replaces the whole set, unlike the slot setters above: with a count of 1, every target after
    // the first becomes null.
    for (uint32_t i = 0; i < uint32_t(kTargets); ++i) bound.targets[i] = (i < count && t) ? t[i] : nullptr;
    bound.depth = depth;
}
// No pixels change, so targets keep what clears, updates and copies put there. The start position
// is ignored, and a draw of zero vertices still counts as a draw.
void GpuNullDevice::Draw(uint32_t n, uint32_t) { ++m_calls; ++draws; verticesDrawn += n; }
// Adds the index count to verticesDrawn, so a vertex used by several indices is counted each time.
void GpuNullDevice::DrawIndexed(uint32_t n, uint32_t, int32_t) { ++m_calls; ++draws; verticesDrawn += n; }

// Costs the same at any texture size, because level 0 merely becomes uniform. Other levels are
// untouched, and a texture without the render target flag is ignored.
void GpuNullDevice::ClearRenderTarget(GpuTexture* target, const float rgba[4]) {
    ++m_calls;
    auto* t = static_cast<GpuNullTexture*>(target);
    if (!t || !(t->desc.bindFlags & GPU_BIND_RENDER_TARGET)) return;
    uint8_t px[16] = {};
    Gpu_EncodePixel(t->desc.format, rgba, px);
    t->SetUniform(0, px);
}

void GpuNullDevice::ClearDepthStencil(GpuTexture* depth, uint32_t flags, float value, uint8_t stencil) {
    ++m_calls;
    auto* t = static_cast<GpuNullTexture*>(depth);
    if (!t || t->desc.format != GpuFormat::D24_UNorm_S8_UInt) return;
    // In double: 16777215.0f + 0.5f rounds to 2^24 in float, which would spill depth 1.0 into the stencil.
    uint32_t d = uint32_t(std::clamp(double(value), 0.0, 1.0) * 16777215.0 + 0.5);
    // Depth sits in the low 24 bits and stencil in the top 8, and each flag replaces its own part.
    // Clearing depth alone to 0.5 gives d = 0x800000, so a word with stencil 5 becomes 0x05800000.
    auto apply = [&](uint32_t w) {
        if (flags & GPU_CLEAR_DEPTH) w = (w & 0xFF000000u) | d;
        if (flags & GPU_CLEAR_STENCIL) w = (w & 0x00FFFFFFu) | (uint32_t(stencil) << 24);
        return w;
    };
    const bool both = (flags & GPU_CLEAR_DEPTH) && (flags & GPU_CLEAR_STENCIL);
    // Every pixel ends up equal if they were equal before or if both parts are replaced, so one
    // word is enough. In the second case the old pixels don't matter and w may start at 0.
    if (t->IsUniform(0) || both) {
        uint32_t w = 0;
        if (t->IsUniform(0)) memcpy(&w, t->store[0].fill, 4);
        w = apply(w);
        t->SetUniform(0, reinterpret_cast<const uint8_t*>(&w));
        return;
    }
    // Pixels differ and one part must survive in each, so they are changed one by one.
    auto& lv = t->Level(0);
    for (size_t i = 0; i + 4 <= lv.size(); i += 4) {
        uint32_t w;
        memcpy(&w, &lv[i], 4);
        w = apply(w);
        memcpy(&lv[i], &w, 4);
    }
}

void GpuNullDevice::UpdateSubresource(GpuResource* dst, uint32_t mip, const GpuBox* box, const void* data,
                                      uint32_t rowPitch) {
    ++m_calls;
    if (!dst || !data) return;
    if (auto* b = dynamic_cast<GpuNullBuffer*>(dst)) {
        std::vector<uint8_t>& bytes = b->Bytes();
        // For buffers the box counts bytes and only left and right matter. Left 16 and right 48
        // copy 32 bytes from the start of data to offset 16. An empty range or one past the end
        // changes nothing.
        uint32_t lo = box ? box->left : 0, hi = box ? box->right : uint32_t(bytes.size());
        if (lo < hi && hi <= bytes.size()) memcpy(&bytes[lo], data, hi - lo);
        return;
    }
    auto* t = dynamic_cast<GpuNullTexture*>(dst);
    if (!t || mip >= t->LevelCount()) return;
    uint32_t w = t->LevelWidth(mip), h = t->LevelHeight(mip), bpp = Gpu_FormatSize(t->desc.format);
    GpuBox b = box ? *box : GpuBox{0, 0, w, h};
    // An empty box or one that crosses the level's edge is dropped entirely, not clipped.
    if (b.left >= b.right || b.top >= b.bottom || b.right > w || b.bottom > h) return;
    size_t row = size_t(b.right - b.left) * bpp;
    if (!rowPitch) rowPitch = uint32_t(row);
    const bool whole = b.left == 0 && b.top == 0 && b.right == w && b.bottom == h;
    // A partial update needs Level, because pixels outside the box must keep their values; a full
    // one can skip that expansion.
    std::vector<uint8_t>& level = whole ? t->Overwrite(mip) : t->Level(mip);
    // The box offset applies to the destination only; data begins at the box's first pixel. In a
    // level 64 wide with 4-byte pixels, left 8 and top 2 start writing at (2 * 64 + 8) * 4 = 544.
    for (uint32_t y = b.top; y < b.bottom; ++y)
        memcpy(&level[(size_t(y) * w + b.left) * bpp],
               static_cast<const uint8_t*>(data) + size_t(y - b.top) * rowPitch, row);
}

// Hands out a pointer straight into the stored bytes, for dynamic and staging resources only. A
// null resource fails both casts and ends in the error return, with out already zeroed.
int32_t GpuNullDevice::Map(GpuResource* res, GpuMap kind, GpuMapped* out) {
    ++m_calls;
    *out = {};
    if (auto* b = dynamic_cast<GpuNullBuffer*>(res)) {
        if (b->desc.usage != GpuUsage::Dynamic && b->desc.usage != GpuUsage::Staging) return GPU_E_INVALIDARG;
        // Discard is counted for buffers but doesn't clear them; the old bytes stay readable.
        if (kind == GpuMap::WriteDiscard) ++discardMaps;
        out->data = b->Bytes().data();
        out->rowPitch = uint32_t(b->bytes.size());
        return GPU_OK;
    }
    if (auto* t = dynamic_cast<GpuNullTexture*>(res)) {
        if (t->desc.usage != GpuUsage::Staging && t->desc.usage != GpuUsage::Dynamic) return GPU_E_INVALIDARG;
        out->data = t->Level(0).data();  // the caller may read or write any pixel
        out->rowPitch = t->desc.width * Gpu_FormatSize(t->desc.format);
        return GPU_OK;
    }
    return GPU_E_INVALIDARG;
}

// Nothing to write back, since the mapped pointer was the storage itself.
void GpuNullDevice::Unmap(GpuResource*) { ++m_calls; }

void GpuNullDevice::CopyResource(GpuResource* dst, GpuResource* src) {
    ++m_calls;
    auto* bd = dynamic_cast<GpuNullBuffer*>(dst);
    auto* bs = dynamic_cast<GpuNullBuffer*>(src);
    if (bd && bs) {
        // Buffers of different sizes are left as they are, without a partial copy.
        if (bd->Bytes().size() == bs->Bytes().size()) bd->bytes = bs->bytes;
        return;
    }
    auto* td = dynamic_cast<GpuNullTexture*>(dst);
    auto* ts = dynamic_cast<GpuNullTexture*>(src);
    if (!td || !ts || td->desc.width != ts->desc.width || td->desc.height != ts->desc.height ||
        Gpu_FormatSize(td->desc.format) != Gpu_FormatSize(ts->desc.format))
        return;
    // Copies the levels both textures have; extra destination levels keep their pixels. A uniform
    // level stays uniform, so no array is built for it.
    for (uint32_t m = 0; m < td->LevelCount() && m < ts->LevelCount(); ++m) {
        if (ts->IsUniform(m))
            td->SetUniform(m, ts->store[m].fill);
        else if (td != ts)
            td->Overwrite(m) = ts->store[m].bytes;
    }
}

void GpuNullDevice::CopySubresourceRegion(GpuTexture* dst, uint32_t dx, uint32_t dy, GpuTexture* src,
                                          const GpuBox* box) {
    ++m_calls;
    auto* td = static_cast<GpuNullTexture*>(dst);
    auto* ts = static_cast<GpuNullTexture*>(src);
    if (!td || !ts || Gpu_FormatSize(td->desc.format) != Gpu_FormatSize(ts->desc.format)) return;
    GpuBox b = box ? *box : GpuBox{0, 0, ts->desc.width, ts->desc.height};
    // A source box outside the texture cancels the copy, whereas overflow at the destination is
    // clipped below: 100 pixels placed at dx 200 in a width of 256 become 56.
    if (b.right > ts->desc.width || b.bottom > ts->desc.height || b.left >= b.right || b.top >= b.bottom) return;
    uint32_t w = b.right - b.left, h = b.bottom - b.top;
    if (dx >= td->desc.width || dy >= td->desc.height) return;
    w = std::min(w, td->desc.width - dx);
    h = std::min(h, td->desc.height - dy);
    uint32_t bpp = Gpu_FormatSize(td->desc.format);
    if (ts->IsUniform(0)) {
        const bool whole = dx == 0 && dy == 0 && w == td->desc.width && h == td->desc.height;
        // If both are uniform with the same pixel, even a partial copy changes nothing, and both
        // can stay unexpanded.
        const bool same = td->IsUniform(0) && memcmp(td->store[0].fill, ts->store[0].fill, bpp) == 0;
        if (same) return;
        if (whole) {
            td->SetUniform(0, ts->store[0].fill);
            return;
        }
    }
    // Expanding the source changes how it is stored, not its pixels. If both are the same texture,
    // the second Level call finds it expanded already and leaves the first pointer valid.
    const uint8_t* from = ts->Level(0).data();
    uint8_t* to = td->Level(0).data();
    // Each row uses memmove because its source and destination can overlap when both are the same
    // texture.
    for (uint32_t y = 0; y < h; ++y)
        memmove(&to[(size_t(dy + y) * td->desc.width + dx) * bpp],
                &from[(size_t(b.top + y) * ts->desc.width + b.left) * bpp], size_t(w) * bpp);
}

void GpuNullDevice::ResolveSubresource(GpuTexture* dst, GpuTexture* src) {
    ++m_calls;
    auto* td = static_cast<GpuNullTexture*>(dst);
    auto* ts = static_cast<GpuNullTexture*>(src);
    // Sizes are compared in bytes for level 0. No samples are averaged, as a texture stores one
    // value per pixel whatever its sample count.
    if (!td || !ts || td == ts || td->LevelSize(0) != ts->LevelSize(0)) return;
    // The stored fill is a single pixel, so it can be passed on only when both formats use the
    // same number of bytes.
    if (ts->IsUniform(0) && Gpu_FormatSize(td->desc.format) == Gpu_FormatSize(ts->desc.format))
        td->SetUniform(0, ts->store[0].fill);
    else
        td->Overwrite(0) = ts->Level(0);
}

void GpuNullDevice::Flush() { ++m_calls; ++flushes; }

// The new buffer is created before the old one is deleted, so a failed resize keeps the old one in
// use.
int32_t GpuNullDevice::ResizeBackBuffer(uint32_t width, uint32_t height) {
    ++m_calls;
    if (!width || !height) return GPU_E_INVALIDARG;
    GpuTextureDesc d;
    d.width = width; d.height = height;
    d.format = GpuFormat::R8G8B8A8_UNorm;
    d.bindFlags = GPU_BIND_RENDER_TARGET;
    GpuTexture* t = nullptr;
    int32_t r = CreateTexture2D(d, nullptr, &t);
    if (r < 0) return r;
    --liveObjects; --created;  // the back buffer belongs to the device, not to its callers
    // Out of m_live, the buffer can't be freed by Release or by the destructor's loop.
    m_live.erase(t);
    if (m_backBuffer) {
        // Bindings to the old buffer become null and don't move to the new one, so callers must
        // bind the target again after a resize.
        Forget(m_backBuffer);
        delete m_backBuffer;
    }
    m_backBuffer = t;
    return GPU_OK;
}

int32_t GpuNullDevice::Present(uint32_t) { ++m_calls; ++presents; return GPU_OK; }
