// The built-ins that draw the world's things: mp_grid_draw draws each cell of a motion grid as a filled
// rectangle, forbidden cells in one colour and free ones in another.
#include <algorithm>
#include <map>
#include <vector>

#include "draw/world_draw_builtins.h"
#include "draw_road_test_util.h"
#include "world/mp_grid.h"

using drawtest::NullDeviceTest;

namespace {
std::vector<std::vector<SVertexTCP>> g_Fans;

TEST_F(NullDeviceTest, MotionGridDrawFillsEveryCellInItsColour) {
    const int32_t id = MotionGrid_Create(0, 0, 2, 2, 8, 8);
    MotionGrid_Get(id)->At(1, 0) = -1;
    GR_Batch_Flush();
    g_Fans.clear();
    GR_Batch_SetDrawObserver([](const BatchDraw& d) {
        if (d.stride != sizeof(SVertexTCP)) return;
        const auto* v = reinterpret_cast<const SVertexTCP*>(d.vertices);
        g_Fans.emplace_back(v, v + d.count);
    });
    RValue grid = testsupport::Num(id), result;
    F_MpGridDraw(result, nullptr, nullptr, 1, &grid);
    GR_Batch_Flush();
    GR_Batch_SetDrawObserver(nullptr);
    MotionGrid_FreeAll();

    ASSERT_EQ(g_Fans.size(), 4u);
    std::map<uint32_t, int> cellsOfColour;
    float minX = 1e9f, maxX = -1e9f;
    for (const std::vector<SVertexTCP>& fan : g_Fans) {
        ASSERT_GE(fan.size(), 3u);
        ++cellsOfColour[fan[0].colour];
        for (const SVertexTCP& v : fan) {
            EXPECT_EQ(v.colour, fan[0].colour);
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
        }
    }
    ASSERT_EQ(cellsOfColour.size(), 2u);  // one forbidden cell, three free ones
    EXPECT_EQ(cellsOfColour.begin()->second + std::next(cellsOfColour.begin())->second, 4);
    EXPECT_TRUE(cellsOfColour.begin()->second == 1 || std::next(cellsOfColour.begin())->second == 1);
    EXPECT_FLOAT_EQ(minX, 0);
    EXPECT_NEAR(maxX, 17, 0.02);  // a filled rectangle covers its right edge's pixel
}
}  // namespace
