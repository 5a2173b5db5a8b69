// Skeleton sprites on the null device. Collisions: 1,000 point tests against an instance state whose pose
// does not change (the lazy pose skips the animation and the tests walk the bounding polygons), beside a
// naive point-in-polygon loop over the same world polygons. Drawing: 100 skeletons of 30 region slots
// posed and drawn each frame into the vertex batch, beside a naive loop writing the same triangles there.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "assets/skeleton_sprite.h"
#include "draw/skeleton_draw.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/png_io.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "runner/asset_format.h"

namespace {
constexpr int kSlots = 30;

// A root and 30 bones in a fan, each with a 16 x 16 region and a 4-point bounding box; one 1 s animation
// turning every bone.
std::string Json() {
    std::string j = "{\"bones\": [{\"name\": \"root\"}";
    for (int i = 0; i < kSlots; ++i)
        j += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"root\", \"x\": " + std::to_string(i % 6 * 10) +
             ", \"y\": " + std::to_string(i / 6 * 10) + ", \"rotation\": " + std::to_string(i * 12) + "}";
    j += "], \"slots\": [";
    for (int i = 0; i < kSlots; ++i)
        j += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) + "\", \"bone\": \"b" +
             std::to_string(i) + "\", \"attachment\": \"square\"}";
    j += ", {\"name\": \"hit\", \"bone\": \"root\", \"attachment\": \"box\"}";
    j += "], \"skins\": {\"default\": {";
    for (int i = 0; i < kSlots; ++i)
        j += "\"s" + std::to_string(i) + "\": {\"square\": {\"width\": 16, \"height\": 16}}, ";
    j += "\"hit\": {\"box\": {\"type\": \"boundingbox\", \"vertexCount\": 6, \"vertices\": "
         "[-10, -10, 30, -12, 60, 0, 62, 50, 20, 55, -8, 30]}}}}, \"animations\": {\"spin\": {\"bones\": {";
    for (int i = 0; i < kSlots; ++i)
        j += std::string(i ? ", " : "") + "\"b" + std::to_string(i) +
             "\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 1, \"angle\": 90}]}";
    return j + "}}}}";
}
const char kAtlas[] = "page.png\nsize: 16,16\nsquare\n  xy: 0, 0\n  size: 16, 16\n";

struct Scene {
    std::vector<uint8_t> png;
    std::unique_ptr<CSkeletonSprite> sprite;
    Scene() {
        GR_Display_ResetState();
        GR_Display_SetClientSize(800, 600);
        if (!GR_D3D_Init(nullptr, 800, 600, 0)) std::abort();
        Start_Frame();
        std::vector<uint8_t> px(16 * 16 * 4, 200);
        PNG_Encode(px.data(), 16, 16, &png);
        std::string json = Json(), atlas = kAtlas;
        asset::sprt::SkeletonScramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
        asset::sprt::SkeletonScramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
        std::string error;
        sprite = CSkeletonSprite::FromRecord(reinterpret_cast<const uint8_t*>(json.data()), uint32_t(json.size()),
                                             reinterpret_cast<const uint8_t*>(atlas.data()), uint32_t(atlas.size()),
                                             png.data(), uint32_t(png.size()), 16, 16, &error);
        if (!sprite->IsValid()) std::abort();
        Skeleton_SetYDown(true);
    }
};
Scene& TheScene() {
    static Scene s;
    return s;
}

SkeletonPose At(int32_t frame, float x, float y) {
    SkeletonPose p;
    p.frame = frame;
    p.x = x;
    p.y = y;
    return p;
}

