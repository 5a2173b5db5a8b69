// Shapes and the script primitive batch as they land in the open vertex batch on the null device.
#include "draw_road_test_util.h"

#include <cmath>

#include "draw/draw_hooks.h"
#include "draw/draw_primitives.h"
#include "engine/startup.h"
#include <string>
#include "draw/fn_graphic.h"
#include "gfx/textures.h"
#include "world/path.h"
#include "world/run_values.h"

using drawtest::NullDeviceTest;
using testsupport::Call;

namespace {
class Primitives : public NullDeviceTest {};

TEST_F(Primitives, FilledRectangleTakesTheOffsetOnItsFarEdgesAndTheOutlineEverywhere) {
    GR_Draw_Rectangle(10, 10, 0, 0, false);  // corners given in any order
    ASSERT_EQ(Kind(), PRIM_TRIANGLELIST);
    auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 6u);
    float minX = 99, maxX = -99, minY = 99, maxY = -99;
    for (auto& p : v) {
        minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
        EXPECT_EQ(p.colour, 0xFF000000u);
    }
    EXPECT_EQ(minX, 0); EXPECT_EQ(maxX, 11); EXPECT_EQ(minY, 0); EXPECT_EQ(maxY, 11);
    GR_Batch_Flush();
    GR_Draw_Rectangle(0, 0, 10, 10, true);
    // The strip is its own batch; the corner points follow in a batch of points.
    EXPECT_EQ(Kind(), PRIM_POINTLIST);
    v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 1); EXPECT_EQ(v[0].y, 1); EXPECT_EQ(v[2].x, 11); EXPECT_EQ(v[2].y, 11);
}

TEST_F(Primitives, CircleEllipseAndRoundRectVertexCountsFollowThePrecision) {
    struct Case { int asked, stored; } cases[] = {{30, 28}, {7, 4}, {100, 64}, {3, 4}, {24, 24}};
    for (auto c : cases) {
        GR_Draw_SetCirclePrecision(c.asked);
        ASSERT_EQ(GR_Draw_CirclePrecision(), c.stored) << c.asked;
        const int n = c.stored;
        EXPECT_EQ(GR_Draw_CircleCos()[n], GR_Draw_CircleCos()[0]);
        EXPECT_EQ(GR_Draw_CircleSin()[n], GR_Draw_CircleSin()[0]);
        GR_Batch_Flush();
        GR_Draw_Ellipse(0, 0, 20, 10, false);
        EXPECT_EQ(Kind(), PRIM_TRIANGLELIST);
        EXPECT_EQ(Count(), 3 * n);
        GR_Batch_Flush();
        GR_Draw_Circle(5, 5, 3, true);
        EXPECT_EQ(Kind(), PRIM_LINESTRIP);
        EXPECT_EQ(Count(), n + 1);
        GR_Batch_Flush();
        GR_Draw_RoundRect(0, 0, 100, 50, 10, 10, false);
        EXPECT_EQ(Kind(), PRIM_TRIANGLEFAN);
        ASSERT_EQ(Count(), n + 6);
        auto v = Verts<SVertexTCP>();
        EXPECT_EQ(v.back().x, v[1].x);
        EXPECT_EQ(v.back().y, v[1].y);
        GR_Batch_Flush();
    }
}

TEST_F(Primitives, RoundRectOutlineRunsAlongTheRimAndClampsItsCorners) {
    GR_Draw_RoundRect(0, 0, 100, 50, 10, 10, true);
    auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 30u);
    EXPECT_EQ(v[0].x, v[1].x);
    EXPECT_EQ(v[0].y, v[1].y);
    // Whole right and bottom edges move inside by 0.01; the centre is that of the offset box.
    GR_Batch_Flush();
    GR_Draw_RoundRect(0, 0, 100, 50, 500, 500, false);
    v = Verts<SVertexTCP>();
    EXPECT_FLOAT_EQ(v[0].x, 1 + 100.01f / 2);
    // Both radii clamped to the box: every arc shares the centre, an ellipse of half-extents W/2, H/2.
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 100.01f / 2);
    for (auto& p : v) { EXPECT_EQ(p.u, 0); EXPECT_EQ(p.v, 0); }
}

