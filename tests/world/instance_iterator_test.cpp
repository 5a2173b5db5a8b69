// The instance iterator: targets, the all-instances list, and the step's pending lists.
#include <gtest/gtest.h>

#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/step.h"

namespace {
class Iterator : public WorldFixture {};

struct Seen {
    CInstance* inst;
    int32_t state;  // the state that gave it
};

std::vector<Seen> All(int32_t target, CInstance* self = nullptr, CInstance* other = nullptr) {
    std::vector<Seen> out;
    InstanceIterator it(target, self, other);
    while (CInstance* i = it.Get()) {
        out.push_back({i, it.State()});
        it.Next();
    }
    return out;
}

TEST_F(Iterator, TargetsThatNameNothingGiveNothing) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* i = Create(a);
    for (int32_t target : {-4, -5, -7, 77, 100000 + 999}) EXPECT_TRUE(All(target, i, nullptr).empty()) << target;
    EXPECT_TRUE(All(-2, i, nullptr).empty());  // no other instance
    ASSERT_EQ(All(-1, i, nullptr).size(), 1u);
    EXPECT_EQ(All(i->id)[0].inst, i);
    EXPECT_EQ(All(-3).size(), 1u);
}

TEST_F(Iterator, ParentsSeeTheirDescendantsAndPendingChangesSeeExactObjects) {
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B");
    const int32_t child = AddObject("Child", b);
    StartGame();
    CInstance* ia = Create(a);
    CInstance* ic = Create(child);
    EXPECT_EQ(All(b).size(), 1u);  // the child through B's all-instances list
    EXPECT_EQ(All(b)[0].inst, ic);

    Command_InstanceChange(ia, b, false);  // A to B during this step
    auto ofB = All(b);
    ASSERT_EQ(ofB.size(), 2u);
    EXPECT_EQ(ofB[1].inst, ia);
    EXPECT_EQ(ofB[1].state, 1);  // from the object-change list
    auto ofA = All(a);
    ASSERT_EQ(ofA.size(), 1u);
    EXPECT_EQ(ofA[0].state, 0);  // still on A's list until the step's update
    EXPECT_EQ(All(child).size(), 1u);
    Command_InstanceChange(ic, a, false);  // a pending entry of Child's type is not B's
    EXPECT_EQ(All(b).size(), 2u);
    UpdateActiveLists();
    ASSERT_EQ(All(b).size(), 1u);
    EXPECT_EQ(All(b)[0].state, 0);
}

TEST_F(Iterator, AnInstanceActivatedThisStepComesOnlyFromTheActivationList) {
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B");
    StartGame();
    CInstance* first = Create(a);
    CInstance* moved = Create(b);
    moved->SetDeactivated(true);
    Step_PendActivation(moved);
    UpdateActiveLists();  // off B's lists, onto the room's deactivated list
    EXPECT_TRUE(All(b).empty());

    moved->SetDeactivated(false);
    Step_PendActivation(moved);
    Command_InstanceChange(first, b, false);  // the last (and only) object-change entry matches
    auto seen = All(b);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].inst, first);
    EXPECT_EQ(seen[0].state, 1);
    EXPECT_EQ(seen[1].inst, moved);  // the activation list is searched from its first entry
    EXPECT_EQ(seen[1].state, 2);
}
}  // namespace
