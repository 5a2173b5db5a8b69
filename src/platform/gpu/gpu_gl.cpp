// The OpenGL 3.3 core device.
//
// How the device's conventions are kept on OpenGL:
//  - Render-target textures are drawn through framebuffer objects. Vertex shaders end with gpu_ToClip(p)
//    (inserted by the device after the #version line), which negates y and maps z from [0, w] to [-w, w].
//    With y negated, row 0 of a render target's memory is the top of the picture, exactly as texture row 0
//    is the top when sampled, so viewports, scissor rectangles, copies and read-back use top-left
//    coordinates unchanged.
//  - The back buffer is the window's own (default) framebuffer: what is drawn into it is what Present
//    shows, with no copy in between. There gpu_ToClip leaves y alone (a per-program uniform) and the
//    viewport, scissor rectangle, read-back and copies turn y over instead; the back buffer's size is
//    stretched to the window's drawable size, as a swap chain's buffer is.
//    glClipControl would do the depth half but is OpenGL 4.5; the remap keeps clip z in [0, w] to the
//    viewport's depth range, as glDepthRange(min, max) then maps NDC -1..1 to min..max.
//  - Negating y mirrors the picture in window coordinates, so the clockwise-front rule becomes
//    glFrontFace(GL_CCW).
//  - Clears switch off the scissor test and open every write mask, then put the state back.
//  - Shader interfaces are found by name: vertex inputs are "in_<SEMANTIC><index>" (in_POSITION0, ...) or
//    carry an explicit layout location from the table below; a uniform block whose name ends in "_vs<N>"
//    or "_ps<N>" takes constant-buffer slot N of that stage; a sampler uniform ending in "_ps<N>" reads
//    texture stage N.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_pixels.h"
#include "platform/os/os_env.h"
#include "platform/os/os_file_write.h"
#include "platform/os/os_files.h"
#include "platform/os/os_log.h"
#include <SDL.h>
#include <SDL_opengl.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace {

#define QD_GL_FUNCS(X) \
    X(glGetError) X(glGetIntegerv) X(glGetString) X(glGetStringi) X(glEnable) X(glDisable) X(glViewport) \
    X(glScissor) X(glDepthRange) X(glPixelStorei) X(glFlush) X(glFinish) \
    X(glGenTextures) X(glDeleteTextures) X(glBindTexture) X(glActiveTexture) X(glTexImage2D) \
    X(glTexSubImage2D) X(glTexParameteri) X(glGetTexImage) X(glTexImage2DMultisample) \
    X(glGenBuffers) X(glDeleteBuffers) X(glBindBuffer) X(glBufferData) X(glBufferSubData) \
    X(glMapBufferRange) X(glUnmapBuffer) X(glCopyBufferSubData) X(glBindBufferBase) \
    X(glGenVertexArrays) X(glDeleteVertexArrays) X(glBindVertexArray) X(glEnableVertexAttribArray) \
    X(glDisableVertexAttribArray) X(glVertexAttribPointer) X(glVertexAttribIPointer) X(glVertexAttrib4f) \
    X(glCreateShader) X(glDeleteShader) X(glShaderSource) X(glCompileShader) X(glGetShaderiv) \
    X(glGetShaderInfoLog) X(glCreateProgram) X(glDeleteProgram) X(glAttachShader) X(glLinkProgram) \
    X(glGetProgramiv) X(glGetProgramInfoLog) X(glUseProgram) X(glBindAttribLocation) \
    X(glGetActiveAttrib) X(glGetAttribLocation) X(glGetActiveUniform) X(glGetUniformLocation) X(glUniform1i) X(glUniform1f) \
    X(glGetActiveUniformBlockName) X(glUniformBlockBinding) \
    X(glGenFramebuffers) X(glDeleteFramebuffers) X(glBindFramebuffer) X(glFramebufferTexture2D) \
    X(glDrawBuffers) X(glReadBuffer) X(glReadPixels) X(glCheckFramebufferStatus) X(glBlitFramebuffer) \
    X(glClearBufferfv) X(glClearBufferfi) X(glClearBufferiv) X(glColorMask) X(glDepthMask) X(glStencilMask) \
    X(glBlendFuncSeparate) X(glBlendEquationSeparate) X(glBlendColor) X(glSampleMaski) X(glDepthFunc) \
    X(glStencilFuncSeparate) X(glStencilOpSeparate) X(glPolygonMode) X(glCullFace) X(glFrontFace) \
    X(glGenSamplers) X(glDeleteSamplers) X(glBindSampler) X(glSamplerParameteri) X(glSamplerParameterf) \
    X(glSamplerParameterfv) X(glDrawArrays) X(glDrawElementsBaseVertex) \
    X(glFenceSync) X(glClientWaitSync) X(glDeleteSync)

struct GLApi {
#define QD_DECL(name) decltype(&::name) name = nullptr;
    QD_GL_FUNCS(QD_DECL)
#undef QD_DECL
    // OpenGL 4.4 / ARB_buffer_storage, used where the driver has it.
    decltype(&::glBufferStorage) glBufferStorage = nullptr;
    // OpenGL 4.1 / ARB_get_program_binary, used where the driver has it.
    decltype(&::glProgramBinary) glProgramBinary = nullptr;
    decltype(&::glGetProgramBinary) glGetProgramBinary = nullptr;
    decltype(&::glProgramParameteri) glProgramParameteri = nullptr;
    bool Load() {
        bool ok = true;
#define QD_LOAD(name) name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress(#name)); ok = ok && name;
        QD_GL_FUNCS(QD_LOAD)
#undef QD_LOAD
        return ok;
    }
};

constexpr GLenum kMaxAnisotropy = 0x84FE;  // EXT_texture_filter_anisotropic
constexpr int kPsCBBase = GpuDevice::kCBSlots;  // pixel-stage blocks use binding points 14..27
constexpr int kMaxAttribs = 16;

struct GLFormat {
    GLenum internal, format, type;
    bool integer;
};
bool FormatInfo(GpuFormat f, GLFormat& out) {
    switch (f) {
    case GpuFormat::R8G8B8A8_UNorm: out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false}; return true;
    case GpuFormat::B8G8R8A8_UNorm: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false}; return true;
    case GpuFormat::R8G8B8A8_UInt: out = {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, true}; return true;
    case GpuFormat::R16_Float: out = {GL_R16F, GL_RED, GL_HALF_FLOAT, false}; return true;
    case GpuFormat::R32_Float: out = {GL_R32F, GL_RED, GL_FLOAT, false}; return true;
    case GpuFormat::B5G6R5_UNorm: out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false}; return true;
    case GpuFormat::R32G32_Float: out = {GL_RG32F, GL_RG, GL_FLOAT, false}; return true;
    case GpuFormat::R32G32B32A32_Float: out = {GL_RGBA32F, GL_RGBA, GL_FLOAT, false}; return true;
    case GpuFormat::D24_UNorm_S8_UInt:
        out = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false}; return true;
    default: return false;
    }
}

// Fixed attribute locations per semantic (index added within the range).
struct SemanticSlot { const char* name; int base, count; };
constexpr SemanticSlot kSemantics[] = {
    {"POSITION", 0, 1}, {"NORMAL", 1, 1}, {"COLOR", 2, 2}, {"TEXCOORD", 4, 8},
    {"BLENDWEIGHT", 12, 1}, {"BLENDINDICES", 13, 1}, {"TANGENT", 14, 1}, {"BINORMAL", 15, 1},
};
int SemanticLocation(const char* semantic, uint32_t index) {
    if (!semantic) return -1;
    for (const auto& s : kSemantics)
        if (strcmp(s.name, semantic) == 0) return index < uint32_t(s.count) ? s.base + int(index) : -1;
    return -1;
}

