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
    QD_GPU_DEVICE_OVERRIDES
    GpuTexture* BackBuffer() override { return m_backBuffer; }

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
    // A new object counted and kept among the live ones, handed out through out.
    template <typename Object, typename Interface>
    int32_t Keep(Object* object, Interface** out) {
        ++created;
        ++liveObjects;
        m_live.insert(object);
        *out = object;
        return GPU_OK;
    }
    template <typename Shader, typename Interface>
    int32_t CreateShader(const void* code, size_t size, Interface** out);
};
