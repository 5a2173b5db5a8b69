// The asset table every asset kind is kept in: indices stay put when a slot is emptied and move down only
// when a slot is erased, names follow their slots (made from the prefix, given, or kept by the asset),
// and the lookups answer for slots holding an asset only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "core/value.h"

namespace {
struct Thing {
    int tag = 0;
    char* name = nullptr;  // for the table whose assets keep their names
    ~Thing() { MemoryManager_Free(name); }
};
std::unique_ptr<Thing> Make(int tag) {
    auto t = std::make_unique<Thing>();
    t->tag = tag;
    return t;
}
std::vector<int> Tags(const AssetTable<Thing>& table) {
    std::vector<int> tags;
    table.ForEach([&](const Thing* t) { tags.push_back(t ? t->tag : -1); });
    return tags;
}

TEST(AssetTable, SlotsKeepTheirIndexUntilErased) {
    AssetTable<Thing> table;
    EXPECT_EQ(table.Append(Make(10), "__new"), 0);
    EXPECT_EQ(table.Append(Make(11), "__new"), 1);
    EXPECT_EQ(table.Append(Make(12), "__new"), 2);
    EXPECT_STREQ(table.Name(1), "__new1");

    table.Remove(1);  // the slot stays, empty
    EXPECT_EQ(Tags(table), (std::vector<int>{10, -1, 12}));
    EXPECT_FALSE(table.Exists(1));
    EXPECT_STREQ(table.Name(1), "<undefined>");
    EXPECT_EQ(table.Find("__new1"), -1);

    // An emptied slot gets an asset back with a name made from its index.
    table.MakeIfEmpty(1, "__again")->tag = 21;
    EXPECT_STREQ(table.Name(1), "__again1");
    EXPECT_EQ(table.MakeIfEmpty(1, "__other")->tag, 21);  // a held slot is left as it is

    table.Erase(0);  // the later slots move down
    EXPECT_EQ(Tags(table), (std::vector<int>{21, 12}));
    EXPECT_STREQ(table.Name(1), "__new2");
    EXPECT_EQ(table.Find("__new2"), 1);

    table.DropLast();
    EXPECT_EQ(table.Count(), 1);
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
}

TEST(AssetTable, LookupsOfBadIndicesAndNames) {
    AssetTable<Thing> table;
    table.Reset(2);
    table.Put(1, Make(5), "hero");
    table.Put(0, Make(4), "hero");  // the first of equal names is found
    for (int32_t bad : {-1, 2, 1 << 30}) {
        EXPECT_EQ(table.Get(bad), nullptr) << bad;
        EXPECT_STREQ(table.Name(bad), "<undefined>") << bad;
        EXPECT_EQ(table.NameAt(bad), nullptr) << bad;
    }
    EXPECT_EQ(table.Find("hero"), 0);
    EXPECT_EQ(table.Find(nullptr), -1);
    EXPECT_EQ(table.Find("villain"), -1);
    table.ForgetNames();  // the assets stay, unnamed
    EXPECT_TRUE(table.Exists(0));
    EXPECT_STREQ(table.Name(0), "<undefined>");
    EXPECT_EQ(table.Find("hero"), -1);
    table.Clear();
}

TEST(AssetTable, AssetsThatKeepTheirOwnNames) {
    AssetTable<Thing, &Thing::name> table;
    auto a = Make(1);
    a->name = String_Duplicate("room_a");
    table.Append(std::move(a));
    table.Append(Make(2));  // unnamed
    EXPECT_STREQ(table.Name(0), "room_a");
    EXPECT_STREQ(table.Name(1), "<undefined>");
    EXPECT_EQ(table.Find("room_a"), 0);

    // A table moved into another frees what the other held and takes the slots.
    AssetTable<Thing, &Thing::name> other;
    other.Append(Make(9));
    other = std::move(table);
    EXPECT_EQ(other.Count(), 2);
    EXPECT_EQ(other.Get(1)->tag, 2);
    other.Clear();
}
}  // namespace
