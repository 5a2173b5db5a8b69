// ObjectLists: which objects each dispatcher visits, and the collision pair table.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "support/world_fixture.h"
#include "core/code.h"
#include "world/event.h"
#include "world/object_type.h"

namespace {
class ObjectLists : public WorldFixture {};

std::vector<int32_t> ListOf(int type, int subtype) {
    const int32_t n = ObjectLists_Count(type, subtype);
    const int32_t* items = ObjectLists_Items(type, subtype);
    return std::vector<int32_t>(items, items + n);
}

TEST_F(ObjectLists, InheritedEventsPutChildrenOnTheListsAndKeyListsStopAt128) {
    const int32_t parent = AddObject("Parent");
    const int32_t child = AddObject("Child", parent);
    const int32_t other = AddObject("Other");
    On(parent, 2, 3);
    On(other, 5, 200);
    On(other, 5, 128);
    On(other, 3, 2);
    ObjectLists_RebuildWith(true);
    EXPECT_EQ(ListOf(2, 3), (std::vector<int32_t>{parent, child}));
    EXPECT_EQ(ListOf(2, 4), std::vector<int32_t>{});
    EXPECT_EQ(ListOf(5, 128), std::vector<int32_t>{other});
    EXPECT_EQ(ObjectLists_Count(5, 200), 0);  // keyboard lists stop at subtype 128
    EXPECT_EQ(ListOf(3, 2), std::vector<int32_t>{other});
    // Rebuilding starts the counts again.
    CEvent* e = Object_Get(parent)->events[2].events[3];
    delete e->code;
    e->code = nullptr;
    ObjectLists_RebuildWith(true);
    EXPECT_EQ(ObjectLists_Count(2, 3), 0);
}

TEST_F(ObjectLists, ThePairTableHoldsOneEntryPerPairAndBothTypesAreFlagged) {
    const int32_t o0 = AddObject("O0");
    AddObject("O1");
    const int32_t o2 = AddObject("O2");
    On(o2, 4, o0);
    ObjectLists_RebuildWith(true);
    ASSERT_EQ(ObjectLists_State().pairCount, 1);
    EXPECT_EQ(ObjectLists_State().pairs[0].a, o2);  // only the higher index has the event: {2, 0}
    EXPECT_EQ(ObjectLists_State().pairs[0].b, o0);
    EXPECT_TRUE(Object_Get(o0)->flags & OBJECT_FLAG_COLLISION_PAIR);
    EXPECT_TRUE(Object_Get(o2)->flags & OBJECT_FLAG_COLLISION_PAIR);
    EXPECT_FALSE(Object_Get(1)->flags & OBJECT_FLAG_COLLISION_PAIR);

    On(o0, 4, o2);
    ObjectLists_RebuildWith(true);
    ASSERT_EQ(ObjectLists_State().pairCount, 1);
    EXPECT_EQ(ObjectLists_State().pairs[0].a, o0);  // the lower index is met first: {0, 2} alone
    EXPECT_EQ(ObjectLists_State().pairs[0].b, o2);

    ObjectLists_RebuildWith(false);  // without the table the flags are still set
    EXPECT_EQ(ObjectLists_State().pairCount, 0);
    EXPECT_TRUE(Object_Get(o2)->flags & OBJECT_FLAG_COLLISION_PAIR);
}
// The pair table follows Object_GetEvent's rule (an event against the other type or one of its
// ancestors, on the type or one of its parents) for random parent forests, parent loops and events
// against missing types included: the same pairs, in the order of a walk over every (i, j).
TEST_F(ObjectLists, ThePairTableHoldsThePairsTheEventLookupFinds) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Object_Init();
        const int32_t n = 2 + int32_t(rng() % 30);
        for (int32_t i = 0; i < n; ++i) AddObject(("T" + std::to_string(i)).c_str());
        for (int32_t i = 0; i < n; ++i) {
            // Mostly a parent below; sometimes above (loops), none, or one that names no type.
            const uint32_t r = rng() % 10;
            Object_Get(i)->parentIndex = r < 5 && i > 0 ? int32_t(rng() % uint32_t(i))
                                         : r < 7      ? int32_t(rng() % uint32_t(n))
                                         : r < 9      ? -1
                                                      : n + 3;
        }
        Object_LinkParents();
        if (n > 3) Object_Delete(int32_t(rng() % uint32_t(n)));  // an index without a type
        const int events = int(rng() % 4);
        for (int k = 0; k < events; ++k) {
            const int32_t owner = int32_t(rng() % uint32_t(n));
            if (Object_Exists(owner)) On(owner, 4, int32_t(rng() % uint32_t(n)));
        }
        std::vector<std::pair<int32_t, int32_t>> expected;
        std::set<std::pair<int32_t, int32_t>> seen;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                if (Object_Exists(i) && Object_GetEvent(Object_Get(i), 4, j) &&
                    seen.insert({std::min(i, j), std::max(i, j)}).second)
                    expected.push_back({i, j});
        ObjectLists_RebuildWith(true);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (int32_t k = 0; k < ObjectLists_State().pairCount; ++k)
            got.push_back({ObjectLists_State().pairs[k].a, ObjectLists_State().pairs[k].b});
        EXPECT_EQ(got, expected);
        for (int32_t i = 0; i < n; ++i) {
            if (!Object_Exists(i)) continue;
            bool paired = false;
            for (const auto& [a, b] : expected) paired = paired || a == i || b == i;
            EXPECT_EQ((Object_Get(i)->flags & OBJECT_FLAG_COLLISION_PAIR) != 0, paired) << i;
        }
    }
}

// The dispatch lists against the event lookup itself, over random parent forests with loops, missing
// parents and a deleted type.
TEST_F(ObjectLists, TheListsHoldTheTypesTheEventLookupFinds) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Object_Init();
        const int32_t n = 2 + int32_t(rng() % 30);
        for (int32_t i = 0; i < n; ++i) AddObject(("T" + std::to_string(i)).c_str());
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t r = rng() % 10;
            Object_Get(i)->parentIndex = r < 6 && i > 0 ? int32_t(rng() % uint32_t(i))
                                         : r < 8      ? int32_t(rng() % uint32_t(n))
                                                      : -1;
        }
        Object_LinkParents();
        if (n > 3) Object_Delete(int32_t(rng() % uint32_t(n)));
        for (int k = 0; k < 12; ++k) {
            const int32_t owner = int32_t(rng() % uint32_t(n));
            const int type = (rng() % 2) ? 2 : 5;
            if (Object_Exists(owner)) On(owner, type, int32_t(rng() % 140));
        }
        ObjectLists_RebuildWith(false);
        for (const auto& [type, last] : {std::pair{2, 12}, std::pair{5, 128}})
            for (int s = 0; s <= 139; ++s) {
                std::vector<int32_t> expected;
                for (int32_t j = 0; s <= last && j < n; ++j)
                    if (Object_Exists(j) && Object_GetEvent(Object_Get(j), type, s)) expected.push_back(j);
                EXPECT_EQ(ListOf(type, s), expected) << type << " " << s;
            }
    }
}
}  // namespace
