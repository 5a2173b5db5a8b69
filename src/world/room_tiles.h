// Legacy tiles of a running room: the array the tile built-ins and the room drawer use (rooms with
// layers keep their tiles in layer elements instead and leave it empty). The capacity grows by 10 per
// step and drops to 0 when the last tile goes. Depths are compared as floats for equality.
#pragma once
#include <cstdint>

class CRoom;
struct RoomTile;

// Appends a copy of the tile with the next tile id; its index.
int32_t RoomTiles_Add(CRoom* room, const RoomTile& tile);
void RoomTiles_Delete(CRoom* room, int32_t index);
int32_t RoomTiles_Find(CRoom* room, int32_t id);  // -1 none
// A tile covers low x <= px < high x and low y <= py < high y of its scaled rectangle.
bool RoomTiles_Contains(const RoomTile& tile, float px, float py);
// Of the tiles at that depth covering the point, the one whose centre is nearest (the lower index of
// equals); -1 none.
int32_t RoomTiles_FindAt(CRoom* room, float depth, float x, float y);
void RoomTiles_DeleteAt(CRoom* room, float depth, float x, float y);
void RoomTiles_DeleteLayer(CRoom* room, float depth);
void RoomTiles_ShowLayer(CRoom* room, float depth, bool visible);
void RoomTiles_ShiftLayer(CRoom* room, float depth, float dx, float dy);
void RoomTiles_SetLayerDepth(CRoom* room, float depth, float newDepth);
// Highest depth first; equal depths keep their order.
void RoomTiles_SortByDepth(CRoom* room);
