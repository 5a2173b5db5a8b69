// Movement commands against solid and non-solid instances: step counts, contact and outside moves,
// simple and advanced bounces, heading for a point, snapping and wrapping round the room.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/value.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/movement.h"
#include "world/room.h"

namespace {
using testsupport::Bool;
using testsupport::Num;

// Sprite 0: a 16 x 16 box from the origin; sprite 1: a 1 x 1 box.
class Movement : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        AddSprite({.right = 15, .bottom = 15});
        AddSprite({});
        obj = AddObject("A");
        StartGame();
        Room_Running()->width = 2000;
    }
    void TearDown() override {
        Sprite_FreeAll();
        WorldFixture::TearDown();
    }
    CInstance* At(float x, float y, bool solid = false, int32_t sprite = 0) {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(sprite);
        i->solid = solid;
        i->xprevious = x;
        i->yprevious = y;
        return i;
    }
    static void Call(BuiltinHandler f, CInstance* self, std::vector<RValue> args) {
        RValue r(0.0);
        f(r, self, nullptr, int(args.size()), args.data());
    }
    int32_t obj = 0;
};

TEST_F(Movement, StepCountsRoundHalfToEvenAndNonPositiveMeansAThousand) {
    struct Case {
        float max;
        int32_t steps;
    } cases[] = {{0, 1000}, {-5, 1000}, {2.5f, 2}, {3.5f, 4}, {NAN, 0}, {1e20f, INT32_MAX}};
    for (const Case& c : cases) EXPECT_EQ(Movement_StepCount(c.max), c.steps) << c.max;

    CInstance* mover = At(0, 0);
    Call(F_MoveContactSolid, mover, {Num(0), Num(0)});
    EXPECT_FLOAT_EQ(mover->x, 1000);  // nothing in the way: the full thousand
    mover->SetPosition(0, 0);
    Call(F_MoveContactSolid, mover, {Num(0), Num(2.5)});
    EXPECT_FLOAT_EQ(mover->x, 2);
    Call(F_MoveContactSolid, mover, {Num(0), Num(3.5)});
    EXPECT_FLOAT_EQ(mover->x, 6);
}

TEST_F(Movement, ContactStopsBeforeASolidAndOutsideLeavesIt) {
    CInstance* mover = At(0, 0);
    At(40, 0, true);
    Call(F_MoveContactSolid, mover, {Num(0), Num(-1)});
    EXPECT_FLOAT_EQ(mover->x, 24);  // the last free unit step: 24..39 touches 40 without overlapping
    mover->SetPosition(30, 0);      // inside the solid: contact does not move
    Call(F_MoveContactSolid, mover, {Num(0), Num(-1)});
    EXPECT_FLOAT_EQ(mover->x, 30);
    Call(F_MoveContact, mover, {Num(180)});  // move_contact from inside a solid moves out of it
    EXPECT_FLOAT_EQ(mover->x, 24);
    mover->SetPosition(24, 0);
    Call(F_MoveOutsideAll, mover, {Num(90), Num(10)});  // already free: no move
    EXPECT_EQ(mover->y, 0);
    CInstance* plain = At(100, 0);  // not solid: move_outside_all sees it, move_outside_solid does not
    plain->SetPosition(200, 0);
    mover->SetPosition(195, 0);
    Call(F_MoveOutsideSolid, mover, {Num(180), Num(50)});
    EXPECT_FLOAT_EQ(mover->x, 195);
    Call(F_MoveOutsideAll, mover, {Num(180), Num(50)});
    EXPECT_NEAR(mover->x, 184, 1e-3);
}

