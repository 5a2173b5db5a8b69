/*
 * Keeps a room's tile vector, tileCount, tileCapacity and lastTileIndex in step while tiles are
 * added, found, changed and removed. Lookup by id first tries lastTileIndex, the position of the
 * last tile added or found; removal and sorting put it back to -1 because they move tiles. The
 * per-depth functions scan the whole array, and the two that delete share KeepOnly, which rebuilds
 * it. An index therefore holds only until the next removal or sort, while an id stays with its
 * tile.
 */
#include "world/room_tiles.h"

#include <algorithm>
#include <utility>

#include "world/room.h"

namespace {
void SetCapacity(CRoom* room, int32_t n) {
    room->tileCapacity = n;
    if (n == 0) {
        // clear() would keep the memory block; swapping with an empty temporary releases it.
        std::vector<RoomTile>().swap(room->tiles);
        return;
    }
    room->tiles.reserve(size_t(n));
}

template <typename Keep>
void KeepOnly(CRoom* room, Keep keep) {
    // One pass collects the survivors in their old order. When nothing was dropped, the array and
    // lastTileIndex stay untouched.
    std::vector<RoomTile> kept;
    for (const RoomTile& t : room->tiles)
        if (keep(t)) kept.push_back(t);
    if (kept.size() == room->tiles.size()) return;
    room->tiles = std::move(kept);
    room->tileCount = int32_t(room->tiles.size());
    room->lastTileIndex = -1;
    if (room->tileCount == 0) SetCapacity(room, 0);
}
}  // namespace

int32_t RoomTiles_Add(CRoom* room, const RoomTile& tile) {
    if (room->tileCount >= room->tileCapacity) SetCapacity(room, room->tileCount + 10);
    room->tiles.push_back(tile);
    room->tiles.back().id = Room_NextTileId();
    // The old count is the new tile's index: with 3 tiles it gets index 3 and the count becomes 4.
    room->lastTileIndex = room->tileCount++;
    return room->lastTileIndex;
}

void RoomTiles_Delete(CRoom* room, int32_t index) {
    if (index < 0 || index >= room->tileCount) return;
    room->tiles.erase(room->tiles.begin() + index);
    --room->tileCount;
    room->lastTileIndex = -1;
    if (room->tileCount == 0) SetCapacity(room, 0);
}

int32_t RoomTiles_Find(CRoom* room, int32_t id) {
    const int32_t hint = room->lastTileIndex;
    // The remembered index is checked for range and id, so a stale one costs only the scan below.
    if (hint >= 0 && hint < room->tileCount && room->tiles[size_t(hint)].id == id) return hint;
    for (int32_t i = 0; i < room->tileCount; ++i)
        if (room->tiles[size_t(i)].id == id) return room->lastTileIndex = i;
    return -1;
}

bool RoomTiles_Contains(const RoomTile& t, float px, float py) {
    float x0 = t.x, x1 = t.x + float(t.width) * t.xscale;
    float y0 = t.y, y1 = t.y + float(t.height) * t.yscale;
    // A negative scale puts the far edge first: x 100, width 32, xscale -1 gives 100 and 68,
    // swapped to cover 68 up to but not including 100.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    return x0 <= px && px < x1 && y0 <= py && py < y1;
}

int32_t RoomTiles_FindAt(CRoom* room, float depth, float x, float y) {
    int32_t best = -1;
    float bestDistance = 3.4028235e38f;
    for (int32_t i = 0; i < room->tileCount; ++i) {
        const RoomTile& t = room->tiles[size_t(i)];
        if (t.depth != depth || !RoomTiles_Contains(t, x, y)) continue;
        // Offset from the point to the tile's centre; squared distances are enough for comparing.
        // For x 20, 32 wide tiles at x 0 and 16 give -4 and 12, so the first is nearer across.
        const float cx = t.x + float(t.width) * t.xscale * 0.5f - x;
        const float cy = t.y + float(t.height) * t.yscale * 0.5f - y;
        const float d = cx * cx + cy * cy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void RoomTiles_DeleteAt(CRoom* room, float depth, float x, float y) {
    KeepOnly(room, [&](const RoomTile& t) { return !(t.depth == depth && RoomTiles_Contains(t, x, y)); });
}

void RoomTiles_DeleteLayer(CRoom* room, float depth) {
    KeepOnly(room, [&](const RoomTile& t) { return t.depth != depth; });
}

void RoomTiles_ShowLayer(CRoom* room, float depth, bool visible) {
    for (RoomTile& t : room->tiles)
        if (t.depth == depth) t.visible = visible ? 1 : 0;
}

void RoomTiles_ShiftLayer(CRoom* room, float depth, float dx, float dy) {
    for (RoomTile& t : room->tiles)
        if (t.depth == depth) {
            t.x += dx;
            t.y += dy;
        }
}

void RoomTiles_SetLayerDepth(CRoom* room, float depth, float newDepth) {
    // Only the depth value changes; the tiles keep their indexes, so lastTileIndex stays valid.
    for (RoomTile& t : room->tiles)
        if (t.depth == depth) t.depth = newDepth;
}

void RoomTiles_SortByDepth(CRoom* room) {
    std::stable_sort(room->tiles.begin(), room->tiles.end(),
                     [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; });
    room->lastTileIndex = -1;
}
