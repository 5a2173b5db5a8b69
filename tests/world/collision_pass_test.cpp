// The collision pass in both modes: solid put-back, one-sided events, instances destroyed by an event,
// and a resting pair over many steps.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

#include "runner/gen8_header.h"
#include "runner/options.h"
#include "support/world_fixture.h"
#include "world/collision_pass.h"
#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/event.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
class CollisionPass : public WorldFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        GeneralHeader_SetNewerMode(GetParam());  // newer projects use the tree
        AddSprite({.right = 15, .bottom = 15, .xOrigin = 8, .yOrigin = 8});
        a = AddObject("A");
        b = AddObject("B");
    }
    void Start() {
        StartGame();
        RTree_Rebuild();
    }
    CInstance* At(int32_t obj, float x, float y) {
        CInstance* inst = Create(obj, x, y);
        inst->SetSpriteIndex(0);
        inst->xprevious = x;
        inst->yprevious = y;
        return inst;
    }
    // One step's movement as the motion phase makes it.
    static void Move(CInstance* inst, float x) {
        inst->xprevious = inst->x;
        inst->yprevious = inst->y;
        inst->SetPosition(x, inst->y);
    }
    int32_t a = 0, b = 0;
};

// The running room's tree files every live instance exactly once through creation (filed with its first
// box), moves, a rebuild, a reset and destruction; nothing destroyed stays behind.
TEST_P(CollisionPass, TheTreeHoldsEveryLiveInstanceOnce) {
    Start();
    if (!Collision_TreeIsOn()) GTEST_SKIP() << "no tree in this mode";
    std::vector<CInstance*> live;
    for (int i = 0; i < 60; ++i) live.push_back(At(i % 2 ? a : b, float(i * 7 % 200), float(i * 3)));
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        RTree_Refresh();
        std::map<CInstance*, int> filed;
        RTree_Search(
            RTree_Current()->Root(), RTreeRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, nullptr,
            [](CInstance* inst, void* ctx) {
                ++(*static_cast<std::map<CInstance*, int>*>(ctx))[inst];
                return true;
            },
            &filed);
        ASSERT_EQ(filed.size(), live.size());
        for (CInstance* inst : live) {
            EXPECT_EQ(filed[inst], 1);
            // Whatever it is filed under covers its box, so no search that meets the box misses it.
            const RTreeRect box = RTree_RectOf(inst->bbox), at = inst->treeRect;
            EXPECT_TRUE(at.minX <= box.minX && at.minY <= box.minY && at.maxX >= box.maxX && at.maxY >= box.maxY)
                << inst->id;
        }
    };
    check("created");
    for (size_t i = 0; i < live.size(); i += 2) live[i]->SetPosition(live[i]->x + 40, live[i]->y - 9);
    check("moved");
    // Small steps, some staying inside the filed rectangle and some leaving it over a few steps.
    for (int step = 0; step < 12; ++step) {
        for (size_t i = 1; i < live.size(); i += 2) live[i]->SetPosition(live[i]->x + float(i % 5) - 2, live[i]->y + 1);
        check("nudged");
    }
    RTree_Rebuild();
    check("rebuilt");
    for (int k = 0; k < 10; ++k) {
        Room_Running()->DeleteInstance(live.back());
        live.pop_back();
    }
    check("destroyed");
    RTree_Reset();
    for (int k = 0; k < 10; ++k) {  // nothing of theirs is in the new tree
        Room_Running()->DeleteInstance(live.back());
        live.pop_back();
    }
    RTree_Rebuild();
    check("reset, destroyed and rebuilt");
    live.front()->SetPosition(500, 500);
    check("moved after the rebuild");
}

TEST_P(CollisionPass, ASolidMoverIsPutBackMovedAndPutBackAgain) {
    std::vector<float> seen;
    On(a, 4, b, [&](CInstance* self) { seen.push_back(self->x); });
    Start();
    CInstance* wall = At(b, 100, 50);
    wall->solid = 1;
    CInstance* mover = At(a, 80, 50);
    mover->SetHspeed(12);
    Move(mover, 92);  // meets the wall (box 92..107)
    HandleCollision();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 80);    // put back before the event
    EXPECT_EQ(mover->x, 80);   // moved to 92 again after it, still meeting: put back
    mover->SetHspeed(4);
    Move(mover, 92);
    HandleCollision();
    EXPECT_EQ(mover->x, 84);  // put back, then moved clear of the wall
    EXPECT_EQ(wall->x, 100);
}

TEST_P(CollisionPass, APairWithAnEventOnOneSideIsResolved) {
    On(b, 4, a);
    Start();
    At(a, 100, 50);
    At(b, 110, 50);
    HandleCollision();
    EXPECT_EQ(Joined(), "B Collision0");
}

TEST_P(CollisionPass, AnInstanceDestroyedInAnEventTakesPartInNoLaterPair) {
    On(a, 4, b, [](CInstance* self) { Command_InstanceDestroy(self); });
    On(a, 1, 0);
    Start();
    At(a, 100, 50);
    At(b, 105, 50);
    At(b, 95, 50);
    HandleCollision();
    EXPECT_EQ(Joined(), "A Collision1, A Destroy");
}

TEST_P(CollisionPass, ARestingPairMeetsEveryStep) {
    On(a, 4, b);
    Start();
    At(a, 100, 50);
    At(b, 104, 50);
    for (int step = 0; step < 100; ++step) HandleCollision();
    EXPECT_EQ(log.size(), 100u);
}

// Movers are queued for the pass only while some object has a collision event: without one the list stays
// empty and the pass meets nothing; once one exists (here only on a parent, reaching the child's instances)
// the object lists' rebuild turns queueing on and the pair meets. A freed tree queues again, whatever the
// last game's objects were.
TEST_P(CollisionPass, MoversAreQueuedWhileSomeObjectHasACollisionEvent) {
    if (!GetParam()) GTEST_SKIP() << "the table mode keeps no list";
    const int32_t child = AddObject("C", a);
    Start();
    CInstance* mover = At(child, 80, 50);
    At(b, 100, 50);
    auto drain = [] { while (CInstance* q = CollisionCheck_First()) CollisionCheck_Unlink(q); };
    struct Case { bool event; const char* log; } cases[] = {{false, ""}, {true, "C Collision1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        if (c.event) {
            On(a, 4, b);
            ObjectLists_Rebuild();
        }
        drain();
        mover->x = 80;
        Move(mover, 95);  // onto the B instance's box
        EXPECT_EQ(CollisionCheck_First() == mover, c.event);
        log.clear();
        HandleCollision();
        EXPECT_EQ(Joined(), c.log);
    }
    CEvent* e = On(a, 4, b);
    delete e->code;  // no collision event left...
    e->code = nullptr;
    ObjectLists_Rebuild();
    drain();
    RTree_Free();  // ...but a freed tree forgets that
    Move(mover, 97);
    EXPECT_EQ(CollisionCheck_First(), mover);
    drain();
}

INSTANTIATE_TEST_SUITE_P(TreeAndTable, CollisionPass, ::testing::Bool());
}  // namespace
