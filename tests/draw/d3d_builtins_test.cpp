// The three-dimensional built-ins on the null device: legacy mode, depth, projections and the world
// transform with its stack; immediate primitives and shapes as they reach the batch; script matrices, the
// matrix stack and the frustum; lights and fog; models with their text format and recorder nodes.
#include "draw_road_test_util.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/d3d_builtins.h"
#include "draw/d3d_models.h"
#include "draw/d3d_primitives.h"
#include "draw/fn_graphic.h"
#include "gfx/d3d_transforms.h"
#include "gfx/graphics_recorder.h"
#include "gfx/lights.h"
#include "gfx/matrix.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "io/buffer.h"
#include "platform/gpu/gpu_null.h"
#include "runner/save_area.h"

using testsupport::Call;

namespace {
// Kinds, ids, flags and colours go through here too, so the built-ins under test receive them as
// reals.
RValue D3N(double d) { return RValue(d); }

// A one-row array value of reals.
RValue D3Arr(const std::vector<double>& v) {
    RValue r;
    MakeRealArrayResult(r, int(v.size()), v.data());
    return r;
}

// Reads the first row's cells through their real member. A value that is not an array, or has no
// rows, gives an empty vector, so a built-in that failed shows up as a size mismatch against the
// expected list.
std::vector<double> D3Reals(const RValue& v) {
    std::vector<double> out;
    if ((v.kind & KIND_MASK) != VALUE_ARRAY || !v.pRefArray || v.pRefArray->rowCount < 1) return out;
    const ArrayRow& row = v.pRefArray->rows[0];
    for (int i = 0; i < row.length; ++i) out.push_back(row.cells[i].val);
    return out;
}

std::vector<double> D3Matrix(int kind) { return D3Reals(Call(F_MatrixGet, {D3N(kind)})); }

// The sizes are asserted first because the loop indexes b by the size of a. A failed ASSERT leaves
// this helper but not the test that called it, so the test carries on with its next line.
void D3ExpectNear(const std::vector<double>& a, const std::vector<double>& b, double eps = 1e-5) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], eps) << "element " << i;
}

// What is kept of one batch draw. The x values are copied out because the vertex pointer belongs
// to the batch; they stay empty for a vertex layout other than SVertexPNCT.
struct D3Draw {
    int kind;
    uint32_t count;
    std::vector<float> xs;
};
// Global because the observer is a free function with no fixture to reach. SetUp empties it, and
// tests that count draws empty it again just before the part they measure.
std::vector<D3Draw> g_D3Draws;
void D3Observe(const BatchDraw& d) {
    D3Draw r{d.kind, d.count, {}};
    // The cast below is valid for this layout alone, so the stride decides whether the vertices
    // are read.
    if (d.stride == sizeof(SVertexPNCT))
        for (uint32_t i = 0; i < d.count; ++i)
            r.xs.push_back(reinterpret_cast<const SVertexPNCT*>(d.vertices)[i].x);
    g_D3Draws.push_back(r);
}

class D3D : public drawtest::NullDeviceTest {
protected:
    // The base set-up comes first, then the log is emptied and the observer installed. The world
    // transform goes back to identity so that a test does not start with the one an earlier test
    // left behind.
    void SetUp() override {
        NullDeviceTest::SetUp();
        g_D3Draws.clear();
        GR_Batch_SetDrawObserver(D3Observe);
        GR_D3D_TransformSet(D3DT_IDENTITY);
    }
    // The observer comes off before the base tears down, so a draw made during the teardown is not
    // logged.
    void TearDown() override {
        GR_Batch_SetDrawObserver(nullptr);
        NullDeviceTest::TearDown();
    }
};

// ---- legacy mode, depth, projections, world transform ------------------------------------------------

TEST_F(D3D, StartTwiceAndDepthClamps) {
    EXPECT_EQ(Call(F_D3DStart, {}).val, 1);
    // The count is taken after the first start. The second start finds the mode already on and
    // must not flush, so the count has to stay the same although it still answers 1.
    const uint64_t draws = GR_Batch_DrawCount();
    Call(F_D3DVertex, {});  // nothing is open; the flush count is what matters
    EXPECT_EQ(Call(F_D3DStart, {}).val, 1);
    EXPECT_EQ(GR_Batch_DrawCount(), draws);
    EXPECT_TRUE(GR_D3D_Is3D());
    EXPECT_EQ(GR_RenderStates().GetRenderState(RS_ZTESTENABLE), 1);
    // The depth is clamped to -16000..16000 when either flag is set: 20000 becomes 16000 and 12.5
    // stays. With both flags off it is forced to 0, so 500 becomes 0.
    struct Case { bool mode3D, newVersion; float z, want; };
    const Case cases[] = {
        {true, false, 20000, 16000}, {true, false, -20000, -16000}, {true, false, 12.5f, 12.5f},
        {false, false, 500, 0},      {false, true, 20000, 16000},   {false, true, -7, -7},
    };
    for (const Case& c : cases) {
        GR_D3D_Set3DMode(c.mode3D);
        GR_D3D_SetDepth(c.z, c.newVersion);
        EXPECT_EQ(GR_D3D_GetDepth(), c.want) << c.z << " 3d " << c.mode3D << " new " << c.newVersion;
    }
    // The last case passed false to GR_D3D_Set3DMode, so the end call also has to answer 1 and
    // leave the depth test off when the mode is already off.
    EXPECT_EQ(Call(F_D3DEnd, {}).val, 1);
    EXPECT_EQ(GR_RenderStates().GetRenderState(RS_ZTESTENABLE), 0);
}

TEST_F(D3D, WorldTransformsComposeInOrder) {
    // A turn of 30 degrees about the axis (1, 0, 0) must be the same matrix as the dedicated x
    // rotation.
    Call(F_D3DTransformSetRotationAxis, {D3N(1), D3N(0), D3N(0), D3N(30)});
    const auto axis = D3Matrix(MATRIX_WORLD);
    Call(F_D3DTransformSetRotationX, {D3N(30)});
    D3ExpectNear(axis, D3Matrix(MATRIX_WORLD));
    // Two calls that did nothing would agree as well. Element 6 is row 1, column 2, which holds
    // the sine term of an x rotation and is 0 in the identity.
    EXPECT_NE(D3Matrix(MATRIX_WORLD)[6], 0.0);

    // The set call replaces the world matrix and the add call is applied after it: x = 1 moves to
    // 11 and is then doubled to 22. The opposite order would give 2 + 10 = 12.
    Call(F_D3DTransformSetTranslation, {D3N(10), D3N(0), D3N(0)});
    Call(F_D3DTransformAddScaling, {D3N(2), D3N(2), D3N(2)});
    D3ExpectNear(D3Reals(Call(F_D3DTransformVertex, {D3N(1), D3N(0), D3N(0)})), {22, 0, 0});
    // matrix_multiply(T, S) gives the same world matrix.
    const RValue t = Call(F_MatrixBuild, {D3N(10), D3N(0), D3N(0), D3N(0), D3N(0), D3N(0), D3N(1), D3N(1), D3N(1)});
    const RValue s = Call(F_MatrixBuild, {D3N(0), D3N(0), D3N(0), D3N(0), D3N(0), D3N(0), D3N(2), D3N(2), D3N(2)});
    D3ExpectNear(D3Reals(Call(F_MatrixMultiply, {t, s})), D3Matrix(MATRIX_WORLD));
}

