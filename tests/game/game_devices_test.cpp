// The game's devices with its own sprites and objects and every built-in registered: elevators carrying
// their riders by whole pixels, switches starting platforms and doors, doors rising and opening the
// motion grid, pickups paying the player, and room0 as its creation codes wire it, across restarts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/value_convert.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "input/input_test_util.h"
#include "lib/ds_tables.h"
#include "platform/pads/pads.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "engine/startup.h"
#include "support/game_test_load.h"
#include "support/subsystem_reset.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/mp_grid.h"
#include "world/object_type.h"
#include "world/room.h"
#include "engine/game_step.h"

using testsupport::Num;

#include "game/game_objects.h"

using namespace game_objects;

namespace {

class Devices : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(GameTest_Load(&file_, GameTest_CameraBuiltins(false)));
    }
    void TearDown() override {
        if (Room_Running()) World_EndGame();  // Clean Up frees the platforms' lists
        WorldFixture::TearDown();
        GameTest_Unload();
    }

    // An empty 1024 x 768 room for instances placed by hand.
    void EmptyRoom() {
        StartGame();
        Room_Running()->width = 1024;
        Room_Running()->height = 768;
    }
    // room0 (or room1) as the asset file places it, creation codes and all.
    void StartRoom(int room) {
        ASSERT_TRUE(ReadChunk(file_, "ROOM", Room_Load));
        Room_SetOrder(room == 0 ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{1, 0});
        Run_StartGame();
        ASSERT_NE(Room_Running(), nullptr);
    }

    static double Var(CInstance* i, int var) { return Game_Real(*Game_SelfVar(i, var)); }
    static void SetVar(CInstance* i, int var, double d) { Game_SetNumber(Game_SelfVar(i, var), d); }
    static double Builtin(CInstance* i, int var) {
        RValue v;
        Game_GetBuiltin(i, var, &v);
        return Game_Real(v);
    }
    static void SetBuiltin(CInstance* i, int var, double d) { Game_SetBuiltin(i, var, Num(d)); }
    static double X(CInstance* i) { return Builtin(i, gamevar::x); }
    static double Y(CInstance* i) { return Builtin(i, gamevar::y); }
    static void MoveTo(CInstance* i, double x, double y) {
        SetBuiltin(i, gamevar::x, x);
        SetBuiltin(i, gamevar::y, y);
    }
    static CInstance* Inst(int32_t id) { return InstanceMap_Find(id); }

    RValue Fn(int fn, std::vector<RValue> args) {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        CInstance* self = Room_Running() ? Room_Running()->activeInstances.first : nullptr;
        Function_CallByIndex(self, self, result, int(pointers.size()), GameFn_Index(fn), pointers.data());
        return result;
    }
    std::vector<std::pair<double, double>> Points(CInstance* platform) {
        std::vector<std::pair<double, double>> out;
        const RValue path = *Game_SelfVar(platform, gamevar::path);
        const int n = int(Game_Real(Fn(gamefn::ds_list_size, {path})));
        for (int i = 0; i < n; ++i) {
            RValue p = Fn(gamefn::ds_list_find_value, {path, Num(i)});
            out.emplace_back(Game_Real(*Game_ArrayRead(p, 0)), Game_Real(*Game_ArrayRead(p, 1)));
        }
        return out;
    }
    int Count(int32_t object) {
        int n = 0;
        for (CInstance* i = Room_Running()->activeInstances.first; i; i = i->listNext)
            if (i->Live() && (object < 0 || i->object_index == object)) ++n;
        return n;
    }

    // An elevator at (x, y) given its points by room0's first elevator code: its own place and 144 lower.
    CInstance* Elevator(double x, double y) {
        CInstance* e = Create(kElevator, float(x), float(y));
        tkl_RoomCC_room0_1_Create(e, e);
        return e;
    }
    CInstance* Switch(CInstance* device) {
        CInstance* s = Create(kSwitch, 0, 0);
        SetVar(s, gamevar::device, device ? device->id : -4);
        return s;
    }
    // A player standing on the elevator's top (bbox_bottom one above it), its box left edge at `left`.
    CInstance* PlayerOn(CInstance* e, double left) {
        CInstance* p = Create(kPlayer, float(left + 8), float(Builtin(e, gamevar::bbox_top) - 12));
        return p;
    }
    CInstance* Enemy(int32_t object, double type, double x, double y) {
        CInstance* c = Create(object, float(x), float(y));
        SetVar(c, gamevar::type, type);
        return c;
    }
    static void PlatformStep(CInstance* e) { tkl_Object_oPlatformParent_Step_0(e, e); }
    static void SwitchStep(CInstance* s) { tkl_Object_oTriggerParent_Step_0(s, s); }
    static void DoorStep(CInstance* d) { tkl_Object_oDoor_Step_0(d, d); }

    std::vector<uint8_t> file_;
};