TEST_F(Primitives, CornerColourRectangleWidensWholeEdgesAndTakesTheDrawAlpha) {
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_RectangleColour(0, 0, 9, 9, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, false);
    ASSERT_EQ(Count(), 5);
    auto v = Verts<SVertexTCP>();
    EXPECT_FLOAT_EQ(v[1].x, 10.01f);
    EXPECT_FLOAT_EQ(v[2].y, 10.01f);
    EXPECT_EQ(v[0].x, 0);  // left and top stay raw
    EXPECT_EQ(v[0].colour, 0x7F0000FFu);
    EXPECT_EQ(v[2].colour, 0x7FFF0000u);
    EXPECT_EQ(v[4].colour, v[0].colour);
}

TEST_F(Primitives, AlphaAndColourSettersShareTheAlphaByte) {
    GR_Draw_SetAlpha(0.5f);
    EXPECT_EQ(GR_Draw_GetAlphaByte(), 127);
    EXPECT_EQ(GR_Draw_GetColour() >> 24, 0x7Fu);
    EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), 127.0f / 255.0f);
    // The simple quad writers read the same alpha.
    EXPECT_EQ(Quad_AlphaRuleA(GR_Quad_Alpha()), 127u);
    GR_Draw_SetAlpha(0);
    GR_Draw_SetColour(0x123456);
    EXPECT_EQ(GR_Draw_GetColour(), 0x00123456u);
    GR_Draw_SetAlpha(7.0f);
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF123456u);
    GR_Text_ResetDrawState();
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF000000u);
    EXPECT_EQ(GR_Draw_GetAlphaByte(), 255);
}

TEST_F(Primitives, HealthBar) {
    // At 50 the bar is exactly the middle colour.
    GR_Draw_Healthbar(0, 0, 100, 10, 50, 0x111111, 0x0000FF, 0x00FF00, 0xFF0000, 0, false, false);
    auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].colour & 0xFFFFFF, 0x00FF00u);
    EXPECT_FLOAT_EQ(v[1].x, 51.01f);  // the left half, offset right edge nudged
    GR_Batch_Flush();
    // Nothing of the bar at 0 (and below); the back and its border still draw.
    uint64_t draws = GR_Batch_DrawCount();
    GR_Draw_Healthbar(0, 0, 100, 10, -5, 0x111111, 0, 0, 0, 0, true, true);
    GR_Batch_Flush();
    EXPECT_EQ(GR_Batch_DrawCount() - draws, 2u);
    // Direction 3 keeps the bottom part; 75 mixes mid and max half-way.
    GR_Draw_Healthbar(0, 0, 10, 100, 75, 0, 0x000000, 0x000000, 0x0000FE, 3, false, false);
    v = Verts<SVertexTCP>();
    EXPECT_FLOAT_EQ(v[0].y, 25);
    EXPECT_EQ(v[0].colour & 0xFF, 0x7Fu);
    // The built-in's middle colour is the channel-wise half-way colour of min and max.
    GR_Batch_Flush();
    std::vector<RValue> args = {RValue(0), RValue(0), RValue(100), RValue(10), RValue(50), RValue(0),
                                RValue(0x0000FF), RValue(0x00FF00), RValue(0), RValue(0), RValue(0)};
    Call(F_DrawHealthbar, args);
    v = Verts<SVertexTCP>();
    EXPECT_EQ(v[0].colour & 0xFFFFFF, 0x008080u);
}