GLenum BlendFactor(GpuBlend b, bool alpha) {
    switch (b) {
    case GpuBlend::Zero: return GL_ZERO;
    case GpuBlend::One: return GL_ONE;
    case GpuBlend::SrcColor: return alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
    case GpuBlend::InvSrcColor: return alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE_MINUS_SRC_COLOR;
    case GpuBlend::SrcAlpha: return GL_SRC_ALPHA;
    case GpuBlend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case GpuBlend::DestAlpha: return GL_DST_ALPHA;
    case GpuBlend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case GpuBlend::DestColor: return alpha ? GL_DST_ALPHA : GL_DST_COLOR;
    case GpuBlend::InvDestColor: return alpha ? GL_ONE_MINUS_DST_ALPHA : GL_ONE_MINUS_DST_COLOR;
    case GpuBlend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case GpuBlend::BlendFactor: return alpha ? GL_CONSTANT_ALPHA : GL_CONSTANT_COLOR;
    case GpuBlend::InvBlendFactor: return alpha ? GL_ONE_MINUS_CONSTANT_ALPHA : GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ZERO;
}
GLenum BlendOp(GpuBlendOp o) {
    switch (o) {
    case GpuBlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case GpuBlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case GpuBlendOp::Min: return GL_MIN;
    case GpuBlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}
GLenum Compare(GpuComparison c) {
    switch (c) {
    case GpuComparison::Never: return GL_NEVER;
    case GpuComparison::Less: return GL_LESS;
    case GpuComparison::Equal: return GL_EQUAL;
    case GpuComparison::LessEqual: return GL_LEQUAL;
    case GpuComparison::Greater: return GL_GREATER;
    case GpuComparison::NotEqual: return GL_NOTEQUAL;
    case GpuComparison::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}
GLenum StencilOp(GpuStencilOp o) {
    switch (o) {
    case GpuStencilOp::Zero: return GL_ZERO;
    case GpuStencilOp::Replace: return GL_REPLACE;
    case GpuStencilOp::IncrSat: return GL_INCR;
    case GpuStencilOp::DecrSat: return GL_DECR;
    case GpuStencilOp::Invert: return GL_INVERT;
    case GpuStencilOp::Incr: return GL_INCR_WRAP;
    case GpuStencilOp::Decr: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}
GLenum Address(GpuAddress a) {
    switch (a) {
    case GpuAddress::Wrap: return GL_REPEAT;
    case GpuAddress::Mirror: return GL_MIRRORED_REPEAT;
    case GpuAddress::Border: return GL_CLAMP_TO_BORDER;
    default: return GL_CLAMP_TO_EDGE;
    }
}

struct GLTexture : GpuTexture {
    GLuint name = 0;             // none for staging textures
    GLenum target = GL_TEXTURE_2D;
    GLFormat fmt{};
    std::vector<uint8_t> cpu;    // staging contents
    bool window = false;         // the back buffer: the window's default framebuffer, no GL name
};
bool IsStaging(const GLTexture* t) { return !t->name && !t->window; }
// Dynamic vertex and index buffers, where the driver has persistent mapping, are mapped once for their
// lifetime: their storage holds kRegions copies of the buffer and a discarding map moves on to the next
// copy (waiting on the fence of its last use), so maps cost no driver call and never orphan storage. A
// map without discard or overwrite promise first waits for the device to finish.
constexpr uint32_t kRegions = 3;
struct GLBuffer : GpuBuffer {
    GLuint name = 0;
    GLenum usage = GL_STATIC_DRAW;
    bool mapped = false;
    uint8_t* persistent = nullptr;  // the mapping of all regions; null for ordinary buffers
    uint32_t region = 0;
    GLsync fence[kRegions] = {};
    uint32_t Base() const { return persistent ? region * desc.byteWidth : 0; }
};
// 128 bits of FNV-1a over texts, two bases: names programs in the program store.
struct Key128 {
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    void Add(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            a = (a ^ p[i]) * 0x100000001b3ull;
            b = (b ^ p[i]) * 0x100000001b3ull;
            b ^= b >> 29;
        }
    }
    void Add(const std::string& s) { Add(s.data(), s.size() + 1); }  // with the terminator, so "ab"+"c" != "a"+"bc"
};

// Linked programs kept between runs. The driver's first shader compile costs tens of milliseconds
// before the first frame (its compiler starts up), even when the driver's own shader cache knows the
// shader; a program loaded in the driver's binary form needs no compile at all. One file per program
// in the user's cache folder (never the game's), named "<vertex key>-<pixel key>.prog", each key a
// hash of the shader's final source, the driver's vendor, renderer and version strings and this
// program's build identity: a new driver or a new build finds no old files. A shader that appears in
// a file's name compiled on this driver before, so its compile waits until a program needs it and
// has no file the driver takes. A file is written whole or not at all; one that is short, damaged or
// that the driver refuses is ignored, and the program is linked from its sources and saved again. The
// store is off when the driver offers no binary form, when the folder cannot be made, when the program
// has no build identity, and when QD_NO_PROGRAM_CACHE is set (not "0").
class ProgramStore {
public:
    bool On() const { return !m_folder.empty(); }
    void Open(const char* vendor, const char* renderer, const char* version) {
        m_folder.clear();
        m_known.clear();
        const char* off = OS_GetEnv("QD_NO_PROGRAM_CACHE");
        if (off && *off && strcmp(off, "0") != 0) return;
        const std::string& build = OS_ProgramBuildId();
        std::string folder = OS_UserCacheFolder();
        if (build.empty() || folder.empty()) return;
        folder += "/quendar_runner";
        if (!OS_MakeFolder(folder.c_str())) return;
        folder += "/gl_programs";
        if (!OS_MakeFolder(folder.c_str())) return;
        m_folder = folder;
        m_driver = Key128{};
        m_driver.Add(vendor ? vendor : "");
        m_driver.Add(renderer ? renderer : "");
        m_driver.Add(version ? version : "");
        m_driver.Add(build);
        m_driver.Add(std::to_string(kFormatVersion));
        // Files of other builds and drivers are never read again: past a bound the folder starts over.
        const std::vector<std::string> files = OS_ListWritableFiles(m_folder.c_str(), '-');
        for (const std::string& f : files) {
            const bool ours = f.size() == 2 * kKeyChars + 1 + 5 && f[kKeyChars] == '-' &&
                              f.compare(f.size() - 5, 5, ".prog") == 0;
            if (!ours) continue;
            if (files.size() > kMaxFiles) {
                OS_RemoveFile((m_folder + "/" + f).c_str());
            } else {
                m_known.insert(f.substr(0, kKeyChars));
                m_known.insert(f.substr(kKeyChars + 1, kKeyChars));
            }
        }
    }
    // The key of a shader's final source on this driver and build.
    std::string ShaderKey(const std::string& source) const {
        Key128 k = m_driver;
        k.Add(source);
        char name[kKeyChars + 1];
        snprintf(name, sizeof name, "%016llx%016llx", static_cast<unsigned long long>(k.a),
                 static_cast<unsigned long long>(k.b));
        return name;
    }
    // True when a saved program holds the shader.
    bool Known(const std::string& key) const { return m_known.count(key) != 0; }
    // A program without a pixel shader has an empty pixel key.
    std::string PathOf(const std::string& vs, const std::string& ps) const {
        return m_folder + "/" + vs + "-" + (ps.empty() ? std::string(kKeyChars, '0') : ps) + ".prog";
    }
    // The saved binary at path, false when there is none or it is not whole.
    static bool Read(const std::string& path, GLenum* format, std::string* binary) {
        std::string data;
        if (!OS_ReadWholeFile(path.c_str(), &data) || data.size() < sizeof(Header)) return false;
        Header h;
        memcpy(&h, data.data(), sizeof h);
        if (memcmp(h.magic, kMagic, sizeof h.magic) != 0 || h.version != kFormatVersion ||
            h.length != data.size() - sizeof h || h.length == 0)
            return false;
        binary->assign(data, sizeof h, std::string::npos);
        if (Check(*binary) != h.check) return false;
        *format = h.format;
        return true;
    }
    void Write(const std::string& path, GLenum format, const std::string& binary) {
        Header h;
        memcpy(h.magic, kMagic, sizeof h.magic);
        h.version = kFormatVersion;
        h.format = format;
        h.length = uint32_t(binary.size());
        h.check = Check(binary);
        OSWriteFile f;
        std::string made;
        if (!OS_CreateFileBeside(path.c_str(), &f, &made, nullptr)) return;
        bool ok = OS_WriteAll(f, &h, sizeof h, nullptr) && OS_WriteAll(f, binary.data(), binary.size(), nullptr);
        ok = OS_CloseFile(&f, nullptr) && ok;
        if (!ok || !OS_ReplaceFile(made.c_str(), path.c_str(), nullptr)) OS_RemoveFile(made.c_str());
    }

private:
    static constexpr size_t kKeyChars = 32;
    static constexpr size_t kMaxFiles = 256;
    static constexpr char kMagic[4] = {'Q', 'D', 'P', 'B'};
    static constexpr uint32_t kFormatVersion = 1;
    struct Header {
        char magic[4];
        uint32_t version, format, length;
        uint64_t check;
    };
    static uint64_t Check(const std::string& s) {
        Key128 k;
        k.Add(s.data(), s.size());
        return k.a;
    }
    std::string m_folder;  // empty: off
    Key128 m_driver;
    std::unordered_set<std::string> m_known;  // shader keys in the saved programs' names
};

// A shader's GL object, or until its compile is needed (see ProgramStore) its final source.
struct GLShaderCode {
    GLuint shader = 0;
    std::string key;      // in the program store; empty when the store is off
    std::string pending;  // final source not compiled yet
};
struct GLVertexShader : GpuVertexShader, GLShaderCode {
    uint32_t inputs = 0;  // attribute locations the shader declares (bit per location)
    bool unknownInput = false;
};

// Lists the vertex inputs a GLSL source declares at global scope, by explicit location or by the
// in_<SEMANTIC><index> name. Linking cannot tell: unused outputs make the linker drop their inputs.
void ScanInputs(const std::string& src, GLVertexShader* vs) {
    int depth = 0, pendingLocation = -1;
    std::vector<std::string> tokens;
    size_t i = 0;
    auto isId = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < src.size()) {
        char c = src[i];
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') { while (i < src.size() && src[i] != '\n') ++i; continue; }
        if (c == '#') { while (i < src.size() && src[i] != '\n') ++i; continue; }
        if (c == '{' || c == '(') { ++depth; ++i; continue; }
        if (c == '}' || c == ')') { --depth; ++i; continue; }
        if (c == ';') {
            if (depth == 0 && tokens.size() >= 3) {
                size_t k = 0;
                while (k < tokens.size() && tokens[k] != "in") ++k;
                if (k + 2 < tokens.size()) {
                    const std::string& name = tokens.back();
                    int loc = pendingLocation;
                    if (loc < 0 && name.rfind("in_", 0) == 0) {
                        size_t d = name.size();
                        while (d > 3 && isdigit(static_cast<unsigned char>(name[d - 1]))) --d;
                        if (d < name.size())
                            loc = SemanticLocation(name.substr(3, d - 3).c_str(), uint32_t(atoi(name.c_str() + d)));
                    }
                    if (loc >= 0 && loc < kMaxAttribs) vs->inputs |= 1u << loc;
                    else vs->unknownInput = true;
                }
            }
            tokens.clear();
            pendingLocation = -1;
            ++i;
            continue;
        }
        if (isId(c)) {
            size_t j = i;
            while (j < src.size() && isId(src[j])) ++j;
            std::string tok = src.substr(i, j - i);
            if (depth == 1 && tokens.size() >= 1 && tokens[0] == "layout" && tok == "location") {
                size_t e = src.find('=', j);
                if (e != std::string::npos) pendingLocation = atoi(src.c_str() + e + 1);
            } else if (depth == 0) {
                tokens.push_back(tok);
            }
            i = j;
            continue;
        }
        ++i;
    }
}
struct GLPixelShader : GpuPixelShader, GLShaderCode {};
struct GLInputLayout : GpuInputLayout {
    struct Attr { int location; GLint size; GLenum type; GLboolean normalised; bool integer; uint32_t offset; };
    std::vector<Attr> attrs;
    uint32_t id;
};
struct GLSampler : GpuSamplerState {
    GLuint name = 0;
};
struct GLBlend : GpuBlendState {};
struct GLDepthStencil : GpuDepthStencilState {};
struct GLRasterizer : GpuRasterizerState {};

const char kVertexPrelude[] =
    "uniform float gpu_FlipY;\n"
    "vec4 gpu_ToClip(vec4 p) { return vec4(p.x, gpu_FlipY * p.y, 2.0 * p.z - p.w, p.w); }\n";

class GLDevice final : public GpuDevice {
public:
    bool Init(SDL_Window* window, uint32_t width, uint32_t height);
    ~GLDevice() override;

    GpuDeviceKind Kind() const override { return GpuDeviceKind::OpenGL; }
    uint32_t FeatureLevel() const override { return m_featureLevel; }
    QD_GPU_DEVICE_OVERRIDES
    GpuTexture* BackBuffer() override { return m_backBuffer; }
    void ShownSize(uint32_t* width, uint32_t* height) override {
        int w, h;
        WindowSize(w, h);
        *width = uint32_t(w);
        *height = uint32_t(h);
    }

private:
    GLApi gl;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    uint32_t m_featureLevel = 0xA000;
    GLint m_maxSamples = 1, m_maxColorSamples = 1, m_maxDepthSamples = 1, m_maxTexture = 2048;
    bool m_anisotropy = false;
    GLuint m_vao = 0, m_drawFbo = 0, m_readFbo = 0, m_scratchFbo = 0;
    GLTexture* m_backBuffer = nullptr;
    int m_swapInterval = -1;
    uint32_t m_nextLayoutId = 1;

    // Bound state.
    GLTexture* m_targets[kTargets] = {};
    GLTexture* m_depth = nullptr;
    // The bound depth-stencil texture is attached only once a draw tests depth or stencil (it stays
    // attached until the targets are set again): unattached, it is neither read nor written, exactly
    // as a bound buffer with both tests off, and a software rasteriser keeps its fast paths for
    // plain 2-D drawing.
    bool m_depthInUse = false;
    bool m_fboDirty = true;
    GLBuffer* m_vb = nullptr;
    uint32_t m_stride = 0, m_offset = 0;
    GLBuffer* m_ib = nullptr;
    GpuFormat m_indexFormat = GpuFormat::R16_UInt;
    uint32_t m_indexOffset = 0;
    GLenum m_topology = GL_POINTS;
    GLInputLayout* m_layout = nullptr;
    GLVertexShader* m_vs = nullptr;
    GLPixelShader* m_ps = nullptr;
    GLTexture* m_stageTex[kStages] = {};
    GpuBlendDesc m_blend;
    float m_blendFactor[4] = {};
    GpuDepthStencilDesc m_ds;
    uint32_t m_stencilRef = 0;
    GpuRasterizerDesc m_rs;
    GpuRect m_scissor = {0, 0, 0, 0};
    GpuViewport m_viewport{};
    bool m_onWindow = false;  // the back buffer (the window) is the render target
    // Vertex-attribute set-up last made, so unchanged draws skip it.
    uint32_t m_attribLayout = 0;
    GLuint m_attribBuffer = 0;
    uint32_t m_attribStride = 0, m_attribOffset = 0;
    uint32_t m_firstVertex = 0;  // of the bound vertex buffer's offset, set by PrepareDraw
    uint32_t m_enabledAttribs = 0;

    std::unordered_set<GpuResource*> m_live;  // released at device destruction when callers did not
    template <typename T>
    int32_t Track(int32_t r, T* obj) { if (obj) m_live.insert(obj); return r; }

    struct Program { GLVertexShader* vs; GLPixelShader* ps; GLuint name; GLint flipLoc; float flip; };
    std::vector<Program> m_programs;
    GLuint m_currentProgram = 0;

    ProgramStore m_store;
    // Programs linked from source this run, saved to the store when the first of their shaders is
    // released or the device ends: the binary's read-back and the file's writing and flush would
    // otherwise delay the frame that first draws with them (the first frame, at start-up).
    struct Unsaved { GLuint program; std::string path; };
    std::vector<Unsaved> m_unsaved;

    GLuint CompileShader(GLenum kind, const std::string& src);
    GLuint KeepIfBuilt(GLuint object, GLenum status, decltype(&::glGetShaderiv) getStatus,
                       decltype(&::glGetShaderInfoLog) getLog, decltype(&::glDeleteShader) destroy,
                       const char* failed);
    bool MakeShader(GLenum kind, const void* code, size_t size, GLShaderCode* out);
    template <typename Shader, typename Interface>
    int32_t CreateShader(GLenum kind, const void* code, size_t size, Interface** out);
    bool EnsureCompiled(GLenum kind, GLShaderCode* code);
    GLuint LinkProgram(GLuint vs, GLuint ps);
    GLuint LoadProgram(const std::string& path);
    void SaveProgram(GLuint program, const std::string& path);
    void SaveLinkedPrograms();
    void BindInterfaces(GLuint program);
    Program* ProgramFor(GLVertexShader* vs, GLPixelShader* ps);
    void UpdateWindowBinding();
    void ApplyViewport();
    void WindowSize(int& w, int& h);
    bool PrepareDraw();
    void ApplyFramebuffer();
    void ApplyBlend();
    void ApplyDepthStencil();
    void ApplyRasterizer();
    void ApplyScissor();
    void BindDrawFbo() { gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_onWindow ? 0 : m_drawFbo); m_fboDirty = true; }
    void AttachColour(GLenum fboTarget, GLenum attachment, GLTexture* t, GLint level);
    void Blit(GLTexture* src, const GpuBox& box, GLTexture* dst, uint32_t dx, uint32_t dy, GLint srcLevel,
              GLint dstLevel);
    void ReadLevel(GLTexture* src, GLint level, void* out);
    void WaitFence(GLsync& fence);
    void Unbind(GpuResource* o);
    int32_t MakeTexture(const GpuTextureDesc& desc, const GpuSubresourceData* init, GLTexture*& out);
};

// ---- set-up ---------------------------------------------------------------------------------------

bool GLDevice::Init(SDL_Window* window, uint32_t width, uint32_t height) {
    if (!window) return false;
    m_window = window;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_context = SDL_GL_CreateContext(window);
    if (!m_context) {
        OS_Log(OS_LOG_MAIN, "OpenGL: could not create a 3.3 core context: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window, m_context);
    if (!gl.Load()) {
        OS_Log(OS_LOG_MAIN, "OpenGL: a required function is missing\n");
        return false;
    }
    GLint major = 0, minor = 0;
    gl.glGetIntegerv(GL_MAJOR_VERSION, &major);
    gl.glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33) {
        OS_Log(OS_LOG_MAIN, "OpenGL: version %d.%d is below 3.3\n", major, minor);
        return false;
    }
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTexture);
    gl.glGetIntegerv(GL_MAX_SAMPLES, &m_maxSamples);
    gl.glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &m_maxColorSamples);
    gl.glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &m_maxDepthSamples);
    m_featureLevel = m_maxTexture >= 16384 ? 0xB000 : m_maxTexture >= 8192 ? 0xA000 : m_maxTexture >= 4096 ? 0x9300 : 0x9100;
    GLint ext = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &ext);
    for (GLint i = 0; i < ext; ++i) {
        const char* e = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (e && (strcmp(e, "GL_EXT_texture_filter_anisotropic") == 0 || strcmp(e, "GL_ARB_texture_filter_anisotropic") == 0))
            m_anisotropy = true;
    }
    bool bufferStorage = major * 10 + minor >= 44;
    for (GLint i = 0; i < ext && !bufferStorage; ++i) {
        const char* e = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        bufferStorage = e && strcmp(e, "GL_ARB_buffer_storage") == 0;
    }
    if (bufferStorage)
        gl.glBufferStorage = reinterpret_cast<decltype(gl.glBufferStorage)>(SDL_GL_GetProcAddress("glBufferStorage"));
    const char* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    OS_Log(OS_LOG_MAIN, "OpenGL: %s, %s\n", renderer, version);
    bool programBinary = major * 10 + minor >= 41;
    for (GLint i = 0; i < ext && !programBinary; ++i) {
        const char* e = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        programBinary = e && strcmp(e, "GL_ARB_get_program_binary") == 0;
    }
    GLint binaryFormats = 0;
    if (programBinary) gl.glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &binaryFormats);
    if (binaryFormats > 0) {
        gl.glProgramBinary = reinterpret_cast<decltype(gl.glProgramBinary)>(SDL_GL_GetProcAddress("glProgramBinary"));
        gl.glGetProgramBinary =
            reinterpret_cast<decltype(gl.glGetProgramBinary)>(SDL_GL_GetProcAddress("glGetProgramBinary"));
        gl.glProgramParameteri =
            reinterpret_cast<decltype(gl.glProgramParameteri)>(SDL_GL_GetProcAddress("glProgramParameteri"));
        if (gl.glProgramBinary && gl.glGetProgramBinary && gl.glProgramParameteri)
            m_store.Open(reinterpret_cast<const char*>(gl.glGetString(GL_VENDOR)), renderer, version);
    }
    gl.glGenVertexArrays(1, &m_vao);
    gl.glBindVertexArray(m_vao);
    GLuint fbos[3];
    gl.glGenFramebuffers(3, fbos);
    m_drawFbo = fbos[0]; m_readFbo = fbos[1]; m_scratchFbo = fbos[2];
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glEnable(GL_MULTISAMPLE);
    // The documented default state of every state kind.
    ApplyBlend();
    ApplyDepthStencil();
    ApplyRasterizer();
    gl.glGetError();
    if (ResizeBackBuffer(width ? width : 1, height ? height : 1) < 0) return false;
    GpuTexture* bb = m_backBuffer;
    OMSetRenderTargets(1, &bb, nullptr);
    RSSetViewport({0, 0, float(m_backBuffer->desc.width), float(m_backBuffer->desc.height), 0, 1});
    m_calls = 0;
    return true;
}