// ---- platforms ----

TEST_F(Devices, AnElevatorCarriesAStandingPlayerByWholePixelsToTheEndAndBack) {
    EmptyRoom();
    CInstance* e = Elevator(496, 192);
    EXPECT_EQ(Points(e), (std::vector<std::pair<double, double>>{{496, 192}, {496, 336}}));
    EXPECT_EQ(Builtin(e, gamevar::image_speed), 0.0);
    CInstance* p = PlayerOn(e, 520);
    ASSERT_EQ(Builtin(p, gamevar::bbox_bottom), 191.0);
    CInstance* s = Switch(e);

    SetVar(s, gamevar::activate, 1);
    SwitchStep(s);
    EXPECT_EQ(Var(e, gamevar::move), 1.0);
    EXPECT_EQ(Var(s, gamevar::activate), 0.0);
    EXPECT_EQ(Builtin(s, gamevar::image_index), 1.0);
    // The first frame only turns towards the next point.
    PlatformStep(e);
    EXPECT_EQ(Y(e), 192.0);
    EXPECT_EQ(Var(e, gamevar::targetNode), 1.0);

    int frames = 0;
    std::vector<double> speeds;
    while (Var(e, gamevar::move) > 0.5 && frames < 1000) {
        const double ey = Y(e), py = Y(p);
        PlatformStep(e);
        ++frames;
        if (speeds.size() < 11) speeds.push_back(Var(e, gamevar::spd));
        const double step = Y(e) - ey;
        ASSERT_EQ(step, std::floor(step)) << frames;
        ASSERT_EQ(Y(p) - py, step) << frames;  // the rider moved with it, by the same whole pixel
        ASSERT_EQ(Builtin(p, gamevar::bbox_bottom) + 1, Builtin(e, gamevar::bbox_top)) << frames;
        ASSERT_EQ(X(e), 496.0);
        ASSERT_EQ(X(p), 528.0);
    }
    for (size_t i = 0; i < speeds.size(); ++i) EXPECT_NEAR(speeds[i], std::min(0.05 * double(i + 1), 0.5), 1e-9) << i;
    EXPECT_EQ(Y(e), 336.0);  // exactly at the far point
    EXPECT_EQ(Y(p), 324.0);
    EXPECT_EQ(Var(e, gamevar::pathDir), 1.0);
    EXPECT_GT(frames, 280);  // 144 pixels at half a pixel per frame at most
    EXPECT_LT(frames, 300);

    // Idle at the end; a new request sends it back up the same list.
    for (int i = 0; i < 21; ++i) SwitchStep(s), PlatformStep(e);
    EXPECT_EQ(Y(e), 336.0);
    EXPECT_EQ(Builtin(s, gamevar::image_index), 0.0);
    SetVar(s, gamevar::activate, 1);
    SwitchStep(s);
    for (int i = 0; i < 1000 && (i == 0 || Var(e, gamevar::move) > 0.5); ++i) PlatformStep(e);
    EXPECT_EQ(Y(e), 192.0);
    EXPECT_EQ(Y(p), 180.0);
    EXPECT_EQ(Var(e, gamevar::pathDir), 0.0);
    EXPECT_EQ(Var(e, gamevar::targetNode), 0.0);
}

