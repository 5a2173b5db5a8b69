// Recorder nodes: the vertices of one model as drawn with one texture, gathered as triangle, line and point
// lists (strips and fans turned into lists once), uploaded once into static GPU vertex buffers and drawn
// from them. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/batcher.h"

struct CTexture;
struct GpuBuffer;

struct RecorderList {
    std::vector<SVertexPNCT> vertices;
    GpuBuffer* gpu = nullptr;
};

struct CRecorderNode {
    uint32_t recordedColour = 0;  // the draw colour at recording with bit 0 cleared
    bool tookColour = false;       // some vertex took the draw colour (else a new draw colour changes nothing)
    int64_t texture = -1;          // the handle it was recorded for
    CTexture* gpuTexture = nullptr;
    RecorderList triangles, lines, points;
    ~CRecorderNode();
};

// Appends a primitive of that kind as list vertices; strips and fans of fewer than 3 vertices and line
// strips of fewer than 2 add nothing.
void GraphicsRecorder_AddPrimitive(CRecorderNode* node, int kind, int count, const SVertexPNCT* vertices);
// Every vertex that took the recorded colour takes `colour` (bit 0 cleared); the GPU copies are remade
// when a vertex changed.
void GraphicsRecorder_Recolour(CRecorderNode* node, uint32_t colour);
// Draws the lists translated by (x, y, z) after the world matrix, with texture repeat on.
void GraphicsRecorder_Draw(CRecorderNode* node, float x, float y, float z);
void GraphicsRecorder_ReleaseBuffers(CRecorderNode* node);
