// The render-state cache, the state manager and its device objects, against the null device.
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "platform/gpu/gpu_null.h"
#include "core/console.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstring>
#include <string>
#include "support/console_capture.h"

namespace {
using testsupport::CaptureConsole;

// Float states travel through the cache as 32-bit integers, so tests pass the raw bit pattern:
// 1.0f becomes 0x3F800000, not 1. The memcpy keeps the conversion well defined.
int32_t Bits(float f) { int32_t v; memcpy(&v, &f, 4); return v; }

// Each test starts from the same point: cache and manager agree on the defaults, all eight stages
// count as textured, every object is built on the null device and no state is dirty.
class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current console is kept before it is replaced, so TearDown can put it back; the
        // capture is in place before any device work so that messages from it land in
        // console.text.
        saved = MainConsole();
        Console_SetMain(&console);
        device = new GpuNullDevice(64, 64);
        GR_D3D_SetDevice(device);
        StateManager_ResetState();
        // Defaults go into the cache first and reach the manager's block through the flush.
        // Without the flush the two layers could disagree before the test begins.
        GR_RS_SetDefaults();
        GR_RS_Flush();
        // A sampler change marks its stage dirty only while the stage has a texture. Without this
        // loop, later sampler changes would be stored but would not lead to new sampler objects.
        for (int stage = 0; stage < 8; ++stage) StateManager_NoteStageTexture(stage, true);
        // Marking every bit and applying once builds and binds all objects and constant buffers.
        // Tests can then read device->bound directly and expect a dirty mask of 0.
        StateManager_MarkDirty(0xFFFFFFFFu);
        StateManager_Apply(true);
    }
    void TearDown() override {
        // The manager lets go of its objects while their device still exists; only then is the
        // device unhooked and deleted.
        StateManager_ReleaseAll();
        GR_D3D_SetDevice(nullptr);
        delete device;
        Console_SetMain(saved);
    }
    // The cast is unchecked: T must be the resource's real type and r must not be null. The result
    // refers into the object itself, so it must not be used after an apply that replaces that
    // object.
    template <typename T>
    const auto& Desc(GpuResource* r) { return static_cast<T*>(r)->desc; }
    // Points at the null buffer's own bytes, so a later upload into the same buffer shows through
    // the pointer. The buffer must not be null.
    const uint8_t* CB(GpuBuffer* b) { return static_cast<GpuNullBuffer*>(b)->bytes.data(); }
    // Offsets are in bytes, not in floats; the caller multiplies by 4 for an element index. No
    // bounds check is made.
    float F(const uint8_t* p, size_t off) { float f; memcpy(&f, p + off, 4); return f; }
    int32_t I(const uint8_t* p, size_t off) { int32_t v; memcpy(&v, p + off, 4); return v; }

    CaptureConsole console;
    tagIConsole* saved = nullptr;
    GpuNullDevice* device = nullptr;
    // Bound when the fixture is constructed, before SetUp runs, so it sees the defaults and
    // everything later set through the GR_RS functions. Being const, it serves for queries only.
    const CRenderStateCache& cache = GR_RenderStates();
};

// Dirty means different from the value last applied, not merely written. Setting a state back to
// its applied value before a flush therefore clears its bit again.
TEST_F(RenderStateTest, SetAndResetLeavesNothingDirty) {
    EXPECT_FALSE(cache.AnyDirty());
    // The applied default is 1, so 0 raises the bit and the second write, back to 1, drops it.
    GR_RS_SetRenderState(RS_BLENDENABLE, 0);
    EXPECT_TRUE(cache.AnyDirty());
    GR_RS_SetRenderState(RS_BLENDENABLE, 1);
    EXPECT_FALSE(cache.AnyDirty());
    EXPECT_EQ(cache.RenderDirtyMask(), 0u);
    GR_RS_SetSamplerState(3, SS_ADDRESSU, 1);
    GR_RS_SetSamplerState(3, SS_ADDRESSU, 0);
    EXPECT_FALSE(cache.AnyDirty());
}

TEST_F(RenderStateTest, FlushSendsOnlyChangesIncludingStageSeven) {
    // Stage 7 is the last of the eight, so a flush loop that ended one stage early would fail
    // here.
    GR_RS_SetSamplerState(7, SS_MIPBIAS, Bits(1.5f));
    GR_RS_SetRenderState(RS_SRCBLEND, 2);
    EXPECT_TRUE(cache.SamplerDirty(7, SS_MIPBIAS));
    GR_RS_Flush();
    EXPECT_FALSE(cache.AnyDirty());
    // The cache hands over the pattern 0x3FC00000 and the block keeps it as a float, so 1.5 must
    // come back exactly.
    EXPECT_EQ(GR_StateManager().block.mipbias[7], 1.5f);
    EXPECT_EQ(GR_StateManager().block.srcblend, 2);
    EXPECT_EQ(cache.AppliedRenderState(RS_SRCBLEND), 2);
}