TEST_F(Devices, AnOverhangingRiderBlocksAStartButNotATravel) {
    EmptyRoom();
    CInstance* e = Elevator(496, 192);
    CInstance* s = Switch(e);
    // Box from 490 to 505: past the left edge at 496.
    CInstance* p = PlayerOn(e, 490);
    PlatformStep(e);
    EXPECT_EQ(Var(e, gamevar::canMove), 0.0);
    SetVar(s, gamevar::activate, 1);
    SwitchStep(s);
    EXPECT_EQ(Builtin(s, gamevar::image_index), 2.0);
    EXPECT_EQ(Var(s, gamevar::activate), 0.0);  // dropped, not kept
    EXPECT_EQ(Var(e, gamevar::move), 0.0);
    for (int i = 0; i < 5; ++i) SwitchStep(s), PlatformStep(e);
    EXPECT_EQ(Var(e, gamevar::move), 0.0);

    // Fully on: it starts. Past the right edge while travelling: it goes on without the rider.
    MoveTo(p, 540, Y(p));  // 532 to 547
    PlatformStep(e);
    EXPECT_EQ(Var(e, gamevar::canMove), 1.0);
    SetVar(s, gamevar::activate, 1);
    SwitchStep(s);
    ASSERT_EQ(Var(e, gamevar::move), 1.0);
    for (int i = 0; i < 30; ++i) PlatformStep(e);
    ASSERT_GT(Y(e), 192.0);
    const double riderY = Y(p);
    EXPECT_EQ(Builtin(p, gamevar::bbox_bottom) + 1, Builtin(e, gamevar::bbox_top));
    // A rider stepping over the edge during the travel blocks the next start but is left behind.
    MoveTo(p, 556, riderY);  // 548 to 563, past 559
    const double ey = Y(e);
    PlatformStep(e);
    EXPECT_EQ(Var(e, gamevar::canMove), 0.0);
    for (int i = 0; i < 10; ++i) PlatformStep(e);
    EXPECT_GT(Y(e), ey);
    EXPECT_EQ(Var(e, gamevar::move), 1.0);
    EXPECT_EQ(Y(p), riderY);
}

TEST_F(Devices, WhoRidesAndWhoBlocks) {
    const struct {
        const char* what;
        int32_t object;
        double type, left, bottomAboveTop;  // the character's box left and how far its bottom is above the top
        bool carried, blocks;
    } kCases[] = {
        {"grunt wholly on top", kGrunt, 0, 520, 1, true, false},
        {"grunt over the left edge", kGrunt, 0, 488, 1, false, true},
        {"grunt over the right edge", kGrunt, 0, 550, 1, false, true},
        {"grunt flush with both edges", kGrunt, 0, 496, 1, true, false},
        {"drone wholly on top", kDrone, 1, 520, 1, false, false},
        {"drone over the edge", kDrone, 1, 480, 1, false, false},
        {"player touching the side", kPlayer, 0, 481, -10, false, false},
        {"boss-kind enemy on top", kGrunt, 2, 520, 1, true, false},
    };
    for (const auto& c : kCases) {
        EmptyRoom();
        CInstance* e = Elevator(496, 192);
        CInstance* ch = c.object == kPlayer ? Create(kPlayer, 0, 0) : Enemy(c.object, c.type, 0, 0);
        // Put the box where the case says: left edge and bottom.
        const double offX = X(ch) - Builtin(ch, gamevar::bbox_left), offY = Y(ch) - Builtin(ch, gamevar::bbox_bottom);
        MoveTo(ch, c.left + offX, 192 - c.bottomAboveTop + offY);
        const double x0 = X(ch), y0 = Y(ch);
        PlatformStep(e);
        EXPECT_EQ(Var(e, gamevar::canMove), c.blocks ? 0.0 : 1.0) << c.what;
        SetVar(e, gamevar::move, 1);
        for (int i = 0; i < 40; ++i) PlatformStep(e);
        ASSERT_GT(Y(e), 192.0) << c.what;
        EXPECT_EQ(Y(ch) - y0, c.carried ? Y(e) - 192 : 0.0) << c.what;
        EXPECT_EQ(X(ch), x0) << c.what;
        World_EndGame();
    }
}

