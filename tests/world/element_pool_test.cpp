// Element pools keep their growth sequence and reset returned items; the integer-keyed id maps the
// rooms use agree with std::unordered_map under random inserts, overwrites and removals.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "core/hash_map.h"
#include "world/element_pool.h"

namespace {
struct Item {
    int32_t id = 0;
    float scale = 0;
};
void Defaults(Item& i) {
    i.id = -1;
    i.scale = 1.0f;
}

TEST(ElementPool, GrowsByItsGrowthThenDoublesIt) {
    ElementPool<Item> pool(32, Defaults);
    EXPECT_EQ(pool.Available(), 32);
    EXPECT_EQ(pool.Growth(), 32);
    std::vector<Item*> taken;
    for (int i = 0; i < 32; ++i) taken.push_back(pool.Take());
    EXPECT_EQ(pool.Made(), 32);
    taken.push_back(pool.Take());  // the 33rd
    EXPECT_EQ(pool.Made(), 64);
    EXPECT_EQ(pool.Growth(), 64);
    EXPECT_EQ(pool.Available(), 31);
    for (int i = 0; i < 31; ++i) taken.push_back(pool.Take());
    taken.push_back(pool.Take());
    EXPECT_EQ(pool.Made(), 128);
    EXPECT_EQ(pool.Growth(), 128);
    // A returned item comes back with its defaults and is the next one taken.
    Item* a = taken[5];
    a->id = 77;
    a->scale = 3.0f;
    pool.Give(a);
    Item* again = pool.Take();
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->id, -1);
    EXPECT_EQ(again->scale, 1.0f);
}

TEST(IdMaps, AgreeWithUnorderedMap) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 4; ++round) {
        HashMap<int32_t, int32_t> map(128);
        std::unordered_map<int32_t, int32_t> ref;
        const int32_t keySpan = round < 2 ? 300 : 100000;  // dense and sparse ids
        for (int op = 0; op < 20000; ++op) {
            const int32_t key = int32_t(rng() % uint32_t(keySpan));
            const int kind = int(rng() % 10);
            if (kind < 6) {
                const int32_t value = int32_t(rng());
                map.Insert(key, value);
                ref[key] = value;
            } else {
                map.RemoveAt(map.Find(key));
                ref.erase(key);
            }
            ASSERT_EQ(map.Count(), int(ref.size())) << op;
            // The table grows once the count passes 0.6 of the capacity.
            ASSERT_LE(map.Count(), int(float(map.Capacity()) * 0.6f) + 1);
        }
        for (const auto& [k, v] : ref) {
            const int32_t* found = map.FindValue(k);
            ASSERT_NE(found, nullptr) << k;
            EXPECT_EQ(*found, v);
        }
        for (int32_t k = 0; k < 400; ++k) EXPECT_EQ(map.FindValue(k) != nullptr, ref.count(k) == 1) << k;
    }
}

TEST(IdMaps, GrowthAtSixTenths) {
    HashMap<int32_t, int32_t> map(128);
    for (int32_t k = 0; k <= 76; ++k) map.Insert(k, k);  // 77 entries: above 76 (128 x 0.6) only now
    EXPECT_EQ(map.Capacity(), 128);
    map.Insert(77, 77);
    EXPECT_EQ(map.Capacity(), 256);
    map.Insert(3, 300);  // an overwrite keeps the count
    EXPECT_EQ(map.Count(), 78);
    EXPECT_EQ(*map.FindValue(3), 300);
}
}  // namespace