GLDevice::~GLDevice() {
    if (!m_context) return;
    SDL_GL_MakeCurrent(m_window, m_context);
    if (gl.glDeleteProgram) {
        SaveLinkedPrograms();
        while (!m_live.empty()) Release(*m_live.begin());
        for (auto& p : m_programs) gl.glDeleteProgram(p.name);
        delete m_backBuffer;
        GLuint fbos[3] = {m_drawFbo, m_readFbo, m_scratchFbo};
        gl.glDeleteFramebuffers(3, fbos);
        gl.glDeleteVertexArrays(1, &m_vao);
    }
    SDL_GL_DeleteContext(m_context);
}

uint32_t GLDevice::MultisampleQualityLevels(GpuFormat format, uint32_t samples) {
    ++m_calls;
    GLFormat f;
    if (!FormatInfo(format, f) || samples == 0 || (samples & (samples - 1))) return 0;
    GLint limit = format == GpuFormat::D24_UNorm_S8_UInt ? m_maxDepthSamples : m_maxColorSamples;
    return GLint(samples) <= std::min(limit, m_maxSamples) ? 1 : 0;
}

// ---- creation -------------------------------------------------------------------------------------

int32_t GLDevice::MakeTexture(const GpuTextureDesc& desc, const GpuSubresourceData* init, GLTexture*& out) {
    out = nullptr;
    GLFormat f;
    if (!FormatInfo(desc.format, f) || desc.width == 0 || desc.height == 0 ||
        desc.width > uint32_t(m_maxTexture) || desc.height > uint32_t(m_maxTexture))
        return GPU_E_INVALIDARG;
    auto* t = new GLTexture;
    t->desc = desc;
    t->fmt = f;
    uint32_t bpp = Gpu_FormatSize(desc.format);
    if (desc.usage == GpuUsage::Staging) {
        t->desc.mipLevels = 1;
        t->desc.sampleCount = 1;
        t->cpu.assign(size_t(desc.width) * desc.height * bpp, 0);
        if (init && init->data) {
            size_t row = size_t(desc.width) * bpp;
            uint32_t pitch = init->rowPitch ? init->rowPitch : uint32_t(row);
            for (uint32_t y = 0; y < desc.height; ++y)
                memcpy(&t->cpu[y * row], static_cast<const uint8_t*>(init->data) + size_t(y) * pitch, row);
        }
        out = t;
        return GPU_OK;
    }
    gl.glGetError();
    gl.glGenTextures(1, &t->name);
    if (desc.sampleCount > 1) {
        if (MultisampleQualityLevels(desc.format, desc.sampleCount) == 0) {
            gl.glDeleteTextures(1, &t->name);
            delete t;
            return GPU_E_INVALIDARG;
        }
        t->target = GL_TEXTURE_2D_MULTISAMPLE;
        t->desc.mipLevels = 1;
        gl.glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, t->name);
        gl.glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, GLsizei(desc.sampleCount), f.internal,
                                   GLsizei(desc.width), GLsizei(desc.height), GL_TRUE);
        gl.glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    } else {
        t->desc.mipLevels = desc.mipLevels ? desc.mipLevels : Gpu_FullMipCount(desc.width, desc.height);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, t->name);
        for (uint32_t m = 0; m < t->desc.mipLevels; ++m) {
            GLsizei w = GLsizei(std::max(1u, desc.width >> m)), h = GLsizei(std::max(1u, desc.height >> m));
            bool upload = m == 0 && init && init->data;
            if (upload) gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, init->rowPitch ? GLint(init->rowPitch / bpp) : 0);
            // Render targets are stored in the window's byte order where the driver chooses storage by the
            // data's layout (it does so for an unsized internal format only): drawing and the present's
            // copy then need no swizzle, and a software rasteriser keeps its fast paths, which write that
            // order only. Contents and precision are unchanged (8-bit channels either way).
            const bool bgra = !upload && (desc.bindFlags & GPU_BIND_RENDER_TARGET) && f.internal == GL_RGBA8;
            gl.glTexImage2D(GL_TEXTURE_2D, GLint(m), bgra ? GL_RGBA : GLint(f.internal), w, h, 0,
                            bgra ? GL_BGRA : f.format, f.type,
                            upload ? init->data : nullptr);
            if (upload) gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t->desc.mipLevels - 1));
        GpuTexture* cur = m_stageTex[0];
        gl.glBindTexture(GL_TEXTURE_2D, cur ? static_cast<GLTexture*>(cur)->name : 0);
    }
    GLenum err = gl.glGetError();
    if (err != GL_NO_ERROR) {
        gl.glDeleteTextures(1, &t->name);
        delete t;
        return err == GL_OUT_OF_MEMORY ? GPU_E_OUTOFMEMORY : GPU_E_FAIL;
    }
    out = t;
    return GPU_OK;
}

