// The graphics device the back end draws with: textures (sampled, render targets, depth-stencil, staging),
// vertex/index/constant buffers, input layouts, shaders, fixed-function state objects, draws, clears,
// copies, resolves, read-back and present. Its shape follows the immediate-context model the graphics code
// was written against, so that code keeps its conventions:
//   - clip-space z runs from 0 to w; viewport depth range maps it as given;
//   - texture row 0 and render-target row 0 are the top row; viewport and scissor y count from the top;
//   - front faces are the clockwise ones on screen;
//   - clears ignore the scissor rectangle and every write mask.
// Results are 32-bit codes: 0 success, negative failure (GPU_E_*).
//
// Two implementations are chosen at run time (Gpu_CreateDevice): OpenGL 3.3 core through the window's GL
// context, and a null device that accepts every call, draws nothing, and keeps resource contents in memory.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t GPU_OK = 0;
constexpr int32_t GPU_E_FAIL = int32_t(0x80004005u);
constexpr int32_t GPU_E_INVALIDARG = int32_t(0x80070057u);
constexpr int32_t GPU_E_OUTOFMEMORY = int32_t(0x8007000Eu);
constexpr int32_t GPU_E_DEVICE_REMOVED = int32_t(0x887A0005u);

// Pixel and vertex-element formats; the numbers are the ones the graphics code stores and compares.
enum class GpuFormat : uint32_t {
    Unknown = 0,
    R32G32B32A32_Float = 2,
    R32G32B32_Float = 6,
    R32G32_Float = 16,
    R8G8B8A8_UNorm = 28,
    R8G8B8A8_UInt = 30,
    R32_Float = 41,
    R32_UInt = 42,
    D24_UNorm_S8_UInt = 45,
    R16_Float = 54,
    R16_UInt = 57,
    B5G6R5_UNorm = 85,
    B8G8R8A8_UNorm = 87,
};
// Bytes per pixel (or per element) of a format; 0 for Unknown.
uint32_t Gpu_FormatSize(GpuFormat f);

enum class GpuUsage : uint8_t { Default, Immutable, Dynamic, Staging };
enum GpuBindFlags : uint32_t {
    GPU_BIND_VERTEX_BUFFER = 0x1,
    GPU_BIND_INDEX_BUFFER = 0x2,
    GPU_BIND_CONSTANT_BUFFER = 0x4,
    GPU_BIND_SHADER_RESOURCE = 0x8,
    GPU_BIND_RENDER_TARGET = 0x20,
    GPU_BIND_DEPTH_STENCIL = 0x40,
};
enum GpuCpuAccess : uint32_t { GPU_CPU_WRITE = 0x10000, GPU_CPU_READ = 0x20000 };
enum class GpuMap : uint8_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };

enum class GpuBlend : uint8_t {
    Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha,
    DestColor, InvDestColor, SrcAlphaSat, BlendFactor = 14, InvBlendFactor
};
enum class GpuBlendOp : uint8_t { Add = 1, Subtract, RevSubtract, Min, Max };
enum class GpuComparison : uint8_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class GpuStencilOp : uint8_t { Keep = 1, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };
enum class GpuFill : uint8_t { Wireframe = 2, Solid = 3 };
enum class GpuCull : uint8_t { None = 1, Front, Back };
enum class GpuFilter : uint8_t { Point, Linear, Anisotropic };
enum class GpuAddress : uint8_t { Wrap = 1, Mirror, Clamp, Border };
enum class GpuTopology : uint8_t { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip };
enum GpuClearFlags : uint32_t { GPU_CLEAR_DEPTH = 1, GPU_CLEAR_STENCIL = 2 };

struct GpuTextureDesc {
    uint32_t width = 0, height = 0;
    uint32_t mipLevels = 1;  // 0 = the full chain
    GpuFormat format = GpuFormat::R8G8B8A8_UNorm;
    uint32_t sampleCount = 1;
    GpuUsage usage = GpuUsage::Default;
    uint32_t bindFlags = GPU_BIND_SHADER_RESOURCE;
    uint32_t cpuAccess = 0;
};
struct GpuBufferDesc {
    uint32_t byteWidth = 0;
    GpuUsage usage = GpuUsage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
};
// Initial contents: mip level 0 only for textures (row pitch in bytes).
struct GpuSubresourceData {
    const void* data = nullptr;
    uint32_t rowPitch = 0;
};
struct GpuBox {  // [left, right) x [top, bottom)
    uint32_t left, top, right, bottom;
};
struct GpuMapped {
    void* data = nullptr;
    uint32_t rowPitch = 0;
};