TEST_F(Devices, PlatformsWithOneOrNoPointStayStill) {
    EmptyRoom();
    // One point, where it stands: it stops at once and turns round.
    CInstance* one = Create(kElevator, 300, 100);
    RValue px = Num(300), py = Num(100), point, r, path = *Game_SelfVar(one, gamevar::path);
    Game_NewArray(one, one, point, {&px, &py});
    Game_Call(one, one, r, gamefn::ds_list_add, {&path, &point});
    SetVar(one, gamevar::move, 1);
    PlatformStep(one);
    EXPECT_EQ(Var(one, gamevar::move), 0.0);
    EXPECT_EQ(Var(one, gamevar::pathDir), 1.0);
    EXPECT_EQ(Var(one, gamevar::targetNode), 0.0);
    EXPECT_EQ(X(one), 300.0);
    EXPECT_EQ(Y(one), 100.0);

    // No point at all (a platform placed without creation code): started, it stays and reports nothing.
    for (int32_t object : {kElevator, kPlatformParent}) {
        CInstance* none = Create(object, 400, 100);
        CInstance* s = Switch(none);
        SetVar(s, gamevar::activate, 1);
        SwitchStep(s);
        ASSERT_EQ(Var(none, gamevar::move), object == kElevator ? 1.0 : 0.0);
        SetVar(none, gamevar::move, 1);
        for (int i = 0; i < 10; ++i) PlatformStep(none);
        EXPECT_EQ(X(none), 400.0) << object;
        EXPECT_EQ(Y(none), 100.0) << object;
        EXPECT_EQ(Var(none, gamevar::move), 0.0) << object;
    }
    EXPECT_EQ(mainTap.text.find("ERROR"), std::string::npos) << mainTap.text;
}

TEST_F(Devices, TheSecondElevatorCarriesItsRiderSidewaysToItsFarPoint) {
    EmptyRoom();
    CInstance* e = Create(kElevator, 672, 336);
    tkl_RoomCC_room0_2_Create(e, e);
    EXPECT_EQ(Points(e), (std::vector<std::pair<double, double>>{{672, 336}, {768, 336}}));
    CInstance* p = PlayerOn(e, 700);
    SetVar(e, gamevar::move, 1);
    int frames = 0;
    while ((frames == 0 || Var(e, gamevar::move) > 0.5) && frames < 1000) {
        const double ex = X(e), px = X(p);
        PlatformStep(e);
        ++frames;
        ASSERT_EQ(X(p) - px, X(e) - ex) << frames;
        ASSERT_EQ(Y(e), 336.0);
    }
    EXPECT_EQ(X(e), 768.0);
    EXPECT_EQ(X(p), 708.0 + 96);
    EXPECT_NEAR(Var(e, gamevar::spd), 0, 1e-12);  // standing on the point: no speed left
}

// ---- switches ----

TEST_F(Devices, ASwitchWithoutADeviceKeepsItsRequest) {
    EmptyRoom();
    CInstance* wall = Create(kWall, 0, 0);
    for (CInstance* device : {static_cast<CInstance*>(nullptr), wall}) {
        CInstance* s = Switch(device);
        EXPECT_EQ(Var(s, gamevar::activateTimer), 0.0);
        SetVar(s, gamevar::activate, 1);
        for (int i = 0; i < 5; ++i) {
            SwitchStep(s);
            EXPECT_EQ(Builtin(s, gamevar::image_index), 0.0);
        }
        EXPECT_EQ(Var(s, gamevar::activate), 1.0) << (device ? "wall" : "noone");
        EXPECT_EQ(Var(s, gamevar::activateTimer), 0.0);
    }
    // The switch created first waits for no one: a device's id written later works at once.
    CInstance* s = Switch(nullptr);
    SetVar(s, gamevar::activate, 1);
    SwitchStep(s);
    CInstance* door = Create(kDoor, 288, 144);
    SetVar(s, gamevar::device, door->id);
    SwitchStep(s);
    EXPECT_EQ(Var(door, gamevar::move), 1.0);
    EXPECT_EQ(Var(s, gamevar::activate), 0.0);
}

