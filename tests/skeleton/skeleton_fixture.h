// The hand-written skeleton the runtime's tests share (tests/fixtures/skeleton/chain.*), its atlas with
// counted texture calls, and the file reader they load it with.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "skeleton/skeleton_atlas.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

inline std::string SkFixtureText(const char* name) {
    std::ifstream in(std::string(QD_SOURCE_DIR) + "/tests/fixtures/skeleton/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct SkTextureCounts {
    int created = 0, disposed = 0;
    std::string lastPath;
};

inline SkAtlasCallbacks SkCountingCallbacks(SkTextureCounts* counts) {
    SkAtlasCallbacks cb;
    cb.context = counts;
    cb.createTexture = [](void* ctx, SkAtlasPage& page, const char* path) {
        auto* c = static_cast<SkTextureCounts*>(ctx);
        page.texture = 100 + c->created++;
        c->lastPath = path;
    };
    cb.disposeTexture = [](void* ctx, SkAtlasPage&) { ++static_cast<SkTextureCounts*>(ctx)->disposed; };
    return cb;
}

// The chain skeleton: root, b1 (10 along root, turned 90), b2 (10 along b1, x scale 2).
struct SkChain {
    SkTextureCounts counts;
    std::unique_ptr<SkAtlas> atlas;
    std::unique_ptr<SkSkeletonData> data;
    std::string error;

    SkChain() {
        const std::string a = SkFixtureText("chain.atlas"), j = SkFixtureText("chain.json");
        atlas = SkAtlas_Read(a.data(), a.size(), "", SkCountingCallbacks(&counts), &error);
        if (atlas) data = SkSkeletonData_ReadJson(j.data(), j.size(), atlas.get(), &error);
    }
};

// Runs `body` with world transforms and animations on the baseline build and again on the AVX2 build where
// the processor has it, then allows the AVX2 build again, as the program starts.
template <class Body>
void SkForEachBuild(Body body) {
    for (const bool avx2 : {false, true}) {
        if (Skeleton_UseAvx2(avx2) != avx2) continue;  // no AVX2 here: the baseline build only
        SCOPED_TRACE(avx2 ? "AVX2 build" : "baseline build");
        body();
    }
    Skeleton_UseAvx2(true);
}

// The y-down switch back to y up when a test ends, whatever it set.
struct SkYUpGuard {
    ~SkYUpGuard() { Skeleton_SetYDown(false); }
};

// A small generator of our own, so that every run mutates the same way.
// Byte flips, cuts, copies and insertions of structural characters.
struct SkMutator {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    size_t Below(size_t n) { return n ? Next() % n : 0; }

    std::string Mutate(const std::string& text) {
        static const char kBytes[] = "{}[],:\"0123456789.-e \n\tabnrtf";
        std::string s = text;
        const int edits = 1 + int(Below(4));
        for (int k = 0; k < edits && !s.empty(); ++k) {
            const size_t at = Below(s.size());
            switch (Below(6)) {
            case 0: s[at] = kBytes[Below(sizeof kBytes - 1)]; break;
            case 1: s[at] = char(Next()); break;
            case 2: s.erase(at, 1 + Below(16)); break;
            case 3: s.insert(at, s.substr(Below(s.size()), 1 + Below(32))); break;
            case 4: s.resize(at); break;
            default: s.insert(at, 1, kBytes[Below(sizeof kBytes - 1)]); break;
            }
        }
        return s;
    }
};
