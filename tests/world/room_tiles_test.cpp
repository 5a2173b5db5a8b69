// Legacy tiles of a running room: capacity steps, the covered rectangle with flipped scales, the nearest
// tile at a point, layer edits and the stable depth sort.
#include <gtest/gtest.h>

#include "world/room.h"
#include "world/room_tiles.h"

namespace {
RoomTile Tile(float x, float y, int32_t w, int32_t h, float depth, float xscale = 1.0f) {
    RoomTile t;
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.depth = depth;
    t.xscale = xscale;
    return t;
}

TEST(RoomTiles, CapacityGrowsByTenAndFreesWithTheLastTile) {
    CRoom room;
    Room_SetTileCounter(500);
    EXPECT_EQ(RoomTiles_Add(&room, Tile(0, 0, 1, 1, 0)), 0);
    EXPECT_EQ(room.tileCapacity, 10);
    EXPECT_EQ(room.tiles[0].id, 501);
    for (int i = 1; i < 10; ++i) RoomTiles_Add(&room, Tile(0, 0, 1, 1, 0));
    EXPECT_EQ(room.tileCapacity, 10);
    RoomTiles_Add(&room, Tile(0, 0, 1, 1, 0));
    EXPECT_EQ(room.tileCapacity, 20);
    EXPECT_EQ(RoomTiles_Find(&room, 505), 4);
    EXPECT_EQ(RoomTiles_Find(&room, 9999), -1);
    RoomTiles_Delete(&room, 4);
    EXPECT_EQ(room.tileCount, 10);
    EXPECT_EQ(room.tiles[4].id, 506);  // later tiles move down in order
    while (room.tileCount) RoomTiles_Delete(&room, 0);
    EXPECT_EQ(room.tileCapacity, 0);
    RoomTiles_Add(&room, Tile(0, 0, 1, 1, 0));
    EXPECT_EQ(room.tileCapacity, 10);
}

TEST(RoomTiles, FlippedTileCoversTheSpanBelowItsX) {
    const RoomTile t = Tile(100, 0, 16, 8, 0, -1.0f);
    struct Case {
        float px;
        bool inside;
    } cases[] = {{83.9f, false}, {84.0f, true}, {99.9f, true}, {100.0f, false}};
    for (const Case& c : cases) EXPECT_EQ(RoomTiles_Contains(t, c.px, 4), c.inside) << c.px;
}

TEST(RoomTiles, FindAtTakesTheNearestCentreAndTheEarlierOfEquals) {
    CRoom room;
    RoomTiles_Add(&room, Tile(0, 0, 20, 20, 5));   // centre 10,10
    RoomTiles_Add(&room, Tile(4, 4, 12, 12, 5));   // centre 10,10: a tie, the earlier wins
    RoomTiles_Add(&room, Tile(0, 0, 8, 8, 5));     // centre 4,4
    RoomTiles_Add(&room, Tile(0, 0, 8, 8, 6));     // another depth
    EXPECT_EQ(RoomTiles_FindAt(&room, 5, 9, 9), 0);
    EXPECT_EQ(RoomTiles_FindAt(&room, 5, 3, 3), 2);
    EXPECT_EQ(RoomTiles_FindAt(&room, 6, 3, 3), 3);
    EXPECT_EQ(RoomTiles_FindAt(&room, 7, 3, 3), -1);
    RoomTiles_DeleteLayer(&room, 9);  // no tiles at that depth: unchanged
    EXPECT_EQ(room.tileCount, 4);
    RoomTiles_DeleteAt(&room, 5, 3, 3);  // tiles 0 and 2 cover the point; tile 1 starts at 4
    ASSERT_EQ(room.tileCount, 2);
    EXPECT_EQ(room.tiles[0].x, 4.0f);
    RoomTiles_ShiftLayer(&room, 6, 2, 3);
    RoomTiles_ShowLayer(&room, 6, false);
    RoomTiles_SetLayerDepth(&room, 6, 8);
    EXPECT_EQ(room.tiles[1].x, 2.0f);
    EXPECT_EQ(room.tiles[1].y, 3.0f);
    EXPECT_EQ(room.tiles[1].visible, 0);
    EXPECT_EQ(room.tiles[1].depth, 8.0f);
    EXPECT_EQ(room.tiles[0].visible, 1);  // other depths untouched
}

TEST(RoomTiles, SortIsHighestDepthFirstAndStable) {
    CRoom room;
    for (float d : {10.0f, 20.0f, 20.0f, 5.0f}) RoomTiles_Add(&room, Tile(0, 0, 1, 1, d));
    const int32_t firstTwenty = room.tiles[1].id, secondTwenty = room.tiles[2].id;
    RoomTiles_SortByDepth(&room);
    EXPECT_EQ(room.tiles[0].depth, 20.0f);
    EXPECT_EQ(room.tiles[0].id, firstTwenty);
    EXPECT_EQ(room.tiles[1].id, secondTwenty);
    EXPECT_EQ(room.tiles[2].depth, 10.0f);
    EXPECT_EQ(room.tiles[3].depth, 5.0f);
}
}  // namespace
