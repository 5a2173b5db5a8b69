// What one view of the room shows: every element of every visible layer (rooms with layers), or the
// instances, legacy tiles and automatically drawn particle systems interleaved by depth (rooms without);
// and the tile and tilemap drawers behind draw_tile and draw_tilemap. rect is the visible room rectangle
// (left, top, right, bottom) that culling uses. Main thread only.
#pragma once
#include <cstdint>

#include "draw/room_draw.h"

struct CRoomLayerElement;
struct CRoomLayerTilemap;

void DrawRoom_DrawLayers(const int32_t rect[4]);
void DrawRoom_DrawLegacyMerged(const int32_t rect[4]);
void DrawRoom_DrawInstancesAndParticles(const int32_t rect[4]);
void DrawRoom_DrawInstances();
// The legacy room's background slots: backgrounds (foreground false) or foregrounds, tiled over rect.
void DrawRoom_DrawBackgrounds(const int32_t rect[4], bool foreground);

// One element as the layer walk draws it; false when the walk of its layer ends there (a deactivated
// instance).
bool DrawRoom_DrawElement(const int32_t rect[4], const CRoomLayer& layer, const CRoomLayerElement& element,
                          DrawEventMemo* memo = nullptr);

// A tilemap: from a layer at the element's position plus the layer offset and the current draw depth; from
// draw_tilemap (layer null) at (x, y) and depth. globalMask: the world's tilemap mask.
void DrawRoom_DrawTilemap(const int32_t rect[4], const CRoomLayer* layer, const CRoomLayerTilemap& tilemap, float x,
                          float y, float depth, uint32_t globalMask);
// One tile cell of a tileset (draw_tile).
void DrawRoom_DrawTile(const int32_t rect[4], int32_t tileset, uint32_t cell, int32_t frame, float x, float y,
                       float depth, uint32_t globalMask);

// The texture corners a cell shows at the screen corners top-left, top-right, bottom-left, bottom-right
// (u, v pairs), from its image's left, top, right, bottom: mirrored (bit 28), then flipped (bit 29), then
// turned a quarter clockwise (bit 30).
void Tile_CornerUVs(uint32_t cell, float left, float top, float right, float bottom, float out[4][2]);
// The visible cells of a map at (X, Y) with tw x th cells of w x h: first and end column, first and end row.
void Tilemap_VisibleCells(const int32_t rect[4], float X, float Y, int32_t tw, int32_t th, int32_t w, int32_t h,
                          int32_t out[4]);
constexpr int32_t kTilemapChunkQuads = 16384 / 6;  // 2730
