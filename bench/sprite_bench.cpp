// Sprites: precise collision of two rotated 64 x 64 sprites that do not touch (the whole overlap is
// searched), beside a naive per-pixel loop that takes its own sine and cosine for every pixel; and
// loading 10,000 SPRT records, beside inserting their names into a std::unordered_map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/memory_manager.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"

namespace {
constexpr int kSide = 64;
constexpr float kAngle = 30.0f;
constexpr int kX = 200, kY = 150;

// A 64 x 64 sprite with origin at its centre whose mask is set where `on` says.
void MakeMaskSprite(CSprite* s, bool (*on)(int x, int y)) {
    s->width = s->height = kSide;
    s->xOrigin = s->yOrigin = kSide / 2;
    s->frameCount = 1;
    s->masks = static_cast<CollisionMask*>(QD_ALLOC(sizeof(CollisionMask), true));
    s->masks[0].size = kSide * kSide;
    s->masks[0].bytes = static_cast<uint8_t*>(QD_ALLOC(kSide * kSide, true));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) s->masks[0].bytes[y * kSide + x] = on(x, y);
    s->maskCount = 1;
    s->masksUnpacked = 1;
}

// Both at the same place and angle: A is set only in its left columns, B only in its right columns, so
// no pixel of the overlap is set in both. The box is the rotated image's bounds.
struct Pair {
    CSprite a, b;
    SpriteRect box;
    Pair() {
        MakeMaskSprite(&a, [](int x, int) { return x < 20; });
        MakeMaskSprite(&b, [](int x, int) { return x >= 44; });
        const double r = std::ceil(std::sqrt(2.0) * kSide / 2);
        box = {kX - int(r), kY - int(r), kX + int(r), kY + int(r)};
    }
};

// The peer: every pixel of the overlap mapped into both frames with sine and cosine taken per pixel.
bool NaiveCollision(const CSprite& a, const CSprite& b, const SpriteRect& o) {
    for (int i = o.left; i <= o.right; ++i)
        for (int j = o.top; j <= o.bottom; ++j) {
            const CSprite* s[2] = {&a, &b};
            bool set[2];
            for (int k = 0; k < 2; ++k) {
                const double phi = kAngle * -M_PI / 180.0;
                const double c = std::cos(phi), sn = std::sin(phi);
                const double du = i - kX, dv = j - kY;
                const double fx = du * c + dv * sn + s[k]->xOrigin, fy = dv * c - du * sn + s[k]->yOrigin;
                set[k] = fx >= 0 && fx < kSide && fy >= 0 && fy < kSide &&
                         s[k]->masks[0].bytes[int(fy) * kSide + int(fx)];
            }
            if (set[0] && set[1]) return true;
        }
    return false;
}

void BM_PreciseCollision(benchmark::State& state) {
    Pair p;
    for (auto _ : state) {
        const bool hit = p.a.PreciseCollision(0, p.box, kX, kY, 1, 1, kAngle, &p.b, 0, p.box, kX, kY, 1, 1, kAngle);
        benchmark::DoNotOptimize(hit);
        if (hit) state.SkipWithError("the sprites touch");
    }
    state.counters["pixels"] = double(p.box.right - p.box.left + 1) * (p.box.bottom - p.box.top + 1);
}
BENCHMARK(BM_PreciseCollision)->Unit(benchmark::kMicrosecond);

void BM_PreciseCollisionNaivePeer(benchmark::State& state) {
    Pair p;
    for (auto _ : state) {
        const bool hit = NaiveCollision(p.a, p.b, p.box);
        benchmark::DoNotOptimize(hit);
        if (hit) state.SkipWithError("the sprites touch");
    }
}
BENCHMARK(BM_PreciseCollisionNaivePeer)->Unit(benchmark::kMicrosecond);

// ---- loading 10,000 sprite records ----
constexpr int kSprites = 10000;

struct SpriteFile {
    std::vector<uint8_t> bytes;
    ChunkContext chunk{};
    std::vector<std::string> names;
    SpriteFile() {
        packer::AssetWriter w;
        const int item = w.AddTexturePageItem({0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0});
        for (int i = 0; i < kSprites; ++i) {
            packer::SpriteSpec s;
            s.name = "spr_generated_" + std::to_string(i);
            s.width = s.height = 16;
            s.frames = {item};
            w.AddSprite(s);
            names.push_back(s.name);
        }
        bytes = w.Build();
        for (size_t at = asset::kFormHeaderSize; at + 8 <= bytes.size();) {
            const uint32_t tag = asset::LoadU32(&bytes[at]), len = asset::LoadU32(&bytes[at + 4]);
            if (tag == asset::kTagSPRT) chunk = {bytes.data(), uint32_t(bytes.size()), &bytes[at + 8], len, uint32_t(at + 8), tag};
            at += 8 + len;
        }
        GeneralHeader_SetNewerMode(true);
    }
};

void BM_SpriteLoad10000(benchmark::State& state) {
    static SpriteFile file;
    for (auto _ : state) {
        if (!Sprite_Load(file.chunk)) state.SkipWithError("the chunk did not load");
        benchmark::DoNotOptimize(Sprite_Count());
        state.PauseTiming();
        Sprite_ClearTable();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpriteLoad10000)->Unit(benchmark::kMicrosecond);

void BM_SpriteLoad10000UnorderedMapPeer(benchmark::State& state) {
    static SpriteFile file;
    std::unordered_map<std::string, int> map;
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i) map.emplace(file.names[size_t(i)], i);
        benchmark::DoNotOptimize(map.size());
        state.PauseTiming();
        map = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpriteLoad10000UnorderedMapPeer)->Unit(benchmark::kMicrosecond);
}  // namespace
