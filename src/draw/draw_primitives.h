// Primitive shapes of the draw built-ins turned into vertices of the one vertex batch: points, lines,
// arrows, rectangles, rounded rectangles, triangles, circles and ellipses, the bevelled button, the health
// bar, the clears, and the script-built primitive batch (draw_primitive_begin .. draw_primitive_end).
// Every shape writes straight into batch memory with the white texture and z = the current depth; shapes
// in the draw colour use the packed draw colour as it is, a colour given per call takes the draw alpha.
// Colours are 0xBBGGRR; main thread only.
#pragma once
#include <cstdint>

#include "gfx/batcher.h"

// The primitive batch back to its start: a primitive a game left open is dropped.
void DrawPrimitive_ResetState();

void GR_Draw_Clear(uint32_t colour);  // colour with its alpha byte
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);
uint32_t Colour_MakeRGB(uint8_t r, uint8_t g, uint8_t b);

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
// A line strip through count points (x, y pairs) in the draw colour (paths).
void GR_Draw_LineStrip(const float* xy, int count);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float w);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float w, uint32_t c1, uint32_t c2);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1, uint32_t c2,
                             bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minCol,
                       uint32_t midCol, uint32_t maxCol, int32_t direction, bool showBack, bool showBorder);

// The script-built primitive batch: at most kPrimitiveBatchMax vertices are kept. texture: -1, a texture
// index, or a page-item handle; a value 0..16384 that names no texture is the fatal "Illegal texture supplied.".
constexpr int kPrimitiveBatchMax = 1001;
void GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_PrimitiveEnd();
int GR_Draw_PrimitiveCount();  // vertices stored in the batch
int GR_Draw_PrimitiveTexture();  // texture index of the batch, -1 none