// Point-in-polygon by crossings, the textbook loop.
bool NaiveInside(const std::vector<float>& v, float x, float y) {
    bool in = false;
    const size_t n = v.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

void BM_SkeletonCollidePoint1000(benchmark::State& st) {
    CSkeletonAnimation state(TheScene().sprite.get());
    const SkeletonPose pose = At(7, 100, 100);
    state.UpdatePose(pose, 30);
    int hits = 0;
    for (auto _ : st) {
        for (int i = 0; i < 1000; ++i) hits += state.CollidePoint(pose, 30, float(80 + i % 90), float(80 + i / 10 % 90));
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SkeletonCollidePoint1000);

void BM_NaivePointInPolygon1000(benchmark::State& st) {
    CSkeletonAnimation state(TheScene().sprite.get());
    state.UpdatePose(At(7, 100, 100), 30);
    std::vector<std::vector<float>> polygons;
    for (int32_t i = 0; i < state.Bounds().Count(); ++i) polygons.push_back(state.Bounds().Polygon(i)->vertices);
    int hits = 0;
    for (auto _ : st) {
        for (int i = 0; i < 1000; ++i) {
            const float x = float(80 + i % 90), y = float(80 + i / 10 % 90);
            for (const auto& p : polygons)
                if (NaiveInside(p, x, y)) {
                    ++hits;
                    break;
                }
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_NaivePointInPolygon1000);

// Each frame poses (a new frame: animation, world transforms, bounds) or, with `advance` 0, finds the pose
// unchanged, then writes every slot's triangles.
void SkeletonDraw100(benchmark::State& st, int advance) {
    std::vector<std::unique_ptr<CSkeletonAnimation>> states;
    for (int i = 0; i < 100; ++i) states.push_back(std::make_unique<CSkeletonAnimation>(TheScene().sprite.get()));
    int32_t frame = 3;
    for (auto _ : st) {
        frame += advance;
        for (int i = 0; i < 100; ++i) {
            SkeletonDraw_Pose(*states[size_t(i)], At(frame, float(i % 10 * 80), float(i / 10 * 60)), nullptr);
            SkeletonDraw_Slots(*states[size_t(i)]->Skeleton(), 0xFFFFFF, 1);
        }
        GR_Batch_Flush();
    }
}
void BM_SkeletonDraw100(benchmark::State& st) { SkeletonDraw100(st, 0); }
BENCHMARK(BM_SkeletonDraw100);
void BM_SkeletonPoseAndDraw100(benchmark::State& st) { SkeletonDraw100(st, 1); }
BENCHMARK(BM_SkeletonPoseAndDraw100);

// The same triangles (two per slot, taken once from posed skeletons) written into the batch by a plain
// loop: the cost of the vertices alone.
void BM_NaiveTriangles100(benchmark::State& st) {
    std::vector<float> corners;
    std::vector<std::unique_ptr<CSkeletonAnimation>> states;
    for (int i = 0; i < 100; ++i) {
        states.push_back(std::make_unique<CSkeletonAnimation>(TheScene().sprite.get()));
        states.back()->UpdatePose(At(3, float(i % 10 * 80), float(i / 10 * 60)), 30);
        for (const SkSlot& s : states.back()->Skeleton()->Slots()) {
            if (!s.attachment || s.attachment->type != SkAttachmentType::Region) continue;
            float c[8];
            SkRegion_WorldVertices(*s.attachment, states.back()->Skeleton()->Bones()[size_t(s.bone)], c);
            corners.insert(corners.end(), c, c + 8);
        }
    }
    const SkAtlasPage& page = *TheScene().sprite->Atlas()->Pages()[0];
    CTexture* texture = GR_Texture_GetD3DTexture(page.texture);
    static const int kQuad[6] = {1, 2, 3, 3, 0, 1};
    const float z = GR_Quad_Depth();
    for (auto _ : st) {
        for (size_t q = 0; q + 8 <= corners.size(); q += 8) {
            auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, texture, sizeof(SVertexTCP), 6));
            for (int k = 0; k < 6; ++k)
                v[k] = SVertexTCP{0, 0, 0xFFFFFFFFu, corners[q + 2 * size_t(kQuad[k])], corners[q + 2 * size_t(kQuad[k]) + 1], z};
        }
        GR_Batch_Flush();
    }
}
BENCHMARK(BM_NaiveTriangles100);
}  // namespace