TEST_F(Primitives, LinesArrowsAndTriangles) {
    GR_Draw_LineWidth(5, 5, 5, 5, 3);
    EXPECT_EQ(Count(), 0);  // zero length: nothing
    GR_Draw_Arrow(5, 5, 5, 5, 3);
    EXPECT_EQ(Count(), 0);
    GR_Draw_LineWidthColour(0, 0, 10, 0, 4, 0x0000FF, 0x00FF00);
    auto pc = Verts<SVertexPC>();
    ASSERT_EQ(pc.size(), 4u);
    EXPECT_EQ(Kind(), PRIM_TRIANGLEFAN);
    EXPECT_FLOAT_EQ(pc[0].y, 1 + 2);
    EXPECT_FLOAT_EQ(pc[3].y, 1 - 2);
    EXPECT_EQ(pc[1].colour, 0xFF00FF00u);
    GR_Batch_Flush();
    GR_Draw_Arrow(0, 0, 100, 0, 12);
    EXPECT_EQ(Kind(), PRIM_TRIANGLELIST);  // the head, a batch of its own after the shaft
    auto tcp = Verts<SVertexTCP>();
    ASSERT_EQ(tcp.size(), 3u);
    EXPECT_FLOAT_EQ(tcp[1].x, 101);
    EXPECT_FLOAT_EQ(tcp[0].x, 101 - 12);
    EXPECT_FLOAT_EQ(tcp[0].y, 1 + 4);
    GR_Batch_Flush();
    // draw_triangle reads its outline flag as a float above 0, draw_circle as a truth value.
    std::vector<RValue> tri = {RValue(0), RValue(0), RValue(9), RValue(0), RValue(0), RValue(9), RValue(0.3)};
    Call(F_DrawTriangle, tri);
    EXPECT_EQ(Kind(), PRIM_LINESTRIP);
    EXPECT_EQ(Count(), 4);
    GR_Batch_Flush();
    Call(F_DrawCircle, {RValue(5), RValue(5), RValue(3), RValue(0.3)});
    EXPECT_EQ(Kind(), PRIM_TRIANGLELIST);
}

TEST_F(Primitives, RoundRectHandlersReadOnlyTheArgumentsGiven) {
    Call(F_DrawRoundrect, {RValue(0), RValue(0), RValue(100), RValue(50), RValue(0)});
    auto plain = Verts<SVertexTCP>();
    GR_Batch_Flush();
    Call(F_DrawRoundrectExt, {RValue(0), RValue(0), RValue(100), RValue(50), RValue(10), RValue(10), RValue(0)});
    auto ext = Verts<SVertexTCP>();
    ASSERT_EQ(plain.size(), ext.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(memcmp(&plain[i], &ext[i], sizeof(SVertexTCP)), 0) << i;
    GR_Batch_Flush();
    // Only the five registered arguments: no refusal of a missing argument, ry takes rx, filled.
    Call(F_DrawRoundrectExt, {RValue(0), RValue(0), RValue(100), RValue(50), RValue(10)});
    EXPECT_EQ(errors.Last(), "");
    auto five = Verts<SVertexTCP>();
    ASSERT_EQ(five.size(), plain.size());
    EXPECT_EQ(Kind(), PRIM_TRIANGLEFAN);
    EXPECT_EQ(memcmp(&five[3], &plain[3], sizeof(SVertexTCP)), 0);
    GR_Batch_Flush();
    Call(F_DrawRoundrectColourExt, {RValue(0), RValue(0), RValue(100), RValue(50), RValue(10), RValue(10), RValue(255)});
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Verts<SVertexTCP>()[3].colour, 0xFF0000FFu);
}