struct GpuRenderTargetBlend {
    bool blendEnable = false;
    GpuBlend srcBlend = GpuBlend::One, destBlend = GpuBlend::Zero;
    GpuBlendOp blendOp = GpuBlendOp::Add;
    GpuBlend srcBlendAlpha = GpuBlend::One, destBlendAlpha = GpuBlend::Zero;
    GpuBlendOp blendOpAlpha = GpuBlendOp::Add;
    uint8_t writeMask = 0xF;  // red 1, green 2, blue 4, alpha 8
};
struct GpuBlendDesc {
    bool alphaToCoverage = false;
    bool independentBlend = false;
    GpuRenderTargetBlend target[4];
};
struct GpuStencilFace {
    GpuStencilOp failOp = GpuStencilOp::Keep, depthFailOp = GpuStencilOp::Keep, passOp = GpuStencilOp::Keep;
    GpuComparison func = GpuComparison::Always;
};
struct GpuDepthStencilDesc {
    bool depthEnable = true;
    bool depthWrite = true;
    GpuComparison depthFunc = GpuComparison::Less;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    GpuStencilFace front, back;
};
struct GpuRasterizerDesc {
    GpuFill fill = GpuFill::Solid;
    GpuCull cull = GpuCull::Back;
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0, slopeScaledDepthBias = 0;
    bool depthClip = true, scissor = false, multisample = false, antialiasedLines = false;
};
struct GpuSamplerDesc {
    GpuFilter minFilter = GpuFilter::Linear, magFilter = GpuFilter::Linear, mipFilter = GpuFilter::Linear;
    GpuAddress addressU = GpuAddress::Clamp, addressV = GpuAddress::Clamp, addressW = GpuAddress::Clamp;
    float mipLodBias = 0;
    uint32_t maxAnisotropy = 1;
    GpuComparison comparison = GpuComparison::Never;
    float borderColor[4] = {0, 0, 0, 0};
    float minLod = 0, maxLod = 3.402823466e38f;
};
// One vertex input element. Semantics the built-in shaders read: POSITION, NORMAL, COLOR, TEXCOORD
// (also accepted: BLENDWEIGHT, BLENDINDICES, TANGENT, BINORMAL, PSIZE, FOG, DEPTH, SAMPLE).
struct GpuInputElement {
    const char* semantic;
    uint32_t semanticIndex;
    GpuFormat format;
    uint32_t offset;
};
struct GpuViewport {
    float x, y, width, height, minDepth, maxDepth;
};
struct GpuRect {
    int32_t left, top, right, bottom;
};

struct GpuResource {
    virtual ~GpuResource() = default;
};
struct GpuTexture : GpuResource { GpuTextureDesc desc; };
struct GpuBuffer : GpuResource { GpuBufferDesc desc; };
struct GpuInputLayout : GpuResource {};
struct GpuVertexShader : GpuResource {};
struct GpuPixelShader : GpuResource {};
struct GpuBlendState : GpuResource { GpuBlendDesc desc; };
struct GpuDepthStencilState : GpuResource { GpuDepthStencilDesc desc; };
struct GpuRasterizerState : GpuResource { GpuRasterizerDesc desc; };
struct GpuSamplerState : GpuResource { GpuSamplerDesc desc; };

enum class GpuDeviceKind { Null, OpenGL };

class GpuDevice {
public:
    static constexpr int kStages = 8;      // pixel-shader texture and sampler slots
    static constexpr int kTargets = 4;     // simultaneous colour targets
    static constexpr int kCBSlots = 14;    // constant-buffer slots per stage