int32_t GLDevice::CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* init, GpuTexture** out) {
    ++m_calls;
    GLTexture* t = nullptr;
    int32_t r = MakeTexture(desc, init, t);
    *out = t;
    return Track(r, t);
}

int32_t GLDevice::CreateBuffer(const GpuBufferDesc& desc, const void* init, GpuBuffer** out) {
    ++m_calls;
    *out = nullptr;
    if (desc.byteWidth == 0) return GPU_E_INVALIDARG;
    auto* b = new GLBuffer;
    b->desc = desc;
    gl.glGetError();
    gl.glGenBuffers(1, &b->name);
    gl.glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
    GLenum usage = desc.usage == GpuUsage::Dynamic ? GL_STREAM_DRAW
                 : desc.usage == GpuUsage::Staging ? GL_STREAM_READ : GL_STATIC_DRAW;
    b->usage = usage;
    const bool persistent = gl.glBufferStorage && desc.usage == GpuUsage::Dynamic && (desc.cpuAccess & GPU_CPU_WRITE) &&
                            (desc.bindFlags & (GPU_BIND_VERTEX_BUFFER | GPU_BIND_INDEX_BUFFER)) &&
                            !(desc.bindFlags & GPU_BIND_CONSTANT_BUFFER);
    if (persistent) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        const GLsizeiptr total = GLsizeiptr(desc.byteWidth) * kRegions;
        gl.glBufferStorage(GL_COPY_WRITE_BUFFER, total, nullptr, flags | GL_DYNAMIC_STORAGE_BIT);
        b->persistent = static_cast<uint8_t*>(gl.glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, total, flags));
        if (b->persistent && init) memcpy(b->persistent, init, desc.byteWidth);
        if (!b->persistent) gl.glBufferData(GL_COPY_WRITE_BUFFER, desc.byteWidth, init, usage);  // fall back
    } else {
        gl.glBufferData(GL_COPY_WRITE_BUFFER, desc.byteWidth, init, usage);
    }
    gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (gl.glGetError() != GL_NO_ERROR) {
        gl.glDeleteBuffers(1, &b->name);
        delete b;
        return GPU_E_OUTOFMEMORY;
    }
    *out = b;
    return Track(GPU_OK, b);
}

GLuint GLDevice::CompileShader(GLenum kind, const std::string& src) {
    GLuint s = gl.glCreateShader(kind);
    const char* p = src.c_str();
    GLint len = GLint(src.size());
    gl.glShaderSource(s, 1, &p, &len);
    gl.glCompileShader(s);
    return KeepIfBuilt(s, GL_COMPILE_STATUS, gl.glGetShaderiv, gl.glGetShaderInfoLog, gl.glDeleteShader,
                       "shader compilation");
}

// The object when its build status is set; otherwise its log on the debug console, the object deleted, 0.
GLuint GLDevice::KeepIfBuilt(GLuint object, GLenum status, decltype(&::glGetShaderiv) getStatus,
                             decltype(&::glGetShaderInfoLog) getLog, decltype(&::glDeleteShader) destroy,
                             const char* failed) {
    GLint ok = 0;
    getStatus(object, status, &ok);
    if (ok) return object;
    char log[1024] = {};
    getLog(object, sizeof log - 1, nullptr, log);
    OS_Log(OS_LOG_DEBUG, "OpenGL: %s failed: %s\n", failed, log);
    destroy(object);
    return 0;
}

// The final source (vertex shaders gain the device's prelude), compiled now unless a saved program
// shows it compiles on this driver; false for code that is not GLSL or does not compile.
bool GLDevice::MakeShader(GLenum kind, const void* code, size_t size, GLShaderCode* out) {
    std::string src(static_cast<const char*>(code), size);
    while (!src.empty() && src.back() == '\0') src.pop_back();
    if (src.rfind("#version", 0) != 0) return false;  // byte code of another kind
    if (kind == GL_VERTEX_SHADER) {
        size_t eol = src.find('\n');
        src.insert(eol == std::string::npos ? src.size() : eol + 1, kVertexPrelude);
    }
    if (m_store.On()) {
        out->key = m_store.ShaderKey(src);
        if (m_store.Known(out->key)) {
            out->pending = std::move(src);
            return true;
        }
    }
    out->shader = CompileShader(kind, src);
    return out->shader != 0;
}

bool GLDevice::EnsureCompiled(GLenum kind, GLShaderCode* code) {
    if (!code->shader && !code->pending.empty()) {
        code->shader = CompileShader(kind, code->pending);
        code->pending = std::string();
    }
    return code->shader != 0;
}

template <typename Shader, typename Interface>
int32_t GLDevice::CreateShader(GLenum kind, const void* code, size_t size, Interface** out) {
    ++m_calls;
    *out = nullptr;
    if (!code || !size) return GPU_E_INVALIDARG;
    auto* shader = new Shader;
    if (!MakeShader(kind, code, size, shader)) {
        delete shader;
        return GPU_E_INVALIDARG;
    }
    if constexpr (std::is_same_v<Shader, GLVertexShader>)
        ScanInputs(std::string(static_cast<const char*>(code), size), shader);
    *out = shader;
    return Track(GPU_OK, shader);
}

int32_t GLDevice::CreateVertexShader(const void* code, size_t size, GpuVertexShader** out) {
    return CreateShader<GLVertexShader>(GL_VERTEX_SHADER, code, size, out);
}

int32_t GLDevice::CreatePixelShader(const void* code, size_t size, GpuPixelShader** out) {
    return CreateShader<GLPixelShader>(GL_FRAGMENT_SHADER, code, size, out);
}

GLuint GLDevice::LinkProgram(GLuint vs, GLuint ps) {
    GLuint p = gl.glCreateProgram();
    gl.glAttachShader(p, vs);
    if (ps) gl.glAttachShader(p, ps);
    char name[32];
    for (const auto& s : kSemantics)
        for (int i = 0; i < s.count; ++i) {
            snprintf(name, sizeof name, "in_%s%d", s.name, i);
            gl.glBindAttribLocation(p, GLuint(s.base + i), name);
        }
    if (m_store.On()) gl.glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    gl.glLinkProgram(p);
    return KeepIfBuilt(p, GL_LINK_STATUS, gl.glGetProgramiv, gl.glGetProgramInfoLog, gl.glDeleteProgram,
                       "program link");
}

