/*
 * Holds the GLSL text of the built-in shaders and the vertex layouts that feed them, and hands
 * them out by pair number. The sources are joined at compile time from macros, so every vertex
 * shader has the same matrix and material blocks and the same three outputs, which every pixel
 * shader takes in. The 3-D pairs differ only in their vertex shader. The block members must stay
 * in step with the byte offsets the state manager writes, since the buffers are filled as raw
 * bytes.
 */
#include "gfx/shaders.h"

namespace {

// The matrices are declared row_major and used as v * M, so the state manager's matrices go in
// without transposing. FogFactor is not clamped here: the pixel shader clamps it after
// interpolation, which keeps the blend right across a triangle that crosses the start or end of
// the fog. With fogstart 100 and rcpfogrange 0.005, a view depth of 150 gives 0.25.
#define QD_VS_COMMON \
    "#version 330 core\n" \
    "layout(std140) uniform MatrixBuffer_vs0 {\n" \
    "    layout(row_major) mat4 worldmat;\n" \
    "    layout(row_major) mat4 worldviewmat;\n" \
    "    layout(row_major) mat4 worldviewprojmat;\n" \
    "} mvp;\n" \
    "layout(std140) uniform VSMaterial_vs1 {\n" \
    "    int lightingenable;\n" \
    "    int fogenable;\n" \
    "    float fogstart;\n" \
    "    float rcpfogrange;\n" \
    "} vmat;\n" \
    "float FogFactor(vec4 pos) {\n" \
    "    return vmat.fogenable != 0 ? ((pos * mvp.worldviewmat).z - vmat.fogstart) * vmat.rcpfogrange : 0.0;\n" \
    "}\n"

// Every vertex shader's outputs, and the start of its main: the position through the matrices, the
// vertex colour passed on.
#define QD_VS_OUTPUTS_AND_MAIN \
    "out vec4 v_colour;\n" \
    "out vec2 v_uv;\n" \
    "out float v_fog;\n" \
    "void main() {\n" \
    "    vec4 p = vec4(in_POSITION0, 1.0);\n" \
    "    gl_Position = gpu_ToClip(p * mvp.worldviewprojmat);\n" \
    "    v_colour = in_COLOR0;\n"
// The end of main: the texture coordinate (an expression) and the fog factor.
#define QD_VS_END_OF_MAIN(uv) \
    "    v_uv = " uv ";\n" \
    "    v_fog = FogFactor(p);\n" \
    "}\n"

// Writes a constant to v_uv, because the pixel shaders declare that input whether they sample a
// texture or not.
const char kUntexturedVS[] = QD_VS_COMMON
    "layout(location = 0) in vec3 in_POSITION0;\n"
    "layout(location = 2) in vec4 in_COLOR0;\n"
    QD_VS_OUTPUTS_AND_MAIN
    QD_VS_END_OF_MAIN("vec2(0.0)");

// The explicit locations, not the order of these lines, say which input is which: 0 position, 1
// normal, 2 colour, 4 texture coordinate in all the vertex shaders.
const char kTexturedVS[] = QD_VS_COMMON
    "layout(location = 4) in vec2 in_TEXCOORD0;\n"
    "layout(location = 2) in vec4 in_COLOR0;\n"
    "layout(location = 0) in vec3 in_POSITION0;\n"
    QD_VS_OUTPUTS_AND_MAIN
    QD_VS_END_OF_MAIN("in_TEXCOORD0");

// The normal is declared but not read; the inputs match those of the lit shader, so one vertex
// layout serves both.
const char kUnlit3DVS[] = QD_VS_COMMON
    "layout(location = 0) in vec3 in_POSITION0;\n"
    "layout(location = 1) in vec3 in_NORMAL0;\n"
    "layout(location = 2) in vec4 in_COLOR0;\n"
    "layout(location = 4) in vec2 in_TEXCOORD0;\n"
    QD_VS_OUTPUTS_AND_MAIN
    QD_VS_END_OF_MAIN("in_TEXCOORD0");

// Each light entry is two vec4: (x, y, z, range) and (red, green, blue, alpha).
const char kLit3DVS[] = QD_VS_COMMON
    "layout(std140) uniform Lighting_vs2 {\n"
    "    vec4 ambientcol;\n"
    "    vec4 dirlights[16];\n"
    "    vec4 pointlights[16];\n"
    "} lights;\n"
    "layout(location = 0) in vec3 in_POSITION0;\n"
    "layout(location = 1) in vec3 in_NORMAL0;\n"
    "layout(location = 2) in vec4 in_COLOR0;\n"
    "layout(location = 4) in vec2 in_TEXCOORD0;\n"
    QD_VS_OUTPUTS_AND_MAIN
    "    if (vmat.lightingenable != 0) {\n"
    "        vec3 n = normalize(in_NORMAL0 * mat3(mvp.worldmat));\n"
    "        vec3 wp = (p * mvp.worldmat).xyz;\n"
    "        vec3 sum = vec3(0.0);\n"
    "        for (int i = 0; i < 8; ++i) {\n"
    "            sum += max(0.0, dot(-n, lights.dirlights[2 * i].xyz)) * lights.dirlights[2 * i + 1].rgb;\n"
    "            vec3 d = wp - lights.pointlights[2 * i].xyz;\n"
    "            float len = length(d);\n"
    "            if (len < lights.pointlights[2 * i].w && len > 0.0)\n"
    "                sum += max(0.0, dot(-n, d / len)) * lights.pointlights[2 * i + 1].rgb;\n"
    "        }\n"
    "        v_colour.rgb = min(vec3(1.0), sum * in_COLOR0.rgb + lights.ambientcol.rgb);\n"
    "    }\n"
    QD_VS_END_OF_MAIN("in_TEXCOORD0");

// Pixel shaders come in variants without the alpha-test and fog code: a software rasteriser pays for
// every instruction of every pixel, and a `discard` anywhere in a shader keeps it off its fast paths.
// The draw picks the variant from the states in force; the constant buffer still decides within it.
#define QD_PS_COMMON(defs) \
    "#version 330 core\n" \
    defs \
    "layout(std140) uniform PSMaterial_ps0 {\n" \
    "    int fogenable;\n" \
    "    float fogcol_r;\n" \
    "    float fogcol_g;\n" \
    "    float fogcol_b;\n" \
    "    int alphatestenable;\n" \
    "    float alpharef;\n" \
    "    vec2 pad;\n" \
    "} pmat;\n" \
    "in vec4 v_colour;\n" \
    "in vec2 v_uv;\n" \
    "in float v_fog;\n" \
    "out vec4 o_colour;\n" \
    "vec4 Finish(vec4 c) {\n" \
    "#if QD_ALPHATEST\n" \
    "    if (pmat.alphatestenable != 0 && pmat.alpharef >= c.a) discard;\n" \
    "#endif\n" \
    "#if QD_FOG\n" \
    "    if (pmat.fogenable != 0)\n" \
    "        c.rgb = c.rgb + clamp(v_fog, 0.0, 1.0) * (vec3(pmat.fogcol_r, pmat.fogcol_g, pmat.fogcol_b) - c.rgb);\n" \
    "#endif\n" \
    "    return c;\n" \
    "}\n"

// The entries are indexed by the PS_ bits, so their order is fixed: alpha test adds 1, fog 2,
// white 4. Entry 5 is alpha test plus white, without fog. The defines must follow the #version
// line, which GLSL wants first, and so are passed into QD_PS_COMMON.
#define QD_PS_VARIANTS(name, body) \
    const char* const name[PS_VARIANTS] = { \
        QD_PS_COMMON("#define QD_ALPHATEST 0\n#define QD_FOG 0\n#define QD_WHITE 0\n") body, \
        QD_PS_COMMON("#define QD_ALPHATEST 1\n#define QD_FOG 0\n#define QD_WHITE 0\n") body, \
        QD_PS_COMMON("#define QD_ALPHATEST 0\n#define QD_FOG 1\n#define QD_WHITE 0\n") body, \
        QD_PS_COMMON("#define QD_ALPHATEST 1\n#define QD_FOG 1\n#define QD_WHITE 0\n") body, \
        QD_PS_COMMON("#define QD_ALPHATEST 0\n#define QD_FOG 0\n#define QD_WHITE 1\n") body, \
        QD_PS_COMMON("#define QD_ALPHATEST 1\n#define QD_FOG 0\n#define QD_WHITE 1\n") body, \
        QD_PS_COMMON("#define QD_ALPHATEST 0\n#define QD_FOG 1\n#define QD_WHITE 1\n") body, \
        QD_PS_COMMON("#define QD_ALPHATEST 1\n#define QD_FOG 1\n#define QD_WHITE 1\n") body, \
    };

// The #if lines are inside the string and settled by the GLSL preprocessor, so each variant
// compiles one main. The untextured shader has no such branch: its entries 4 to 7 do the same as 0
// to 3.
QD_PS_VARIANTS(kTexturedPS,
    "uniform sampler2D simpleTexture_ps0;\n"
    "#if QD_WHITE\n"
    "void main() { o_colour = Finish(texture(simpleTexture_ps0, v_uv)); }\n"
    "#else\n"
    "void main() { o_colour = Finish(texture(simpleTexture_ps0, v_uv) * v_colour); }\n"
    "#endif\n")

QD_PS_VARIANTS(kUntexturedPS, "void main() { o_colour = Finish(v_colour); }\n")

const GpuInputElement kPNCT[] = {
    {"POSITION", 0, GpuFormat::R32G32B32_Float, 0},
    {"NORMAL", 0, GpuFormat::R32G32B32_Float, 12},
    {"COLOR", 0, GpuFormat::R8G8B8A8_UNorm, 24},
    {"TEXCOORD", 0, GpuFormat::R32G32_Float, 28},
};
// The last field is the byte offset: 12 bytes of position and 4 of colour make a 16-byte vertex.
const GpuInputElement kPC[] = {
    {"POSITION", 0, GpuFormat::R32G32B32_Float, 0},
    {"COLOR", 0, GpuFormat::R8G8B8A8_UNorm, 12},
};
// Position comes last here: 8 bytes of texture coordinate, 4 of colour and 12 of position, 24 in
// all.
const GpuInputElement kTCP[] = {
    {"TEXCOORD", 0, GpuFormat::R32G32_Float, 0},
    {"COLOR", 0, GpuFormat::R8G8B8A8_UNorm, 8},
    {"POSITION", 0, GpuFormat::R32G32B32_Float, 12},
};
}  // namespace

