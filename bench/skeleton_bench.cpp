// Skeletons: one frame of a 60-bone skeleton playing three animations on three tracks (update, apply and
// world transforms), beside a naive loop multiplying 60 precomputed local 2-D matrices down the same
// hierarchy, the floor any runtime must pay for the transforms alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

namespace {
constexpr int kBones = 60;

// Bone i hangs from bone (i - 1) / 2; animation k rotates and moves every third bone from k, with
// linear, stepped and Bezier keys. With `ownTimes`, each bone's rotation keys fall at times of its own, as
// when an animator keyed bones one by one, so that no two bones share a key search.
std::string BenchSkeletonJson(bool ownTimes = false) {
    std::string j = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i < kBones; ++i)
        j += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string((i - 1) / 2) +
             "\", \"x\": 12, \"rotation\": " + std::to_string(i * 7 % 90) + ", \"scaleX\": 1.01}";
    j += "], \"animations\": {";
    for (int k = 0; k < 3; ++k) {
        j += std::string(k ? ", " : "") + "\"a" + std::to_string(k) + "\": {\"bones\": {";
        bool first = true;
        for (int i = k; i < kBones; i += 3) {
            const std::string mid = ownTimes ? std::to_string(0.3 + 0.01 * i) : "0.5";
            j += std::string(first ? "" : ", ") + "\"b" + std::to_string(i) + "\": {\"rotate\": [" +
                 "{\"time\": 0, \"angle\": 0, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": " + mid + ", \"angle\": 40}, " +
                 "{\"time\": 1, \"angle\": -20, \"curve\": \"stepped\"}, {\"time\": 2, \"angle\": 0}], " +
                 "\"translate\": [{\"time\": 0, \"x\": 0, \"y\": 0}, {\"time\": 2, \"x\": 5, \"y\": -3}]}";
            first = false;
        }
        j += "}}";
    }
    return j + "}}";
}

struct BenchSkeleton {
    std::unique_ptr<SkSkeletonData> data;
    std::unique_ptr<SkSkeleton> skeleton;
    std::unique_ptr<SkAnimationStateData> stateData;
    std::unique_ptr<SkAnimationState> state;
    explicit BenchSkeleton(bool ownTimes = false) {
        const std::string json = BenchSkeletonJson(ownTimes);
        std::string error;
        data = SkSkeletonData_ReadJson(json.data(), json.size(), nullptr, &error);
        if (!data) std::abort();
        skeleton = std::make_unique<SkSkeleton>(data.get());
        stateData = std::make_unique<SkAnimationStateData>(data.get());
        state = std::make_unique<SkAnimationState>(stateData.get());
        for (int k = 0; k < 3; ++k) state->SetAnimation(k, data->animations[size_t(k)].get(), true);
    }
};

// Each side's frame is a function of its own, placed on a cache line, so that where the loop falls in the
// binary moves neither side's figure.
[[gnu::noinline, gnu::aligned(64)]] void SkeletonFrame(BenchSkeleton& b) {
    b.state->Update(1.0f / 60);
    b.state->Apply(*b.skeleton);
    b.skeleton->UpdateWorldTransform();
}

void BM_SkeletonUpdateApplyWorld(benchmark::State& st) {
    BenchSkeleton b;
    for (auto _ : st) {
        SkeletonFrame(b);
        benchmark::DoNotOptimize(b.skeleton->Bones().back().worldX);
    }
}
BENCHMARK(BM_SkeletonUpdateApplyWorld);

// The same frame where nothing is shared: every bone keys its rotations at times of its own, and track 0
// changes animation every half second with a 0.2 s mix, so that for most of the frames two animations
// are applied there.
void BM_SkeletonOwnKeyTimesAndMixing(benchmark::State& st) {
    BenchSkeleton b(true);
    const SkAnimation* anims[2] = {b.data->animations[0].get(), b.data->animations[1].get()};
    b.stateData->SetMix(anims[0], anims[1], 0.2f);
    b.stateData->SetMix(anims[1], anims[0], 0.2f);
    int frame = 0;
    for (auto _ : st) {
        if (++frame % 30 == 0) b.state->SetAnimation(0, anims[frame / 30 % 2], true);
        SkeletonFrame(b);
        benchmark::DoNotOptimize(b.skeleton->Bones().back().worldX);
    }
}
BENCHMARK(BM_SkeletonOwnKeyTimesAndMixing);

// The world transforms alone, for the share of the frame they take.
[[gnu::noinline, gnu::aligned(64)]] void SkeletonWorld(SkSkeleton& skeleton) { skeleton.UpdateWorldTransform(); }

void BM_SkeletonWorldOnly(benchmark::State& st) {
    BenchSkeleton b;
    for (auto _ : st) {
        SkeletonWorld(*b.skeleton);
        benchmark::DoNotOptimize(b.skeleton->Bones().back().worldX);
    }
}
BENCHMARK(BM_SkeletonWorldOnly);

struct NaiveMatrix {
    float a, b, c, d, x, y;
};

[[gnu::noinline, gnu::aligned(64)]] void NaiveWorld(const NaiveMatrix* local, NaiveMatrix* world) {
    world[0] = local[0];
    for (int i = 1; i < kBones; ++i) {
        const NaiveMatrix& p = world[size_t((i - 1) / 2)];
        const NaiveMatrix& l = local[size_t(i)];
        world[size_t(i)] = {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d, p.c * l.a + p.d * l.c,
                            p.c * l.b + p.d * l.d, p.a * l.x + p.b * l.y + p.x, p.c * l.x + p.d * l.y + p.y};
    }
}

void BM_NaivePrecomputedMatrices(benchmark::State& st) {
    std::vector<NaiveMatrix> local(kBones), world(kBones);
    for (int i = 0; i < kBones; ++i) {
        const double r = (i * 7 % 90) * M_PI / 180;
        local[size_t(i)] = {float(std::cos(r) * 1.01), float(-std::sin(r)), float(std::sin(r) * 1.01), float(std::cos(r)),
                            i ? 12.0f : 0.0f, 0.0f};
    }
    for (auto _ : st) {
        NaiveWorld(local.data(), world.data());
        benchmark::DoNotOptimize(world.back().x);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NaivePrecomputedMatrices);

}  // namespace