// Slot of a name ending in "_vs<N>" / "_ps<N>" (array suffix "[0]" allowed), or -1.
int NameSlot(const char* name, const char* stage) {
    std::string n(name);
    if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
    size_t us = n.rfind('_');
    if (us == std::string::npos || n.compare(us + 1, 2, stage) != 0 || us + 3 >= n.size()) return -1;
    int v = 0;
    for (size_t i = us + 3; i < n.size(); ++i) {
        if (n[i] < '0' || n[i] > '9') return -1;
        v = v * 10 + (n[i] - '0');
    }
    return v;
}

void GLDevice::BindInterfaces(GLuint p) {
    GLint blocks = 0;
    gl.glGetProgramiv(p, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    char name[128];
    for (GLint i = 0; i < blocks; ++i) {
        gl.glGetActiveUniformBlockName(p, GLuint(i), sizeof name, nullptr, name);
        int vs = NameSlot(name, "vs"), ps = NameSlot(name, "ps");
        if (vs >= 0 && vs < kCBSlots) gl.glUniformBlockBinding(p, GLuint(i), GLuint(vs));
        else if (ps >= 0 && ps < kCBSlots) gl.glUniformBlockBinding(p, GLuint(i), GLuint(kPsCBBase + ps));
    }
    GLint uniforms = 0;
    gl.glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &uniforms);
    gl.glUseProgram(p);
    for (GLint i = 0; i < uniforms; ++i) {
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(p, GLuint(i), sizeof name, nullptr, &size, &type, name);
        if (type != GL_SAMPLER_2D) continue;
        int unit = NameSlot(name, "ps");
        if (unit >= 0 && unit < kStages) gl.glUniform1i(gl.glGetUniformLocation(p, name), unit);
    }
    gl.glUseProgram(m_currentProgram);
}

// A program from its saved binary form, 0 when there is none the driver takes.
GLuint GLDevice::LoadProgram(const std::string& path) {
    GLenum format = 0;
    std::string binary;
    if (!ProgramStore::Read(path, &format, &binary)) return 0;
    GLuint p = gl.glCreateProgram();
    gl.glProgramBinary(p, format, binary.data(), GLsizei(binary.size()));
    GLint ok = 0;
    gl.glGetProgramiv(p, GL_LINK_STATUS, &ok);
    gl.glGetError();  // a format the driver no longer knows is an error, not a failure of ours
    if (!ok) {
        gl.glDeleteProgram(p);
        return 0;
    }
    return p;
}

void GLDevice::SaveProgram(GLuint program, const std::string& path) {
    GLint length = 0;
    gl.glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::string binary(size_t(length), '\0');
    GLsizei got = 0;
    GLenum format = 0;
    gl.glGetProgramBinary(program, length, &got, &format, binary.data());
    gl.glGetError();
    if (got <= 0 || got > length) return;
    binary.resize(size_t(got));
    m_store.Write(path, format, binary);
}

void GLDevice::SaveLinkedPrograms() {
    for (const Unsaved& u : m_unsaved) SaveProgram(u.program, u.path);
    m_unsaved.clear();
}

GLDevice::Program* GLDevice::ProgramFor(GLVertexShader* vs, GLPixelShader* ps) {
    for (auto& p : m_programs)
        if (p.vs == vs && p.ps == ps) return &p;
    GLuint name = 0;
    std::string path;
    if (m_store.On()) {
        path = m_store.PathOf(vs->key, ps ? ps->key : std::string());
        name = LoadProgram(path);
    }
    if (!name && EnsureCompiled(GL_VERTEX_SHADER, vs) && (!ps || EnsureCompiled(GL_FRAGMENT_SHADER, ps))) {
        name = LinkProgram(vs->shader, ps ? ps->shader : 0);
        if (name && !path.empty()) m_unsaved.push_back({name, path});
    }
    GLint flipLoc = -1;
    if (name) {
        BindInterfaces(name);
        flipLoc = gl.glGetUniformLocation(name, "gpu_FlipY");
    }
    m_programs.push_back({vs, ps, name, flipLoc, 0.0f});  // a failed link is remembered as 0 and not retried
    return &m_programs.back();
}

int32_t GLDevice::CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuVertexShader* vsIn,
                                    GpuInputLayout** out) {
    ++m_calls;
    *out = nullptr;
    auto* vs = static_cast<GLVertexShader*>(vsIn);
    if (!vs || (count && !elements)) return GPU_E_INVALIDARG;
    auto* l = new GLInputLayout;
    uint32_t provided = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const GpuInputElement& e = elements[i];
        int loc = SemanticLocation(e.semantic, e.semanticIndex);
        if (loc < 0) continue;  // nothing in our shaders can read it
        GLInputLayout::Attr a{loc, 4, GL_FLOAT, GL_FALSE, false, e.offset};
        switch (e.format) {
        case GpuFormat::R32_Float: a.size = 1; break;
        case GpuFormat::R32G32_Float: a.size = 2; break;
        case GpuFormat::R32G32B32_Float: a.size = 3; break;
        case GpuFormat::R32G32B32A32_Float: a.size = 4; break;
        case GpuFormat::R8G8B8A8_UNorm: a.type = GL_UNSIGNED_BYTE; a.normalised = GL_TRUE; break;
        case GpuFormat::B8G8R8A8_UNorm: a.size = GL_BGRA; a.type = GL_UNSIGNED_BYTE; a.normalised = GL_TRUE; break;
        case GpuFormat::R8G8B8A8_UInt: a.type = GL_UNSIGNED_BYTE; a.integer = true; break;
        case GpuFormat::R32_UInt: a.size = 1; a.type = GL_UNSIGNED_INT; a.integer = true; break;
        default: delete l; return GPU_E_INVALIDARG;
        }
        l->attrs.push_back(a);
        provided |= 1u << loc;
    }
    // Like the layout check against a shader's input signature: every input the shader declares must be there.
    if (vs->unknownInput || (vs->inputs & ~provided)) {
        delete l;
        return GPU_E_INVALIDARG;
    }
    l->id = m_nextLayoutId++;
    *out = l;
    return Track(GPU_OK, l);
}

int32_t GLDevice::CreateBlendState(const GpuBlendDesc& d, GpuBlendState** out) {
    ++m_calls; auto* s = new GLBlend; s->desc = d; *out = s; return Track(GPU_OK, s);
}
int32_t GLDevice::CreateDepthStencilState(const GpuDepthStencilDesc& d, GpuDepthStencilState** out) {
    ++m_calls; auto* s = new GLDepthStencil; s->desc = d; *out = s; return Track(GPU_OK, s);
}
int32_t GLDevice::CreateRasterizerState(const GpuRasterizerDesc& d, GpuRasterizerState** out) {
    ++m_calls; auto* s = new GLRasterizer; s->desc = d; *out = s; return Track(GPU_OK, s);
}

int32_t GLDevice::CreateSamplerState(const GpuSamplerDesc& d, GpuSamplerState** out) {
    ++m_calls;
    auto* s = new GLSampler;
    s->desc = d;
    gl.glGenSamplers(1, &s->name);
    bool aniso = d.mipFilter == GpuFilter::Anisotropic || d.minFilter == GpuFilter::Anisotropic;
    bool minLinear = aniso || d.minFilter == GpuFilter::Linear;
    bool mipLinear = aniso || d.mipFilter == GpuFilter::Linear;
    bool magLinear = aniso || d.magFilter == GpuFilter::Linear;
    GLenum minf = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                            : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    gl.glSamplerParameteri(s->name, GL_TEXTURE_MIN_FILTER, GLint(minf));
    gl.glSamplerParameteri(s->name, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    gl.glSamplerParameteri(s->name, GL_TEXTURE_WRAP_S, GLint(Address(d.addressU)));
    gl.glSamplerParameteri(s->name, GL_TEXTURE_WRAP_T, GLint(Address(d.addressV)));
    gl.glSamplerParameteri(s->name, GL_TEXTURE_WRAP_R, GLint(Address(d.addressW)));
    gl.glSamplerParameterf(s->name, GL_TEXTURE_LOD_BIAS, d.mipLodBias);
    gl.glSamplerParameterf(s->name, GL_TEXTURE_MIN_LOD, d.minLod);
    gl.glSamplerParameterf(s->name, GL_TEXTURE_MAX_LOD, d.maxLod);
    gl.glSamplerParameterfv(s->name, GL_TEXTURE_BORDER_COLOR, d.borderColor);
    if (m_anisotropy)
        gl.glSamplerParameterf(s->name, kMaxAnisotropy, aniso ? float(std::clamp(d.maxAnisotropy, 1u, 16u)) : 1.0f);
    *out = s;
    return Track(GPU_OK, s);
}

void GLDevice::Unbind(GpuResource* o) {
    for (auto& t : m_targets) if (t == o) { t = nullptr; m_fboDirty = true; }
    if (m_depth == o) { m_depth = nullptr; m_fboDirty = true; }
    for (int s = 0; s < kStages; ++s)
        if (m_stageTex[s] == o) m_stageTex[s] = nullptr;
    if (m_vb == o) m_vb = nullptr;
    if (m_ib == o) m_ib = nullptr;
    if (m_layout == o) m_layout = nullptr;
    if (m_vs == o) m_vs = nullptr;
    if (m_ps == o) m_ps = nullptr;
}

void GLDevice::Release(GpuResource* o) {
    ++m_calls;
    if (!o || o == m_backBuffer || !m_live.erase(o)) return;
    Unbind(o);
    if (auto* t = dynamic_cast<GLTexture*>(o)) {
        if (t->name) gl.glDeleteTextures(1, &t->name);
    } else if (auto* b = dynamic_cast<GLBuffer*>(o)) {
        if (b->name == m_attribBuffer) m_attribLayout = 0;
        for (GLsync& f : b->fence)
            if (f) gl.glDeleteSync(f);
        gl.glDeleteBuffers(1, &b->name);  // also ends a persistent mapping
    } else if (auto* v = dynamic_cast<GLVertexShader*>(o)) {
        SaveLinkedPrograms();
        for (auto it = m_programs.begin(); it != m_programs.end();)
            if (it->vs == v) { if (it->name) gl.glDeleteProgram(it->name); it = m_programs.erase(it); } else ++it;
        gl.glDeleteShader(v->shader);
    } else if (auto* p = dynamic_cast<GLPixelShader*>(o)) {
        SaveLinkedPrograms();
        for (auto it = m_programs.begin(); it != m_programs.end();)
            if (it->ps == p) { if (it->name) gl.glDeleteProgram(it->name); it = m_programs.erase(it); } else ++it;
        gl.glDeleteShader(p->shader);
    } else if (auto* s = dynamic_cast<GLSampler*>(o)) {
        gl.glDeleteSamplers(1, &s->name);  // unbinds it from every unit
    } else if (auto* l = dynamic_cast<GLInputLayout*>(o)) {
        if (l->id == m_attribLayout) m_attribLayout = 0;
    }
    delete o;
}

// ---- binding --------------------------------------------------------------------------------------

void GLDevice::IASetVertexBuffer(GpuBuffer* b, uint32_t stride, uint32_t offset) {
    ++m_calls; m_vb = static_cast<GLBuffer*>(b); m_stride = stride; m_offset = offset;
}
void GLDevice::IASetIndexBuffer(GpuBuffer* b, GpuFormat format, uint32_t offset) {
    ++m_calls;
    m_ib = static_cast<GLBuffer*>(b);
    m_indexFormat = format;
    m_indexOffset = offset;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ib ? m_ib->name : 0);
}
void GLDevice::IASetPrimitiveTopology(GpuTopology t) {
    ++m_calls;
    switch (t) {
    case GpuTopology::LineList: m_topology = GL_LINES; break;
    case GpuTopology::LineStrip: m_topology = GL_LINE_STRIP; break;
    case GpuTopology::TriangleList: m_topology = GL_TRIANGLES; break;
    case GpuTopology::TriangleStrip: m_topology = GL_TRIANGLE_STRIP; break;
    default: m_topology = GL_POINTS; break;
    }
}
void GLDevice::IASetInputLayout(GpuInputLayout* l) { ++m_calls; m_layout = static_cast<GLInputLayout*>(l); }
void GLDevice::VSSetShader(GpuVertexShader* s) { ++m_calls; m_vs = static_cast<GLVertexShader*>(s); }
void GLDevice::PSSetShader(GpuPixelShader* s) { ++m_calls; m_ps = static_cast<GLPixelShader*>(s); }

