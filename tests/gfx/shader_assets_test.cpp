// Shader assets on the null device, from SHDR chunks the packer writes with synthetic blobs: the
// reflection's handles, uniform writes with their size checks, input layouts, device reset, the damaged
// chunk checks and the shader built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/function_registry.h"
#include "core/ref_array.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/lights.h"
#include "gfx/shader_assets.h"
#include "gfx/shader_programs.h"
#include "gfx/vertex_formats.h"
#include "packer/lib/asset_writer.h"
#include "platform/gpu/gpu_null.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"

using testsupport::CallByName;

namespace {
RValue SNum(double d) { return RValue(d); }
RValue SText(const char* s) {
    RValue v;
    RValue_InitString(&v, s);
    return v;
}
// Builds a one-row array whose cell i holds i + 1, so a test can tell from a value which cell it
// came from: cell 4 holds 5. n must be at least 1, because n - 1 is the last cell asked for. The
// matrix test hands its arrays back with RValue_SetUndefined.
RValue SArray(int n) {
    RValue v;
    v.kind = VALUE_ARRAY;
    v.pRefArray = RefArray_New(&v);
    RefArray_EnsureRows(v.pRefArray, 1);
    RefArray_EnsureCell(v.pRefArray, 0, n - 1);
    for (int i = 0; i < n; ++i) RValue_SetReal(&v.pRefArray->rows[0].cells[i], i + 1);
    return v;
}

// A vertex blob with the matrices (declared with a leading underscore), an array of three float2, an
// input for each of position and normal; a pixel blob with a sampler declared with the sampler prefix.
packer::ShaderBlobSpec VertexSpec() {
    packer::ShaderBlobSpec s;
    s.buffers = {{"Globals", 0, 512}};
    // After the buffer index come the byte offset and size that the tests rely on. The array of
    // three float2 takes 40 bytes, not 24, since each element starts a 16-byte register: 16 + 16 +
    // 8. It ends at 360, and tint starts on the next register at 368.
    s.uniforms = {{"_tk_Matrices", 0, 0, 320, 5, 4, 4, 5}, {"offsets", 0, 320, 40, 3, 2, 1, 3}, {"tint", 0, 368, 16, 3, 4, 1, 0}};
    s.inputs = {{"POSITION", 0}, {"NORMAL", 0}};
    s.byteCode = {'D', 'X', 'B', 'C', 1, 2, 3, 4};
    return s;
}
packer::ShaderBlobSpec PixelSpec() {
    packer::ShaderBlobSpec s;
    s.buffers = {{"PixelGlobals", 1, 16}};
    // The buffer index counts within this blob, so it is 0 here although the linked program puts
    // this buffer after the vertex ones, at index 1.
    s.uniforms = {{"strength", 0, 0, 4, 3, 1, 1, 0}};
    s.samplers = {{"sampler__tk_BaseTexture", 2}, {"sampler__mask", 3}};
    s.byteCode = {'D', 'X', 'B', 'C', 9};
    return s;
}

// The game file made from the shaders, and where its SHDR body lies.
struct ShaderFile {
    std::vector<uint8_t> bytes;
    uint32_t body = 0, length = 0;
};
ShaderFile Write(const std::vector<packer::ShaderSpec>& shaders) {
    packer::AssetWriter w;
    for (const auto& s : shaders) w.AddShader(s);
    if (shaders.empty()) w.AddChunk("SHDR").U32(0);  // a chunk of no entries, as the program's own game has
    ShaderFile f;
    f.bytes = w.Build();
    // Chunks begin after an 8-byte file header, each with a 4-byte tag and a 4-byte length before
    // its body. A chunk at 8 with length 100 has its body at 16 and the next chunk at 116. Without
    // a SHDR chunk body stays 0, which Load rejects.
    for (uint32_t at = 8; at + 8 <= f.bytes.size();) {
        uint32_t len;
        memcpy(&len, &f.bytes[at + 4], 4);
        if (memcmp(&f.bytes[at], "SHDR", 4) == 0) {
            f.body = at + 8;
            f.length = len;
        }
        at += 8 + len;
    }
    return f;
}
packer::ShaderSpec Full(const char* name) {
    return packer::ShaderSpec{true, name, 1, packer::BuildShaderBlob(VertexSpec()), packer::BuildShaderBlob(PixelSpec())};
}

// Fixture that gives each test a fresh 64 by 48 null device and empty shader and vertex format
// tables. Errors raised by built-ins are kept in errors, and debug console output in debug, so a
// test can go on after a failing call and compare the text.
class ShaderAssets : public ::testing::Test {
protected:
    testsupport::ErrorsReturn errors;
    testsupport::ConsoleCapture debug{testsupport::ConsoleCapture::kDebug};
    ShaderFile file;
    void SetUp() override {
        int32_t id = -1;
        // The function registry outlives a single test, so the shader built-ins are registered
        // only when a lookup shows they are not there yet.
        if (!Function_Find("shader_set", &id)) ShaderFunctions_Register();
        GR_Display_ResetState();
        GR_Display_SetClientSize(64, 48);
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
    }
    void TearDown() override {
        // Shaders and vertex formats are released while the device is still open, and the device
        // is closed last.
        Shader_FreeAll();
        VertexFormat_FreeAll();
        GR_D3D_Close();
    }
    // Keeps the written file in the fixture, so that a test can patch its bytes and load it again.
    // A failed ASSERT here leaves only this helper, not the calling test.
    void Load(const std::vector<packer::ShaderSpec>& shaders) {
        file = Write(shaders);
        ASSERT_NE(file.body, 0u);
        ASSERT_TRUE(Shader_Load(file.bytes.data(), uint32_t(file.bytes.size()), file.body, file.length));
    }
    static double Call(const char* name, std::vector<RValue> args = {}) { return CallByName(name, std::move(args)).val; }
    // Goes through the shader's program index on each call. Use it only for a shader that loaded
    // well: one with an error can have program -1.
    SShaderProgram* Program(int shader) { return ShaderProgram_Get(Shader_Get(shader)->program); }
    // The bytes of a uniform's shadow copy.
    std::vector<uint8_t> Shadow(int shader, const char* uniform) {
        SShaderProgram* p = Program(shader);
        // The uniform must exist, because a lookup result of -1 would become a huge index. Names
        // are given without the leading underscore of the declaration.
        const SShaderUniform& u = p->uniforms[size_t(Shader_FindUniform(Shader_Get(shader), uniform))];
        const uint8_t* at = p->buffers[u.buffer].shadow.data() + u.offset;
        // Returns a copy, so bytes taken before a later write do not change with it.
        return std::vector<uint8_t>(at, at + u.size);
    }
};

TEST_F(ShaderAssets, HandlesAndLookupsFollowTheirPrefixes) {
    Load({Full("sh_main")});
    const CShader* s = Shader_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->hasError);
    // The declaration is _tk_Matrices, yet the handle is found: the leading underscore is not part
    // of the looked-up name. It is the first uniform, hence 0.
    EXPECT_EQ(s->handles[SHADER_MATRICES], 0);
    // Samplers give their declared slot, here 2, while uniforms give their position in the
    // program's list. What the shader does not declare stays -1, as the ambient colour does.
    EXPECT_EQ(s->handles[SHADER_BASE_TEXTURE], 2);
    EXPECT_EQ(s->handles[SHADER_AMBIENT_COLOUR], -1);
    EXPECT_EQ(Call("shader_get_uniform", {SNum(0), SText("tk_Matrices")}), 0);
    EXPECT_EQ(Call("shader_get_uniform", {SNum(0), SText("strength")}), 3);  // pixel uniforms follow
    EXPECT_EQ(Call("shader_get_uniform", {SNum(0), SText("TINT")}), -1);  // case matters
    EXPECT_EQ(Call("shader_get_sampler_index", {SNum(0), SText("mask")}), 3);
    EXPECT_EQ(Call("shader_is_compiled", {SNum(0)}), 1);
    // The vertex blob has one buffer, so the pixel blob's buffer 0 becomes buffer 1 of the
    // program.
    EXPECT_EQ(Program(0)->uniforms[3].buffer, 1u);
    errors.Clear();
    EXPECT_EQ(Call("shader_get_uniform", {SNum(4), SText("tint")}), -1);
    EXPECT_EQ(errors.Last(), "Illegal shader handle");
}

