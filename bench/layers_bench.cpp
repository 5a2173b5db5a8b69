// Room layers beside their plainest peers, in the same run:
// - 10^6 tilemap_get calls through the registry's handler on a 100x100 tilemap, beside a loop reading
//   the same cells from a std::vector<uint32_t> with the same bounds checks;
// - copying a room of 10 layers and 2,000 elements (sprites and tiles) into a running room, beside a
//   std::vector copy of the same records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "runner/gen8_header.h"
#include "draw/world_draw_builtins.h"
#include "world/layers.h"
#include "world/room.h"

namespace {
constexpr int kSide = 100;
constexpr int kReads = 1000000;

void BM_TilemapGetRegistry(benchmark::State& state) {
    MemoryManager_EnablePools();
    Runner_SetHeadless(true);
    GeneralHeader_SetNewerMode(true);
    static bool registered = false;
    if (!registered) {
        LayerFunctions_Register();
        registered = true;
    }
    CRoom* room = new CRoom();
    Room_SetRunning(room);
    CRoomLayer* layer = Layer_Create(room, 0, "tiles");
    CRoomLayerTilemap* tm = Layer_NewTilemap();
    Layer_ResizeTilemap(tm, kSide, kSide);
    for (int i = 0; i < kSide * kSide; ++i) tm->cells[i] = uint32_t(i);
    const int32_t id = Layer_AddElement(room, layer, tm, true);
    int32_t fn = -1;
    Function_Find("tilemap_get", &fn);
    BuiltinHandler handler = nullptr;
    Function_Get(fn, nullptr, &handler, nullptr, nullptr);
    RValue args[3] = {RValue(double(id)), RValue(0.0), RValue(0.0)};
    RValue result;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kReads; ++i) {
            args[1].val = double(i % kSide);
            args[2].val = double((i / kSide) % kSide);
            handler(result, nullptr, nullptr, 3, args);
            sum += result.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
    Room_SetRunning(nullptr);
    delete room;
}
BENCHMARK(BM_TilemapGetRegistry)->Unit(benchmark::kMillisecond);

void BM_TilemapGetVector(benchmark::State& state) {
    std::vector<uint32_t> cells(size_t(kSide) * kSide);
    for (int i = 0; i < kSide * kSide; ++i) cells[size_t(i)] = uint32_t(i);
    const int32_t width = kSide, height = kSide;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kReads; ++i) {
            // The same argument conversions and bounds checks, minus the lookup of the element.
            volatile double ax = double(i % kSide), ay = double((i / kSide) % kSide);
            const int32_t x = int32_t(ax), y = int32_t(ay);
            double v = -1;
            if (x >= 0 && y >= 0 && x < width && y < height) v = double(cells[size_t(y) * size_t(width) + size_t(x)]);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_TilemapGetVector)->Unit(benchmark::kMillisecond);

constexpr int kLayers = 10;
constexpr int kElementsPerLayer = 200;

void BM_RoomCopyLayers(benchmark::State& state) {
    MemoryManager_EnablePools();
    GeneralHeader_SetNewerMode(true);
    CRoom* source = new CRoom();
    for (int l = 0; l < kLayers; ++l) {
        CRoomLayer* layer = Layer_Create(source, l * 10, nullptr);
        for (int e = 0; e < kElementsPerLayer; ++e) {
            if (e % 2) {
                CRoomLayerSprite* s = Layer_NewSprite();
                s->x = float(e);
                Layer_AddElement(source, layer, s, false);
            } else {
                CRoomLayerTile* t = Layer_NewTile();
                t->x = float(e);
                Layer_AddElement(source, layer, t, false);
            }
        }
    }
    CRoom* dest = new CRoom();
    for (auto _ : state) {
        Layer_CopyRoomLayers(dest, source);
        benchmark::DoNotOptimize(dest->layers);
    }
    state.SetItemsProcessed(state.iterations() * kLayers * kElementsPerLayer);
    delete dest;
    delete source;
}
BENCHMARK(BM_RoomCopyLayers)->Unit(benchmark::kMicrosecond);

// The peer: the same records (10 layer records, 2,000 element records of the tile's size) copied as
// vectors.
void BM_RoomCopyVector(benchmark::State& state) {
    struct LayerRecord {
        CRoomLayer layer;
        std::vector<CRoomLayerTile> elements;
    };
    std::vector<LayerRecord> source(kLayers);
    for (LayerRecord& r : source) r.elements.resize(kElementsPerLayer);
    std::vector<LayerRecord> dest;
    for (auto _ : state) {
        dest = source;
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetItemsProcessed(state.iterations() * kLayers * kElementsPerLayer);
}
BENCHMARK(BM_RoomCopyVector)->Unit(benchmark::kMicrosecond);
}  // namespace
