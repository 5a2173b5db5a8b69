// Finding keys through a large map's index while it grows, shrinks and holds keys whose hashes are 0
// and 1 (the index's free mark and the value it stands for).
#include <map>
#include <string>
#include <vector>

#include "lib/ds_map.h"
#include "lib/ds_test_util.h"

using namespace dstest;

namespace {
class DsMapIndex : public DsFixture {};

// Texts whose checksums are 0 and 1.
constexpr const char* kHashZero = "tag300_Rkip";
constexpr const char* kHashOne = "tag3_:,C/";

struct IndexCase {
    const char* name;
    int buckets;
    bool filledAtOnce;
    int zeroAt, oneAt;  // where among 2000 keys the two texts come
};
}  // namespace

// Every key is found with its value after the adds (through several growths of the index), after
// deleting every third key and one of the two, and after adding them back; keys never added are not.
TEST_F(DsMapIndex, KeysAreFoundThroughGrowthAndDeletes) {
    ASSERT_EQ(CDS_Map::HashKey(Str(kHashZero)), 0u);
    ASSERT_EQ(CDS_Map::HashKey(Str(kHashOne)), 1u);
    const std::vector<IndexCase> cases = {
        {"both before the index", 256, false, 0, 1},
        {"split by growths", 256, false, 3, 1500},
        {"both last", 256, false, 1999, 1998},
        {"one bucket", 1, false, 40, 900},
        {"filled at once", 256, true, 700, 5},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        for (int i = 0; i < 2000; ++i) texts.push_back("key" + std::to_string(i));
        texts[size_t(c.zeroAt)] = kHashZero;
        texts[size_t(c.oneAt)] = kHashOne;
        CDS_Map m(c.buckets);
        std::map<std::string, double> model;
        if (c.filledAtOnce) m.BeginDistinct(int32_t(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i) {
            RValue key = Str(texts[i].c_str()), value = Num(double(i));
            if (c.filledAtOnce) m.TakeDistinct(&key, &value);
            else ASSERT_TRUE(m.Add(key, value));
            model[texts[i]] = double(i);
        }
        if (c.filledAtOnce) m.EndDistinct();
        auto agrees = [&] {
            if (m.Size() != int(model.size())) return false;
            for (const std::string& t : texts) {
                const DsMapEntry* e = m.Find(Str(t.c_str()));
                const auto it = model.find(t);
                if ((e != nullptr) != (it != model.end())) return false;
                if (e && e->value.val != it->second) return false;
            }
            return m.Find(Str("absent")) == nullptr && m.Find(Str("tag300_Rkiq")) == nullptr;
        };
        EXPECT_TRUE(agrees());
        EXPECT_FALSE(m.Add(Str(kHashOne), Num(-1)));
        for (size_t i = 0; i < texts.size(); i += 3) {
            EXPECT_TRUE(m.Delete(Str(texts[i].c_str())));
            model.erase(texts[i]);
        }
        for (const char* t : {kHashZero, kHashOne}) {
            const bool had = model.erase(t) > 0;
            EXPECT_EQ(m.Delete(Str(t)), had);
            EXPECT_TRUE(agrees()) << t;
            EXPECT_TRUE(m.Add(Str(t), Num(-2)));
            model[t] = -2;
        }
        for (size_t i = 0; i < texts.size(); i += 3) {
            EXPECT_EQ(m.Add(Str(texts[i].c_str()), Num(-3)), model.emplace(texts[i], -3).second);
        }
        EXPECT_TRUE(agrees());
    }
}