TEST_F(D3D, TransformStackBoundsAndTop) {
    // The stack takes exactly kTransformStackSize pushes. The refused extra push must leave no
    // entry behind, which the equal number of successful pops and the failing one after them show.
    // On the empty stack top and discard answer 0 as well.
    for (int i = 0; i < kTransformStackSize; ++i) ASSERT_EQ(Call(F_D3DTransformStackPush, {}).val, 1) << i;
    EXPECT_EQ(Call(F_D3DTransformStackPush, {}).val, 0);
    for (int i = 0; i < kTransformStackSize; ++i) ASSERT_EQ(Call(F_D3DTransformStackPop, {}).val, 1) << i;
    EXPECT_EQ(Call(F_D3DTransformStackPop, {}).val, 0);
    EXPECT_EQ(Call(F_D3DTransformStackEmpty, {}).val, 1);
    EXPECT_EQ(Call(F_D3DTransformStackTop, {}).val, 0);
    EXPECT_EQ(Call(F_D3DTransformStackDiscard, {}).val, 0);

    Call(F_D3DTransformSetTranslation, {D3N(5), D3N(6), D3N(7)});
    const auto pushed = D3Matrix(MATRIX_WORLD);
    Call(F_D3DTransformStackPush, {});
    // The world matrix has to differ from the pushed one here, or the comparison after the top
    // call would pass without anything being restored.
    Call(F_D3DTransformSetScaling, {D3N(3), D3N(3), D3N(3)});
    GR_D3D_CullBounds();  // brings the bounds up to date
    // Asserted so that the stale flag seen further down can be put down to the top call alone.
    ASSERT_FALSE(GR_D3D_CullBoundsStale());
    // Top copies the uppermost entry into the world matrix and leaves it on the stack, so the
    // stack is still not empty until the discard. Since the world matrix changes, the cached cull
    // bounds must be marked stale.
    EXPECT_EQ(Call(F_D3DTransformStackTop, {}).val, 1);
    EXPECT_EQ(D3Matrix(MATRIX_WORLD), pushed);
    EXPECT_TRUE(GR_D3D_CullBoundsStale());
    EXPECT_EQ(Call(F_D3DTransformStackEmpty, {}).val, 0);
    EXPECT_EQ(Call(F_D3DTransformStackDiscard, {}).val, 1);
    EXPECT_EQ(Call(F_D3DTransformStackEmpty, {}).val, 1);
}

// Room point (x, y, 0) through view x projection, in clip space.
std::vector<double> D3Clip(float x, float y) {
    // The parameters are copies, passed by address and overwritten with the result. The helper is
    // used with orthographic projections, where w stays 1 and a perspective divide makes no
    // difference.
    SMatrix v, p, vp;
    GR_D3D_GetMatrix(MATRIX_VIEW, &v);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &p);
    Matrix_Multiply(&vp, &v, &p);
    float z = 0;
    Matrix_TransformPoint(vp, &x, &y, &z);
    return {x, y};
}

TEST_F(D3D, ProjectionsMapTheRoom) {
    // The arguments are x, y, width, height and angle. Room y grows downwards and clip y upwards,
    // so the room's top left corner lands on (-1, 1), the bottom right one on (1, -1) and the
    // centre (320, 240) on the origin.
    Call(F_D3DSetProjectionOrtho, {D3N(0), D3N(0), D3N(640), D3N(480), D3N(0)});
    EXPECT_TRUE(GR_D3D_ProjectionIsOrtho());
    // This flag follows the kind of projection: 1 after the orthographic call, 0 after the
    // perspective one below.
    EXPECT_EQ(GR_D3D_NoCull(), 1);
    D3ExpectNear(D3Clip(0, 0), {-1, 1});
    D3ExpectNear(D3Clip(640, 480), {1, -1});
    D3ExpectNear(D3Clip(320, 240), {0, 0});

    // A perspective of width 0 would leave NaN matrices: nothing changes.
    const auto view = D3Matrix(MATRIX_VIEW), proj = D3Matrix(MATRIX_PROJECTION);
    // The third argument is the width. The matrices are compared exactly, not within a tolerance,
    // because a refused call must not write to them at all.
    Call(F_D3DSetProjectionPerspective, {D3N(0), D3N(0), D3N(0), D3N(480), D3N(0)});
    EXPECT_EQ(D3Matrix(MATRIX_VIEW), view);
    EXPECT_EQ(D3Matrix(MATRIX_PROJECTION), proj);
    // The same call with a usable width has to take effect, which shows that the unchanged
    // matrices above came from the refusal.
    Call(F_D3DSetProjectionPerspective, {D3N(0), D3N(0), D3N(640), D3N(480), D3N(0)});
    EXPECT_FALSE(GR_D3D_ProjectionIsOrtho());
    EXPECT_EQ(GR_D3D_NoCull(), 0);
    EXPECT_NE(D3Matrix(MATRIX_PROJECTION), proj);
    for (double d : D3Matrix(MATRIX_PROJECTION)) EXPECT_TRUE(std::isfinite(d));
}

// ---- primitives and shapes ------------------------------------------------------------------------

// Adds n vertices with x = index; returns the batch counts seen each time the batch grew.
std::vector<int> D3AddVertices(int kind, int n) {
    // The batch count is read after each vertex, and a jump means that the builder has just handed
    // over a piece of that size. The primitive is left open on return, so callers can look at the
    // vertices still waiting in the builder or end it themselves.
    std::vector<int> pieces;
    GR_3D_PrimitiveBegin(kind, -1);
    int before = GR_Batch_Count();
    for (int i = 0; i < n; ++i) {
        Call(F_D3DVertex, {D3N(i), D3N(0), D3N(0)});
        if (GR_Batch_Count() != before) pieces.push_back(GR_Batch_Count() - before), before = GR_Batch_Count();
    }
    return pieces;
}

