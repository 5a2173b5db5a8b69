// Immediate-mode three-dimensional primitives and the ready-made shapes built from them. One builder
// collects the vertices of the open primitive (1000 at most; a full builder hands its piece on and the
// primitive goes on seamlessly); its end hands the primitive to the vertex batch, or to the recorder node
// that is being recorded. Main thread only.
#pragma once
#include <cstdint>

#include "gfx/batcher.h"

struct CRecorderNode;

constexpr int kPrimitiveBuilderSize = 1000;

// A texture handle: -1 none, a texture index or a page-item handle (others draw untextured).
void GR_3D_PrimitiveBegin(int kind, int64_t texture);
void GR_3D_PrimitiveEnd();

// One vertex; the optional parts are given by the flags. Without a colour the vertex takes the draw colour
// (bit 0 cleared, which marks it for recolouring); with one it takes it with bit 0 set.
enum { V3D_NORMAL = 1, V3D_TEXTURE = 2, V3D_COLOUR = 4 };
struct Vertex3DArgs {
    float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0, u = 0, v = 0;
    int32_t colour = 0;
    float alpha = 1.0f;
};
void GR_3D_AddVertex(int flags, const Vertex3DArgs& a);
// Packed colour of a vertex given a colour and an alpha.
uint32_t GR_3D_VertexColour(int32_t colour, float alpha);

// The shapes; steps are clamped to 3..128.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                        bool closed, int32_t steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                    bool closed, int32_t steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                         int32_t steps);
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v);
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v);

// While set, primitive ends go to this node instead of the batch.
void GR_3D_SetRecordTarget(CRecorderNode* node);
// The open primitive's vertices as collected (for the read-outs of tests and tools).
int GR_3D_BuilderCount();
const SVertexPNCT* GR_3D_BuilderVertices();
void Primitives3D_ResetState();
