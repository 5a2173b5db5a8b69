// The null device: accepts every call, draws nothing, and records what was bound so that tests and the
// headless runner can see it. Buffers and textures keep their bytes in memory: uploads, maps, copies,
// resolves, clears of render targets and read-back all work on those bytes.
#pragma once
#include "platform/gpu/gpu_device.h"
#include <unordered_set>
#include <vector>

// A level that is one pixel repeated (as made, cleared, or copied from such a level) is kept as that
// pixel alone and written out only when single pixels are read or changed: a headless frame clears and
// copies whole targets every step, and those must not cost a pass over every pixel.
struct GpuNullTexture : GpuTexture {
    struct Store {
        std::vector<uint8_t> bytes;  // tightly packed rows; stale while `uniform`
        bool uniform = true;
        uint8_t fill[16] = {};       // the repeated pixel while `uniform`
    };
    std::vector<Store> store;  // per mip level

    uint32_t LevelWidth(uint32_t mip) const;
    uint32_t LevelHeight(uint32_t mip) const;
    uint32_t LevelCount() const { return uint32_t(store.size()); }
    size_t LevelSize(uint32_t mip) const;
    // The level's bytes, written out first if it is still one repeated pixel; writes through the reference
    // are the level's new contents.
    std::vector<uint8_t>& Level(uint32_t mip);
    bool IsUniform(uint32_t mip) const { return store[mip].uniform; }
    // The whole level becomes `pixel` (the format's size) repeated.
    void SetUniform(uint32_t mip, const uint8_t* pixel);
    // The level's bytes are about to be overwritten in full: sized, but not filled first.
    std::vector<uint8_t>& Overwrite(uint32_t mip);
};
struct GpuNullBuffer : GpuBuffer {
    // Sized (zeroed) when first written, mapped or copied: a vertex ring that no draw touches, as in most
    // runs without a window, costs nothing at start-up.
    std::vector<uint8_t> bytes;
    std::vector<uint8_t>& Bytes() {
        if (bytes.empty()) bytes.assign(desc.byteWidth, 0);
        return bytes;
    }
};
struct GpuNullShader : GpuVertexShader {
    std::vector<uint8_t> code;
};
struct GpuNullPixelShader : GpuPixelShader {
    std::vector<uint8_t> code;
};
struct GpuNullInputLayout : GpuInputLayout {
    std::vector<GpuInputElement> elements;
};

class GpuNullDevice : public GpuDevice {
public:
    GpuNullDevice(uint32_t width, uint32_t height);
    ~GpuNullDevice() override;

    GpuDeviceKind Kind() const override { return GpuDeviceKind::Null; }
    uint32_t FeatureLevel() const override { return 0xB000; }
    uint32_t MultisampleQualityLevels(GpuFormat format, uint32_t samples) override;

    int32_t CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* init, GpuTexture** out) override;
    int32_t CreateBuffer(const GpuBufferDesc& desc, const void* init, GpuBuffer** out) override;
    int32_t CreateVertexShader(const void* code, size_t size, GpuVertexShader** out) override;
    int32_t CreatePixelShader(const void* code, size_t size, GpuPixelShader** out) override;
    int32_t CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuVertexShader* vs,
                              GpuInputLayout** out) override;
    int32_t CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** out) override;
    int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState** out) override;
    int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** out) override;
    int32_t CreateSamplerState(const GpuSamplerDesc& desc, GpuSamplerState** out) override;
    void Release(GpuResource* object) override;

    void IASetVertexBuffer(GpuBuffer* buffer, uint32_t stride, uint32_t offset) override;
    void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) override;
    void IASetPrimitiveTopology(GpuTopology topology) override;
    void IASetInputLayout(GpuInputLayout* layout) override;
    void VSSetShader(GpuVertexShader* shader) override;
    void PSSetShader(GpuPixelShader* shader) override;
    void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override;
    void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override;
    void PSSetShaderResources(uint32_t slot, uint32_t count, GpuTexture* const* textures) override;
    void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) override;
    void OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t sampleMask) override;
    void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override;
    void RSSetState(GpuRasterizerState* state) override;
    void RSSetViewport(const GpuViewport& viewport) override;
    void RSSetScissorRect(const GpuRect& rect) override;
    void OMSetRenderTargets(uint32_t count, GpuTexture* const* targets, GpuTexture* depth) override;
    void Draw(uint32_t vertexCount, uint32_t startVertex) override;
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
    void ClearRenderTarget(GpuTexture* target, const float rgba[4]) override;
    void ClearDepthStencil(GpuTexture* depth, uint32_t flags, float depthValue, uint8_t stencil) override;
    void UpdateSubresource(GpuResource* dst, uint32_t mip, const GpuBox* box, const void* data,
                           uint32_t rowPitch) override;
    int32_t Map(GpuResource* res, GpuMap kind, GpuMapped* out) override;
    void Unmap(GpuResource* res) override;
    void CopyResource(GpuResource* dst, GpuResource* src) override;
    void CopySubresourceRegion(GpuTexture* dst, uint32_t dstX, uint32_t dstY, GpuTexture* src,
                               const GpuBox* srcBox) override;
    void ResolveSubresource(GpuTexture* dst, GpuTexture* srcMultisampled) override;
    void Flush() override;
    int32_t ResizeBackBuffer(uint32_t width, uint32_t height) override;
    GpuTexture* BackBuffer() override { return m_backBuffer; }
    int32_t Present(uint32_t syncInterval) override;

    // What is bound now (recorded, never interpreted).
    struct Bound {
        GpuBuffer* vertexBuffer = nullptr;
        uint32_t stride = 0, offset = 0;
        GpuBuffer* indexBuffer = nullptr;
        GpuTopology topology = GpuTopology::PointList;
        GpuInputLayout* layout = nullptr;
        GpuVertexShader* vs = nullptr;
        GpuPixelShader* ps = nullptr;
        GpuBuffer* vsCB[kCBSlots] = {};
        GpuBuffer* psCB[kCBSlots] = {};
        GpuTexture* textures[kStages] = {};
        GpuSamplerState* samplers[kStages] = {};
        GpuBlendState* blend = nullptr;
        float blendFactor[4] = {};
        uint32_t sampleMask = 0xFFFFFFFF;
        GpuDepthStencilState* depthStencil = nullptr;
        uint32_t stencilRef = 0;
        GpuRasterizerState* rasterizer = nullptr;
        GpuViewport viewport = {};
        GpuRect scissor = {};
        GpuTexture* targets[kTargets] = {};
        GpuTexture* depth = nullptr;
    } bound;
    // Counters.
    uint64_t draws = 0, verticesDrawn = 0, presents = 0, created = 0, released = 0;
    uint64_t discardMaps = 0;  // buffer maps that discarded the contents the device may still read
    uint64_t flushes = 0;      // hand-overs of the commands queued so far
    uint32_t liveObjects = 0;

private:
    GpuTexture* m_backBuffer = nullptr;
    std::unordered_set<GpuResource*> m_live;
    void Forget(GpuResource* object);
};