TEST_F(Devices, ARequestWhileTheDeviceMovesIsDroppedAndTheUsedFrameLasts20Steps) {
    EmptyRoom();
    CInstance* e = Elevator(496, 192);
    CInstance* s = Switch(e);
    SetVar(s, gamevar::activate, 1);
    std::vector<double> frames;
    for (int i = 0; i < 24; ++i) {
        SwitchStep(s);
        PlatformStep(e);
        frames.push_back(Builtin(s, gamevar::image_index));
        if (i == 5) SetVar(s, gamevar::activate, 1);  // asked again while it travels
        if (i == 6) {
            EXPECT_EQ(Var(s, gamevar::activate), 0.0);
            EXPECT_EQ(Var(s, gamevar::activateTimer), 13.0);  // not restarted by the dropped request
        }
    }
    std::vector<double> expected(20, 1.0);
    expected.resize(24, 0.0);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(Var(e, gamevar::move), 1.0);
}

// ---- doors ----

TEST_F(Devices, ADoorRisesIn58FramesAndFreesItsCellsBottomUp) {
    EmptyRoom();
    CInstance* door = Create(kDoor, 288, 144);
    Create(kCtrl);  // the motion grid, with the door's cells blocked
    const int32_t grid = RValue_ToInt32(Game_GlobalVar(gamevar::mpGrid));
    for (int row : {9, 10, 11}) ASSERT_EQ(MotionGrid_GetCell(grid, 18, row), -1) << row;
    EXPECT_EQ(Var(door, gamevar::targetY), 96.0);
    EXPECT_EQ(Var(door, gamevar::bottomY), 176.0);
    CInstance* s = Switch(door);

    // Not started: nothing moves.
    for (int i = 0; i < 3; ++i) DoorStep(door);
    EXPECT_EQ(Y(door), 144.0);
    SetVar(s, gamevar::activate, 1);
    SwitchStep(s);
    ASSERT_EQ(Var(door, gamevar::move), 1.0);
    int frames = 0;
    std::vector<int> freedAt(3, 0);  // rows 11, 10, 9
    bool fractional = false;
    while (Var(door, gamevar::move) > 0.5 && frames < 200) {
        DoorStep(door);
        ++frames;
        fractional = fractional || Y(door) != std::floor(Y(door));
        for (int row = 9; row <= 11; ++row)
            if (!freedAt[size_t(11 - row)] && MotionGrid_GetCell(grid, 18, row) == 0)
                freedAt[size_t(11 - row)] = frames;
        if (frames == 20) {
            EXPECT_NEAR(144 - Y(door), 10.5, 1e-4);  // the speed has grown to 1
        }
    }
    EXPECT_EQ(frames, 58);
    EXPECT_TRUE(fractional);
    EXPECT_EQ(Y(door), 96.0);  // exactly on targetY
    EXPECT_EQ(Var(door, gamevar::canMove), 0.0);
    EXPECT_EQ(Var(door, gamevar::vspd), 0.0);
    // The lowest once the door has risen more than 15 pixels (15.5 after 25 frames), the top one last.
    EXPECT_GE(freedAt[0], 24);
    EXPECT_LE(freedAt[0], 26);
    EXPECT_LT(freedAt[0], freedAt[1]);
    EXPECT_LT(freedAt[1], freedAt[2]);
    EXPECT_LE(freedAt[2], 58);
    EXPECT_EQ(MotionGrid_GetCell(grid, 18, 8), 0);
    EXPECT_EQ(MotionGrid_GetCell(grid, 18, 12), 0);

    // Open for good: its switch shows the block once the used frame is over, and asks in vain.
    for (int i = 0; i < 20; ++i) SwitchStep(s);
    EXPECT_EQ(Builtin(s, gamevar::image_index), 2.0);
    // Shut again by the boss, it stays shut.
    SetBuiltin(door, gamevar::y, Y(door) + 48);
    SetVar(s, gamevar::activate, 1);
    SwitchStep(s);
    for (int i = 0; i < 60; ++i) DoorStep(door);
    EXPECT_EQ(Y(door), 144.0);
    EXPECT_EQ(Var(door, gamevar::move), 0.0);
    EXPECT_EQ(Var(s, gamevar::activate), 0.0);
    EXPECT_EQ(Builtin(s, gamevar::image_index), 2.0);
}

