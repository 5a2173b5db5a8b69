// ObjectLists: which objects each dispatcher visits, and the collision pair table.
#include <gtest/gtest.h>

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
}  // namespace