// The size check works in whole elements of 8 bytes and allows one to three of them: 4 bytes hold
// none, 31 hold three with 7 left over, and 32 would be a fourth.
TEST_F(ShaderAssets, ArrayUniformsCheckTheirSize) {
    Load({Full("sh_main")});
    Shader_Set(0);
    const int32_t offsets = Shader_FindUniform(Shader_Get(0), "offsets");
    const float data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        uint32_t bytes;
        bool written;
        const char* line;
    };
    const Case cases[] = {
        {4, false, "Trying to set too little data for shader uniform offsets...\n"},
        {8, true, ""},
        {31, true, ""},
        {32, false, "Trying to set too much data for shader uniform offsets...\n"},
    };
    for (const Case& c : cases) {
        debug.console.Clear();
        std::vector<uint8_t> before = Shadow(0, "offsets");
        std::fill(before.begin(), before.end(), 0);
        // Zeroes the array's 40 bytes in the shadow copy before each case. Otherwise the values
        // written by the 8-byte case would still be there when the refused 32-byte case is
        // checked.
        memset(Program(0)->buffers[0].shadow.data() + 320, 0, 40);
        EXPECT_EQ(ShaderProgram_WriteUniform(Program(0), offsets, data, c.bytes, 1), c.written) << c.bytes;
        EXPECT_EQ(debug.Text(), c.line);
        const std::vector<uint8_t> after = Shadow(0, "offsets");
        float first[2], third[2];
        memcpy(first, after.data(), 8);
        memcpy(third, after.data() + 32, 8);
        // A refused write leaves the shadow copy untouched, so the second float is still 0; an
        // accepted one puts data[1], which is 2, there.
        EXPECT_EQ(first[1], c.written ? 2.0f : 0.0f) << c.bytes;
        // Each element starts its own 16-byte register: the third of 31 bytes is at byte 32.
        EXPECT_EQ(third[0], c.bytes == 31 ? 5.0f : 0.0f) << c.bytes;
    }
}

