// Textured quads: a texture (by index) or a texture-page item drawn at a position, scale, rotation,
// colour and alpha, written straight into the vertex batch as SVertexTCP vertices.
#pragma once
#include <cstdint>

struct STexturePageItem;
struct CTexture;

// The draw-state values the writers read: depth, draw alpha, corner ids, the 3-D camera flag and the
// visible room rectangle the tiled writers fill.
void GR_Quad_ResetState();
float GR_Quad_Depth();  // z of every vertex
void GR_Quad_SetDepth(float depth);
float GR_Quad_Alpha();  // the current draw alpha of the simple writers
void GR_Quad_SetAlpha(float alpha);
bool GR_Quad_CornerIds();  // corner id in the lowest bit of red and blue
void GR_Quad_SetCornerIds(bool on);
bool GR_Quad_CameraIs3D();
void GR_Quad_SetCameraIs3D(bool on);
// The room rectangle the tiled writers fill.
void GR_Quad_SetVisibleRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

uint32_t Quad_AlphaRuleA(float alpha);
uint32_t Quad_AlphaRuleB(float alpha);

bool GR_Texture_Draw(int index, float xo, float yo, float x, float y, float xs, float ys, float angle, uint32_t colour,
                     float alpha);
bool GR_Texture_DrawItem(STexturePageItem* item, float xo, float yo, float x, float y, float xs, float ys, float angle,
                         uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int index, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawItemPart(STexturePageItem* item, float left, float top, float w, float h, float x, float y, float xs,
                             float ys, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int index, float left, float top, float w, float h, float x, float y, float xs, float ys,
                            float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool GR_Texture_DrawItemGeneral(STexturePageItem* item, float left, float top, float w, float h, float x, float y,
                                float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha);
bool GR_Texture_DrawItemPos(STexturePageItem* item, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4, uint32_t colour, float alpha);
bool GR_Texture_DrawSimple(int index, float x, float y);
bool GR_Texture_DrawItemSimple(STexturePageItem* item, float x, float y);
bool GR_Texture_DrawTiled(int index, float xo, float yo, float x, float y, float xs, float ys, bool htile, bool vtile,
                          float rx, float ry, float rw, float rh, uint32_t colour, float alpha);
bool GR_Texture_DrawItemTiled(STexturePageItem* item, float xo, float yo, float x, float y, float xs, float ys,
                              bool htile, bool vtile, uint32_t colour, float alpha);
// Corners top-left, top-right, bottom-right, bottom-left (x, y pairs); colours likewise (0xAABBGGRR).
bool GR_Texture_DrawQuad(CTexture* texture, const float corners[8], float u0, float v0, float u1, float v1, uint32_t c1,
                         uint32_t c2, uint32_t c3, uint32_t c4);