TEST_F(Primitives, PrimitiveBatchKeepsWholePrimitivesUpToItsLimit) {
    GR_Draw_PrimitiveBegin(PRIM_POINTLIST, -1);
    for (int i = 0; i < 1002; ++i) GR_Draw_Vertex(float(i), 0);
    EXPECT_EQ(GR_Draw_PrimitiveCount(), 1001);  // the 1002nd is dropped
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(Count(), 1001);
    EXPECT_EQ(Verts<SVertexTCP>().back().x, 1000);
    GR_Batch_Flush();
    // A line list of one vertex, a kind outside 1..6: nothing.
    for (int kind : {int(PRIM_LINELIST), 7, 0}) {
        GR_Draw_PrimitiveBegin(kind, -1);
        GR_Draw_Vertex(0, 0);
        GR_Draw_PrimitiveEnd();
        EXPECT_EQ(Count(), 0) << kind;
    }
    // Lists keep only their whole primitives: the leftovers would join the next shape's batch.
    struct Case { int kind, added, drawn; } cases[] = {{PRIM_LINELIST, 3, 2}, {PRIM_TRIANGLELIST, 5, 3},
                                                       {PRIM_LINESTRIP, 3, 3}, {PRIM_TRIANGLESTRIP, 4, 4}};
    for (auto c : cases) {
        GR_Batch_Flush();
        GR_Draw_PrimitiveBegin(c.kind, -1);
        for (int i = 0; i < c.added; ++i) GR_Draw_VertexColour(float(i), 1, 0x00FF00, 0.5f);
        GR_Draw_PrimitiveEnd();
        EXPECT_EQ(Count(), c.drawn) << c.kind;
        EXPECT_EQ(Verts<SVertexTCP>()[0].colour, 0x7F00FF00u);
    }
    // A second end repeats the batch (points extend the open one).
    GR_Batch_Flush();
    GR_Draw_PrimitiveBegin(PRIM_POINTLIST, -1);
    GR_Draw_Vertex(1, 1);
    GR_Draw_Vertex(2, 2);
    GR_Draw_PrimitiveEnd();
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(Count(), 4);
}

TEST_F(Primitives, PrimitiveTexturesIndicesHandlesAndRefusals) {
    Call(F_DrawPrimitiveBeginTexture, {RValue(4), RValue(5)});
    EXPECT_EQ(errors.Last(), "Illegal texture supplied.");
    errors.Clear();
    // A page item's handle maps u, v into the item's rectangle on its page.
    std::vector<uint8_t> px(16 * 8 * 4, 255);
    const int page = GR_Texture_CreateFromPixels(16, 8, px.data(), uint32_t(px.size()));
    STexturePageItem item{4, 2, 8, 4, 0, 0, 8, 4, 8, 4, int16_t(page)};
    const int64_t handle = TextureHandle_FromItem(&item);
    EXPECT_GT(handle, 16384);
    EXPECT_EQ(TextureHandle_FromItem(&item), handle);
    GR_Draw_PrimitiveBegin(PRIM_TRIANGLELIST, handle);
    EXPECT_EQ(GR_Draw_PrimitiveTexture(), page);
    GR_Draw_VertexTexture(0, 0, 1, 1);
    GR_Draw_VertexTexture(0, 0, 0, 0);
    GR_Draw_VertexTexture(0, 0, 0.5f, 0);
    GR_Draw_PrimitiveEnd();
    auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].u, 12.0f / 16);
    EXPECT_FLOAT_EQ(v[0].v, 6.0f / 8);
    EXPECT_FLOAT_EQ(v[1].u, 4.0f / 16);
    EXPECT_FLOAT_EQ(v[2].u, 8.0f / 16);
    EXPECT_EQ(v[0].colour, 0xFF000000u);
    // A made-up handle, and one whose item was freed, bind no texture and are never read.
    GR_Draw_PrimitiveBegin(PRIM_TRIANGLELIST, kTextureHandleItemBase + 999);
    EXPECT_EQ(GR_Draw_PrimitiveTexture(), -1);
    TextureHandle_ForgetItem(&item);
    GR_Draw_PrimitiveBegin(PRIM_TRIANGLELIST, handle);
    EXPECT_EQ(GR_Draw_PrimitiveTexture(), -1);
    GR_Draw_VertexTexture(0, 0, 0.5f, 0.25f);
    EXPECT_EQ(errors.Last(), "");
    // A texture index is kept as it is.
    GR_Draw_PrimitiveBegin(PRIM_TRIANGLELIST, page);
    EXPECT_EQ(GR_Draw_PrimitiveTexture(), page);
}