TEST_F(Devices, ADoorStartedAboveItsTargetOrWithAFractionOfAMoveStaysPut) {
    EmptyRoom();
    CInstance* door = Create(kDoor, 400, 208);
    SetVar(door, gamevar::move, 0.9);  // only a whole part above 0 starts it
    DoorStep(door);
    EXPECT_EQ(Y(door), 208.0);
    SetVar(door, gamevar::move, 1);
    SetVar(door, gamevar::targetY, 208);
    DoorStep(door);
    EXPECT_EQ(Y(door), 208.0);
}

// ---- pickups ----

TEST_F(Devices, PickupsPayThePlayerWhoeverTouchesThem) {
    EmptyRoom();
    CInstance* player = Create(kPlayer, 100, 300);
    CInstance* companion = nullptr;
    for (CInstance* i = Room_Running()->activeInstances.first; i; i = i->listNext)
        if (i->object_index == kCompanion) companion = i;
    ASSERT_NE(companion, nullptr);
    MoveTo(companion, 400, 100);  // far from the player
    auto ammo = [&](int i) {
        RValue* a = Game_SelfVar(player, gamevar::ammo);
        return Game_Real(*Game_ArrayRead(*a, i));
    };
    const double bouncer = ammo(1), flamer = ammo(2), missile = ammo(3);
    EXPECT_EQ(Var(player, gamevar::weaponPowerLvl), 1.0);

    const struct {
        int32_t object;
        CInstance* at;
    } kPicks[] = {{kPeashooter, companion}, {kBouncerAmmo, player}, {kFlamerAmmo, companion}, {kMissileAmmo, player}};
    for (const auto& pick : kPicks) {
        CInstance* p = Create(pick.object, float(X(pick.at)), float(Y(pick.at)));
        Event_Perform(p, p, 3, 0);
    }
    EXPECT_EQ(Var(player, gamevar::weaponPowerLvl), 2.0);
    EXPECT_EQ(ammo(1), bouncer + 5);
    EXPECT_EQ(ammo(2), flamer + 5);
    EXPECT_EQ(ammo(3), missile + 5);
    for (int32_t object : {kPeashooter, kBouncerAmmo, kFlamerAmmo, kMissileAmmo}) EXPECT_EQ(Count(object), 0);

    // Two in one step both pay; one touched by no one waits.
    CInstance* a = Create(kBouncerAmmo, float(X(player)) - 2, float(Y(player)));
    CInstance* b = Create(kBouncerAmmo, float(X(player)) + 2, float(Y(player)));
    CInstance* far = Create(kBouncerAmmo, 700, 700);
    for (CInstance* p : {a, b, far}) Event_Perform(p, p, 3, 0);
    EXPECT_EQ(ammo(1), bouncer + 15);
    EXPECT_EQ(Count(kBouncerAmmo), 1);
}