TEST_F(ShaderAssets, UniformBuiltinsWriteTheCurrentShader) {
    Load({Full("sh_main")});
    Call("shader_set", {SNum(0)});
    const int32_t tint = Shader_FindUniform(Shader_Get(0), "tint");
    Call("shader_set_uniform_f", {SNum(tint), SNum(0.5), SNum(1), SNum(2), SNum(3)});
    float v[4];
    memcpy(v, Shadow(0, "tint").data(), 16);
    EXPECT_EQ(v[0], 0.5f);
    EXPECT_EQ(v[3], 3.0f);
    // Five values for a uniform of four components are refused as a whole rather than cut down to
    // four.
    Call("shader_set_uniform_f", {SNum(tint), SNum(9), SNum(9), SNum(9), SNum(9), SNum(9)});
    EXPECT_EQ(errors.Last(), "Illegal argument count");
    memcpy(v, Shadow(0, "tint").data(), 16);
    EXPECT_EQ(v[0], 0.5f);  // nothing written
    errors.Clear();
    // The matrix array writes whole matrices: 20 cells are one, transposed for this shader type.
    RValue twenty = SArray(20);
    // Handle 0 is the matrix uniform. 20 / 16 gives one whole matrix, and the four cells left over
    // are ignored without an error.
    Call("shader_set_uniform_matrix_array", {SNum(0), twenty});
    float m[16];
    memcpy(m, Shadow(0, "tk_Matrices").data(), 64);
    // The transposition swaps rows and columns: cell 4, holding 5, lands at m[1], and cell 1,
    // holding 2, at m[4].
    EXPECT_EQ(m[1], 5.0f);
    EXPECT_EQ(m[4], 2.0f);
    float second;
    memcpy(&second, Shadow(0, "tk_Matrices").data() + 64, 4);
    // Cell 16 holds 17 and would be the first value of a second matrix, so finding it here would
    // mean that the incomplete matrix was written.
    EXPECT_NE(second, 17.0f);
    EXPECT_EQ(errors.Last(), "");
    RValue fifteen = SArray(15);
    // Fifteen cells do not fill even one matrix, and unlike a remainder after a whole one this is
    // an error.
    Call("shader_set_uniform_matrix_array", {SNum(0), fifteen});
    EXPECT_EQ(errors.Last(), "Illegal array count");
    errors.Clear();
    // A plain number in place of the array is refused by type.
    Call("shader_set_uniform_f_array", {SNum(tint), SNum(1)});
    EXPECT_EQ(errors.Last(), "Illegal argument type");
    RValue_SetUndefined(&twenty);
    RValue_SetUndefined(&fifteen);
}