    virtual ~GpuDevice() = default;
    virtual GpuDeviceKind Kind() const = 0;
    // Capability level in the graphics code's numbering (0x9100 .. 0xB100).
    virtual uint32_t FeatureLevel() const = 0;
    virtual uint32_t MultisampleQualityLevels(GpuFormat format, uint32_t samples) = 0;

    // Creation. On failure *out is null and the result negative.
    virtual int32_t CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* init, GpuTexture** out) = 0;
    virtual int32_t CreateBuffer(const GpuBufferDesc& desc, const void* init, GpuBuffer** out) = 0;
    // Shader code: for the OpenGL device GLSL 330 text (starting with "#version"); byte code of
    // other kinds is refused there with GPU_E_INVALIDARG.
    virtual int32_t CreateVertexShader(const void* code, size_t size, GpuVertexShader** out) = 0;
    virtual int32_t CreatePixelShader(const void* code, size_t size, GpuPixelShader** out) = 0;
    // Fails when the shader reads an input the elements do not supply.
    virtual int32_t CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuVertexShader* vs,
                                      GpuInputLayout** out) = 0;
    virtual int32_t CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** out) = 0;
    virtual int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState** out) = 0;
    virtual int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** out) = 0;
    virtual int32_t CreateSamplerState(const GpuSamplerDesc& desc, GpuSamplerState** out) = 0;
    // Null is accepted. Releasing a bound object unbinds it.
    virtual void Release(GpuResource* object) = 0;

    // Input assembly and shaders.
    virtual void IASetVertexBuffer(GpuBuffer* buffer, uint32_t stride, uint32_t offset) = 0;
    virtual void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) = 0;  // R16_UInt or R32_UInt
    virtual void IASetPrimitiveTopology(GpuTopology topology) = 0;
    virtual void IASetInputLayout(GpuInputLayout* layout) = 0;
    virtual void VSSetShader(GpuVertexShader* shader) = 0;
    virtual void PSSetShader(GpuPixelShader* shader) = 0;
    virtual void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) = 0;
    virtual void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) = 0;
    virtual void PSSetShaderResources(uint32_t slot, uint32_t count, GpuTexture* const* textures) = 0;
    virtual void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) = 0;

    // Fixed-function state. A null state object means the default description.
    virtual void OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t sampleMask) = 0;
    virtual void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) = 0;
    virtual void RSSetState(GpuRasterizerState* state) = 0;
    virtual void RSSetViewport(const GpuViewport& viewport) = 0;
    virtual void RSSetScissorRect(const GpuRect& rect) = 0;
    // Up to 4 colour targets (textures with the render-target flag) and a depth-stencil texture.
    virtual void OMSetRenderTargets(uint32_t count, GpuTexture* const* targets, GpuTexture* depth) = 0;

    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    virtual void ClearRenderTarget(GpuTexture* target, const float rgba[4]) = 0;
    virtual void ClearDepthStencil(GpuTexture* depth, uint32_t flags, float depthValue, uint8_t stencil) = 0;

    // Data movement. UpdateSubresource: box null = the whole mip level (or whole buffer, box in bytes).
    virtual void UpdateSubresource(GpuResource* dst, uint32_t mip, const GpuBox* box, const void* data,
                                   uint32_t rowPitch) = 0;
    virtual int32_t Map(GpuResource* res, GpuMap kind, GpuMapped* out) = 0;  // buffers and staging textures
    virtual void Unmap(GpuResource* res) = 0;
    virtual void CopyResource(GpuResource* dst, GpuResource* src) = 0;  // same size and format
    virtual void CopySubresourceRegion(GpuTexture* dst, uint32_t dstX, uint32_t dstY, GpuTexture* src,
                                       const GpuBox* srcBox) = 0;
    virtual void ResolveSubresource(GpuTexture* dst, GpuTexture* srcMultisampled) = 0;
    virtual void Flush() = 0;

    // The swap chain: one back-buffer render target of the window's size, shown by Present.
    virtual int32_t ResizeBackBuffer(uint32_t width, uint32_t height) = 0;
    virtual GpuTexture* BackBuffer() = 0;
    virtual int32_t Present(uint32_t syncInterval) = 0;
    // The size the back buffer is shown at, stretched if it differs from its own (the OpenGL device
    // answers the window's drawable size); by default the back buffer's own size.
    virtual void ShownSize(uint32_t* width, uint32_t* height) {
        GpuTexture* b = BackBuffer();
        *width = b ? b->desc.width : 0;
        *height = b ? b->desc.height : 0;
    }

    // Every call above counts one; a test reads it to see whether a routine touched the device at all.
    uint64_t CallCount() const { return m_calls; }