TEST_F(Devices, ThePowerLevelStaysWithinOneToFiveAndCountersKeepTheirKind) {
    EmptyRoom();
    CInstance* player = Create(kPlayer, 100, 300);
    CInstance* second = Create(kPlayer, 600, 300);
    for (auto [before, after] : {std::pair{5.0, 5.0}, {0.0, 1.0}, {4.0, 5.0}, {-3.0, 1.0}}) {
        for (CInstance* p : {player, second}) SetVar(p, gamevar::weaponPowerLvl, before);
        CInstance* p = Create(kPeashooter, 100, 300);
        Event_Perform(p, p, 3, 0);
        EXPECT_EQ(Var(player, gamevar::weaponPowerLvl), after) << before;
        EXPECT_EQ(Var(second, gamevar::weaponPowerLvl), after) << before;  // every player is written
        EXPECT_EQ(Count(kPeashooter), 0);
    }
    RValue big;
    RValue_SetInt64(&big, int64_t(1) << 40);
    for (CInstance* p : {player, second}) *Game_ArrayWrite(*Game_SelfVar(p, gamevar::ammo), 3) = big;
    CInstance* m = Create(kMissileAmmo, 100, 300);
    Event_Perform(m, m, 3, 0);
    const RValue* counter = Game_ArrayRead(*Game_SelfVar(player, gamevar::ammo), 3);
    EXPECT_EQ(counter->Kind(), VALUE_INT64);
    EXPECT_EQ(RValue_ToInt64(counter), (int64_t(1) << 40) + 5);
}

// ---- room0 as the creation codes wire it ----

TEST_F(Devices, Room0WiresItsSwitchesAndGivesEachElevatorTwoPoints) {
    StartRoom(0);
    using Points2 = std::vector<std::pair<double, double>>;
    EXPECT_EQ(Points(Inst(100001)), (Points2{{496, 192}, {496, 336}}));
    EXPECT_EQ(Points(Inst(100002)), (Points2{{672, 336}, {768, 336}}));
    EXPECT_EQ(Var(Inst(100007), gamevar::device), 100001.0);
    EXPECT_EQ(Var(Inst(100011), gamevar::device), 100002.0);
    EXPECT_EQ(Var(Inst(100013), gamevar::device), 100012.0);

    // The first switch is created before its elevator; through whole steps it still starts it, and the
    // other switch opens the door.
    SetVar(Inst(100007), gamevar::activate, 1);
    SetVar(Inst(100013), gamevar::activate, 1);
    for (int i = 0; i < 70 && Room_Running(); ++i) DoAStep();
    ASSERT_NE(Room_Running(), nullptr);
    EXPECT_GT(Y(Inst(100001)), 192.0);
    EXPECT_EQ(Y(Inst(100001)), std::floor(Y(Inst(100001))));
    CInstance* door = Inst(100012);
    EXPECT_EQ(Y(door), 96.0);
    const int32_t grid = RValue_ToInt32(Game_GlobalVar(gamevar::mpGrid));
    for (int row : {9, 10, 11}) EXPECT_EQ(MotionGrid_GetCell(grid, 18, row), 0) << row;
    EXPECT_EQ(Builtin(Inst(100013), gamevar::image_index), 2.0);
}

TEST_F(Devices, Room1WiresItsDoor) {
    StartRoom(1);
    EXPECT_EQ(Var(Inst(100055), gamevar::device), 100054.0);
    SetVar(Inst(100055), gamevar::activate, 1);
    SwitchStep(Inst(100055));
    EXPECT_EQ(Var(Inst(100054), gamevar::move), 1.0);
}

TEST_F(Devices, RestartsFreeThePlatformsListsAndPlaceTheSameInstances) {
    StartRoom(0);
    const int instances = Count(-1);
    for (int run = 0; run < 20; ++run) {
        for (int i = 0; i < 3; ++i) DoAStep();
        std::vector<int32_t> held;
        for (int32_t id : {100001, 100002})
            for (int var : {gamevar::path, gamevar::charList})
                held.push_back(RValue_ToInt32(Game_SelfVar(Inst(id), var)));
        World_EndGame();
        for (int32_t list : held) EXPECT_EQ(DS_ListTable().Get(list), nullptr) << "run " << run << " list " << list;
        Run_StartGame();
        ASSERT_NE(Room_Running(), nullptr);
        EXPECT_EQ(Count(-1), instances) << run;
        EXPECT_EQ(Points(Inst(100001)).size(), 2u) << run;
    }
}
}  // namespace
