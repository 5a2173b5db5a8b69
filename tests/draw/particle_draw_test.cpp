// Drawing particle systems on the null device: the six vertices of a shape particle at 0 and 90 degrees,
// the draw order, the end of a pass at a particle with no life, skipped particles of destroyed types, and
// the blend mode every pass leaves behind.
#include <gtest/gtest.h>

#include "draw/particle_data.h"
#include "draw/particles.h"
#include "draw_road_test_util.h"
#include "gfx/builtin_images.h"
#include "gfx/render_state.h"
#include "gfx/textures.h"
#include "runner/gen8_header.h"

namespace {

class ParticleDraw : public drawtest::NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        GeneralHeader_SetNewerMode(false);
        Particle_StartUp();
        Particle_CreateTextures();
        ps = ParticleSystem_Create(-1, true);
        type = ParticleType_Create();
    }
    void TearDown() override {
        Particle_FreeAll();
        NullDeviceTest::TearDown();
    }
    int32_t ps = -1, type = -1;
};

TEST_F(ParticleDraw, ShapeParticleQuadAtZeroAndNinetyDegrees) {
    ParticleType_Shape(type, 1);
    ParticleType_Colour1(type, 0x123456);
    ParticleType_Alpha1(type, 0.5f);
    ParticleSystem_CreateParticles(ps, 10.7f, 20.2f, type, 1);
    ParticleSystem_SetPosition(ps, 100, 0);
    GR_Quad_SetDepth(7);
    ParticleSystem_Draw(ps);
    auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(Kind(), PRIM_TRIANGLELIST);
    // Top-left, top-right, bottom-right, bottom-right, bottom-left, top-left around the truncated centre.
    const float want[6][4] = {{78, -12, 0, 0}, {142, -12, 1, 0}, {142, 52, 1, 1},
                              {142, 52, 1, 1}, {78, 52, 0, 1},   {78, -12, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].y, want[i][1]) << i;
        EXPECT_EQ(v[size_t(i)].u, want[i][2]);
        EXPECT_EQ(v[size_t(i)].v, want[i][3]);
        EXPECT_EQ(v[size_t(i)].z, 7.0f);
        EXPECT_EQ(v[size_t(i)].colour, 0x7F123456u);
    }

    // A quarter turn anticlockwise on the screen: the top-left corner goes to the bottom-left.
    GR_Batch_Flush();
    ParticleSystem_Get(ps)->particles[0].angle = 90;
    ParticleSystem_SetPosition(ps, 0, 0);
    ParticleSystem_Draw(ps);
    v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[0].x, 10 - 32, 1e-3);
    EXPECT_NEAR(v[0].y, 20 + 32, 1e-3);
    EXPECT_NEAR(v[1].x, 10 - 32, 1e-3);  // top-right goes to the top-left
    EXPECT_NEAR(v[1].y, 20 - 32, 1e-3);
}

TEST_F(ParticleDraw, OrderLifeEndsAndMissingTypes) {
    ParticleType_Shape(type, 2);
    const int32_t gone = ParticleType_Create();
    ParticleSystem_CreateParticles(ps, 0, 0, type, 1);
    ParticleSystem_CreateParticles(ps, 100, 0, gone, 1);
    ParticleSystem_CreateParticles(ps, 200, 0, type, 1);
    ParticleType_Destroy(gone);
    ParticleSystem_Draw(ps);
    auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 12u);  // the particle of the destroyed type is skipped
    EXPECT_FLOAT_EQ(v[0].x, -32.0f);
    EXPECT_FLOAT_EQ(v[6].x, 168.0f);

    GR_Batch_Flush();
    ParticleSystem_SetDrawOrder(ps, false);  // newest first
    ParticleSystem_Draw(ps);
    v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].x, 168.0f);

    // A particle with no life ends the pass: those after it in the draw order are not drawn.
    GR_Batch_Flush();
    ParticleSystem_Get(ps)->particles[2].life = 0;
    ParticleSystem_Draw(ps);
    EXPECT_EQ(Count(), 0);
    ParticleSystem_SetDrawOrder(ps, true);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(Count(), 6);

    // A shape outside the table ends the pass too.
    GR_Batch_Flush();
    ParticleType_Shape(type, 14);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(Count(), 0);
}

TEST_F(ParticleDraw, AdditiveParticlesAndThePassEndingInNormalBlend) {
    const int32_t add = ParticleType_Create();
    ParticleType_Blend(add, true);
    ParticleSystem_CreateParticles(ps, 0, 0, add, 1);
    ParticleSystem_CreateParticles(ps, 0, 0, type, 1);
    ParticleSystem_CreateParticles(ps, 0, 0, add, 1);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(GR_RenderStates().GetRenderState(RS_SRCBLEND), 5);
    EXPECT_EQ(GR_RenderStates().GetRenderState(RS_DESTBLEND), 6);

    // The shape textures are the built-in 64 x 64 images; drawing a system needs no room.
    ParticleSystem_DrawIfAutomatic(ps);
    ParticleSystem_SetAutomaticDraw(ps, false);
    GR_Batch_Flush();
    ParticleSystem_DrawIfAutomatic(ps);
    ParticleSystem_DrawAtDepth(0);
    EXPECT_EQ(Count(), 0);
}

CTexture* g_drawnTexture = nullptr;

// A game that never called for the shape textures still draws shape particles: each texture is made, and
// its shape drawn into the built-in images, at its first draw.
TEST_F(ParticleDraw, ShapeTextureMadeAtItsFirstDraw) {
    Particle_FreeTextures();
    ParticleType_Shape(type, 11);  // cloud
    ParticleSystem_CreateParticles(ps, 0, 0, type, 1);
    ParticleSystem_Draw(ps);
    ASSERT_EQ(Count(), 6);
    g_drawnTexture = nullptr;
    GR_Batch_SetDrawObserver([](const BatchDraw& d) { g_drawnTexture = d.texture; });
    GR_Batch_Flush();
    GR_Batch_SetDrawObserver(nullptr);
    ASSERT_NE(g_drawnTexture, nullptr);
    EXPECT_EQ(g_drawnTexture->width, 64);
    ASSERT_TRUE(RunnerImages_Contains(g_drawnTexture->blob));
    uint32_t clear = 0, covered = 0;
    for (uint32_t p = 0; p < 64 * 64; ++p) {
        const uint8_t a = g_drawnTexture->blob[16 + p * 4 + 3];
        clear += a == 0;
        covered += a != 0;
    }
    EXPECT_GT(clear, 0u);
    EXPECT_GT(covered, 0u);
}

}  // namespace