const char* BuiltInShader_VertexSource(int pair) {
    switch (pair) {
    case SHADER_UNLIT_3D: return kUnlit3DVS;
    case SHADER_LIT_3D: return kLit3DVS;
    case SHADER_UNTEXTURED: return kUntexturedVS;
    case SHADER_TEXTURED: return kTexturedVS;
    default: return nullptr;
    }
}

const char* BuiltInShader_PixelSource(int pair, int variant) {
    // Checked before the tables are indexed, as they hold exactly PS_VARIANTS entries.
    if (variant < 0 || variant >= PS_VARIANTS) return nullptr;
    switch (pair) {
    case SHADER_UNLIT_3D:
    case SHADER_LIT_3D:
    case SHADER_TEXTURED: return kTexturedPS[variant];
    case SHADER_UNTEXTURED: return kUntexturedPS[variant];
    default: return nullptr;
    }
}

// `count` must not be null; it is written for an unknown pair too, as 0. The numbers are set by
// hand, so an element added to a table needs its count raised here.
const GpuInputElement* BuiltInShader_InputElements(int pair, uint32_t* count) {
    switch (pair) {
    case SHADER_UNLIT_3D:
    case SHADER_LIT_3D: *count = 4; return kPNCT;
    case SHADER_UNTEXTURED: *count = 2; return kPC;
    case SHADER_TEXTURED: *count = 3; return kTCP;
    default: *count = 0; return nullptr;
    }
}