TEST_F(ShaderAssets, InputLayoutsAreMadeOncePerFormat) {
    Load({Full("sh_main")});
    SShaderProgram* p = Program(0);
    debug.console.Clear();
    testsupport::ConsoleCapture main{testsupport::ConsoleCapture::kMain};
    VertexFormat_Begin();
    VertexFormat_AddFixed(VTYPE_FLOAT3, VUSAGE_POSITION, "vertex_format_add_position_3d");
    VertexFormat_AddFixed(VTYPE_COLOUR, VUSAGE_COLOUR, "vertex_format_add_colour");
    // This format has a position and a colour but no normal, which the vertex blob lists as an
    // input, so no layout can be made from it.
    const uint32_t noNormal = uint32_t(VertexFormat_End());
    VertexFormat_Begin();
    VertexFormat_AddFixed(VTYPE_FLOAT3, VUSAGE_POSITION, "vertex_format_add_position_3d");
    VertexFormat_AddFixed(VTYPE_FLOAT3, VUSAGE_NORMAL, "vertex_format_add_normal");
    const uint32_t full = uint32_t(VertexFormat_End());
    const std::string line = "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n";
    EXPECT_EQ(ShaderProgram_GetInputLayout(p, noNormal), nullptr);
    EXPECT_EQ(ShaderProgram_GetInputLayout(p, noNormal), nullptr);
    EXPECT_EQ(main.Text(), line);  // the failure is cached: one line
    auto* layout = static_cast<GpuNullInputLayout*>(ShaderProgram_GetInputLayout(p, full));
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->elements.size(), 2u);
    EXPECT_STREQ(layout->elements[1].semantic, "NORMAL");
    // The normal follows a position of three floats, 3 * 4 = 12 bytes in.
    EXPECT_EQ(layout->elements[1].offset, 12u);
    // A second request returns the same object, so successful layouts are cached as well as
    // failures.
    EXPECT_EQ(ShaderProgram_GetInputLayout(p, full), layout);
    EXPECT_NE(ShaderProgram_GetInputLayout(p, 36), nullptr);  // the built-in 3-D vertex has both
    EXPECT_EQ(main.Text(), line);
}

TEST_F(ShaderAssets, UniformValuesSurviveADeviceReset) {
    Load({Full("sh_main")});
    Shader_Set(0);
    const double values[4] = {4, 3, 2, 1};
    // Writes only the shadow copy that the reset must preserve; the GPU buffer is looked at after
    // the new device has been made and the program bound.
    ASSERT_TRUE(Shader_SetUniformF(Shader_FindUniform(Shader_Get(0), "tint"), 4, values));
    GR_D3D_RecreateDevice();
    SShaderProgram* p = Program(0);
    ASSERT_NE(p->vs, nullptr);
    // Binding is the step that uploads a changed shadow copy, so it has to come before the GPU
    // buffer is read. It also clears the dirty flag checked at the end.
    ShaderProgram_Bind(p);
    auto* gpu = static_cast<GpuNullBuffer*>(p->buffers[0].gpu);
    ASSERT_NE(gpu, nullptr);
    float v[4];
    memcpy(v, gpu->Bytes().data() + 368, 16);
    EXPECT_EQ(v[0], 4.0f);
    EXPECT_EQ(v[3], 1.0f);
    EXPECT_FALSE(p->buffers[0].dirty);
}

// A vertex blob that declares the light uniforms, as a lit user shader does.
packer::ShaderSpec Lit(const char* name) {
    packer::ShaderBlobSpec v = VertexSpec();
    // Three arrays of eight float4 take 128 bytes each, the ambient colour starts at 384 and the
    // 4-byte switch at 400. That ends at 404, rounded up to a whole register: 416.
    v.buffers.push_back({"Lights", 1, 416});
    v.uniforms.push_back({"_tk_Lights_Direction", 1, 0, 128, 3, 4, 1, 8});
    v.uniforms.push_back({"_tk_Lights_PosRange", 1, 128, 128, 3, 4, 1, 8});
    v.uniforms.push_back({"_tk_Lights_Colour", 1, 256, 128, 3, 4, 1, 8});
    v.uniforms.push_back({"_tk_AmbientColour", 1, 384, 16, 3, 4, 1, 0});
    v.uniforms.push_back({"_tk_LightingEnabled", 1, 400, 4, 2, 1, 1, 0});
    return packer::ShaderSpec{true, name, 1, packer::BuildShaderBlob(v), packer::BuildShaderBlob(PixelSpec())};
}

