/*
 * Turns the parsed reflections of a vertex and a pixel shader into a program: device shaders,
 * constant buffers with a CPU copy, and lists of uniforms, samplers and inputs. Uniform writes
 * change the CPU copy and mark its buffer dirty; binding uploads the dirty buffers, and input
 * layouts are built on first use and cached per vertex key. Byte code and CPU copies outlive the
 * device objects, so these can be released or forgotten and later restored with the uniform values
 * intact. Programs are known by their position in one table, so an entry keeps its place while its
 * device objects are gone.
 */
#include "gfx/shader_programs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/console.h"
#include "core/fresh_state.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/vertex_formats.h"
#include "platform/gpu/gpu_device.h"

namespace {
// Held through unique_ptr so that a program pointer handed out earlier stays valid when the vector
// grows.
struct ProgramState {
    std::vector<std::unique_ptr<SShaderProgram>> programs;
};
ProgramState g_Programs;

// Bounds-checked reads inside a blob. Texts copied out of one blob may not add up to more bytes than the
// blob has, so that many entries naming one long text cannot make a small blob build a large table.
class BlobReader {
public:
    BlobReader(const uint8_t* p, uint64_t n) : p_(p), n_(n), textLeft_(n) {}
    bool U32(uint64_t off, uint32_t* v) const {
        // The first test keeps n_ - off from wrapping. With n_ = 10, offset 6 passes and 7 fails.
        if (off > n_ || n_ - off < 4) return false;
        memcpy(v, p_ + off, 4);
        return true;
    }
    // Offset 0 is an absent text and succeeds with an empty string; otherwise the terminator must
    // lie inside the blob. In a 100-byte blob, three entries naming one 40-byte text leave 60,
    // then 20, and the third fails.
    bool Text(uint32_t off, std::string* out) {
        out->clear();
        if (off == 0) return true;
        if (off >= n_) return false;
        const void* end = memchr(p_ + off, 0, size_t(n_ - off));
        if (!end) return false;
        const size_t len = size_t(static_cast<const uint8_t*>(end) - (p_ + off));
        if (len > textLeft_) return false;
        textLeft_ -= len;
        out->assign(reinterpret_cast<const char*>(p_ + off), len);
        return true;
    }
    // A table of count entries of entrySize bytes at off lies inside the blob.
    bool Table(uint32_t off, uint32_t count, uint32_t entrySize) const {
        if (count == 0) return true;
        // Dividing the space left avoids the overflow that count * entrySize could have. With 48
        // bytes left and 20-byte entries, 2 fit and a count of 3 is refused.
        return off != 0 && off <= n_ && count <= (n_ - off) / entrySize;
    }
    // Does no check of its own: the range must have passed Table first.
    const uint8_t* At(uint32_t off) const { return p_ + off; }

private:
    const uint8_t* p_;
    uint64_t n_;
    uint64_t textLeft_;
};

GpuDevice* ProgramDevice() { return GR_D3D_Device(); }

// The device objects of a program from its kept byte code: -1 when the vertex shader cannot be made, -2
// when the pixel shader cannot (everything made so far released), else 0 with every constant buffer made
// (a failed one reported and left null) and marked dirty.
int MakeDeviceObjects(SShaderProgram* p) {
    GpuDevice* dev = ProgramDevice();
    // Having no device gives the same code as a failed vertex shader.
    if (!dev) return -1;
    const std::vector<uint8_t>& vc = p->vertex.byteCode;
    const std::vector<uint8_t>& pc = p->pixel.byteCode;
    dev->CreateVertexShader(vc.data(), vc.size(), &p->vs);
    if (!p->vs) return -1;
    dev->CreatePixelShader(pc.data(), pc.size(), &p->ps);
    if (!p->ps) {
        dev->Release(p->vs);
        p->vs = nullptr;
        return -2;
    }
    for (SShaderConstantBuffer& b : p->buffers) {
        GpuBufferDesc d;
        d.byteWidth = b.size;
        d.usage = GpuUsage::Default;
        d.bindFlags = GPU_BIND_CONSTANT_BUFFER;
        GR_D3D_CheckHResult(dev->CreateBuffer(d, nullptr, &b.gpu), "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
        // The buffer is created without initial data, so the next bind has to upload the CPU copy.
        // This is also how uniform values come back after a restore.
        b.dirty = true;
    }
    return 0;
}

// With release false, or when there is no device, the pointers are dropped without a call to the
// device.
void ReleaseDeviceObjects(SShaderProgram* p, bool release) {
    GpuDevice* dev = release ? ProgramDevice() : nullptr;
    if (dev) {
        dev->Release(p->vs);
        dev->Release(p->ps);
        for (SShaderConstantBuffer& b : p->buffers) dev->Release(b.gpu);
        for (const SShaderProgram::CachedLayout& l : p->layouts) dev->Release(l.layout);
    }
    p->vs = nullptr;
    p->ps = nullptr;
    for (SShaderConstantBuffer& b : p->buffers) b.gpu = nullptr;
    // Cached failures (null layouts) go too, so those keys are tried again later. lastHit is an
    // index into this list and must be reset with it.
    p->layouts.clear();
    p->lastHit = -1;
}

// Both stages share one buffer list, vertex buffers first, so bufferBase shifts the stage's own
// numbers: with 2 vertex buffers, pixel buffer 0 becomes index 2.
void AddUniforms(SShaderProgram* p, const SShaderReflection& r, uint32_t bufferBase) {
    for (const SShaderReflection::Uniform& u : r.uniforms) {
        const uint64_t index = uint64_t(u.buffer) + bufferBase;
        // A uniform outside the program's buffers, or not inside its buffer, is left out (no gap).
        if (index >= p->buffers.size()) continue;
        // Summed in 64 bits so that a huge offset cannot wrap. ShaderProgram_WriteUniform relies
        // on this test: it limits its writes by the uniform's size alone.
        if (uint64_t(u.offset) + u.size > p->buffers[size_t(index)].size) continue;
        p->uniforms.push_back(
            SShaderUniform{u.name, uint32_t(index), u.offset, u.size, u.kind, u.columns, u.rows, u.elements});
    }
}

// The order matters: a usage number is the position here plus one, so TEXCOORD is 4, and the
// built-in vertex table below uses the same numbers.
constexpr const char* kUsageNames[] = {"POSITION", "COLOR",      "NORMAL",     "TEXCOORD", "BLENDWEIGHT", "BLENDINDICES",
                                       "PSIZE",    "TANGENT",    "BINORMAL",   "TESSFACTOR", "POSITIONT", "FOG"};

// One input element of a built-in vertex kind (its stride) for a shader input, or false.
bool LegacyElement(uint32_t kind, int32_t usage, GpuFormat* format, uint32_t* offset) {
    struct Entry {
        uint32_t kind;
        int32_t usage;
        GpuFormat format;
        uint32_t offset;
    };
    // The kinds add up to their strides: 16 is position 12 + colour 4; 24 is texture coordinates 8
    // + colour 4 + position 12; 36 is position 12 + normal 12 + colour 4 + texture coordinates 8.
    static const Entry kEntries[] = {
        {16, 1, GpuFormat::R32G32B32_Float, 0},  {16, 2, GpuFormat::R8G8B8A8_UNorm, 12},
        {24, 1, GpuFormat::R32G32B32_Float, 12}, {24, 2, GpuFormat::R8G8B8A8_UNorm, 8},
        {24, 4, GpuFormat::R32G32_Float, 0},     {36, 1, GpuFormat::R32G32B32_Float, 0},
        {36, 3, GpuFormat::R32G32B32_Float, 12}, {36, 2, GpuFormat::R8G8B8A8_UNorm, 24},
        {36, 4, GpuFormat::R32G32_Float, 28},
    };
    for (const Entry& e : kEntries)
        if (e.kind == kind && e.usage == usage) {
            *format = e.format;
            *offset = e.offset;
            return true;
        }
    return false;
}

// A new layout for the key: one element per shader input, from the format's elements or the built-in
// kind's. An input the vertices do not supply fails it, as the device's check against the shader's input
// signature does.
GpuInputLayout* BuildLayout(SShaderProgram* p, uint32_t key) {
    if (p->inputs.empty()) return nullptr;
    const bool isFormat = (key & kVertexFormatIdBit) != 0;
    const CVertexFormat* f = isFormat ? VertexFormat_Find(int32_t(key)) : nullptr;
    // A key is either a format id, marked by its bit, or one of the three built-in strides.
    // Anything else gives null without a message.
    if (isFormat ? !f : (key != 16 && key != 24 && key != 36)) return nullptr;
    std::vector<GpuInputElement> elements;
    bool missing = false;
    for (const SShaderInput& in : p->inputs) {
        bool found = false;
        if (f) {
            for (const GpuInputElement& e : f->inputElements)
                if (ShaderUsage_FromSemantic(e.semantic) == in.usage && e.semanticIndex == in.index) {
                    // The semantic is derived from the usage number, not copied from the format's
                    // text, because the match was made on usage and index.
                    elements.push_back(GpuInputElement{VertexUsage_Semantic(in.usage), e.semanticIndex, e.format, e.offset});
                    found = true;
                    break;
                }
        } else {
            GpuFormat format;
            uint32_t offset;
            if (LegacyElement(key, in.usage, &format, &offset)) {
                // The lookup goes by usage alone, so two texture coordinate inputs with different
                // indices read the same bytes of a built-in vertex.
                elements.push_back(GpuInputElement{VertexUsage_Semantic(in.usage), in.index, format, offset});
                found = true;
            }
        }
        missing |= !found;
    }
    if (elements.empty()) return nullptr;
    GpuInputLayout* layout = nullptr;
    // The device checks the elements against the vertex shader's byte code, so no layout can be
    // made while the shader is absent.
    if (!missing && p->vs && ProgramDevice())
        ProgramDevice()->CreateInputLayout(elements.data(), uint32_t(elements.size()), p->vs, &layout);
    if (!layout)
        MainConsole()->Output("Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
    return layout;
}
}  // namespace

// Ignores case and returns a number from 1: "color" gives 2. A null or unlisted name counts as
// TEXCOORD, 4.
int32_t ShaderUsage_FromSemantic(const char* semantic) {
    if (!semantic) return 4;
    for (size_t i = 0; i < std::size(kUsageNames); ++i)
        if (strcasecmp(semantic, kUsageNames[i]) == 0) return int32_t(i) + 1;
    return 4;
}

// Everything is collected in a local value and moved to out at the end, so a failed parse leaves
// out as it was.
bool ShaderReflection_Parse(const uint8_t* blob, uint64_t size, SShaderReflection* out) {
    if (!blob) return false;
    BlobReader r(blob, size);
    uint32_t nBuffers, nUniforms, nSamplers, nInputs, codeSize, oBuffers, oUniforms, oSamplers, oInputs, oCode;
    // Each count has its table offset 24 bytes further on: buffers 4 and 28, uniforms 8 and 32,
    // samplers 12 and 36, inputs 20 and 44, code 24 and 48. A blob under 52 bytes fails here.
    if (!r.U32(4, &nBuffers) || !r.U32(8, &nUniforms) || !r.U32(12, &nSamplers) || !r.U32(20, &nInputs) ||
        !r.U32(24, &codeSize) || !r.U32(28, &oBuffers) || !r.U32(32, &oUniforms) || !r.U32(36, &oSamplers) ||
        !r.U32(44, &oInputs) || !r.U32(48, &oCode))
        return false;
    // All tables are checked before an entry is read, which is why the reads below can ignore the
    // result of U32.
    if (!r.Table(oBuffers, nBuffers, 20) || !r.Table(oUniforms, nUniforms, 32) || !r.Table(oSamplers, nSamplers, 12) ||
        !r.Table(oInputs, nInputs, 20) || !r.Table(oCode, codeSize, 1))
        return false;
    SShaderReflection s;
    // Shared by all the loops: after words(off, n) just the first n values belong to the current
    // entry, the rest are left from earlier ones.
    uint32_t w[8];
    auto words = [&](uint32_t off, int n) {
        for (int i = 0; i < n; ++i) r.U32(uint64_t(off) + 4u * uint32_t(i), &w[i]);  // inside the table checked above
    };
    for (uint32_t i = 0; i < nBuffers; ++i) {
        words(oBuffers + 20 * i, 5);
        SShaderReflection::ConstantBuffer b{{}, w[1], w[4]};
        // A constant buffer holds at most 4,096 registers of 16 bytes; a larger size is a damaged blob, not
        // a reason to allocate gigabytes.
        if (b.size > 4096u * 16u || !r.Text(w[0], &b.name)) return false;
        s.buffers.push_back(std::move(b));
    }
    for (uint32_t i = 0; i < nUniforms; ++i) {
        words(oUniforms + 32 * i, 8);
        // The buffer number and range are taken as they are; AddUniforms later drops uniforms that
        // do not fit.
        SShaderReflection::Uniform u{{}, w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
        if (!r.Text(w[0], &u.name)) return false;
        s.uniforms.push_back(std::move(u));
    }
    for (uint32_t i = 0; i < nSamplers; ++i) {
        words(oSamplers + 12 * i, 2);
        SShaderReflection::Sampler smp{{}, w[1]};
        if (!r.Text(w[0], &smp.name)) return false;
        s.samplers.push_back(std::move(smp));
    }
    for (uint32_t i = 0; i < nInputs; ++i) {
        words(oInputs + 20 * i, 2);
        SShaderReflection::Input in{{}, w[1]};
        if (!r.Text(w[0], &in.semantic)) return false;
        s.inputs.push_back(std::move(in));
    }
    if (codeSize) s.byteCode.assign(r.At(oCode), r.At(oCode) + codeSize);
    *out = std::move(s);
    return true;
}

// Returns the table index, or the negative code of MakeDeviceObjects with nothing added. The
// reflections are copied, so the byte code stays available for a restore.
int ShaderProgram_Create(const SShaderReflection& vertex, const SShaderReflection& pixel) {
    auto p = std::make_unique<SShaderProgram>();
    p->vertex = vertex;
    p->pixel = pixel;
    // The buffer list must be complete before the device objects are made and before the uniforms
    // are checked against it. The CPU copies start as zeros, so a uniform never written reads as
    // 0.
    for (int stage = 0; stage < 2; ++stage)
        for (const SShaderReflection::ConstantBuffer& b : (stage ? pixel : vertex).buffers)
            p->buffers.push_back(SShaderConstantBuffer{b.slot, b.size, stage, std::vector<uint8_t>(b.size, 0)});
    const int made = MakeDeviceObjects(p.get());
    if (made < 0) {
        ReleaseDeviceObjects(p.get(), true);
        return made;
    }
    for (const SShaderReflection::Sampler& s : vertex.samplers) p->samplers.push_back({s.name, s.slot, false});
    for (const SShaderReflection::Sampler& s : pixel.samplers) p->samplers.push_back({s.name, s.slot, true});
    AddUniforms(p.get(), vertex, 0);
    AddUniforms(p.get(), pixel, uint32_t(vertex.buffers.size()));
    for (const SShaderReflection::Input& in : vertex.inputs)
        p->inputs.push_back(SShaderInput{ShaderUsage_FromSemantic(in.semantic.c_str()), in.index});
    g_Programs.programs.push_back(std::move(p));
    return int(g_Programs.programs.size()) - 1;
}

SShaderProgram* ShaderProgram_Get(int index) {
    return index >= 0 && size_t(index) < g_Programs.programs.size() ? g_Programs.programs[size_t(index)].get() : nullptr;
}

int ShaderProgram_Count() { return int(g_Programs.programs.size()); }

// length is in bytes. The data reaches the GPU at the next ShaderProgram_Bind; a refused write
// leaves the buffer and its dirty mark untouched.
bool ShaderProgram_WriteUniform(SShaderProgram* p, int uniform, const void* data, uint32_t length, int shaderType) {
    if (!p || uniform < 0 || size_t(uniform) >= p->uniforms.size()) return false;
    const SShaderUniform& u = p->uniforms[size_t(uniform)];
    SShaderConstantBuffer& buf = p->buffers[u.buffer];
    uint8_t* dst = buf.shadow.data() + u.offset;
    const auto* src = static_cast<const uint8_t*>(data);
    const uint64_t c = u.columns, s = u.size;
    if (c != 4 && c != 0 && u.elements != 0 && u.rows == 1) {
        // An array of vectors narrower than a register: each element starts a 16-byte register.
        const uint64_t n = length / (4 * c);
        if (n < 1) {
            DebugConsole()->Output("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
        // The last element needs no padding: four elements of 3 columns take 16 * 4 - 16 + 12 = 60
        // bytes, so a uniform of 60 bytes just holds them.
        if (16 * n - 16 + 4 * c > s) {
            DebugConsole()->Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
        for (uint64_t i = 0; i < n; ++i) memcpy(dst + 16 * i, src + 4 * c * i, size_t(4 * c));
        // A trailing partial element goes to the next register, as far as the uniform reaches.
        const uint64_t rest = length - 4 * c * n;
        // With 3 columns and 20 bytes of data, one whole element is written and the 8 bytes left
        // go to offset 16, cut at the uniform's end.
        if (rest && 16 * n < s) memcpy(dst + 16 * n, src + 4 * c * n, size_t(std::min(rest, s - 16 * n)));
    } else if (shaderType == 1 && c == 4 && u.rows == 4 && u.kind == 5) {
        // Whole matrices only: 100 bytes of data write one, and matrices beyond the uniform's size
        // are dropped. Each is transposed, so in[3] lands in out[12].
        const uint64_t count = std::min<uint64_t>(length / 64, s / 64);
        for (uint64_t m = 0; m < count; ++m) {
            float in[16], out[16];
            memcpy(in, src + 64 * m, 64);
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col) out[col * 4 + row] = in[row * 4 + col];
            memcpy(dst + 64 * m, out, 64);
        }
    } else if (const uint64_t n = std::min<uint64_t>(length, s)) {
        // Data longer than the uniform is cut without a message, unlike in the array case above;
        // shorter data leaves the remaining bytes as they were.
        memcpy(dst, src, size_t(n));  // a buffer of size 0 has no storage at all
    }
    buf.dirty = true;
    return true;
}

// Sets constant buffers only; the shaders and the input layout are not set here.
void ShaderProgram_Bind(SShaderProgram* p) {
    GpuDevice* dev = ProgramDevice();
    if (!p || !dev) return;
    for (SShaderConstantBuffer& b : p->buffers) {
        // A buffer without a GPU object stays dirty, so its values are uploaded once one exists.
        if (b.dirty && b.gpu) {
            dev->UpdateSubresource(b.gpu, 0, nullptr, b.shadow.data(), 0);
            b.dirty = false;
        }
        // A slot past the device's range is not bound, though its buffer was still updated.
        if (b.slot >= uint32_t(GpuDevice::kCBSlots)) continue;
        if (b.stage == 1) dev->PSSetConstantBuffers(b.slot, 1, &b.gpu);
        else dev->VSSetConstantBuffers(b.slot, 1, &b.gpu);
    }
}

// Tries the last key found first, since draws often repeat a vertex kind, then scans the list.
GpuInputLayout* ShaderProgram_GetInputLayout(SShaderProgram* p, uint32_t key) {
    if (!p) return nullptr;
    if (p->lastHit >= 0 && size_t(p->lastHit) < p->layouts.size() && p->layouts[size_t(p->lastHit)].key == key)
        return p->layouts[size_t(p->lastHit)].layout;
    for (size_t i = 0; i < p->layouts.size(); ++i)
        if (p->layouts[i].key == key) {
            p->lastHit = int(i);
            return p->layouts[i].layout;
        }
    GpuInputLayout* layout = BuildLayout(p, key);
    // A null result is stored as well, so a mismatch is built and reported once per key until the
    // layouts are cleared.
    p->layouts.push_back({key, layout});
    return layout;
}

// The programs stay in the table, so their indices and uniform values remain usable.
void ShaderProgram_ReleaseAll() {
    for (auto& p : g_Programs.programs) ReleaseDeviceObjects(p.get(), true);
}

void ShaderProgram_ForgetAll() {
    for (auto& p : g_Programs.programs) ReleaseDeviceObjects(p.get(), false);
}

void ShaderProgram_RestoreAll() {
    // Programs that still have a vertex shader are skipped, so a repeated call makes nothing
    // twice. One that fails is left empty and is tried again by the next restore.
    for (auto& p : g_Programs.programs)
        if (!p->vs && MakeDeviceObjects(p.get()) < 0) ReleaseDeviceObjects(p.get(), true);
}

void ShaderProgram_FreeAll() {
    // Must come first, while the table still leads to the device objects.
    ShaderProgram_ReleaseAll();
    State_MakeFresh(&g_Programs);
}