void GLDevice::VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* bufs) {
    ++m_calls;
    for (uint32_t i = 0; i < count && slot + i < uint32_t(kCBSlots); ++i) {
        auto* b = static_cast<GLBuffer*>(bufs[i]);
        gl.glBindBufferBase(GL_UNIFORM_BUFFER, slot + i, b ? b->name : 0);
    }
}
void GLDevice::PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* bufs) {
    ++m_calls;
    for (uint32_t i = 0; i < count && slot + i < uint32_t(kCBSlots); ++i) {
        auto* b = static_cast<GLBuffer*>(bufs[i]);
        gl.glBindBufferBase(GL_UNIFORM_BUFFER, kPsCBBase + slot + i, b ? b->name : 0);
    }
}
void GLDevice::PSSetShaderResources(uint32_t slot, uint32_t count, GpuTexture* const* tex) {
    ++m_calls;
    for (uint32_t i = 0; i < count && slot + i < uint32_t(kStages); ++i) {
        auto* t = static_cast<GLTexture*>(tex[i]);
        if (t && t->target != GL_TEXTURE_2D) t = nullptr;  // multisampled textures are resolved, never sampled
        m_stageTex[slot + i] = t;
        gl.glActiveTexture(GL_TEXTURE0 + slot + i);
        gl.glBindTexture(GL_TEXTURE_2D, t ? t->name : 0);
    }
    gl.glActiveTexture(GL_TEXTURE0);
}
void GLDevice::PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* s) {
    ++m_calls;
    for (uint32_t i = 0; i < count && slot + i < uint32_t(kStages); ++i) {
        auto* x = static_cast<GLSampler*>(s[i]);
        gl.glBindSampler(slot + i, x ? x->name : 0);
    }
}

void GLDevice::OMSetBlendState(GpuBlendState* s, const float factor[4], uint32_t sampleMask) {
    ++m_calls;
    m_blend = s ? s->desc : GpuBlendDesc{};
    for (int i = 0; i < 4; ++i) m_blendFactor[i] = factor ? factor[i] : 1.0f;
    ApplyBlend();
    gl.glSampleMaski(0, sampleMask);
    if (sampleMask != 0xFFFFFFFFu) gl.glEnable(GL_SAMPLE_MASK); else gl.glDisable(GL_SAMPLE_MASK);
}
void GLDevice::ApplyBlend() {
    const GpuRenderTargetBlend& t = m_blend.target[0];
    if (t.blendEnable) gl.glEnable(GL_BLEND); else gl.glDisable(GL_BLEND);
    gl.glBlendFuncSeparate(BlendFactor(t.srcBlend, false), BlendFactor(t.destBlend, false),
                           BlendFactor(t.srcBlendAlpha, true), BlendFactor(t.destBlendAlpha, true));
    gl.glBlendEquationSeparate(BlendOp(t.blendOp), BlendOp(t.blendOpAlpha));
    gl.glColorMask(t.writeMask & 1, (t.writeMask >> 1) & 1, (t.writeMask >> 2) & 1, (t.writeMask >> 3) & 1);
    gl.glBlendColor(m_blendFactor[0], m_blendFactor[1], m_blendFactor[2], m_blendFactor[3]);
    if (m_blend.alphaToCoverage) gl.glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE); else gl.glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
}

void GLDevice::OMSetDepthStencilState(GpuDepthStencilState* s, uint32_t ref) {
    ++m_calls;
    m_ds = s ? s->desc : GpuDepthStencilDesc{};
    m_stencilRef = ref;
    ApplyDepthStencil();
}
void GLDevice::ApplyDepthStencil() {
    const GpuDepthStencilDesc& d = m_ds;
    // Without a depth test the depth buffer is neither read nor written, as on the other side.
    if (d.depthEnable) gl.glEnable(GL_DEPTH_TEST); else gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthFunc(Compare(d.depthFunc));
    gl.glDepthMask(d.depthEnable && d.depthWrite ? GL_TRUE : GL_FALSE);
    if (d.stencilEnable) gl.glEnable(GL_STENCIL_TEST); else gl.glDisable(GL_STENCIL_TEST);
    // Front faces are the clockwise ones above this layer, which GL sees as its front (see the top).
    gl.glStencilFuncSeparate(GL_FRONT, Compare(d.front.func), GLint(m_stencilRef & 0xFF), d.stencilReadMask);
    gl.glStencilFuncSeparate(GL_BACK, Compare(d.back.func), GLint(m_stencilRef & 0xFF), d.stencilReadMask);
    gl.glStencilOpSeparate(GL_FRONT, StencilOp(d.front.failOp), StencilOp(d.front.depthFailOp), StencilOp(d.front.passOp));
    gl.glStencilOpSeparate(GL_BACK, StencilOp(d.back.failOp), StencilOp(d.back.depthFailOp), StencilOp(d.back.passOp));
    gl.glStencilMask(d.stencilWriteMask);
}

void GLDevice::RSSetState(GpuRasterizerState* s) {
    ++m_calls;
    m_rs = s ? s->desc : GpuRasterizerDesc{};
    ApplyRasterizer();
}
void GLDevice::ApplyRasterizer() {
    const GpuRasterizerDesc& r = m_rs;
    gl.glPolygonMode(GL_FRONT_AND_BACK, r.fill == GpuFill::Wireframe ? GL_LINE : GL_FILL);
    if (r.cull == GpuCull::None) gl.glDisable(GL_CULL_FACE);
    else {
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(r.cull == GpuCull::Front ? GL_FRONT : GL_BACK);
    }
    gl.glFrontFace(r.frontCounterClockwise != m_onWindow ? GL_CW : GL_CCW);
    if (r.depthClip) gl.glDisable(GL_DEPTH_CLAMP); else gl.glEnable(GL_DEPTH_CLAMP);
    ApplyScissor();
}
void GLDevice::ApplyScissor() {
    if (!m_rs.scissor) { gl.glDisable(GL_SCISSOR_TEST); return; }
    gl.glEnable(GL_SCISSOR_TEST);
    const int w = std::max(0, m_scissor.right - m_scissor.left), h = std::max(0, m_scissor.bottom - m_scissor.top);
    if (m_onWindow) {
        int ww, wh;
        WindowSize(ww, wh);
        const float sx = float(ww) / float(m_backBuffer->desc.width), sy = float(wh) / float(m_backBuffer->desc.height);
        gl.glScissor(GLint(float(m_scissor.left) * sx), GLint(float(wh) - float(m_scissor.top + h) * sy), GLsizei(float(w) * sx),
                     GLsizei(float(h) * sy));
        return;
    }
    gl.glScissor(m_scissor.left, m_scissor.top, w, h);
}

void GLDevice::RSSetViewport(const GpuViewport& v) {
    ++m_calls;
    m_viewport = v;
    ApplyViewport();
}
void GLDevice::ApplyViewport() {
    const GpuViewport& v = m_viewport;
    if (m_onWindow) {
        int ww, wh;
        WindowSize(ww, wh);
        const float sx = float(ww) / float(m_backBuffer->desc.width), sy = float(wh) / float(m_backBuffer->desc.height);
        gl.glViewport(GLint(v.x * sx), GLint(float(wh) - (v.y + v.height) * sy), GLsizei(v.width * sx), GLsizei(v.height * sy));
    } else {
        gl.glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
    }
    gl.glDepthRange(v.minDepth, v.maxDepth);
}
void GLDevice::RSSetScissorRect(const GpuRect& r) {
    ++m_calls;
    m_scissor = r;
    ApplyScissor();
}

void GLDevice::OMSetRenderTargets(uint32_t count, GpuTexture* const* targets, GpuTexture* depth) {
    ++m_calls;
    for (int i = 0; i < kTargets; ++i) {
        auto* t = (uint32_t(i) < count && targets) ? static_cast<GLTexture*>(targets[i]) : nullptr;
        if (m_targets[i] != t) { m_targets[i] = t; m_fboDirty = true; }
    }
    if (m_depth != depth) { m_depth = static_cast<GLTexture*>(depth); m_fboDirty = true; }
    if (m_depthInUse) { m_depthInUse = false; m_fboDirty = true; }
    UpdateWindowBinding();
}

// The window has no depth buffer of ours: with the back buffer bound, depth textures are not attached.
void GLDevice::UpdateWindowBinding() {
    const bool win = m_targets[0] && m_targets[0]->window;
    if (win == m_onWindow) return;
    m_onWindow = win;
    ApplyViewport();
    ApplyRasterizer();  // front face and scissor
}