// Selecting a shader hands it the light table's user-shader form: negated unit directions with w 1,
// point positions with their range, colours times their enable factor, the ambient colour with its own
// alpha byte, and the lighting switch. Later changes reach it at the next selection.
TEST_F(ShaderAssets, SelectingAShaderWritesTheLightUniforms) {
    Load({Lit("sh_lit")});
    // The direction has length 2 on purpose: (0, 0, 2) must come out as (0, 0, -1), both
    // normalised and negated.
    Light_DefineDirection(0, 0, 0, 2, 0xFFFFFF);
    // Red is the low byte of a colour, so 0x0000FF gives (1, 0, 0, 1) in the uniform.
    Light_DefinePoint(3, 10, 20, 30, 100, 0x0000FF);
    Light_Enable(3, true);
    Light_SetAmbient(0x404040);
    Light_SetLighting(true);
    Call("shader_set", {SNum(0)});
    auto vec = [&](const char* uniform, int index) {
        std::vector<float> f(4);
        // A light's index is also its array element, 16 bytes apiece: light 3 starts at byte 48.
        memcpy(f.data(), Shadow(0, uniform).data() + 16 * index, 16);
        return f;
    };
    EXPECT_EQ(vec("tk_Lights_Direction", 0), (std::vector<float>{-0.0f, -0.0f, -1.0f, 1.0f}));
    // Comparing floats treats -0 and 0 as equal, so the sign left by the negation needs its own
    // check.
    EXPECT_TRUE(std::signbit(vec("tk_Lights_Direction", 0)[0]));
    EXPECT_EQ(vec("tk_Lights_PosRange", 0), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(vec("tk_Lights_Colour", 0), (std::vector<float>{0, 0, 0, 0}));  // defined, not enabled
    EXPECT_EQ(vec("tk_Lights_Direction", 3), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(vec("tk_Lights_PosRange", 3), (std::vector<float>{10, 20, 30, 100}));
    EXPECT_EQ(vec("tk_Lights_Colour", 3), (std::vector<float>{1, 0, 0, 1}));
    const float grey = 64 / 255.0f;
    // 0x404040 has 64 in each colour byte and 0 in the top byte, which is why the fourth component
    // is 0 and not 1.
    EXPECT_EQ(vec("tk_AmbientColour", 0), (std::vector<float>{grey, grey, grey, 0}));
    // The switch is an integer in the shader, so its four bytes are read as int32_t rather than as
    // a float.
    int32_t lighting = 0;
    memcpy(&lighting, Shadow(0, "tk_LightingEnabled").data(), 4);
    EXPECT_EQ(lighting, 1);

    Light_Enable(3, false);
    Light_SetLighting(false);
    EXPECT_EQ(vec("tk_Lights_Colour", 3), (std::vector<float>{1, 0, 0, 1}));  // not reselected yet
    // Leaving the shader first makes the following shader_set a real change of selection, which is
    // when the light values are written.
    Call("shader_reset");
    Call("shader_set", {SNum(0)});
    EXPECT_EQ(vec("tk_Lights_Colour", 3), (std::vector<float>{0, 0, 0, 0}));
    memcpy(&lighting, Shadow(0, "tk_LightingEnabled").data(), 4);
    EXPECT_EQ(lighting, 0);
    // The light table is global and TearDown does not touch it, so the lights defined here are
    // cleared before the next test.
    Lights_ResetState();
}

TEST_F(ShaderAssets, SetResetAndCurrent) {
    Load({Full("a"), Full("b")});
    EXPECT_EQ(Call("shader_current"), -1);
    Call("shader_set", {SNum(1)});
    EXPECT_EQ(Call("shader_current"), 1);  // before anything is drawn
    EXPECT_EQ(CallByName("shader_get_name", {SNum(1)}).pRefString->text, std::string("b"));
    // set(-1) with a batch open and nothing else changing leaves the batch alone; a change flushes it.
    Call("shader_set", {SNum(-1)});
    ASSERT_NE(GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, 16, 3), nullptr);
    Call("shader_set", {SNum(-1)});
    EXPECT_EQ(GR_Batch_Count(), 3);
    // The reset empties the batch even though the current shader was already -1.
    Call("shader_reset", {SNum(0)});
    EXPECT_EQ(GR_Batch_Count(), 0);
    EXPECT_EQ(Call("shader_current"), -1);
    // Texel sizes for handles that name no texture are 1, and the check at the end shows that no
    // error is raised for them.
    EXPECT_EQ(Call("texture_get_texel_width", {SNum(-1)}), 1);
    EXPECT_EQ(Call("texture_get_texel_height", {SNum(12345)}), 1);
    EXPECT_EQ(Call("shaders_are_supported"), 1);
    EXPECT_EQ(errors.Last(), "");
}

TEST_F(ShaderAssets, EmptyAndOneBlobShaders) {
    // A chunk with a count of zero loads successfully and leaves an empty table, so even handle 0
    // is illegal.
    Load({});
    EXPECT_EQ(Shader_Count(), 0);
    Call("shader_set", {SNum(0)});
    EXPECT_EQ(errors.Last(), "Illegal shader handle");
    EXPECT_EQ(Call("shader_current"), -1);
    errors.Clear();
    packer::ShaderSpec vertexOnly{true, "broken"};
    const std::string message = "error X3000: syntax error";
    // The vertex blob here is zero-terminated text instead of a compiled shader. Loading keeps
    // that text as the shader's error, with stage 0 for the vertex blob.
    vertexOnly.vertexBlob.assign(message.begin(), message.end());
    vertexOnly.vertexBlob.push_back(0);
    packer::ShaderSpec none{true, "none"};
    packer::ShaderSpec absent{false};
    testsupport::ConsoleCapture main{testsupport::ConsoleCapture::kMain};
    // Loading again replaces the table, so the indices start from 0 once more.
    Load({vertexOnly, absent, none});
    ASSERT_EQ(Shader_Count(), 2);  // the absent entry takes no index
    EXPECT_EQ(Shader_Get(0)->errorText, message);
    EXPECT_EQ(Shader_Get(0)->errorStage, 0);
    EXPECT_EQ(Shader_Get(1)->errorText, "Invalid shader");
    // Only the entry with neither blob prints a line while loading; the text of the broken one
    // waits until that shader is set.
    EXPECT_EQ(main.Text(), "Invalid shader (is it marked as incompatible type for this target?) \"none\":\n");
    EXPECT_EQ(Call("shader_is_compiled", {SNum(0)}), 0);
    // Setting it reports its text when it becomes current.
    Call("shader_set", {SNum(0)});
    EXPECT_EQ(errors.Last(), message);
}

// Every damaged offset or count: the shader is kept, with "Invalid shader", and nothing is read outside.
TEST_F(ShaderAssets, DamagedEntriesAndBlobsAreInvalidShaders) {
    Load({Full("good")});
    const std::vector<uint8_t> good = file.bytes;
    uint32_t entry;
    // The chunk body starts with the entry count, followed by one 4-byte offset per entry. Entry
    // offsets and the blob offset at entry + 32 count from the start of the file, while offsets
    // inside a blob count from the blob.
    memcpy(&entry, &good[file.body + 4], 4);
    uint32_t vertexBlob;
    memcpy(&vertexBlob, &good[entry + 32], 4);
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
    };
    uint32_t buffers;
    memcpy(&buffers, &good[vertexBlob + 28], 4);
    // Several values are large enough to wrap in 32-bit arithmetic: a table offset of 0xFFFFFFF0
    // added to a blob offset of 16 or more comes out small, so a bounds check on the wrapped sum
    // would accept it.
    const Case cases[] = {
        {"name offset", entry, 0xFFFFFF00u},
        {"constant buffer of 2 GiB", vertexBlob + buffers + 16, 0x80000000u},
        {"vertex blob outside the chunk", entry + 32, 8},
        {"attribute count", entry + 40, 0x40000000u},
        {"uniform count", vertexBlob + 8, 0x10000000u},
        {"uniform table", vertexBlob + 32, 0xFFFFFFF0u},
        {"byte-code size", vertexBlob + 24, 0x7FFFFFFFu},
        {"input table", vertexBlob + 44, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // Each case starts from the good bytes, so exactly one field is damaged at a time.
        file.bytes = good;
        memcpy(&file.bytes[c.at], &c.value, 4);
        // Damage inside an entry does not fail the load: it returns true, and the entry keeps its
        // index so that later shaders would not be renumbered.
        ASSERT_TRUE(Shader_Load(file.bytes.data(), uint32_t(file.bytes.size()), file.body, file.length));
        ASSERT_EQ(Shader_Count(), 1) << c.what;
        EXPECT_EQ(Shader_Get(0)->errorText, "Invalid shader") << c.what;
        EXPECT_EQ(Shader_Get(0)->program, -1) << c.what;
    }
    // An entry count the chunk cannot hold leaves the table empty.
    file.bytes = good;
    // At 4 bytes per offset this count would need 2 GiB of table, far more than the chunk's
    // length, so no entry is read at all. The load still returns true.
    const uint32_t many = 0x20000000u;
    memcpy(&file.bytes[file.body], &many, 4);
    ASSERT_TRUE(Shader_Load(file.bytes.data(), uint32_t(file.bytes.size()), file.body, file.length));
    EXPECT_EQ(Shader_Count(), 0);
}
}  // namespace