TEST_F(RenderStateTest, StackOverflowAndUnderflow) {
    // Level i stores the value i, which lets the pops below tell exactly which level they
    // restored. Push returns the new depth, here 1 to 32.
    for (int i = 0; i < 32; ++i) {
        GR_RS_SetRenderState(RS_ALPHATESTREF, i);
        EXPECT_EQ(GR_RS_PushState(), i + 1);
    }
    EXPECT_EQ(console.text, "");
    // 99 is set only to be lost: the stack is full, so no level holds it and the next pop brings
    // back 31.
    GR_RS_SetRenderState(RS_ALPHATESTREF, 99);
    EXPECT_EQ(GR_RS_PushState(), 32);  // the 33rd push stores nothing
    EXPECT_EQ(console.text, "GPU state stack has run out of space\n");
    GR_RS_PopState();
    EXPECT_EQ(cache.GetRenderState(RS_ALPHATESTREF), 31);  // the 32nd level
    // One pop has already taken the depth from 32 to 31. These 31 take it to 0, and the last
    // restores the first level saved, whose value was 0.
    for (int i = 0; i < 31; ++i) GR_RS_PopState();
    EXPECT_EQ(cache.GetRenderState(RS_ALPHATESTREF), 0);
    console.text.clear();
    GR_RS_SetRenderState(RS_ALPHATESTREF, 50);
    GR_RS_PopState();  // empty: reports and restores the bottom level
    EXPECT_EQ(console.text, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(cache.Depth(), 0);
    EXPECT_EQ(cache.GetRenderState(RS_ALPHATESTREF), 0);
}

// The pushed cull mode was in force before the flush applied 2. Popping makes the cache differ
// from the applied 2, so exactly that one bit must be set and no other restored state.
TEST_F(RenderStateTest, PopDirtiesOnlyAgainstAppliedValues) {
    GR_RS_PushState();
    GR_RS_SetRenderState(RS_CULLMODE, 2);
    GR_RS_Flush();
    GR_RS_PopState();
    EXPECT_EQ(cache.RenderDirtyMask(), uint64_t(1) << RS_CULLMODE);
}

TEST_F(RenderStateTest, DefaultsQueriesAndBufferForm) {
    EXPECT_EQ(cache.GetRenderState(RS_FOGEND), Bits(1.0f));
    EXPECT_EQ(cache.GetRenderState(RS_STENCILREADMASK), -1);
    EXPECT_EQ(cache.GetSamplerState(5, SS_MAXMIP), Bits(16.0f));
    EXPECT_EQ(cache.GetSamplerState(0, SS_MIPENABLE), 2);
    // Queries outside the tables give 0 instead of reading past them: the last render state is 35,
    // the last stage 7, and sampler state 10 is also out of range.
    EXPECT_EQ(cache.GetRenderState(36), 0);
    EXPECT_EQ(cache.GetSamplerState(8, 0), 0);
    EXPECT_EQ(cache.GetSamplerState(0, 10), 0);
    uint32_t out[35];
    // State 0 is left out, so state n lands in out[n - 1] and the buffer needs room for 35 values.
    EXPECT_EQ(cache.WriteToBuffer(out), 35);
    EXPECT_EQ(out[0], 0u);    // state 1, ztestenable
    EXPECT_EQ(out[1], 3u);    // state 2, fill mode
    EXPECT_EQ(out[34], 6u);   // state 35, destblendalpha
}

TEST_F(RenderStateTest, StateBuiltInBackEnds) {
    // Each mode sets the same factor pair for colour and for alpha. Mode 7 yields the same pair as
    // mode 0.
    struct { int mode, src, dest; } modes[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
    for (auto m : modes) {
        GR_D3D_SetBlendMode(m.mode);
        EXPECT_EQ(cache.GetRenderState(RS_SRCBLEND), m.src) << m.mode;
        EXPECT_EQ(cache.GetRenderState(RS_DESTBLEND), m.dest) << m.mode;
        EXPECT_EQ(cache.GetRenderState(RS_SRCBLENDALPHA), m.src) << m.mode;
        EXPECT_EQ(cache.GetRenderState(RS_DESTBLENDALPHA), m.dest) << m.mode;
    }
    // The flags pack into a mask with the first argument in bit 0 and the third in bit 2, so true,
    // false, true, false gives 1 + 4 = 5.
    GR_D3D_SetColourWriteEnable(true, false, true, false);
    EXPECT_EQ(cache.GetRenderState(RS_COLORWRITEENABLE), 5);
    // The fog start keeps only its low 16 bits: 70000 - 65536 = 4464. The colour's top byte is
    // forced to 0xFF, turning 0x12345678 into 0xFF345678.
    GR_D3D_SetFog(true, 0x12345678, 70000, 300);
    EXPECT_EQ(GR_RenderStates().settings.fogStart, 4464.0f);
    EXPECT_EQ(cache.GetRenderState(RS_FOGSTART), Bits(4464.0f));
    EXPECT_EQ(cache.GetRenderState(RS_FOGCOLOR), int32_t(0xFF345678u));
    EXPECT_EQ(cache.GetRenderState(RS_FOGVERTEXMODE), 3);
    GR_D3D_SetFog(false, 0, 1, 2);
    EXPECT_EQ(cache.GetRenderState(RS_FOGENABLE), 0);
    EXPECT_EQ(cache.GetRenderState(RS_FOGSTART), Bits(4464.0f));  // kept when off
    // Stage 8 does not exist and the call must be ignored without touching a real stage.
    GR_D3D_SetTextureRepeatExt(8, true);
    GR_D3D_SetTextureRepeatExt(2, true);
    EXPECT_EQ(cache.GetSamplerState(2, SS_ADDRESSU), 0);
    EXPECT_EQ(cache.GetSamplerState(1, SS_ADDRESSU), 0);
    // Unlike the Ext form, this call names no stage; stage 2 changing to 1 shows that it reaches
    // beyond stage 0.
    GR_D3D_SetTextureRepeat(false);
    EXPECT_EQ(cache.GetSamplerState(2, SS_ADDRESSV), 1);
    GR_D3D_SetTextureInterpolation(false);
    EXPECT_EQ(cache.GetSamplerState(7, SS_MINFILTER), 0);
    EXPECT_FALSE(GR_D3D_GetTextureInterpolation());
    GR_D3D_SetCulling(true);
    EXPECT_EQ(cache.GetRenderState(RS_CULLMODE), 2);
    GR_D3D_SetShading(false);
    EXPECT_EQ(cache.GetRenderState(RS_SHADEMODE), 1);
    GR_D3D_SetHidden(true);  // not in 3-D mode: no depth test
    EXPECT_EQ(cache.GetRenderState(RS_ZTESTENABLE), 0);
    // With no device the setter returns without storing the value, so the getter still reports
    // false. The same call succeeds once the device is back.
    GR_D3D_SetDevice(nullptr);
    GR_D3D_SetAlphaTestEnable(true);  // nothing without a device
    EXPECT_FALSE(GR_D3D_GetAlphaTestEnable());
    GR_D3D_SetDevice(device);
    GR_D3D_SetAlphaTestEnable(true);
    EXPECT_TRUE(GR_D3D_GetAlphaTestEnable());
}

TEST_F(RenderStateTest, FlushAllResendsEveryStage) {
    // Out of step behind the cache's back.
    GR_D3D_SetSamplerState(6, SS_ADDRESSU, 42);
    // The GR_D3D setters write straight to the manager, so the cache still believes 0 and 5 are
    // applied and sees nothing dirty. Only a full resend, which ignores the dirty bits, can
    // replace the two 42s.
    GR_D3D_SetRenderState(RS_SRCBLEND, 42);
    ASSERT_EQ(GR_StateManager().block.addressu[6], 42);
    GR_RS_FlushAll();
    EXPECT_EQ(GR_StateManager().block.addressu[6], 0);
    EXPECT_EQ(GR_StateManager().block.srcblend, 5);
}

TEST_F(RenderStateTest, TranslationTables) {
    struct { int v; GpuBlend colour, alpha; } blends[] = {
        {1, GpuBlend::Zero, GpuBlend::Zero}, {2, GpuBlend::One, GpuBlend::One},
        {3, GpuBlend::SrcColor, GpuBlend::SrcAlpha}, {4, GpuBlend::InvSrcColor, GpuBlend::InvSrcAlpha},
        {5, GpuBlend::SrcAlpha, GpuBlend::SrcAlpha}, {6, GpuBlend::InvSrcAlpha, GpuBlend::InvSrcAlpha},
        {7, GpuBlend::DestAlpha, GpuBlend::DestAlpha}, {8, GpuBlend::InvDestAlpha, GpuBlend::InvDestAlpha},
        {9, GpuBlend::DestColor, GpuBlend::DestAlpha}, {10, GpuBlend::InvDestColor, GpuBlend::InvDestAlpha},
        {11, GpuBlend::SrcAlphaSat, GpuBlend::SrcAlphaSat}, {12, GpuBlend::Zero, GpuBlend::Zero},
        {13, GpuBlend::Zero, GpuBlend::Zero}, {14, GpuBlend::BlendFactor, GpuBlend::BlendFactor},
        {15, GpuBlend::InvBlendFactor, GpuBlend::InvBlendFactor}, {0, GpuBlend::Zero, GpuBlend::Zero},
        {99, GpuBlend::Zero, GpuBlend::Zero},
    };
    // Colour factors have no meaning in the alpha slot, so the alpha form swaps them for their
    // alpha partner: 9 gives DestColor for colour but DestAlpha for alpha. The values 0, 12, 13
    // and 99 fall back to Zero.
    for (auto b : blends) {
        EXPECT_EQ(StateManager_BlendFactor(b.v, false), b.colour) << b.v;
        EXPECT_EQ(StateManager_BlendFactor(b.v, true), b.alpha) << b.v;
    }
    // The array index is the state value. 0 and 9 lie outside the known range of 1 to 8 and fall
    // back to Always.
    const GpuComparison cmp[] = {GpuComparison::Always, GpuComparison::Never, GpuComparison::Less,
                                 GpuComparison::Equal, GpuComparison::LessEqual, GpuComparison::Greater,
                                 GpuComparison::NotEqual, GpuComparison::GreaterEqual, GpuComparison::Always,
                                 GpuComparison::Always};
    for (int v = 0; v < 10; ++v) EXPECT_EQ(StateManager_Comparison(v), cmp[v]) << v;
    // Indexed by value in the same way; here 0 and 9 fall back to Keep, which leaves the stencil
    // contents alone.
    const GpuStencilOp ops[] = {GpuStencilOp::Keep, GpuStencilOp::Keep, GpuStencilOp::Zero, GpuStencilOp::Replace,
                                GpuStencilOp::IncrSat, GpuStencilOp::DecrSat, GpuStencilOp::Invert,
                                GpuStencilOp::Incr, GpuStencilOp::Decr, GpuStencilOp::Keep};
    for (int v = 0; v < 10; ++v) EXPECT_EQ(StateManager_StencilOp(v), ops[v]) << v;
    // Values 1 and 2 both give wireframe, while 0 and 4, outside the range 1 to 3, are drawn
    // solid.
    const GpuFill fills[] = {GpuFill::Solid, GpuFill::Wireframe, GpuFill::Wireframe, GpuFill::Solid, GpuFill::Solid};
    for (int v = 0; v < 5; ++v) EXPECT_EQ(StateManager_Fill(v), fills[v]) << v;
    const GpuCull culls[] = {GpuCull::None, GpuCull::Front, GpuCull::Back, GpuCull::None};
    for (int v = 0; v < 4; ++v) EXPECT_EQ(StateManager_Cull(v), culls[v]) << v;
}

TEST_F(RenderStateTest, RenderStatesSetTheirDirtyBits) {
    // Each row writes one state and names the exact dirty mask it must raise. State 13 raises two
    // bits, 0x1000 and 0x2000. Rows with mask 0 are indices the manager ignores.
    struct { int index, value; uint32_t dirty; } rows[] = {
        {1, 1, 0x4}, {2, 2, 0x8}, {4, 1, 0x4}, {5, 1, 0x1000}, {6, 2, 0x2}, {7, 2, 0x2}, {8, 1, 0x8},
        {9, 2, 0x4}, {10, 9, 0x1000}, {12, 0, 0x2}, {13, 1, 0x3000}, {15, 7, 0x1000}, {17, 1, 0x2000},
        {18, 1, 0x2000}, {21, 0, 0x2000}, {24, 3, 0x2}, {25, 1, 0x4}, {26, 2, 0x4}, {27, 2, 0x4}, {28, 2, 0x4},
        {29, 2, 0x4}, {30, 2, 0x4}, {31, 2, 0x4}, {32, 2, 0x4}, {34, 2, 0x2}, {35, 2, 0x2},
        {0, 1, 0}, {3, 1, 0}, {11, 1, 0}, {14, 1, 0}, {16, 1, 0}, {19, 1, 0}, {20, 1, 0}, {22, 1, 0},
        {23, 1, 0}, {33, 1, 0}, {36, 1, 0},
    };
    for (auto r : rows) {
        // Dirty bits accumulate across calls, so they are cleared for each row; otherwise the mask
        // would include what earlier rows raised.
        StateManager_ClearDirty();
        D3DStateBlock before = GR_StateManager().block;
        GR_D3D_SetRenderState(r.index, r.value);
        EXPECT_EQ(GR_StateManager().dirty, r.dirty) << r.index;
        if (!r.dirty) {
            // An ignored index must leave the whole block unchanged, not just raise no bit, so all
            // its bytes are compared.
            EXPECT_EQ(memcmp(&before, &GR_StateManager().block, sizeof before), 0) << r.index;
        }
    }
}

TEST_F(RenderStateTest, DepthTestAlsoWritesDepthOnlyInLegacyGames) {
    StateManager_SetNewVersionMode(false);
    GR_D3D_SetRenderState(RS_ZTESTENABLE, 1);
    EXPECT_EQ(GR_StateManager().block.zwriteenable, 1);
    // Depth writing is switched off by hand so that, in new-version mode, a depth-test call that
    // still turned it on would be noticed.
    GR_D3D_SetRenderState(RS_ZWRITEENABLE, 0);
    StateManager_SetNewVersionMode(true);
    GR_D3D_SetRenderState(RS_ZTESTENABLE, 1);
    EXPECT_EQ(GR_StateManager().block.zwriteenable, 0);
}

TEST_F(RenderStateTest, SamplerDirtyOnlyWithTextureBound) {
    // With no textures noted, sampler values still go into the block but raise no dirty bit. Stage
    // 9 is out of range and must do nothing at all.
    for (int stage = 0; stage < 8; ++stage) StateManager_NoteStageTexture(stage, false);
    StateManager_ClearDirty();
    GR_D3D_SetSamplerState(3, SS_MAGFILTER, 0);
    GR_D3D_SetSamplerState(3, SS_MIPENABLE, 0);
    GR_D3D_SetSamplerState(9, SS_MAGFILTER, 0);
    EXPECT_EQ(GR_StateManager().dirty, 0u);
    EXPECT_EQ(GR_StateManager().block.magfilter[3], 0);
    // Going from no texture to a texture raises the stage's bit, 0x80 for stage 3. That is how the
    // values set while it was empty reach a sampler object later.
    StateManager_NoteStageTexture(3, true);
    EXPECT_EQ(GR_StateManager().dirty, 0x80u);
    StateManager_ClearDirty();
    StateManager_NoteStageTexture(3, true);  // already had one
    EXPECT_EQ(GR_StateManager().dirty, 0u);
    GR_D3D_SetSamplerState(3, SS_MINFILTER, 0);
    EXPECT_EQ(GR_StateManager().dirty, 0x80u);
}

TEST_F(RenderStateTest, ApplyWithNothingDirtyTouchesNoDevice) {
    EXPECT_EQ(GR_StateManager().dirty, 0u);
    // The count covers both forms of apply: with a mask of 0, neither may make a single device
    // call.
    uint64_t calls = device->CallCount();
    StateManager_Apply(true);
    StateManager_Apply(false);
    EXPECT_EQ(device->CallCount(), calls);
}

// A restored block or a texture bound to its stage again marks states dirty that come out the same: their
// objects and the constant buffers' contents stay (no new object, no upload); a real change still makes
// and binds a new object, and objects forgotten with their device are made again whatever they held.
TEST_F(RenderStateTest, DirtyStatesThatComeOutTheSameKeepTheirObjects) {
    // A copy of the bound pointers, taken to compare object identity after the apply.
    const auto before = device->bound;
    const uint32_t live = device->liveObjects;
    uint8_t* psMaterial = static_cast<GpuNullBuffer*>(before.psCB[0])->bytes.data();
    psMaterial[31] = 0xAB;  // a mark a new upload of the same contents would overwrite
    StateManager_SaveBlock();
    StateManager_RestoreBlock();
    // Only the change from no texture to a texture marks a stage, so each one is switched off
    // first.
    for (int stage = 0; stage < 8; ++stage) StateManager_NoteStageTexture(stage, false);
    for (int stage = 0; stage < 8; ++stage) StateManager_NoteStageTexture(stage, true);
    StateManager_MarkDirty(SM_DIRTY_MVP);
    // Guards the test itself: if nothing were dirty, the apply would do nothing and the checks
    // below would pass without proving anything.
    ASSERT_NE(GR_StateManager().dirty & SM_DIRTY_STATE_OBJECTS, 0u);
    StateManager_Apply(true);
    EXPECT_EQ(device->liveObjects, live);
    EXPECT_EQ(device->bound.blend, before.blend);
    EXPECT_EQ(device->bound.depthStencil, before.depthStencil);
    EXPECT_EQ(device->bound.rasterizer, before.rasterizer);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(device->bound.samplers[s], before.samplers[s]) << s;
    EXPECT_EQ(psMaterial[31], 0xAB);
    EXPECT_EQ(GR_StateManager().dirty, 0u);

    // Changed, then changed back: each time the object bound is made from the state in force.
    const int32_t clamp = GR_StateManager().block.addressu[4];
    // The address mode is copied out now because the next apply replaces this sampler, after which
    // before.samplers[4] must no longer be read.
    const GpuAddress was = Desc<GpuSamplerState>(before.samplers[4]).addressU;
    GR_D3D_SetSamplerState(4, SS_ADDRESSU, !clamp);
    GR_D3D_SetRenderState(RS_ALPHATESTENABLE, 1);
    StateManager_Apply(true);
    // 0 means wrap and 1 means clamp, so the expected mode is the opposite of the value saved in
    // clamp.
    EXPECT_EQ(Desc<GpuSamplerState>(device->bound.samplers[4]).addressU, clamp ? GpuAddress::Wrap : GpuAddress::Clamp);
    EXPECT_EQ(I(CB(device->bound.psCB[0]), 16), 1);
    GR_D3D_SetSamplerState(4, SS_ADDRESSU, clamp);
    GR_D3D_SetRenderState(RS_ALPHATESTENABLE, 0);
    StateManager_Apply(true);
    EXPECT_EQ(Desc<GpuSamplerState>(device->bound.samplers[4]).addressU, was);
    EXPECT_EQ(I(CB(device->bound.psCB[0]), 16), 0);
    // Two replacements later the count is unchanged, so each new object took the place of a
    // released one.
    EXPECT_EQ(device->liveObjects, live);

    // A new device's objects: everything is made and uploaded again.
    StateManager_ReleaseAll();
    // Releasing drops the objects, and setting every bit makes the next apply visit each of them.
    // Equal state must not be taken as a reason to skip creation now.
    StateManager_MarkDirty(0xFFFFFFFFu);
    StateManager_Apply(true);
    EXPECT_EQ(device->liveObjects, live);
    ASSERT_NE(device->bound.blend, nullptr);
    ASSERT_NE(device->bound.psCB[0], nullptr);
    EXPECT_EQ(CB(device->bound.psCB[0])[31], 0);
}

TEST_F(RenderStateTest, ApplyBuildsStateObjects) {
    GR_D3D_SetRenderState(RS_SRCBLEND, 9);
    GR_D3D_SetRenderState(RS_DESTBLEND, 12);
    GR_D3D_SetRenderState(RS_SRCBLENDALPHA, 3);
    // Only the low four bits are channel flags, so 0x1D is cut to 0xD in the blend object.
    GR_D3D_SetRenderState(RS_COLORWRITEENABLE, 0x1D);
    GR_D3D_SetRenderState(RS_STENCILENABLE, 1);
    // The stencil mask is eight bits wide in the device description: 0x1234 becomes 0x34.
    GR_D3D_SetRenderState(RS_STENCILREADMASK, 0x1234);
    // One pass operation and one function are set for both faces; the test reads the operation
    // from the front face and the function from the back.
    GR_D3D_SetRenderState(RS_STENCILPASS, 3);
    GR_D3D_SetRenderState(RS_STENCILFUNC, 6);
    GR_D3D_SetRenderState(RS_STENCILREF, 77);
    GR_D3D_SetRenderState(RS_FILLMODE, 1);
    GR_D3D_SetRenderState(RS_CULLMODE, 1);
    GR_D3D_SetSamplerState(2, SS_MIPFILTER, 2);
    GR_D3D_SetSamplerState(2, SS_MAXMIP, Bits(4.0f));
    GR_D3D_SetSamplerState(1, SS_ADDRESSV, 1);
    StateManager_Apply(true);
    // These references point into the bound objects, so all description checks come before the
    // second apply below, which replaces the blend object.
    const auto& bl = Desc<GpuBlendState>(device->bound.blend);
    EXPECT_EQ(bl.target[0].srcBlend, GpuBlend::DestColor);
    EXPECT_EQ(bl.target[0].destBlend, GpuBlend::Zero);
    EXPECT_EQ(bl.target[0].srcBlendAlpha, GpuBlend::SrcAlpha);
    EXPECT_EQ(bl.target[0].writeMask, 0xD);
    EXPECT_TRUE(bl.target[0].blendEnable);
    EXPECT_EQ(device->bound.sampleMask, 0xFFFFFFFFu);
    const auto& ds = Desc<GpuDepthStencilState>(device->bound.depthStencil);
    EXPECT_TRUE(ds.stencilEnable);
    EXPECT_EQ(ds.stencilReadMask, 0x34);
    EXPECT_EQ(ds.front.passOp, GpuStencilOp::Replace);
    EXPECT_EQ(ds.back.func, GpuComparison::NotEqual);
    // The stencil reference is not part of the state object; it is handed over when the object is
    // bound, so it is read from the bound state.
    EXPECT_EQ(device->bound.stencilRef, 77u);
    const auto& rs = Desc<GpuRasterizerState>(device->bound.rasterizer);
    EXPECT_EQ(rs.fill, GpuFill::Wireframe);
    EXPECT_EQ(rs.cull, GpuCull::Front);
    EXPECT_TRUE(rs.scissor);
    EXPECT_FALSE(rs.frontCounterClockwise);
    const auto& s2 = Desc<GpuSamplerState>(device->bound.samplers[2]);
    EXPECT_EQ(s2.mipFilter, GpuFilter::Anisotropic);
    EXPECT_EQ(s2.maxLod, 4.0f);
    EXPECT_EQ(s2.addressU, GpuAddress::Wrap);  // the cache's default
    EXPECT_EQ(Desc<GpuSamplerState>(device->bound.samplers[1]).addressV, GpuAddress::Clamp);
    EXPECT_EQ(GR_StateManager().dirty, 0u);
    // Exactly one live object of each kind after rebuilds.
    uint32_t live = device->liveObjects;
    // Changing the source factor from 9 to 5 forces a new blend object. An unchanged live count
    // means that the old one was released.
    GR_D3D_SetRenderState(RS_SRCBLEND, 5);
    StateManager_Apply(true);
    EXPECT_EQ(device->liveObjects, live);
}

TEST_F(RenderStateTest, ConstantBufferContents) {
    SMatrix world, wv, proj;
    Matrix_BuildIdentity(&world);
    world.m[3][0] = 10;
    Matrix_BuildIdentity(&wv);
    wv.m[3][1] = 20;
    Matrix_BuildIdentity(&proj);
    proj.m[0][0] = 2;
    SMatrix view;  // world x view = wv: the world's move undone, then wv's
    Matrix_BuildIdentity(&view);
    // Translations sit in row 3, so in world x view the x move is 10 - 10 = 0 and the y move is
    // 20, which is exactly wv.
    view.m[3][0] = -10;
    view.m[3][1] = 20;
    StateManager_SetTransforms(&world, &view, &proj);
    ASSERT_EQ(memcmp(&GR_StateManager().matrices[MATRIX_WORLD_VIEW], &wv, sizeof wv), 0);
    GR_D3D_SetRenderState(RS_FOGENABLE, 1);
    GR_D3D_SetRenderState(RS_FOGSTART, Bits(10.0f));
    // Start and end are equal on purpose: the buffer holds 1 / (end - start), and a zero range
    // must give 1 rather than a division by zero.
    GR_D3D_SetRenderState(RS_FOGEND, Bits(10.0f));
    // The colour is unpacked from its lowest byte up: 0x00, 0x80 and 0xFF become 0, 128 / 255 and
    // 1 at offsets 4, 8 and 12.
    GR_D3D_SetRenderState(RS_FOGCOLOR, 0x00FF8000);
    GR_D3D_SetRenderState(RS_ALPHATESTENABLE, 1);
    GR_D3D_SetRenderState(RS_ALPHATESTREF, 51);
    // The second field chooses the array: 0 puts the light among the directional ones, 1 among the
    // point ones. The index keeps its slot number in either array.
    StateManager_SetLight(1, {true, 0, {0, 0, 1}, 5, {1, 0.5f, 0.25f, 1}});
    StateManager_SetLight(2, {true, 1, {3, 4, 5}, 9, {0, 1, 0, 1}});
    StateManager_SetLight(3, {false, 1, {3, 4, 5}, 9, {0, 1, 0, 1}});
    // Only the first component changes; the others repeat the current values.
    const float ambient[4] = {0.25f, GR_StateManager().ambient[1], GR_StateManager().ambient[2],
                              GR_StateManager().ambient[3]};
    StateManager_SetAmbient(ambient);
    StateManager_Apply(true);
    // The buffer holds three 64-byte matrices in row order: world at 0, world x view at 64 and the
    // full product at 128. Element [3][0] is therefore 12 floats into its matrix.
    const uint8_t* mvp = CB(device->bound.vsCB[0]);
    EXPECT_EQ(F(mvp, 4 * 12), 10.0f);                 // world row 3, x
    EXPECT_EQ(F(mvp, 64 + 4 * 13), 20.0f);            // world x view row 3, y
    EXPECT_EQ(F(mvp, 128 + 0), 2.0f);                 // (world x view) x projection
    EXPECT_EQ(F(mvp, 128 + 4 * 13), 20.0f);
    const uint8_t* vm = CB(device->bound.vsCB[1]);
    EXPECT_EQ(I(vm, 0), 0);  // lighting off by default
    EXPECT_EQ(I(vm, 4), 1);
    EXPECT_EQ(F(vm, 8), 10.0f);
    EXPECT_EQ(F(vm, 12), 1.0f);  // fogend == fogstart
    const uint8_t* pm = CB(device->bound.psCB[0]);
    EXPECT_EQ(I(pm, 0), 1);
    EXPECT_EQ(F(pm, 4), 0.0f);
    EXPECT_EQ(F(pm, 8), 128.0f / 255.0f);
    EXPECT_EQ(F(pm, 12), 1.0f);
    EXPECT_EQ(I(pm, 16), 1);
    EXPECT_EQ(F(pm, 20), 51.0f / 255.0f);
    EXPECT_EQ(I(pm, 24), 0);
    const uint8_t* li = CB(device->bound.vsCB[2]);
    EXPECT_EQ(F(li, 0), 0.25f);
    // A slot with no enabled light of its kind is not all zero: it holds this filler, with black
    // colour. A light fills its slot in one array and leaves the filler in the other.
    const float unused[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    const float dir1[8] = {0, 0, 1, 5, 1, 0.5f, 0.25f, 1};
    const float pt2[8] = {3, 4, 5, 9, 0, 1, 0, 1};
    // Each light takes 32 bytes. The directional array starts at 16, after the ambient colour, and
    // its eight slots end at 16 + 8 * 32 = 272, where the point lights begin.
    EXPECT_EQ(memcmp(li + 16 + 32 * 1, dir1, 32), 0);
    EXPECT_EQ(memcmp(li + 272 + 32 * 1, unused, 32), 0);
    EXPECT_EQ(memcmp(li + 272 + 32 * 2, pt2, 32), 0);
    EXPECT_EQ(memcmp(li + 16 + 32 * 2, unused, 32), 0);
    EXPECT_EQ(memcmp(li + 272 + 32 * 3, unused, 32), 0);  // disabled
    // With a real range the factor is 1 / (14 - 10) = 0.25.
    GR_D3D_SetRenderState(RS_FOGEND, Bits(14.0f));
    StateManager_Apply(true);
    EXPECT_EQ(F(CB(device->bound.vsCB[1]), 12), 0.25f);
}

TEST_F(RenderStateTest, UserShaderLeavesConstantBuffersDirty) {
    StateManager_ClearDirty();
    StateManager_MarkDirty(SM_DIRTY_CONSTANT_BUFFERS);
    // The value must differ from the current one, because a blend state that comes out the same
    // keeps its object and the call count would not rise.
    GR_D3D_SetRenderState(RS_SRCBLEND, GR_StateManager().block.srcblend == 2 ? 5 : 2);  // a blend that changes
    uint64_t before = device->CallCount();
    StateManager_Apply(false);
    // With false, state objects are still built and bound, but the constant buffer bits stay set,
    // so the upload is put off and not lost.
    EXPECT_EQ(GR_StateManager().dirty, uint32_t(SM_DIRTY_CONSTANT_BUFFERS));
    EXPECT_GT(device->CallCount(), before);
    GR_D3D_SetRenderState(RS_ALPHATESTREF, 200);
    StateManager_Apply(false);
    EXPECT_EQ(F(CB(device->bound.psCB[0]), 20), 0.0f);  // not uploaded yet
    // The pending bits now lead to the upload, and the value set while a user shader was in use
    // arrives: 200 / 255.
    StateManager_Apply(true);
    EXPECT_EQ(GR_StateManager().dirty, 0u);
    EXPECT_EQ(F(CB(device->bound.psCB[0]), 20), 200.0f / 255.0f);
}

TEST_F(RenderStateTest, SaveRestoreAndResetDefaults) {
    GR_D3D_SetSamplerState(4, SS_MIPBIAS, Bits(2.0f));
    GR_D3D_SetRenderState(RS_SRCBLEND, 7);
    GR_D3D_SetRenderState(RS_LIGHTING, 0);
    StateManager_SaveBlock();
    GR_D3D_SetRenderState(RS_SRCBLEND, 8);
    StateManager_SaveBlock();  // only the second copy is kept
    GR_D3D_SetSamplerState(4, SS_MIPBIAS, Bits(3.0f));
    GR_D3D_SetRenderState(RS_SRCBLEND, 9);
    GR_D3D_SetRenderState(RS_LIGHTING, 1);
    // Cleared so that the mask checked below comes from the restore alone.
    StateManager_ClearDirty();
    StateManager_RestoreBlock();
    EXPECT_EQ(GR_StateManager().block.srcblend, 8);
    EXPECT_EQ(GR_StateManager().block.mipbias[4], 2.0f);
    // The lighting flag is also held outside the block, so a restore has to bring that copy back
    // in line with the saved 0.
    EXPECT_FALSE(GR_StateManager().lightingMirror);
    EXPECT_EQ(GR_StateManager().dirty, uint32_t(SM_DIRTY_STATE_OBJECTS));
    StateManager_ClearDirty();
    StateManager_ResetDefaults();
    const D3DStateBlock& b = GR_StateManager().block;
    // The manager's own defaults differ from the cache's: source 2 and destination 1 with blending
    // off, where the cache starts with blending on and source 5. Resetting one does not reset the
    // other.
    EXPECT_EQ(b.srcblend, 2);
    EXPECT_EQ(b.destblend, 1);
    EXPECT_EQ(b.blendenable, 0);
    EXPECT_EQ(b.ztestenable, 1);
    EXPECT_EQ(b.cullmode, 0);
    EXPECT_EQ(GR_StateManager().dirty, uint32_t(SM_DIRTY_STATE_OBJECTS));
}

TEST_F(RenderStateTest, RestoreRenderStatesLetsTheCacheWin) {
    GR_RS_SetRenderState(RS_SRCBLEND, 7);
    GR_RS_Flush();
    // The manager's defaults alone would leave source 2, blending off and the depth test on. The
    // checks expect 7, 1 and 0, the values held by the cache.
    GR_D3D_RestoreRenderStates();
    EXPECT_EQ(GR_StateManager().block.srcblend, 7);
    EXPECT_EQ(GR_StateManager().block.blendenable, 1);
    EXPECT_EQ(GR_StateManager().block.ztestenable, 0);
}

TEST_F(RenderStateTest, FailedCreationIsReportedAndBoundAsNull) {
    // Done while the old device is still set, so its objects are gone before another device takes
    // over and the next apply must create its buffer anew.
    StateManager_ReleaseAll();
    console.text.clear();
    struct FailingDevice : GpuNullDevice {
        FailingDevice() : GpuNullDevice(4, 4) {}
        // Only buffer creation fails; everything else behaves as in the null device. The output is
        // set to null, as the caller will bind what it finds there.
        int32_t CreateBuffer(const GpuBufferDesc&, const void*, GpuBuffer** out) override { *out = nullptr; return GPU_E_OUTOFMEMORY; }
    } failing;
    GR_D3D_SetDevice(&failing);
    // Reducing the mask to this one bit limits the apply to a single buffer, so one failing call
    // gives one report.
    StateManager_ClearDirty();
    StateManager_MarkDirty(SM_DIRTY_MVP);
    StateManager_Apply(true);
    // One failure reported, naming the call that failed.
    EXPECT_EQ(console.text.find("Win32 function failed: HRESULT: 0x"), 0u);
    // The search starts at 1 to skip the match at 0, so it would find a second report.
    EXPECT_EQ(console.text.find("Win32 function failed", 1), std::string::npos);
    EXPECT_NE(console.text.find("Call: GR_D3D_Device->CreateBuffer at line "), std::string::npos);
    EXPECT_NE(console.text.find(" in file state_manager.cpp\n"), std::string::npos);
    EXPECT_EQ(failing.bound.vsCB[0], nullptr);
    // The bit is cleared even though creation failed, so another apply alone does not try again.
    EXPECT_EQ(GR_StateManager().dirty, 0u);
    // The failing device is a local and is destroyed before TearDown runs, so the global pointer
    // must leave it first.
    GR_D3D_SetDevice(device);
}
}  // namespace