void GLDevice::WindowSize(int& w, int& h) {
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (w <= 0 || h <= 0) { w = int(m_backBuffer->desc.width); h = int(m_backBuffer->desc.height); }
}

void GLDevice::AttachColour(GLenum fboTarget, GLenum attachment, GLTexture* t, GLint level) {
    gl.glFramebufferTexture2D(fboTarget, attachment, t ? t->target : GL_TEXTURE_2D, t ? t->name : 0, t ? level : 0);
}

void GLDevice::ApplyFramebuffer() {
    if (m_onWindow) {
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        return;
    }
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
    if (!m_fboDirty) return;
    GLenum bufs[kTargets];
    for (int i = 0; i < kTargets; ++i) {
        AttachColour(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, m_targets[i], 0);
        bufs[i] = m_targets[i] ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GL_NONE;
    }
    gl.glDrawBuffers(kTargets, bufs);
    AttachColour(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, m_depthInUse ? m_depth : nullptr, 0);
    m_fboDirty = false;
}

// ---- drawing --------------------------------------------------------------------------------------

bool GLDevice::PrepareDraw() {
    if (!m_vs || !m_layout) return false;
    Program* prog = ProgramFor(m_vs, m_ps);
    if (!prog->name) return false;
    if (prog->name != m_currentProgram) {
        gl.glUseProgram(prog->name);
        m_currentProgram = prog->name;
    }
    const float flip = m_onWindow ? 1.0f : -1.0f;
    if (prog->flip != flip) {
        if (prog->flipLoc >= 0) gl.glUniform1f(prog->flipLoc, flip);
        prog->flip = flip;
    }
    if (!m_depthInUse && m_depth && (m_ds.depthEnable || m_ds.stencilEnable)) {
        m_depthInUse = true;
        m_fboDirty = true;
    }
    ApplyFramebuffer();
    GLuint vbName = m_vb ? m_vb->name : 0;
    // The vertices' place in the buffer goes in the draw's first vertex, not in the attribute pointers:
    // with the pointers fixed, a software rasteriser keys its compiled vertex fetch to one layout and does
    // not build another when a batch starts further into the ring.
    uint32_t offset = m_offset + (m_vb ? m_vb->Base() : 0);
    m_firstVertex = 0;
    if (m_stride) {
        m_firstVertex = offset / m_stride;
        offset %= m_stride;
    }
    if (m_attribLayout != m_layout->id || m_attribBuffer != vbName || m_attribStride != m_stride ||
        m_attribOffset != offset) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, vbName);
        uint32_t enabled = 0;
        for (const auto& a : m_layout->attrs) {
            const void* ptr = reinterpret_cast<const void*>(uintptr_t(offset + a.offset));
            if (a.integer) gl.glVertexAttribIPointer(GLuint(a.location), a.size, a.type, GLsizei(m_stride), ptr);
            else gl.glVertexAttribPointer(GLuint(a.location), a.size, a.type, a.normalised, GLsizei(m_stride), ptr);
            enabled |= 1u << a.location;
        }
        for (int i = 0; i < kMaxAttribs; ++i) {
            uint32_t bit = 1u << i;
            if ((enabled & bit) && !(m_enabledAttribs & bit)) gl.glEnableVertexAttribArray(GLuint(i));
            if (!(enabled & bit) && (m_enabledAttribs & bit)) gl.glDisableVertexAttribArray(GLuint(i));
        }
        m_enabledAttribs = enabled;
        m_attribLayout = m_layout->id;
        m_attribBuffer = vbName;
        m_attribStride = m_stride;
        m_attribOffset = offset;
    }
    return vbName != 0;
}

void GLDevice::Draw(uint32_t n, uint32_t start) {
    ++m_calls;
    if (n && PrepareDraw()) gl.glDrawArrays(m_topology, GLint(start + m_firstVertex), GLsizei(n));
}

void GLDevice::DrawIndexed(uint32_t n, uint32_t start, int32_t base) {
    ++m_calls;
    if (!n || !m_ib || !PrepareDraw()) return;
    bool wide = m_indexFormat == GpuFormat::R32_UInt;
    uintptr_t off = m_ib->Base() + m_indexOffset + uintptr_t(start) * (wide ? 4 : 2);
    gl.glDrawElementsBaseVertex(m_topology, GLsizei(n), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(off), base + GLint(m_firstVertex));
}

void GLDevice::ClearRenderTarget(GpuTexture* target, const float rgba[4]) {
    ++m_calls;
    auto* t = static_cast<GLTexture*>(target);
    if (!t || IsStaging(t)) return;
    // The bound target is cleared through its own framebuffer: a software rasteriser then keeps the
    // clear in the frame's scene instead of finishing one scene for the clear and loading it back.
    const bool bound = t == m_targets[0] && !m_targets[1] && !m_targets[2] && !m_targets[3];
    if (bound) {
        ApplyFramebuffer();
    } else if (t->window) {
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    } else {
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFbo);
        AttachColour(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t, 0);
        GLenum buf = GL_COLOR_ATTACHMENT0;
        gl.glDrawBuffers(1, &buf);
    }
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glClearBufferfv(GL_COLOR, 0, rgba);
    if (!t->window && !bound) AttachColour(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, nullptr, 0);
    ApplyBlend();
    ApplyScissor();
    if (!bound) BindDrawFbo();
}

void GLDevice::ClearDepthStencil(GpuTexture* depth, uint32_t flags, float value, uint8_t stencil) {
    ++m_calls;
    auto* t = static_cast<GLTexture*>(depth);
    if (!t || !t->name || t->desc.format != GpuFormat::D24_UNorm_S8_UInt || !(flags & 3)) return;
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFbo);
    GLenum none = GL_NONE;
    gl.glDrawBuffers(1, &none);
    AttachColour(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, t, 0);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDepthMask(GL_TRUE);
    gl.glStencilMask(0xFF);
    if ((flags & 3) == 3) gl.glClearBufferfi(GL_DEPTH_STENCIL, 0, value, stencil);
    else if (flags & GPU_CLEAR_DEPTH) gl.glClearBufferfv(GL_DEPTH, 0, &value);
    else { GLint s = stencil; gl.glClearBufferiv(GL_STENCIL, 0, &s); }
    AttachColour(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, nullptr, 0);
    ApplyDepthStencil();
    ApplyScissor();
    BindDrawFbo();
}

// ---- data movement --------------------------------------------------------------------------------

void GLDevice::UpdateSubresource(GpuResource* dst, uint32_t mip, const GpuBox* box, const void* data,
                                 uint32_t rowPitch) {
    ++m_calls;
    if (!dst || !data) return;
    if (auto* b = dynamic_cast<GLBuffer*>(dst)) {
        uint32_t lo = box ? box->left : 0, hi = box ? box->right : b->desc.byteWidth;
        if (lo >= hi || hi > b->desc.byteWidth) return;
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
        // A whole update of an ordinary buffer (constant buffers, rewritten before most draws) orphans the
        // storage first: draws still queued keep reading the old one, where writing into storage they use
        // makes some drivers finish them first (the software rasteriser waits for its whole queued scene,
        // also when the new contents come with glBufferData itself).
        if (lo == 0 && hi == b->desc.byteWidth && !b->persistent) gl.glBufferData(GL_COPY_WRITE_BUFFER, hi, nullptr, b->usage);
        gl.glBufferSubData(GL_COPY_WRITE_BUFFER, b->Base() + lo, hi - lo, data);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        return;
    }
    auto* t = dynamic_cast<GLTexture*>(dst);
    if (!t || mip >= t->desc.mipLevels) return;
    uint32_t w = std::max(1u, t->desc.width >> mip), h = std::max(1u, t->desc.height >> mip);
    uint32_t bpp = Gpu_FormatSize(t->desc.format);
    GpuBox b = box ? *box : GpuBox{0, 0, w, h};
    if (b.left >= b.right || b.top >= b.bottom || b.right > w || b.bottom > h) return;
    if (!rowPitch) rowPitch = (b.right - b.left) * bpp;
    if (!t->name) {  // staging
        for (uint32_t y = b.top; y < b.bottom; ++y)
            memcpy(&t->cpu[(size_t(y) * w + b.left) * bpp], static_cast<const uint8_t*>(data) + size_t(y - b.top) * rowPitch,
                   size_t(b.right - b.left) * bpp);
        return;
    }
    if (t->target != GL_TEXTURE_2D) return;
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, t->name);
    if (rowPitch % bpp == 0) {
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowPitch / bpp));
        gl.glTexSubImage2D(GL_TEXTURE_2D, GLint(mip), GLint(b.left), GLint(b.top), GLsizei(b.right - b.left),
                           GLsizei(b.bottom - b.top), t->fmt.format, t->fmt.type, data);
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        for (uint32_t y = b.top; y < b.bottom; ++y)
            gl.glTexSubImage2D(GL_TEXTURE_2D, GLint(mip), GLint(b.left), GLint(y), GLsizei(b.right - b.left), 1,
                               t->fmt.format, t->fmt.type, static_cast<const uint8_t*>(data) + size_t(y - b.top) * rowPitch);
    }
    gl.glBindTexture(GL_TEXTURE_2D, m_stageTex[0] ? m_stageTex[0]->name : 0);
}

