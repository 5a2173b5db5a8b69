// Worker threads build maps through the locked helpers while the main thread runs map built-ins.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lib/ds_map.h"

#include "lib/ds_test_util.h"

using namespace dstest;

class DsThreads : public DsFixture {};

TEST_F(DsThreads, LockedHelpersBesideMapBuiltins) {
    constexpr int kThreads = 4, kMaps = 40, kKeys = 25;
    std::atomic<int> done{0};
    // The outer vector has its full size before any thread starts, and each worker appends only to
    // its own inner vector, so no lock is needed.
    std::vector<std::vector<int32_t>> made(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t, &made, &done] {
            for (int i = 0; i < kMaps; ++i) {
                const int32_t m = static_cast<int32_t>(DsMap_CreateLocked());
                for (int k = 0; k < kKeys; ++k) {
                    const std::string key = "k" + std::to_string(k);
                    // Odd keys hold their number and even keys the text "v", which is why "k3"
                    // must read back as 3 below.
                    if (k & 1) DsMap_AddRealLocked(m, key.c_str(), k);
                    else DsMap_AddStringLocked(m, key.c_str(), "v");
                }
                made[t].push_back(m);
            }
            done.fetch_add(1);
        });
    // The main thread creates, fills, walks and destroys maps of its own meanwhile.
    int rounds = 0;
    // Runs until all workers have finished and for at least 50 rounds, even if the workers are
    // quick.
    while (done.load() < kThreads || rounds < 50) {
        const RValue m = Call(F_ds_map_create, {});
        for (int k = 0; k < 10; ++k) Call(F_ds_map_add, {m, Num(k), Str("x")});
        int walked = 0;
        for (RValue key = Call(F_ds_map_find_first, {m}); key.kind != VALUE_UNDEFINED;
             key = Call(F_ds_map_find_next, {m, key}))
            ++walked;
        EXPECT_EQ(walked, 10);
        // These indexes may belong to any thread at that moment. The answer depends on timing and
        // is ignored; only the concurrent table access matters.
        for (int i = 0; i < 8; ++i) Call(F_ds_exists, {Num(i), Num(ds_type_map)});
        Call(F_ds_map_destroy, {m});
        ++rounds;
    }
    // Joining first makes the workers' lists complete and visible here.
    for (auto& w : workers) w.join();
    std::vector<bool> seen(static_cast<size_t>(DS_MapTable().count), false);
    for (const auto& list : made)
        for (int32_t m : list) {
            // The 160 worker maps are never destroyed during the run, so their indexes must all
            // differ.
            ASSERT_FALSE(seen[static_cast<size_t>(m)]) << "one index handed out twice";
            seen[static_cast<size_t>(m)] = true;
            EXPECT_EQ(Call(F_ds_map_size, {Num(m)}).val, kKeys);
            EXPECT_EQ(Call(F_ds_map_find_value, {Num(m), Str("k3")}).val, 3);
        }
}
