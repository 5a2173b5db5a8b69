// Clearing and destroying maps: every key and value a map holds is let go of exactly once, whichever way
// its entries came in (added, deleted and added again, filled at once), and the structures its marked
// values name are destroyed.
#include <functional>
#include <vector>

#include "core/ref_array.h"
#include "lib/ds_map.h"
#include "lib/ds_test_util.h"

using namespace dstest;

namespace {
class DsMapClear : public DsFixture {};

int32_t Holders(const RValue& v) { return v.pRefString->refCount; }

struct ClearCase {
    const char* name;
    int keys;
    std::function<void(CDS_Map&, const std::vector<RValue>&, const std::vector<RValue>&)> fill;
};

void AddAll(CDS_Map& m, const std::vector<RValue>& keys, const std::vector<RValue>& values) {
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(m.Add(keys[i], values[i]));
}
void AddDeleteAddAgain(CDS_Map& m, const std::vector<RValue>& keys, const std::vector<RValue>& values) {
    AddAll(m, keys, values);
    for (size_t i = 0; i < keys.size(); i += 2) ASSERT_TRUE(m.Delete(keys[i]));
    for (size_t i = 0; i < keys.size(); i += 4) ASSERT_TRUE(m.Add(keys[i], values[i]));  // on nodes given back
}
}  // namespace

// The test holds each text once; the map holds the texts of the entries it keeps once more. Cleared
// (and destroyed after a refill), it holds none, and the texts of deleted entries went back at once.
TEST_F(DsMapClear, EveryKeyAndValueIsLetGoOfOnce) {
    const std::vector<ClearCase> cases = {
        {"small", 6, AddAll},
        {"added", 3000, AddAll},
        {"deleted and added again", 3000, AddDeleteAddAgain},
        // Large enough for each bucket's nodes to come in runs.
        {"many", 20000, AddAll},
        {"many deleted and added again", 20000, AddDeleteAddAgain},
        {"filled at once", 3000,
         [](CDS_Map& m, const std::vector<RValue>& k, const std::vector<RValue>& v) {
             m.BeginDistinct(int32_t(k.size()) + 5);  // the rest of the block stays unused
             for (size_t i = 0; i < k.size(); ++i) {
                 RValue key = k[i], value = v[i];
                 m.TakeDistinct(&key, &value);
             }
             m.EndDistinct();
             ASSERT_TRUE(m.Delete(k[7]));
         }},
        {"beside an array value", 3000,
         [](CDS_Map& m, const std::vector<RValue>& k, const std::vector<RValue>& v) {
             AddAll(m, k, v);
             RValue array = Undef();
             *Array_GetWritableElement(&array, 3) = Num(1);
             ASSERT_TRUE(m.Add(Str("array"), array));
         }},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> keys, values;
        for (int i = 0; i < c.keys; ++i) {
            keys.push_back(Str(("key " + std::to_string(i)).c_str()));
            values.push_back(Str(("value " + std::to_string(i)).c_str()));
        }
        auto held = [&](const CDS_Map& m) {
            for (size_t i = 0; i < keys.size(); ++i) {
                const int32_t expected = m.Find(keys[i]) ? 2 : 1;
                if (Holders(keys[i]) != expected || Holders(values[i]) != expected) return false;
            }
            return true;
        };
        {
            CDS_Map m;
            c.fill(m, keys, values);
            EXPECT_TRUE(held(m));
            m.Clear();
            EXPECT_EQ(m.Size(), 0);
            EXPECT_EQ(m.FindFirst(), nullptr);
            EXPECT_TRUE(held(m));
            c.fill(m, keys, values);  // a cleared map takes entries as a new one
            EXPECT_TRUE(held(m));
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(Holders(keys[i]), 1) << i;
            ASSERT_EQ(Holders(values[i]), 1) << i;
        }
    }
}

// Among many plain entries, the maps that marked values name are destroyed with the map that holds
// them; an unmarked number that happens to equal a map's index names nothing.
TEST_F(DsMapClear, MarkedValuesAmongManyAreDestroyed) {
    const int32_t inner = DsMap_CreateFromPairs(0, nullptr), other = DsMap_CreateFromPairs(0, nullptr);
    CDS_Map m;
    for (int i = 0; i < 500; ++i) m.Add(Str(("k" + std::to_string(i)).c_str()), Str("text"));
    RValue marked = Num(inner);
    marked.kind |= KIND_MARK_MAP;
    m.Add(Str("inner"), marked);
    m.Add(Str("plain"), Num(other));
    m.Clear();
    EXPECT_EQ(DsMap_Lookup(inner), nullptr);
    EXPECT_NE(DsMap_Lookup(other), nullptr);
}