int32_t GLDevice::Map(GpuResource* res, GpuMap kind, GpuMapped* out) {
    ++m_calls;
    *out = {};
    if (auto* t = dynamic_cast<GLTexture*>(res)) {
        if (t->name) return GPU_E_INVALIDARG;
        out->data = t->cpu.data();
        out->rowPitch = t->desc.width * Gpu_FormatSize(t->desc.format);
        return GPU_OK;
    }
    auto* b = dynamic_cast<GLBuffer*>(res);
    if (!b || b->mapped) return GPU_E_INVALIDARG;
    if (b->persistent) {
        if (kind == GpuMap::WriteDiscard) {
            // Draws already made read the current copy: fence it, then move to the copy least recently used.
            GLsync& done = b->fence[b->region];
            if (done) gl.glDeleteSync(done);
            done = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            b->region = (b->region + 1) % kRegions;
            WaitFence(b->fence[b->region]);
        } else if (kind != GpuMap::WriteNoOverwrite) {
            gl.glFinish();
            for (GLsync& f : b->fence)
                if (f) { gl.glDeleteSync(f); f = nullptr; }
        }
        b->mapped = true;
        out->data = b->persistent + b->Base();
        out->rowPitch = b->desc.byteWidth;
        return GPU_OK;
    }
    GLbitfield access = 0;
    switch (kind) {
    case GpuMap::Read: access = GL_MAP_READ_BIT; break;
    case GpuMap::Write: access = GL_MAP_WRITE_BIT; break;
    case GpuMap::ReadWrite: access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT; break;
    case GpuMap::WriteDiscard: access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT; break;
    case GpuMap::WriteNoOverwrite: access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT; break;
    }
    gl.glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
    // Discarding orphans the storage: draws still queued keep the old one and the map never waits for
    // them (an invalidating map makes some drivers, the software rasteriser among them, finish first).
    if (kind == GpuMap::WriteDiscard) gl.glBufferData(GL_COPY_WRITE_BUFFER, b->desc.byteWidth, nullptr, b->usage);
    void* p = gl.glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, b->desc.byteWidth, access);
    gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (!p) return GPU_E_FAIL;
    b->mapped = true;
    out->data = p;
    out->rowPitch = b->desc.byteWidth;
    return GPU_OK;
}

// Waits until the commands before the fence are done, then forgets it.
void GLDevice::WaitFence(GLsync& fence) {
    if (!fence) return;
    for (;;) {
        const GLenum r = gl.glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 100000000);
        if (r != GL_TIMEOUT_EXPIRED) break;
    }
    gl.glDeleteSync(fence);
    fence = nullptr;
}

void GLDevice::Unmap(GpuResource* res) {
    ++m_calls;
    auto* b = dynamic_cast<GLBuffer*>(res);
    if (!b || !b->mapped) return;
    if (b->persistent) {  // coherent: the writes are visible to the next draw as they are
        b->mapped = false;
        return;
    }
    gl.glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
    gl.glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    b->mapped = false;
}

void GLDevice::ReadLevel(GLTexture* src, GLint level, void* out) {
    if (src->window) {
        // Window rows run bottom-up: read them, then turn the picture over.
        const GLsizei w = GLsizei(src->desc.width), h = GLsizei(src->desc.height);
        const size_t row = size_t(w) * Gpu_FormatSize(src->desc.format);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.glReadBuffer(GL_BACK);
        gl.glReadPixels(0, 0, w, h, src->fmt.format, src->fmt.type, out);
        std::vector<uint8_t> tmp(row);
        auto* p = static_cast<uint8_t*>(out);
        for (GLsizei y = 0; y < h / 2; ++y) {
            memcpy(tmp.data(), p + size_t(y) * row, row);
            memcpy(p + size_t(y) * row, p + size_t(h - 1 - y) * row, row);
            memcpy(p + size_t(h - 1 - y) * row, tmp.data(), row);
        }
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
        return;
    }
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, src->name);
    gl.glGetTexImage(GL_TEXTURE_2D, level, src->fmt.format, src->fmt.type, out);
    gl.glBindTexture(GL_TEXTURE_2D, m_stageTex[0] ? m_stageTex[0]->name : 0);
}

// Copies a box of src to (dx, dy) of dst. The window's rows run bottom-up: its y coordinates are turned
// over, so a copy to or from the back buffer keeps the picture upright.
void GLDevice::Blit(GLTexture* src, const GpuBox& box, GLTexture* dst, uint32_t dx, uint32_t dy, GLint srcLevel,
                    GLint dstLevel) {
    GLenum attach = src->desc.format == GpuFormat::D24_UNorm_S8_UInt ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    GLbitfield mask = attach == GL_COLOR_ATTACHMENT0 ? GL_COLOR_BUFFER_BIT : (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if ((src->window || dst->window) && attach != GL_COLOR_ATTACHMENT0) return;
    const GLint w = GLint(box.right - box.left), h = GLint(box.bottom - box.top);
    GLint sy0 = GLint(box.top), sy1 = GLint(box.bottom), dy0 = GLint(dy), dy1 = GLint(dy) + h;
    if (src->window) {
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.glReadBuffer(GL_BACK);
        sy0 = GLint(src->desc.height) - sy0;
        sy1 = GLint(src->desc.height) - sy1;
    } else {
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
        AttachColour(GL_READ_FRAMEBUFFER, attach, src, srcLevel);
        if (attach == GL_COLOR_ATTACHMENT0) gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    gl.glDisable(GL_SCISSOR_TEST);
    if (dst->window) {
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        dy0 = GLint(dst->desc.height) - dy0;
        dy1 = GLint(dst->desc.height) - dy1;
    } else {
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFbo);
        AttachColour(GL_DRAW_FRAMEBUFFER, attach, dst, dstLevel);
        if (attach == GL_COLOR_ATTACHMENT0) {
            GLenum buf = GL_COLOR_ATTACHMENT0;
            gl.glDrawBuffers(1, &buf);
        }
    }
    gl.glBlitFramebuffer(GLint(box.left), sy0, GLint(box.right), sy1, GLint(dx), dy0, GLint(dx) + w, dy1, mask, GL_NEAREST);
    if (dst->window) ApplyBlend();
    else AttachColour(GL_DRAW_FRAMEBUFFER, attach, nullptr, 0);
    if (!src->window) AttachColour(GL_READ_FRAMEBUFFER, attach, nullptr, 0);
    ApplyScissor();
    BindDrawFbo();
}

void GLDevice::CopyResource(GpuResource* dst, GpuResource* src) {
    ++m_calls;
    auto* bd = dynamic_cast<GLBuffer*>(dst);
    auto* bs = dynamic_cast<GLBuffer*>(src);
    if (bd && bs) {
        if (bd->desc.byteWidth != bs->desc.byteWidth) return;
        gl.glBindBuffer(GL_COPY_READ_BUFFER, bs->name);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, bd->name);
        gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, bs->Base(), bd->Base(), bs->desc.byteWidth);
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        return;
    }
    auto* td = dynamic_cast<GLTexture*>(dst);
    auto* ts = dynamic_cast<GLTexture*>(src);
    if (!td || !ts || td->desc.width != ts->desc.width || td->desc.height != ts->desc.height ||
        Gpu_FormatSize(td->desc.format) != Gpu_FormatSize(ts->desc.format) || td->desc.sampleCount != ts->desc.sampleCount)
        return;
    if (IsStaging(td) && IsStaging(ts)) { td->cpu = ts->cpu; return; }
    if (IsStaging(td)) { if (ts->target == GL_TEXTURE_2D) ReadLevel(ts, 0, td->cpu.data()); return; }
    if (IsStaging(ts)) {
        if (!td->window) { UpdateSubresource(td, 0, nullptr, ts->cpu.data(), 0); --m_calls; }
        return;
    }
    uint32_t levels = std::min(td->desc.mipLevels, ts->desc.mipLevels);
    for (uint32_t m = 0; m < levels; ++m) {
        uint32_t w = std::max(1u, ts->desc.width >> m), h = std::max(1u, ts->desc.height >> m);
        Blit(ts, GpuBox{0, 0, w, h}, td, 0, 0, GLint(m), GLint(m));
    }
}

void GLDevice::CopySubresourceRegion(GpuTexture* dst, uint32_t dx, uint32_t dy, GpuTexture* src, const GpuBox* box) {
    ++m_calls;
    auto* td = static_cast<GLTexture*>(dst);
    auto* ts = static_cast<GLTexture*>(src);
    if (!td || !ts || IsStaging(td) || IsStaging(ts) || Gpu_FormatSize(td->desc.format) != Gpu_FormatSize(ts->desc.format)) return;
    GpuBox b = box ? *box : GpuBox{0, 0, ts->desc.width, ts->desc.height};
    if (b.right > ts->desc.width || b.bottom > ts->desc.height || b.left >= b.right || b.top >= b.bottom) return;
    if (dx >= td->desc.width || dy >= td->desc.height) return;
    b.right = std::min(b.right, b.left + td->desc.width - dx);
    b.bottom = std::min(b.bottom, b.top + td->desc.height - dy);
    Blit(ts, b, td, dx, dy, 0, 0);
}

void GLDevice::ResolveSubresource(GpuTexture* dst, GpuTexture* src) {
    ++m_calls;
    auto* td = static_cast<GLTexture*>(dst);
    auto* ts = static_cast<GLTexture*>(src);
    if (!td || !ts || IsStaging(td) || IsStaging(ts) || td->desc.width != ts->desc.width || td->desc.height != ts->desc.height)
        return;
    Blit(ts, GpuBox{0, 0, ts->desc.width, ts->desc.height}, td, 0, 0, 0, 0);
}

void GLDevice::Flush() { ++m_calls; gl.glFlush(); }

int32_t GLDevice::ResizeBackBuffer(uint32_t width, uint32_t height) {
    ++m_calls;
    GpuTextureDesc d;
    d.width = width; d.height = height;
    d.format = GpuFormat::R8G8B8A8_UNorm;
    d.bindFlags = GPU_BIND_RENDER_TARGET | GPU_BIND_SHADER_RESOURCE;
    d.mipLevels = 1;
    if (width == 0 || height == 0) return GPU_E_INVALIDARG;
    GLFormat f;
    FormatInfo(d.format, f);
    auto* t = new GLTexture;
    t->desc = d;
    t->fmt = f;
    t->window = true;
    const bool bound = m_targets[0] == m_backBuffer && m_backBuffer;
    if (m_backBuffer) {
        Unbind(m_backBuffer);
        delete m_backBuffer;
    }
    m_backBuffer = t;
    if (bound) m_targets[0] = t;
    UpdateWindowBinding();
    if (m_onWindow) { ApplyViewport(); ApplyScissor(); }
    return GPU_OK;
}

int32_t GLDevice::Present(uint32_t syncInterval) {
    ++m_calls;
    int want = syncInterval ? 1 : 0;
    if (want != m_swapInterval) {
        SDL_GL_SetSwapInterval(want);
        m_swapInterval = want;
    }
    SDL_GL_SwapWindow(m_window);
    return GPU_OK;
}

}  // namespace

GpuDevice* Gpu_CreateOpenGLDevice(void* window, uint32_t width, uint32_t height) {
    auto* d = new GLDevice;
    if (!d->Init(static_cast<SDL_Window*>(window), width, height)) {
        delete d;
        return nullptr;
    }
    return d;
}