protected:
    uint64_t m_calls = 0;
};

// The operations each device class implements beyond its kind, level and back buffer, declared once for
// them all (the interface above says what each does).
#define QD_GPU_DEVICE_OVERRIDES \
    uint32_t MultisampleQualityLevels(GpuFormat format, uint32_t samples) override; \
    int32_t CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* init, GpuTexture** out) override; \
    int32_t CreateBuffer(const GpuBufferDesc& desc, const void* init, GpuBuffer** out) override; \
    int32_t CreateVertexShader(const void* code, size_t size, GpuVertexShader** out) override; \
    int32_t CreatePixelShader(const void* code, size_t size, GpuPixelShader** out) override; \
    int32_t CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuVertexShader* vs, \
        GpuInputLayout** out) override; \
    int32_t CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** out) override; \
    int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState** out) override; \
    int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** out) override; \
    int32_t CreateSamplerState(const GpuSamplerDesc& desc, GpuSamplerState** out) override; \
    void Release(GpuResource* object) override; \
    void IASetVertexBuffer(GpuBuffer* buffer, uint32_t stride, uint32_t offset) override; \
    void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) override; \
    void IASetPrimitiveTopology(GpuTopology topology) override; \
    void IASetInputLayout(GpuInputLayout* layout) override; \
    void VSSetShader(GpuVertexShader* shader) override; \
    void PSSetShader(GpuPixelShader* shader) override; \
    void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override; \
    void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override; \
    void PSSetShaderResources(uint32_t slot, uint32_t count, GpuTexture* const* textures) override; \
    void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) override; \
    void OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t sampleMask) override; \
    void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override; \
    void RSSetState(GpuRasterizerState* state) override; \
    void RSSetViewport(const GpuViewport& viewport) override; \
    void RSSetScissorRect(const GpuRect& rect) override; \
    void OMSetRenderTargets(uint32_t count, GpuTexture* const* targets, GpuTexture* depth) override; \
    void Draw(uint32_t vertexCount, uint32_t startVertex) override; \
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override; \
    void ClearRenderTarget(GpuTexture* target, const float rgba[4]) override; \
    void ClearDepthStencil(GpuTexture* depth, uint32_t flags, float depthValue, uint8_t stencil) override; \
    void UpdateSubresource(GpuResource* dst, uint32_t mip, const GpuBox* box, const void* data, \
        uint32_t rowPitch) override; \
    int32_t Map(GpuResource* res, GpuMap kind, GpuMapped* out) override; \
    void Unmap(GpuResource* res) override; \
    void CopyResource(GpuResource* dst, GpuResource* src) override; \
    void CopySubresourceRegion(GpuTexture* dst, uint32_t dstX, uint32_t dstY, GpuTexture* src, \
        const GpuBox* srcBox) override; \
    void ResolveSubresource(GpuTexture* dst, GpuTexture* srcMultisampled) override; \
    void Flush() override; \
    int32_t ResizeBackBuffer(uint32_t width, uint32_t height) override; \
    int32_t Present(uint32_t syncInterval) override;

// Creates a device. OpenGL: window is the SDL_Window* that owns (or will own) a GL 3.3 core context;
// null is returned when no such context can be made. Null: window is ignored.
GpuDevice* Gpu_CreateDevice(GpuDeviceKind kind, void* window, uint32_t width, uint32_t height);
void Gpu_DestroyDevice(GpuDevice* device);

// Reads mip level 0 of a texture into memory (tightly packed rows of the format's size) through a staging
// copy, resolving a multisampled texture first. Returns false when the texture cannot be read.
bool Gpu_ReadTexture(GpuDevice* device, GpuTexture* texture, void* out);
