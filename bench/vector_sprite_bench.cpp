// Vector sprites on the null device: a frame of 2,000 solid triangles (10 display objects of one
// 200-triangle shape) drawn by the sprite's frame drawer, beside the same triangles transformed once
// ahead of time and written into the vertex batch by a plain loop (the cost of the vertices alone).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "assets/sprite.h"
#include "assets/vector_shape.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "vector_sprite_scene.h"

namespace {
void BM_VectorFrame2000Triangles(benchmark::State& st) {
    CSprite& s = TheFixture().sprite;
    for (auto _ : st) {
        s.SpriteDrawVector(0, 0, 0, 10, 10, 1, 1, 15, 0xFFFFFF, 1);
        GR_Batch_Flush();
    }
    st.SetItemsProcessed(st.iterations() * kObjects * kTrianglesPerShape);
}
BENCHMARK(BM_VectorFrame2000Triangles);

// The frame's triangles transformed once, then written into the batch as the drawer writes them.
void BM_NaivePretransformedTriangles2000(benchmark::State& st) {
    CSprite& s = TheFixture().sprite;
    const VectorMesh& m = s.vectorItems[0]->subShapes[0].meshes[0];
    const float* p = m.Positions();
    std::vector<SVertexPC> verts;
    const float z = GR_Quad_Depth();
    for (int o = 0; o < kObjects; ++o)
        for (uint32_t w : m.arrays[MESH_TRIANGLES]) {
            const uint32_t i = w & 0xFFFF;
            verts.push_back(SVertexPC{10 + p[2 * i] * 0.05f, 10 + (p[2 * i + 1] + float(o * 420)) * 0.05f, z, 0xFFFFFFFFu});
        }
    CTexture* white = GR_Texture_GetD3DTexture(GR_D3D_WhiteTexture());
    const size_t perObject = verts.size() / kObjects;
    for (auto _ : st) {
        for (int o = 0; o < kObjects; ++o) {
            auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, white, sizeof(SVertexPC), int(perObject)));
            for (size_t k = 0; k < perObject; ++k) v[k] = verts[size_t(o) * perObject + k];
        }
        GR_Batch_Flush();
    }
    st.SetItemsProcessed(st.iterations() * kObjects * kTrianglesPerShape);
}
BENCHMARK(BM_NaivePretransformedTriangles2000);
}  // namespace