TEST_F(Primitives, ClearsButtonAndPointsPackTheirColours) {
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_PointColour(3, 4, 0x0000FF);
    auto v = Verts<SVertexPC>();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].x, 4);
    EXPECT_EQ(v[0].colour, 0x7F0000FFu);
    GR_Batch_Flush();
    GR_Draw_Button(0, 0, 20, 20, true);
    // Two triangles and the inner rectangle extend one batch.
    v.clear();
    auto t = Verts<SVertexTCP>();
    ASSERT_EQ(t.size(), 12u);
    EXPECT_EQ(t[0].colour, 0x7FFFFFFFu);
    EXPECT_EQ(t[3].colour, 0x7F808080u);
    EXPECT_EQ(t[6].x, 2);
    EXPECT_EQ(t[7].x, 19);
    // The clears flush what is open first.
    GR_Draw_Clear(0xFF000000);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Primitives, PathsAndRenderStateBuiltIns) {
    Call(F_DrawPath, {RValue(3), RValue(1), RValue(2), RValue(0)});
    EXPECT_EQ(errors.Last(), "Trying to drawn non-existing path.");
    // A path of two points from (10, 20) to (30, 20): drawn where it lies, or moved to start at (100, 50).
    const int32_t path = Path_Add();
    CPath* p = Path_Get(path);
    ASSERT_NE(p, nullptr);
    p->SetKind(0);
    p->SetClosed(false);
    p->AddPoint(10, 20, 100);
    p->AddPoint(30, 20, 100);
    const std::vector<float> where = p->DrawVertices(0, 0, true), moved = p->DrawVertices(100, 50, false);
    ASSERT_GE(where.size(), 4u);
    EXPECT_FLOAT_EQ(where[0], 10);
    EXPECT_FLOAT_EQ(moved[0], 100);
    EXPECT_FLOAT_EQ(moved[1], 50);
    for (const auto& [args, expected] : {std::pair{std::vector<RValue>{RValue(path), RValue(100), RValue(100), RValue(1)}, where},
                                         std::pair{std::vector<RValue>{RValue(path), RValue(100), RValue(50), RValue(0)}, moved}}) {
        GR_Batch_Flush();
        Call(F_DrawPath, args);
        // The path's line strip as segments: point i to point i + 1 (shifted alike by the pixel offset).
        const std::vector<SVertexPC> v = Verts<SVertexPC>();
        const size_t points = expected.size() / 2;
        ASSERT_EQ(v.size(), 2 * (points - 1));
        const float ox = v[0].x - expected[0], oy = v[0].y - expected[1];
        EXPECT_LE(std::fabs(ox), 1.0f);
        for (size_t i = 0; i + 1 < points; ++i) {
            EXPECT_FLOAT_EQ(v[2 * i].x - ox, expected[2 * i]) << i;
            EXPECT_FLOAT_EQ(v[2 * i + 1].x - ox, expected[2 * i + 2]) << i;
            EXPECT_FLOAT_EQ(v[2 * i + 1].y - oy, expected[2 * i + 3]) << i;
        }
    }
    Path_FreeAll();

    Call(F_DrawSetAlphaTestRefValue, {RValue(-1)});
    EXPECT_EQ(Call(F_DrawGetAlphaTestRefValue, {}).val, 4294967295.0);
    Call(F_DrawSetAlphaTestRefValue, {RValue(0)});
    Call(F_DrawSetSwfAaLevel, {RValue(2)});
    EXPECT_EQ(Call(F_DrawGetSwfAaLevel, {}).val, 1.0);
    Call(F_DrawSetSwfAaLevel, {RValue(-1)});
    EXPECT_EQ(Call(F_DrawGetSwfAaLevel, {}).val, 0.0);
    Call(F_DrawEnableDrawevent, {RValue(0)});
    EXPECT_FALSE(Run_DrawEventsEnabled());
    Call(F_DrawEnableDrawevent, {RValue(1)});
    EXPECT_TRUE(Run_DrawEventsEnabled());
    Call(F_ShaderEnableCornerId, {RValue(1)});
    EXPECT_TRUE(GR_Quad_CornerIds());
}
}  // namespace
