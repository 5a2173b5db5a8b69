// Tilemaps and tiles from the vertex stream: the mirror, flip and rotate table, the visible cells of a map
// partly outside the view, the chunks of reserved vertices, skipped cells and the animation frame.
#include <vector>

#include "assets/background.h"
#include "assets/background_table.h"
#include "draw/layer_draw.h"
#include "draw_road_test_util.h"
#include "world/layers.h"

using drawtest::NullDeviceTest;

namespace {
TEST(TilemapDraw, MirrorFlipRotateTable) {
    constexpr uint32_t M = 1u << 28, F = 1u << 29, R = 1u << 30;
    // Screen corners top-left, top-right, bottom-left, bottom-right of an image spanning 0..1.
    const struct {
        uint32_t bits;
        float uv[4][2];
    } cases[] = {
        {0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {M, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
        {F, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}},
        {M | F, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
        {R, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {M | R, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},  // mirrored first, then turned
        {F | R, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        float out[4][2];
        Tile_CornerUVs(c.bits | 5, 0, 0, 1, 1, out);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i][0], c.uv[i][0]) << std::hex << c.bits << " corner " << i;
            EXPECT_EQ(out[i][1], c.uv[i][1]) << std::hex << c.bits << " corner " << i;
        }
    }
}

TEST(TilemapDraw, VisibleCellsNeverNegative) {
    const int32_t view[4] = {0, 0, 100, 80};
    int32_t c[4];
    Tilemap_VisibleCells(view, 40, 30, 16, 16, 50, 50, c);  // right of and below the view's corner
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[1], 4);  // (100 + 16 - 40) / 16
    EXPECT_EQ(c[3], 4);  // (80 + 16 - 30) / 16
    Tilemap_VisibleCells(view, -50, -40, 16, 16, 50, 50, c);  // left of and above it
    EXPECT_EQ(c[0], 3);
    EXPECT_EQ(c[2], 2);
    EXPECT_EQ(c[1], 10);
    EXPECT_EQ(c[3], 8);
    Tilemap_VisibleCells(view, -50, -40, 16, 16, 5, 5, c);  // clamped to the map
    EXPECT_EQ(c[1], 5);
    EXPECT_EQ(c[3], 5);
    const int32_t left[4] = {-30, -30, 10, 10};
    Tilemap_VisibleCells(left, 0, 0, 16, 16, 5, 5, c);  // (-30 - 0) / 16 truncates to -1: held at 0
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[2], 0);
}

std::vector<BatchDraw> g_Draws;

class TilemapDevice : public NullDeviceTest {
protected:
    int32_t index = -1;
    CBackground* bg = nullptr;
    std::vector<uint32_t> frames;

    // A tileset of 4 x 4 tiles in 2 columns on a 16 x 16 texture of its own, 2 frames per tile.
    void SetUp() override {
        NullDeviceTest::SetUp();
        Background_ClearTable();
        index = Background_CreateEmpty();
        bg = Background_Get(index);
        ASSERT_NE(bg, nullptr);
        std::vector<uint8_t> px(16 * 16 * 4, 255);
        bg->pageItem = nullptr;
        bg->texture = GR_Texture_CreateFromPixels(16, 16, px.data(), uint32_t(px.size()));
        bg->width = bg->height = 16;
        bg->tileWidth = bg->tileHeight = 4;
        bg->tileBorderX = bg->tileBorderY = 0;
        bg->tileColumns = 2;
        bg->framesPerTile = 2;
        bg->tileCount = 3;
        frames = {0, 0, 1, 1, 2, 3};  // tile 0 empty; tile 1 shows 1; tile 2 animates 2, 3
        bg->tiles = frames.data();
        g_Draws.clear();
        GR_Batch_SetDrawObserver([](const BatchDraw& d) { g_Draws.push_back(d); });
    }
    void TearDown() override {
        GR_Batch_SetDrawObserver(nullptr);
        bg->tiles = nullptr;
        NullDeviceTest::TearDown();
    }
};

TEST_F(TilemapDevice, ThreeThousandCellsMakeTwoChunksAndGiveBackTheLeftover) {
    std::vector<uint32_t> cells(60 * 50, 1);
    for (size_t i = cells.size() - 10; i < cells.size(); ++i) cells[i] = 0;  // 10 empty cells at the end
    CRoomLayerTilemap tm;
    tm.tileset = index;
    tm.width = 60;
    tm.height = 50;
    tm.cells = cells.data();
    const int32_t rect[4] = {0, 0, 240, 200};
    DrawRoom_DrawTilemap(rect, nullptr, tm, 0, 0, 5, 0xFFFFFFFFu);
    GR_Batch_Flush();
    ASSERT_EQ(g_Draws.size(), 2u);
    EXPECT_EQ(g_Draws[0].count, uint32_t(kTilemapChunkQuads * 6));
    EXPECT_EQ(g_Draws[1].count, uint32_t((3000 - kTilemapChunkQuads - 10) * 6));
}

TEST_F(TilemapDevice, CellsPastTheTileCountAreSkippedAndTheFrameWraps) {
    // Tile 3 is past the tile count; tile 2 at frame -1 shows its last frame (3), never a negative one.
    uint32_t cells[3] = {3, 2 | (1u << 28), 0x7FFFF};
    CRoomLayerTilemap tm;
    tm.tileset = index;
    tm.width = 3;
    tm.height = 1;
    tm.cells = cells;
    tm.frame = -1;
    const int32_t rect[4] = {0, 0, 64, 64};
    DrawRoom_DrawTilemap(rect, nullptr, tm, 8, 0, 0, 0xFFFFFFFFu);
    const std::vector<SVertexTCP> v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 6u);
    // Frame entry 3: column 1, row 1 of the tileset; mirrored, so the top-left corner shows the right edge.
    EXPECT_FLOAT_EQ(v[0].x, 12.0f);
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 16);
    EXPECT_FLOAT_EQ(v[0].v, 4.0f / 16);
    EXPECT_FLOAT_EQ(v[1].u, 4.0f / 16);
    // The global mask clears the tile index: nothing drawn.
    GR_Batch_Flush();
    DrawRoom_DrawTilemap(rect, nullptr, tm, 8, 0, 0, 0xFFF80000u);
    EXPECT_EQ(Count(), 0);
    // draw_tile's path: the same rule for one cell.
    DrawRoom_DrawTile(rect, index, 1, 0, 0, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(Count(), 6);
    DrawRoom_DrawTile(rect, index, 3, 0, 0, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(Count(), 6);
}
}  // namespace