TEST_F(D3D, ListsAreCutIntoWholePieces) {
    // Points are handed over 1000 at a time: 2500 give two pieces, and the other 500 wait in the
    // builder until the primitive ends.
    EXPECT_EQ(D3AddVertices(PRIM_POINTLIST, 2500), (std::vector<int>{1000, 1000}));
    const int before = GR_Batch_Count();
    Call(F_D3DPrimitiveEnd, {});
    EXPECT_EQ(GR_Batch_Count() - before, 500);
    GR_Batch_Flush();
    // 1000 is not a multiple of 3, so the piece stops at 999 vertices, or 333 whole triangles.
    // Vertex 999 stays behind as the first corner of the next triangle; cutting at 1000 would tear
    // that triangle apart.
    EXPECT_EQ(D3AddVertices(PRIM_TRIANGLELIST, 1000), (std::vector<int>{999}));
    ASSERT_EQ(GR_3D_BuilderCount(), 1);
    EXPECT_EQ(GR_3D_BuilderVertices()[0].x, 999.0f);
}

TEST_F(D3D, StripsAndFansContinueSeamlessly) {
    // After 1000 vertices are handed over, the builder keeps what the next piece needs to join on:
    // the last two for a strip, the hub and the last one for a fan, the last one for a line strip.
    // Vertex 1000 then follows. The strip restarts at 998, an even index, so its triangles keep
    // their winding.
    struct Case { int kind; std::vector<float> rest; };
    const Case cases[] = {{PRIM_TRIANGLESTRIP, {998, 999, 1000}}, {PRIM_TRIANGLEFAN, {0, 999, 1000}},
                          {PRIM_LINESTRIP, {999, 1000}}};
    for (const Case& c : cases) {
        GR_Batch_Flush();
        g_D3Draws.clear();
        D3AddVertices(c.kind, 1001);
        std::vector<float> rest;
        for (int i = 0; i < GR_3D_BuilderCount(); ++i) rest.push_back(GR_3D_BuilderVertices()[i].x);
        EXPECT_EQ(rest, c.rest) << c.kind;
    }
    // Strips and fans of fewer than 3 vertices draw nothing.
    for (int kind : {PRIM_TRIANGLESTRIP, PRIM_TRIANGLEFAN}) {
        // Emptying the batch first makes a count of 0 after the end call mean that the two
        // vertices were dropped.
        GR_Batch_Flush();
        D3AddVertices(kind, 2);
        Call(F_D3DPrimitiveEnd, {});
        EXPECT_EQ(GR_Batch_Count(), 0) << kind;
    }
}

TEST_F(D3D, VertexColoursAndPageCoordinates) {
    GR_3D_PrimitiveBegin(PRIM_POINTLIST, -1);
    Call(F_D3DVertexColour, {D3N(0), D3N(0), D3N(0), D3N(0x0000FE), D3N(0.5)});
    GR_Draw_SetPackedColour(0xFF0000FFu);
    Call(F_D3DVertex, {D3N(0), D3N(0), D3N(0)});
    // Alpha 0.5 becomes 127, or 0x7F. The lowest bit depends on where the colour came from: it
    // comes out set on the vertex with its own colour (0xFE to 0xFF) and clear on the one that
    // took the draw colour (0xFF to 0xFE).
    EXPECT_EQ(GR_3D_BuilderVertices()[0].colour, 0x7F0000FFu);
    EXPECT_EQ(GR_3D_BuilderVertices()[1].colour, 0xFF0000FEu);

    std::vector<uint8_t> px(256 * 256 * 4, 255);
    const int page = GR_Texture_CreateFromPixels(256, 256, px.data(), uint32_t(px.size()));
    STexturePageItem item{64, 32, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page)};
    Call(F_D3DPrimitiveBeginTexture, {D3N(PRIM_POINTLIST), D3N(double(TextureHandle_FromItem(&item)))});
    Call(F_D3DVertexTexture, {D3N(0), D3N(0), D3N(0), D3N(1), D3N(1)});
    // Coordinates 0..1 are mapped into the item's rectangle on the page: u = 1 gives (64 + 32) /
    // 256 = 0.375 and v = 1 gives (32 + 32) / 256 = 0.25.
    EXPECT_FLOAT_EQ(GR_3D_BuilderVertices()[0].u, 0.375f);
    EXPECT_FLOAT_EQ(GR_3D_BuilderVertices()[0].v, 0.25f);

    // An item whose page has no texture maps with size 1: finite coordinates.
    STexturePageItem orphan{64, 32, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page + 50)};
    GR_3D_PrimitiveBegin(PRIM_POINTLIST, TextureHandle_FromItem(&orphan));
    Call(F_D3DVertexTexture, {D3N(0), D3N(0), D3N(0), D3N(1), D3N(1)});
    // The same sums as above, divided by 1: 64 + 32 = 96 and 32 + 32 = 64.
    EXPECT_EQ(GR_3D_BuilderVertices()[0].u, 96.0f);
    EXPECT_EQ(GR_3D_BuilderVertices()[0].v, 64.0f);
}