TEST_F(Movement, SimpleBounceReversesTheBlockedComponents) {
    CInstance* ball = At(100, 100, false, 1);
    ball->SetHspeed(4);
    ball->SetVspeed(4);
    CInstance* wall = At(104, 0, true);  // a column at x 104..119, rows 0..15 only
    wall->SetImageYscale(20);           // now rows 0..319: a vertical wall
    Call(F_MoveBounceSolid, ball, {Bool(0)});
    EXPECT_FLOAT_EQ(ball->hspeed, -4);
    EXPECT_FLOAT_EQ(ball->vspeed, 4);
    // Only the diagonal is blocked: both components reverse.
    wall->SetImageYscale(1);
    wall->SetPosition(103, 103);
    ball->SetHspeed(4);
    Call(F_MoveBounceAll, ball, {Bool(0)});
    EXPECT_FLOAT_EQ(ball->hspeed, -4);
    EXPECT_FLOAT_EQ(ball->vspeed, -4);
}

TEST_F(Movement, AdvancedBounceTakesItsBaseAngleInStepsOfTen) {
    // Stuck inside a solid with speed 0 every probe fails, and the new direction is the base angle + 180.
    struct Case {
        float direction, base;
    } cases[] = {{45, 40}, {55, 60}, {10, 10}};
    for (const Case& c : cases) {
        CInstance* ball = At(50, 50);
        At(50, 50, true);
        ball->SetDirection(c.direction);
        Call(F_MoveBounceSolid, ball, {Bool(1)});
        EXPECT_FLOAT_EQ(ball->direction, std::fmod(c.base + 180, 360)) << c.direction;
        EXPECT_FLOAT_EQ(ball->speed, 0);
        Command_PositionDestroy(55, 55);
    }
    // Free all round: nothing changes.
    CInstance* ball = At(500, 500);
    ball->SetDirection(45);
    ball->SetSpeed(3);
    Call(F_MoveBounceSolid, ball, {Bool(1)});
    EXPECT_FLOAT_EQ(ball->direction, 45);
}

TEST_F(Movement, TowardsAPointSnapAndWrap) {
    CInstance* i = At(0, 0);
    Call(F_MoveTowardsPoint, i, {Num(30), Num(40), Num(5)});
    EXPECT_FLOAT_EQ(i->speed, 5);
    EXPECT_NEAR(i->hspeed, 3, 1e-5);
    EXPECT_NEAR(i->vspeed, 4, 1e-5);
    struct Snap {
        float x, h, v, want;
    } snaps[] = {{48, 32, 0, 64}, {80, 32, 0, 64}, {81, 0, 0, 81}};
    for (const Snap& s : snaps) {
        i->SetPosition(s.x, 7);
        Call(F_MoveSnap, i, {Num(s.h), Num(s.v)});
        EXPECT_FLOAT_EQ(i->x, s.want) << s.x;
        EXPECT_FLOAT_EQ(i->y, 7);
    }
    CSprite* sprite = Sprite_Get(0);  // the instance's sprite: 16 x 16
    ASSERT_EQ(sprite->width, 16);
    ASSERT_EQ(sprite->height, 16);
    Room_Running()->width = 320;
    i->SetPosition(-3, 5);
    i->SetHspeed(-2);
    Command_WrapAroundRoom(i, true, true);
    EXPECT_FLOAT_EQ(i->x, 333);
    EXPECT_FLOAT_EQ(i->y, 5);
    i->SetHspeed(2);
    i->SetPosition(321, 5);
    Command_WrapAroundRoom(i, true, false);
    EXPECT_FLOAT_EQ(i->x, -15);
}

TEST_F(Movement, RandomPlacesTheWholeBoxInsideTheRoomOnFreeSpots) {
    Room_Running()->width = 16;  // exactly the box: x is always the leftmost spot
    Room_Running()->height = 200;
    CInstance* i = At(3, 3);
    At(0, 0, true);  // rows 0..15 are taken
    for (int n = 0; n < 20; ++n) {
        Call(F_MoveRandom, i, {Num(0), Num(8)});
        EXPECT_EQ(i->x, 0);
        EXPECT_GE(i->y, 16);
        EXPECT_LE(i->y, 184);
        EXPECT_EQ(std::fmod(i->y, 8.0f), 0);
    }
}
}  // namespace