TEST_F(D3D, ShapesDrawTheirPieces) {
    // Runs one shape and returns its draws, in order, as kind and vertex count. There is no flush
    // here, so the draws have to be reported by the time the built-in returns.
    auto shape = [](BuiltinHandler h, std::vector<RValue> args) {
        g_D3Draws.clear();
        Call(h, std::move(args));
        std::vector<std::pair<int, uint32_t>> out;
        for (const D3Draw& d : g_D3Draws) out.push_back({d.kind, d.count});
        return out;
    };
    using P = std::vector<std::pair<int, uint32_t>>;
    auto cyl = [](bool closed, int steps) {
        return std::vector<RValue>{D3N(0), D3N(0), D3N(0), D3N(10), D3N(10), D3N(10), D3N(-1), D3N(1), D3N(1), D3N(closed), D3N(steps)};
    };
    // A wall strip has 2(n + 1) vertices, as the first pair is repeated to close the ring. The
    // step count is held to 3..128: 2 is raised to 3 and gives 8 vertices, 500 is cut to 128 and
    // gives 258.
    EXPECT_EQ(shape(F_D3DDrawCylinder, cyl(false, 2)), (P{{PRIM_TRIANGLESTRIP, 8}}));
    EXPECT_EQ(shape(F_D3DDrawCylinder, cyl(false, 500)), (P{{PRIM_TRIANGLESTRIP, 258}}));
    // Closed: a top fan of n + 2 vertices and a bottom one (drawn as lists of 3n).
    EXPECT_EQ(shape(F_D3DDrawCylinder, cyl(true, 24)),
              (P{{PRIM_TRIANGLELIST, 72}, {PRIM_TRIANGLESTRIP, 50}, {PRIM_TRIANGLELIST, 72}}));
    EXPECT_EQ(shape(F_D3DDrawCone, cyl(false, 24)), (P{{PRIM_TRIANGLESTRIP, 50}}));
    const P ellipsoid = shape(F_D3DDrawEllipsoid, {D3N(0), D3N(0), D3N(0), D3N(10), D3N(10), D3N(10), D3N(-1), D3N(1), D3N(1), D3N(24)});
    // With 24 steps there are 12 rings, half the step count, each a strip of 2 x 25 = 50 vertices.
    EXPECT_EQ(ellipsoid, P(12, {PRIM_TRIANGLESTRIP, 50}));
    // Six faces of two triangles make 36 vertices, and they arrive as one list. The floor below is
    // a single face, hence 6.
    EXPECT_EQ(shape(F_D3DDrawBlock, {D3N(0), D3N(0), D3N(0), D3N(1), D3N(1), D3N(1), D3N(-1), D3N(1), D3N(1)}),
              (P{{PRIM_TRIANGLELIST, 36}}));
    EXPECT_EQ(shape(F_D3DDrawFloor, {D3N(0), D3N(0), D3N(0), D3N(4), D3N(4), D3N(0), D3N(-1), D3N(1), D3N(1)}),
              (P{{PRIM_TRIANGLELIST, 6}}));
    for (bool repeat : {false, true}) {
        GR_D3D_SetTextureRepeat(repeat);
        // Both ends of this wall share the point (5, 5), so it has no length and nothing is drawn.
        // The texture repeat setting must survive that path too; it is tried with both values
        // because an exit that left a fixed one would match half the time.
        EXPECT_EQ(shape(F_D3DDrawWall, {D3N(5), D3N(5), D3N(0), D3N(5), D3N(5), D3N(10), D3N(-1), D3N(1), D3N(1)}), P{});
        EXPECT_EQ(GR_D3D_GetTextureRepeat(), repeat);
    }
}

// ---- matrices ------------------------------------------------------------------------------------

TEST_F(D3D, MatrixBuildersAndChecks) {
    // The arguments are position, rotation in degrees and scale, three numbers each. The position
    // ends up in the last row, elements 12 to 14, which is the layout for row vectors multiplied
    // from the left.
    auto t = D3Reals(Call(F_MatrixBuild, {D3N(10), D3N(20), D3N(30), D3N(0), D3N(0), D3N(0), D3N(1), D3N(1), D3N(1)}));
    D3ExpectNear(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
    auto z = D3Reals(Call(F_MatrixBuild, {D3N(0), D3N(0), D3N(0), D3N(0), D3N(0), D3N(90), D3N(1), D3N(1), D3N(1)}));
    // A z rotation of 90 degrees sends (1, 0, 0) to (0, -1, 0), which is upwards where y grows
    // down. The tolerance is there because the cosine of 90 degrees does not come out as an exact
    // 0 in floating point.
    EXPECT_NEAR(z[0], 0, 1e-6);
    EXPECT_NEAR(z[1], -1, 1e-6);
    EXPECT_NEAR(z[4], 1, 1e-6);
    EXPECT_NEAR(z[5], 0, 1e-6);
    const RValue tr = D3Arr({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    D3ExpectNear(D3Reals(Call(F_MatrixTransformVertex, {tr, D3N(0), D3N(0), D3N(0)})), {1, 2, 3});

    // Short arrays are refused instead of read past.
    const RValue shortRow = D3Arr(std::vector<double>(15, 1.0));
    const auto world = D3Matrix(MATRIX_WORLD);
    // The refused set must also leave the world matrix untouched. The error log is cleared between
    // the calls, so that each message read is the one from the call just before it.
    Call(F_MatrixSet, {D3N(MATRIX_WORLD), shortRow});
    EXPECT_EQ(errors.Last(), "Illegal matrix");
    EXPECT_EQ(D3Matrix(MATRIX_WORLD), world);
    errors.Clear();
    Call(F_MatrixTransformVertex, {shortRow, D3N(0), D3N(0), D3N(0)});
    EXPECT_EQ(errors.Last(), "Illegal argument type");
    errors.Clear();
    Call(F_MatrixGet, {D3N(3)});
    EXPECT_EQ(errors.Last(), "Illegal matrix type");
    errors.Clear();
    // The multiply tells two mistakes apart: an array with too few elements and a value that is no
    // array at all. The bad value is the second operand in both calls.
    Call(F_MatrixMultiply, {tr, shortRow});
    EXPECT_EQ(errors.Last(), "Illegal matrix expected array with 16 elements");
    errors.Clear();
    Call(F_MatrixMultiply, {tr, D3N(1)});
    EXPECT_EQ(errors.Last(), "Illegal argument type expected array");
    errors.Clear();
    // A valid matrix raises no error and reads back as it was given.
    Call(F_MatrixSet, {D3N(MATRIX_VIEW), tr});
    EXPECT_EQ(errors.Last(), "");
    D3ExpectNear(D3Matrix(MATRIX_VIEW), D3Reals(tr));
}

// The projection builders answer the matrix the routine makes of their four numbers (the field of view
// given in degrees); the perspective forms refuse a zero among the first two.
TEST_F(D3D, ProjectionBuildersAnswerTheRoutinesMatrix) {
    // Copies the 16 floats, row after row, starting at the first element, and widens them to
    // double so that they compare with what the script arrays hold.
    const auto reals = [](const SMatrix& m) { return std::vector<double>(&m.m[0][0], &m.m[0][0] + 16); };
    SMatrix ortho, perspective, fov;
    Matrix_BuildOrtho(&ortho, 320, 240, 1, 100);
    Matrix_BuildPerspective(&perspective, 320, 240, 1, 100);
    // A third of pi is 60 degrees, the angle passed to the built-in below.
    Matrix_BuildPerspectiveFov(&fov, float(std::acos(-1.0) / 3), 1.5f, 1, 100);
    const std::vector<RValue> args = {D3N(320), D3N(240), D3N(1), D3N(100)};
    // These two are compared exactly since the same floats go into the same routine. The field of
    // view form converts degrees first and may round differently, so it gets a tolerance.
    EXPECT_EQ(D3Reals(Call(F_MatrixBuildProjectionOrtho, args)), reals(ortho));
    EXPECT_EQ(D3Reals(Call(F_MatrixBuildProjectionPerspective, args)), reals(perspective));
    D3ExpectNear(D3Reals(Call(F_MatrixBuildProjectionPerspectiveFov, {D3N(60), D3N(1.5), D3N(1), D3N(100)})),
                 reals(fov));
    EXPECT_EQ(errors.Last(), "");
    // The orthographic builder raises no error for a zero width and height, unlike the perspective
    // forms. Those are tried with one zero each, the second argument and then the first, as either
    // is enough for a refusal.
    Call(F_MatrixBuildProjectionOrtho, {D3N(0), D3N(0), D3N(1), D3N(100)});
    EXPECT_EQ(errors.Last(), "");
    Call(F_MatrixBuildProjectionPerspective, {D3N(320), D3N(0), D3N(1), D3N(100)});
    EXPECT_EQ(errors.Last(), "matrix_build_projection_perspective() - can't have width or height of zero");
    errors.Clear();
    Call(F_MatrixBuildProjectionPerspectiveFov, {D3N(0), D3N(1.5), D3N(1), D3N(100)});
    EXPECT_EQ(errors.Last(), "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    errors.Clear();
}

TEST_F(D3D, MatrixStack) {
    const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The fixture does not reset this stack, so the test starts by clearing it. From the empty
    // state it takes kMatrixStackTop pushes, and the next one is refused.
    MatrixStack_Clear();
    for (int i = 0; i < kMatrixStackTop; ++i) Call(F_MatrixStackPush, {});
    EXPECT_EQ(errors.Last(), "");
    Call(F_MatrixStackPush, {});
    EXPECT_EQ(errors.Last(), "matrix_stack_push() - stack is full");
    errors.Clear();
    Call(F_MatrixStackClear, {});
    // Set replaces the entry at the top, here the bottom one. Popping at the bottom does not go
    // below it but puts the identity back, so top still has a matrix to return while the stack
    // counts as empty.
    Call(F_MatrixStackSet, {D3Arr(std::vector<double>(16, 2.0))});
    Call(F_MatrixStackPop, {});
    EXPECT_EQ(D3Reals(Call(F_MatrixStackTop, {})), identity);
    EXPECT_EQ(Call(F_MatrixStackIsEmpty, {}).val, 1);

    const RValue m = Call(F_MatrixBuild, {D3N(1), D3N(2), D3N(3), D3N(0), D3N(0), D3N(30), D3N(2), D3N(1), D3N(1)});
    // A push with an argument multiplies it with the current top: the first push gives identity x
    // m = m, the second m x m.
    Call(F_MatrixStackPush, {m});
    Call(F_MatrixStackPush, {m});
    D3ExpectNear(D3Reals(Call(F_MatrixStackTop, {})), D3Reals(Call(F_MatrixMultiply, {m, m})));
    EXPECT_EQ(Call(F_MatrixStackIsEmpty, {}).val, 0);
    Call(F_MatrixStackPop, {});
    Call(F_MatrixStackPop, {});
    EXPECT_EQ(Call(F_MatrixStackIsEmpty, {}).val, 1);
    // A refused argument pushes nothing, so the stack stays empty.
    Call(F_MatrixStackPush, {D3N(4)});
    EXPECT_EQ(errors.Last(), "matrix_stack_push() - argument must be matrix");
    EXPECT_EQ(Call(F_MatrixStackIsEmpty, {}).val, 1);
}

TEST_F(D3D, FrustumBeforeAndAfterBuild) {
    // Without a frustum the test answers 0, the same as for a sphere outside, so this check has to
    // come before the build call.
    EXPECT_EQ(Call(F_FrustumTestSphere, {D3N(1), D3N(1), D3N(1), D3N(10)}).val, 0);
    Call(F_D3DSetProjectionOrtho, {D3N(0), D3N(0), D3N(640), D3N(480), D3N(0)});
    Call(F_FrustumBuild, {});
    // The first sphere sits in the middle of the 640 x 480 view. The second, of radius 1, lies 680
    // to the left of its edge, far too distant to touch it.
    EXPECT_EQ(Call(F_FrustumTestSphere, {D3N(320), D3N(240), D3N(0), D3N(1)}).val, 1);
    EXPECT_EQ(Call(F_FrustumTestSphere, {D3N(-680), D3N(240), D3N(0), D3N(1)}).val, 0);
}

// ---- lights and fog -------------------------------------------------------------------------------

TEST_F(D3D, LightTableForms) {
    // The result lists the enabled flag, the kind (0 directional, 1 point), three coordinates, the
    // range and the colour. A direction is stored normalised and negated, so (0, 0, 2) reads back
    // as z = -1.
    Call(F_LightDefineDirection, {D3N(0), D3N(0), D3N(0), D3N(2), D3N(0xFFFFFF)});
    const auto d = D3Reals(Call(F_LightGet, {D3N(0)}));
    EXPECT_EQ(d, (std::vector<double>{0, 0, 0, 0, -1, 1, 4294967295.0}));
    // Negating a zero gives -0.0, which compares equal to 0, so the sign bits need a check of
    // their own.
    EXPECT_TRUE(std::signbit(d[2]) && std::signbit(d[3]));
    // A zero direction keeps the direction the light had.
    Call(F_LightDefineDirection, {D3N(0), D3N(0), D3N(0), D3N(0), D3N(0xFFFFFF)});
    EXPECT_EQ(D3Reals(Call(F_LightGet, {D3N(0)}))[4], -1);

    Call(F_LightDefinePoint, {D3N(3), D3N(10), D3N(20), D3N(30), D3N(100), D3N(255)});
    Call(F_LightEnable, {D3N(3), D3N(1)});
    // 4278190335 is 0xFF0000FF, the colour 255 with an opaque alpha.
    EXPECT_EQ(D3Reals(Call(F_LightGet, {D3N(3)})), (std::vector<double>{1, 1, 10, 20, 30, 100, 4278190335.0}));
    EXPECT_EQ(GR_StateManager().lights[3].range, 100);
    // Redefining a point light as directional keeps it enabled and leaves its stored range of 100
    // alone, but the getter answers 1 in the range place for a directional light.
    Call(F_LightDefineDirection, {D3N(3), D3N(1), D3N(0), D3N(0), D3N(255)});
    EXPECT_EQ(GR_StateManager().lights[3].range, 100);
    EXPECT_EQ(D3Reals(Call(F_LightGet, {D3N(3)})), (std::vector<double>{1, 0, -1, 0, 0, 1, 4278190335.0}));
    // Script colours come back unchanged with an opaque alpha.
    for (uint32_t c : {0x000000u, 0x010203u, 0x404040u, 0x7F80FEu, 0xFFFFFFu}) {
        Call(F_LightDefinePoint, {D3N(1), D3N(0), D3N(0), D3N(0), D3N(1), D3N(c)});
        EXPECT_EQ(D3Reals(Call(F_LightGet, {D3N(1)}))[6], double(c | 0xFF000000u)) << c;
    }

    // The nearest indices on either side of the valid 0..7. The getter below checks its index as
    // well, with a message of its own.
    for (double index : {8.0, -1.0}) {
        errors.Clear();
        Call(F_LightEnable, {D3N(index), D3N(1)});
        EXPECT_EQ(errors.Last(), "Light index out of range - must be between 0 and 7 (inclusive)");
    }
    errors.Clear();
    Call(F_LightGet, {D3N(9)});
    EXPECT_EQ(errors.Last(), "draw_light_get() - light index out of range");

    // The ambient colour starts as 0xFFFFFFFF. Once defined it comes back as given, 0x404040 =
    // 4210752, without the opaque alpha that the lights' colours gain. The state manager holds it
    // as fractions: 0x40 is 64 of 255.
    EXPECT_EQ(Call(F_LightGetAmbient, {}).val, 4294967295.0);
    Call(F_LightDefineAmbient, {D3N(0x404040)});
    EXPECT_EQ(Call(F_LightGetAmbient, {}).val, 4210752.0);
    EXPECT_FLOAT_EQ(GR_StateManager().ambient[0], 64.0f / 255.0f);

    Call(F_SetLighting, {D3N(1)});
    EXPECT_EQ(Call(F_GetLighting, {}).val, 1);
    EXPECT_EQ(GR_RenderStates().GetRenderState(RS_LIGHTING), 1);
}

TEST_F(D3D, LegacyFog) {
    Call(F_D3DSetFog, {D3N(1), D3N(0xFF0000), D3N(10), D3N(100)});
    const CRenderStateCache& c = GR_RenderStates();
    EXPECT_EQ(uint32_t(c.GetRenderState(RS_FOGCOLOR)), 0xFFFF0000u);
    EXPECT_EQ(c.GetRenderState(RS_FOGVERTEXMODE), 3);
    EXPECT_EQ(c.GetRenderState(RS_FOGENABLE), 1);
    // Switching fog off changes the enable state and ignores the other arguments: the colour
    // passed here is 0, yet the earlier red stays in the render state.
    Call(F_D3DSetFog, {D3N(0), D3N(0), D3N(0), D3N(0)});
    EXPECT_EQ(c.GetRenderState(RS_FOGENABLE), 0);
    EXPECT_EQ(uint32_t(c.GetRenderState(RS_FOGCOLOR)), 0xFFFF0000u);
}

// The device's copies of the built-in shaders' light table, lighting switch and fog, as the next lit
// draw uploads them.
struct D3LitUpload {
    std::vector<uint8_t> lighting, vsMaterial, psMaterial;
};
// The flush makes the block reach the device, and the constants with it, before the buffers are
// read. Bytes are returned by value, so a result stays usable after the device that held the
// buffers is gone.
D3LitUpload D3DrawLitBlock() {
    Call(F_D3DDrawBlock, {D3N(0), D3N(0), D3N(0), D3N(10), D3N(10), D3N(10), D3N(-1), D3N(1), D3N(1)});
    GR_Batch_Flush();
    const StateManager& sm = GR_StateManager();
    auto bytes = [](GpuBuffer* b) {
        // The cast relies on the fixture's null device, whose buffers are GpuNullBuffer objects. A
        // buffer that does not exist gives an empty vector.
        return b ? static_cast<GpuNullBuffer*>(b)->Bytes() : std::vector<uint8_t>{};
    };
    return D3LitUpload{bytes(sm.lightingBuffer), bytes(sm.vsMaterialBuffer), bytes(sm.psMaterialBuffer)};
}

// Lights, the lighting switch and fog live on through a display reset and a new device: the next lit draw
// uploads the same constants as before, in legacy and newer games.
TEST_F(D3D, LightsAndFogAreAppliedAgainAfterADisplayReset) {
    struct Case {
        const char* name;
        bool newVersion;
        bool newDevice;
    };
    const Case cases[] = {{"legacy reset", false, false}, {"newer reset", true, false}, {"new device", false, true}};
    for (const Case& c : cases) {
        StateManager_SetNewVersionMode(c.newVersion);
        // One directional and one point light, in slots that are not neighbours, so a table
        // restored in part or shifted would change the uploaded bytes.
        Call(F_LightDefineDirection, {D3N(0), D3N(1), D3N(-2), D3N(0.5), D3N(0x30C0FF)});
        Call(F_LightDefinePoint, {D3N(5), D3N(10), D3N(20), D3N(30), D3N(80), D3N(0x2040)});
        Call(F_LightEnable, {D3N(0), D3N(1)});
        Call(F_LightEnable, {D3N(5), D3N(1)});
        Call(F_LightDefineAmbient, {D3N(0x203040)});
        Call(F_SetLighting, {D3N(1)});
        Call(F_D3DSetFog, {D3N(1), D3N(0x8040C0), D3N(10), D3N(100)});
        const D3LitUpload before = D3DrawLitBlock();
        // Two empty uploads would compare equal below, so the size is asserted before the reset.
        ASSERT_EQ(before.lighting.size(), 528u) << c.name;
        if (c.newDevice) GR_D3D_RecreateDevice();
        else ASSERT_TRUE(GR_D3D_ResetDisplay()) << c.name;
        // No light, fog or lighting call is repeated after the reset, so equal bytes show that the
        // settings were kept and uploaded again. The frame opened here is closed at the end of the
        // loop body.
        Start_Frame();
        const D3LitUpload after = D3DrawLitBlock();
        EXPECT_EQ(after.lighting, before.lighting) << c.name;
        EXPECT_EQ(after.vsMaterial, before.vsMaterial) << c.name;  // lighting and fog switches
        EXPECT_EQ(after.psMaterial, before.psMaterial) << c.name;  // fog colour and range
        EXPECT_EQ(Call(F_GetLighting, {}).val, 1) << c.name;
        End_Frame(false);
    }
    // The version mode outlives the test, so it is switched back for those that follow.
    StateManager_SetNewVersionMode(false);
}

// ---- models ---------------------------------------------------------------------------------------

TEST_F(D3D, RecorderTurnsStripsAndFansIntoLists) {
    // Each x is the vertex's index, so the expected lists can be read as index lists.
    SVertexPNCT v[5] = {};
    for (int i = 0; i < 5; ++i) v[i].x = float(i);
    CRecorderNode node;
    GraphicsRecorder_AddPrimitive(&node, PRIM_TRIANGLESTRIP, 5, v);
    GraphicsRecorder_AddPrimitive(&node, PRIM_TRIANGLEFAN, 4, v);
    GraphicsRecorder_AddPrimitive(&node, PRIM_LINESTRIP, 3, v);
    GraphicsRecorder_AddPrimitive(&node, PRIM_TRIANGLESTRIP, 2, v);
    std::vector<float> tri, lines;
    for (const auto& x : node.triangles.vertices) tri.push_back(x.x);
    for (const auto& x : node.lines.vertices) lines.push_back(x.x);
    // The strip of five gives 0 1 2, then 3 2 1 with its corners reversed to keep the winding,
    // then 2 3 4. The fan of four gives 0 1 2 and 0 2 3, appended to the same list. The last strip
    // has two vertices and adds nothing.
    EXPECT_EQ(tri, (std::vector<float>{0, 1, 2, 3, 2, 1, 2, 3, 4, 0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(lines, (std::vector<float>{0, 1, 1, 2}));
}

// A closed cylinder of 24 steps as a single command. Its values follow the model id in argument
// order, so closed is values[8] and the step count values[9].
int D3CylinderModel() {
    const int m = int(Call(F_D3DModelCreate, {}).val);
    Call(F_D3DModelCylinder, {D3N(m), D3N(0), D3N(0), D3N(0), D3N(10), D3N(10), D3N(5), D3N(1), D3N(1), D3N(1), D3N(24)});
    return m;
}

TEST_F(D3D, ModelsRoundTripThroughFilesAndBuffers) {
    const std::string dir = ::testing::TempDir() + "d3d_models/";
    std::filesystem::create_directories(dir);
    // Saving and loading use the same folder, so the names below can be given without a path.
    LoadSave_SetFolders(dir.c_str(), dir.c_str());
    const int m = D3CylinderModel();
    Call(F_D3DModelSave, {D3N(m), testsupport::Str("cyl.txt")});
    const int loaded = int(Call(F_D3DModelCreate, {}).val);
    EXPECT_EQ(Call(F_D3DModelLoad, {D3N(loaded), testsupport::Str("cyl.txt")}).val, 1);
    ASSERT_EQ(Model_Commands(loaded)->size(), 1u);
    EXPECT_EQ((*Model_Commands(loaded))[0].values[9].i, 24);
    EXPECT_EQ((*Model_Commands(loaded))[0].values[8].i, 1);

    const int32_t buf = Buffer_CreateEmpty();
    Call(F_D3DModelSaveBuffer, {D3N(m), D3N(buf)});
    // Saving leaves the buffer's position at the start, so the load that follows needs no seek.
    EXPECT_EQ(Buffer_Get(buf)->Position(), 0);
    const int fromBuffer = int(Call(F_D3DModelCreate, {}).val);
    Call(F_D3DModelLoadBuffer, {D3N(fromBuffer), D3N(buf)});
    ASSERT_EQ(Model_Commands(fromBuffer)->size(), 1u);
    EXPECT_EQ((*Model_Commands(fromBuffer))[0].values[9].i, 24);
    Buffer_Delete(buf);

    // A missing file leaves the model as it was.
    EXPECT_EQ(Call(F_D3DModelLoad, {D3N(loaded), testsupport::Str("missing.txt")}).val, 0);
    EXPECT_EQ(Model_Commands(loaded)->size(), 1u);
    // A wrong version empties the model and still counts as found.
    FILE* f = fopen((dir + "v101.txt").c_str(), "w");
    ASSERT_TRUE(f);
    // The text is the version, the command count and then one command per line. Apart from the
    // version it is well formed, so 101 in place of 100 is what empties the model.
    fputs("101\n1\n2 1 2 3 0 0 0 0 0 0 0\n", f);
    fclose(f);
    EXPECT_EQ(Call(F_D3DModelLoad, {D3N(loaded), testsupport::Str("v101.txt")}).val, 1);
    EXPECT_TRUE(Model_Commands(loaded)->empty());
    // The folders are reset before the directory is removed, so later tests do not point at a path
    // that no longer exists.
    LoadSave_SetFolders("", "");
    std::filesystem::remove_all(dir);
}

TEST_F(D3D, ModelTextReading) {
    using namespace std::literals;
    // x, y and z are the first three values of the last command. The texts are string_view
    // literals because one holds zero bytes, where a plain C string would end; it is also written
    // in pieces, so that a zero escape is not read together with the digit after it.
    struct Case { std::string_view text; size_t commands; float x, y, z; };
    // In the first text the second command gives two numbers, so z keeps the 7 of the command
    // before. In the last, the line without a number still counts as a command. A negative count
    // yields no commands but still parses.
    const Case cases[] = {
        {"100\n2\n2 5 6 7\n2 1 2\n"sv, 2, 1, 2, 7},                // missing values carry over
        {"100\r\n1\r\n2 1 2 3 0 0 0 0 0 0 0\r\n"sv, 1, 1, 2, 3},  // CR LF
        {"100\0" "1\0" "2 4 5 6\0"sv, 1, 4, 5, 6},                  // zero-separated
        {"100\n1000000000\n2 1 1 1\n"sv, 1, 1, 1, 1},               // a huge count stops at the data's end
        {"100\n-5\n2 1 1 1\n"sv, 0, 0, 0, 0},
        {"100\n2\nx\n2 3 3 3"sv, 2, 3, 3, 3},                        // a line without a number
    };
    for (const Case& c : cases) {
        std::vector<SModelPrimitive> out;
        EXPECT_TRUE(Model_Parse(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &out)) << c.text;
        ASSERT_EQ(out.size(), c.commands) << c.text;
        // With no commands there is no last element to look at.
        if (!c.commands) continue;
        const SModelPrimitive& last = out.back();
        EXPECT_EQ(last.values[0].f, c.x);
        EXPECT_EQ(last.values[1].f, c.y);
        EXPECT_EQ(last.values[2].f, c.z);
    }
    std::vector<SModelPrimitive> out;
    // The length 6 covers the text without its terminating zero; the parser is told the size and
    // gets false back for the wrong version.
    EXPECT_FALSE(Model_Parse(reinterpret_cast<const uint8_t*>("101\n0\n"), 6, &out));
    // The two layouts read back alike, to four decimals.
    SModelPrimitive c;
    c.code = MODEL_VERTEX_COLOUR;
    // 1.23456 is rounded to 1.2346 in the text. -2.5 and 0.5 survive four decimals unchanged and
    // can be compared exactly.
    c.values[0].f = 1.23456f, c.values[1].f = -2.5f, c.values[3].i = 0x00FF00, c.values[4].f = 0.5f;
    for (bool buffer : {false, true}) {
        const std::string text = Model_Format({c}, buffer);
        // The same vector is used for both layouts, so a size of 1 on the second pass shows that
        // parsing replaces its contents and does not append.
        ASSERT_TRUE(Model_Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &out));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].code, MODEL_VERTEX_COLOUR);
        EXPECT_FLOAT_EQ(out[0].values[0].f, 1.2346f);
        EXPECT_EQ(out[0].values[1].f, -2.5f);
        EXPECT_EQ(out[0].values[3].i, 0x00FF00);
        EXPECT_EQ(out[0].values[4].f, 0.5f);
    }
}

TEST_F(D3D, ModelDrawsReplayOncePerTextureAndRecolour) {
    const int m = int(Call(F_D3DModelCreate, {}).val);
    Call(F_D3DModelPrimitiveBegin, {D3N(m), D3N(PRIM_TRIANGLELIST)});
    Call(F_D3DModelVertex, {D3N(m), D3N(0), D3N(0), D3N(0)});
    Call(F_D3DModelVertex, {D3N(m), D3N(1), D3N(0), D3N(0)});
    Call(F_D3DModelVertexColour, {D3N(m), D3N(0), D3N(1), D3N(0), D3N(0x00FF00), D3N(1)});
    Call(F_D3DModelPrimitiveEnd, {D3N(m)});
    // Taken just before the first draw, as the checks below count replays from here.
    const uint64_t replays = Model_ReplayCount();
    GR_Draw_SetPackedColour(0xFF0000FFu);
    Call(F_D3DModelDraw, {D3N(m), D3N(0), D3N(0), D3N(0), D3N(-1)});
    // Drawing at another position reuses the recording, so the offset is not part of the recorded
    // vertices.
    Call(F_D3DModelDraw, {D3N(m), D3N(5), D3N(0), D3N(0), D3N(-1)});
    EXPECT_EQ(Model_ReplayCount(), replays + 1);
    EXPECT_EQ(Model_NodeCount(m), 1);
    ASSERT_TRUE(Model_Node(m, 0));
    EXPECT_EQ(Model_Node(m, 0)->triangles.vertices.size(), 3u);
    EXPECT_TRUE(g_D3Draws.empty());  // drawn from the node's own buffer, not through the batch

    // Vertices added after a draw do not reach the recording; a new draw colour recolours only the vertices
    // that took the draw colour.
    Call(F_D3DModelVertex, {D3N(m), D3N(9), D3N(9), D3N(9)});
    GR_Draw_SetPackedColour(0xFFFF0000u);
    Call(F_D3DModelDraw, {D3N(m), D3N(0), D3N(0), D3N(0), D3N(-1)});
    // The new draw colour is written into the existing recording without another replay. The third
    // vertex was given its own colour and keeps it.
    EXPECT_EQ(Model_ReplayCount(), replays + 1);
    const CRecorderNode* node = Model_Node(m, 0);
    ASSERT_TRUE(node);
    std::vector<uint32_t> colours;
    for (const SVertexPNCT& v : node->triangles.vertices) colours.push_back(v.colour);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u, GR_3D_VertexColour(0x00FF00, 1)}));

    std::vector<uint8_t> px(4 * 4 * 4, 255);
    const int tex = GR_Texture_CreateFromPixels(4, 4, px.data(), uint32_t(px.size()));
    // A texture the model has not been drawn with gets a node of its own and one more replay. The
    // vertex at (9, 9, 9) stands after the primitive's end and adds nothing to the three recorded
    // here.
    Call(F_D3DModelDraw, {D3N(m), D3N(0), D3N(0), D3N(0), D3N(tex)});
    EXPECT_EQ(Model_NodeCount(m), 2);
    EXPECT_EQ(Model_ReplayCount(), replays + 2);
    ASSERT_TRUE(Model_Node(m, 1));
    EXPECT_EQ(Model_Node(m, 1)->triangles.vertices.size(), 3u);
    // Clearing the model drops its recorded nodes along with its commands.
    Call(F_D3DModelClear, {D3N(m)});
    EXPECT_EQ(Model_NodeCount(m), 0);

    // A model whose vertices all carry their own colours (transparent black among them) keeps them, and
    // its GPU copy, whatever the draw colour of later draws.
    const int own = int(Call(F_D3DModelCreate, {}).val);
    Call(F_D3DModelPrimitiveBegin, {D3N(own), D3N(PRIM_TRIANGLELIST)});
    Call(F_D3DModelVertexColour, {D3N(own), D3N(0), D3N(0), D3N(0), D3N(0x00FF00), D3N(1)});
    Call(F_D3DModelVertexColour, {D3N(own), D3N(1), D3N(0), D3N(0), D3N(0), D3N(0)});
    Call(F_D3DModelVertexColour, {D3N(own), D3N(0), D3N(1), D3N(0), D3N(0x0000FF), D3N(1)});
    Call(F_D3DModelPrimitiveEnd, {D3N(own)});
    // Looks the node up afresh on each call and dereferences it, so the model must have been drawn
    // before this is used.
    auto ownColours = [&] {
        std::vector<uint32_t> c;
        for (const SVertexPNCT& v : Model_Node(own, 0)->triangles.vertices) c.push_back(v.colour);
        return c;
    };
    GR_Draw_SetPackedColour(0xFF0000FFu);
    Call(F_D3DModelDraw, {D3N(own), D3N(0), D3N(0), D3N(0), D3N(-1)});
    ASSERT_TRUE(Model_Node(own, 0));
    // Kept to compare the buffer's identity: the same pointer after each later draw shows that no
    // new GPU copy was made.
    const GpuBuffer* gpu = Model_Node(own, 0)->triangles.gpu;
    ASSERT_TRUE(gpu);
    const std::vector<uint32_t> before = ownColours();
    // The draw colour 0 meets a vertex that was given colour 0 with alpha 0. Equal values must not
    // make that vertex count as one that took the draw colour, or the next colour in the list
    // would overwrite it.
    for (uint32_t colour : {0xFFFF0000u, 0u, 0xFF0000FFu}) {
        GR_Draw_SetPackedColour(colour);
        Call(F_D3DModelDraw, {D3N(own), D3N(0), D3N(0), D3N(0), D3N(-1)});
        EXPECT_EQ(Model_Node(own, 0)->triangles.gpu, gpu) << std::hex << colour;
        EXPECT_EQ(ownColours(), before) << std::hex << colour;
    }

    // The id of a destroyed model is handed out again by the next create, so an id kept after the
    // destroy may come to name a different model.
    Call(F_D3DModelDestroy, {D3N(0)});
    EXPECT_EQ(Call(F_D3DModelCreate, {}).val, 0);
}
}  // namespace
