// The player's weapons and display and the projectiles, run against the game's own sprites and objects
// with every built-in registered: weapon cycling and direct choice, firing rates and damage, facing,
// the display's texts, death, pause, the projectile parent's whole-pixel motion, the companion's shot,
// and the four kinds of player shot (lifetimes, bouncing, homing, explosions, the sleeping boss head).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/run_state.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "input/input_test_util.h"
#include "input/io_state.h"
#include "lib/ds_builtins.h"
#include "lib/ds_tables.h"
#include "runner/asset_format.h"
#include "runner/constants.h"
#include "runner/dialogs.h"
#include "engine/frame_loop.h"
#include "runner/gen8_header.h"
#include "engine/startup.h"
#include "support/subsystem_reset.h"
#include "support/values.h"
#include "support/answering_dialogs.h"
#include "support/game_test_load.h"
#include "support/subsystem_reset.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/mp_grid.h"
#include "world/object_type.h"

using testsupport::Num;

#include "game/game_objects.h"

using namespace game_objects;

namespace {
constexpr int kSprExplosion = 14;

// The camera and the text built-ins as the display shows them to the game: a 320 by 180 view at
// (camX, camY), a font 7 pixels per character, and every draw_text call kept.
double g_camX = 0, g_camY = 0;
struct DrawnText {
    double x, y;
    std::string text;
};
std::vector<DrawnText> g_texts;
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
QD_BUILTIN(FakeCameraX) { RValue_SetReal(&result, g_camX); }
QD_BUILTIN(FakeCameraY) { RValue_SetReal(&result, g_camY); }
QD_BUILTIN(FakeStringWidth) {
    RValue_SetReal(&result, argc > 0 && args[0].Kind() == VALUE_STRING ? 7.0 * double(CodePoints(RValue_GetText(&args[0]))) : 0);
}
QD_BUILTIN(FakeStringHeight) { RValue_SetReal(&result, 13); }
QD_BUILTIN(FakeDrawText) {
    if (argc == 3) g_texts.push_back({Game_Real(args[0]), Game_Real(args[1]), RValue_GetText(&args[2])});
}

class Weapons : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_camX = g_camY = 0;
        g_texts.clear();
        ASSERT_NO_FATAL_FAILURE(GameTest_Load(&file_, {
                                                     {"camera_get_view_x", FakeCameraX},
                                                     {"camera_get_view_y", FakeCameraY},
                                                     {"string_width", FakeStringWidth},
                                                     {"string_height", FakeStringHeight},
                                                     {"draw_text", FakeDrawText}}));
        InputQuery_SetDriver(&messages_);
        StartGame();
        Run_RequestRoomChange(ROOM_CHANGE_NONE);
    }
    void TearDown() override {
        InputQuery_SetDriver(nullptr);
        WorldFixture::TearDown();
        GameTest_Unload();
    }

    // The control object, a floor from x 0 to 639 at y 200, the player standing on it at (200, 188).
    void Level() {
        ctrl_ = Create(kCtrl);
        CInstance* floor = Create(kWall, 0, 200);
        Game_SetBuiltin(floor, gamevar::image_xscale, Num(40));
        player_ = Create(kPlayer, 200, 188);
    }
    // One step as the game runs it for these objects: the input of the step, the control object's
    // begin step, then the step event of the player and of every shot (oldest first).
    void Step() {
        inputtest::Step();
        Event_Perform(ctrl_, ctrl_, EVENT_STEP, EVENT_STEP_BEGIN);
        const std::vector<CInstance*> shots = Instances(kShot);  // a shot made in this step moves from the next
        if (player_) Event_Perform(player_, player_, EVENT_STEP, EVENT_STEP_NORMAL);
        for (CInstance* s : shots) Event_Perform(s, s, EVENT_STEP, EVENT_STEP_NORMAL);
    }
    // The active instances of an object, oldest first.
    std::vector<CInstance*> Instances(int32_t object) {
        std::vector<CInstance*> out;
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        for (GameWith w(self, other, object); w.Next();) out.insert(out.begin(), self);
        return out;
    }
    CInstance* Newest(int32_t object) {
        std::vector<CInstance*> all = Instances(object);
        return all.empty() ? nullptr : all.back();
    }

    double Var(CInstance* i, int var) { return Game_Real(*Game_SelfVar(i, var)); }
    void SetVar(CInstance* i, int var, double d) { Game_SetNumber(Game_SelfVar(i, var), d); }
    double Builtin(CInstance* i, int var) {
        RValue v;
        Game_GetBuiltin(i, var, &v);
        return Game_Real(v);
    }
    void SetBuiltin(CInstance* i, int var, double d) { Game_SetBuiltin(i, var, Num(d)); }
    double Ammo(int w) { return Game_Real(*Game_ArrayRead(*Game_SelfVar(player_, gamevar::ammo), w)); }
    void SetAmmo(int w, double n) { RValue_SetReal(Game_ArrayWrite(*Game_SelfVar(player_, gamevar::ammo), w), n); }
    // A key pressed for one step.
    void Press(int key) {
        IO_OnKeyDown(key, false);
        Step();
        IO_OnKeyUp(key);
    }
    void HoldShoot(bool down) {
        if (down) IO_OnMouseDown(1, 0, 0);
        else IO_OnMouseUp(1, 0, 0);
    }
    // A player shot made by hand, as the player configures one.
    CInstance* Shot(int type, double x, double y, double hspd = 0, double vspd = 0, double dmg = 1) {
        CInstance* s = Create(kShot, float(x), float(y));
        SetVar(s, gamevar::type, type);
        SetBuiltin(s, gamevar::sprite_index, type >= 0 && type <= 3 ? 10 + type : 10);
        SetVar(s, gamevar::hspd, hspd);
        SetVar(s, gamevar::vspd, vspd);
        SetVar(s, gamevar::dmg, dmg);
        return s;
    }
    CInstance* Enemy(int32_t object, double x, double y, double hp = 10) {
        CInstance* e = Create(object, float(x), float(y));
        SetVar(e, gamevar::hp, hp);
        return e;
    }
    bool Alive(CInstance* i) {
        for (CInstance* s : Instances(Object_Index(i))) if (s == i) return true;
        return false;
    }
    static int32_t Object_Index(CInstance* i) {
        RValue v;
        Game_GetBuiltin(i, gamevar::object_index, &v);
        return int32_t(Game_Real(v));
    }
    void StepShot(CInstance* s) { Event_Perform(s, s, EVENT_STEP, EVENT_STEP_NORMAL); }
    int Lists() {  // live ds lists
        int n = 0;
        for (int32_t i = 0; i < 64; ++i) n += Ds_Exists(i, ds_type_list);
        return n;
    }

    std::vector<uint8_t> file_;
    CInstance* ctrl_ = nullptr;
    CInstance* player_ = nullptr;
    AnsweringDialogs messages_;  // messages answer at once and are kept
};

TEST_F(Weapons, TabSkipsEmptyWeaponsAndTheKeysNeedAmmunition) {
    Level();
    std::vector<double> seen;
    for (int i = 0; i < 3; ++i) {
        Press(9);  // Tab
        seen.push_back(Var(player_, gamevar::weapon));
    }
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 0}));  // the Missile (0 ammunition) is passed over
    Press('4');
    EXPECT_EQ(Var(player_, gamevar::weapon), 0.0);  // no missiles: nothing
    SetAmmo(3, 2);  // as a missile pickup leaves it
    Press('4');
    EXPECT_EQ(Var(player_, gamevar::weapon), 3.0);
    Press(9);
    EXPECT_EQ(Var(player_, gamevar::weapon), 0.0);  // past the last weapon back to the Buster
    Press('3');
    EXPECT_EQ(Var(player_, gamevar::weapon), 2.0);
    Press('1');
    EXPECT_EQ(Var(player_, gamevar::weapon), 0.0);

    // With the companion's menu open the number keys are its own; Tab still cycles.
    CInstance* companion = Newest(kCompanion);
    ASSERT_NE(companion, nullptr);
    SetVar(companion, gamevar::selectState, 1);
    Press('3');
    EXPECT_EQ(Var(player_, gamevar::weapon), 0.0);
    Press(9);
    EXPECT_EQ(Var(player_, gamevar::weapon), 1.0);
}

TEST_F(Weapons, EachWeaponFiresAtItsOwnRate) {
    const struct {
        int weapon;
        double powerLevel;
        std::vector<int> shotSteps;  // steps (from 0) in which a shot appears while shoot is held
        double dmg;
        int sprite;
    } kCases[] = {
        {0, 1, {0, 14, 28}, 1, 10},
        {0, 3, {0, 12, 24}, 2, 10},  // level 3: 2 damage, 12 steps apart
        {0, 5, {0, 10, 20}, 3, 10},
        {1, 1, {0, 10, 20}, 1, 11},
        {2, 1, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27}, 1, 12},
        {3, 1, {0, 20}, 3, 13},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " level " << c.powerLevel);
        Level();
        SetAmmo(3, 5);
        SetVar(player_, gamevar::weapon, c.weapon);
        SetVar(player_, gamevar::weaponPowerLvl, c.powerLevel);
        const double ammoBefore = Ammo(c.weapon);
        HoldShoot(true);
        std::vector<int> steps;
        std::set<CInstance*> seen;
        CInstance* first = nullptr;
        for (int i = 0; i < 30; ++i) {
            Step();
            for (CInstance* s : Instances(kShot))
                if (seen.insert(s).second) {
                    steps.push_back(i);
                    if (!first) first = s;
                }
        }
        HoldShoot(false);
        EXPECT_EQ(steps, c.shotSteps);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Var(first, gamevar::type), double(c.weapon));
        EXPECT_EQ(Var(first, gamevar::dmg), c.dmg);
        EXPECT_EQ(Builtin(first, gamevar::sprite_index), double(c.sprite));
        if (c.weapon > 0) {
            EXPECT_EQ(Ammo(c.weapon), ammoBefore - double(c.shotSteps.size()));
        }
        for (int32_t o : {kShot, kPlayer, kCtrl, kWall, kCompanion})
            for (CInstance* i : Instances(o)) Command_InstanceDestroy(i);
        player_ = nullptr;
    }
}

TEST_F(Weapons, TheLastBouncerLeavesTheWeaponSelectedAndSilent) {
    Level();
    SetAmmo(1, 1);
    SetVar(player_, gamevar::weapon, 1);
    HoldShoot(true);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(Instances(kShot).size(), 1u);
    EXPECT_EQ(Ammo(1), 0.0);
    EXPECT_EQ(Var(player_, gamevar::weapon), 1.0);
    g_texts.clear();
    tkl_Object_oPlayer_Draw_0(player_, player_);
    ASSERT_EQ(g_texts.size(), 2u);
    EXPECT_EQ(g_texts[1].text, "Bouncer: 0");
}

TEST_F(Weapons, FacingLeftTurnsTheBusterAndTheMissileOnly) {
    const struct {
        int weapon;
        double angle, hspd;
    } kCases[] = {{0, 180, -5}, {1, 0, -3}, {3, 180, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.weapon);
        Level();
        SetAmmo(3, 1);
        SetBuiltin(player_, gamevar::image_xscale, -1);
        SetVar(player_, gamevar::weapon, c.weapon);
        HoldShoot(true);
        Step();
        HoldShoot(false);
        CInstance* s = Newest(kShot);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Builtin(s, gamevar::image_angle), c.angle);
        EXPECT_EQ(Var(s, gamevar::hspd), c.hspd);
        EXPECT_EQ(Builtin(s, gamevar::x), 192.0);  // 8 pixels ahead of the player, facing left
        EXPECT_EQ(Builtin(s, gamevar::y), 188.0);
        for (int32_t o : {kShot, kPlayer, kCtrl, kWall, kCompanion})
            for (CInstance* i : Instances(o)) Command_InstanceDestroy(i);
        player_ = nullptr;
    }
    // A Flamer shot flies 2.5 to 3 pixels a step and sinks less than half a pixel a step at first.
    Level();
    SetVar(player_, gamevar::weapon, 2);
    HoldShoot(true);
    Step();
    CInstance* flame = Newest(kShot);
    ASSERT_NE(flame, nullptr);
    EXPECT_GE(Var(flame, gamevar::hspd), 2.5);
    EXPECT_LT(Var(flame, gamevar::hspd), 3.0);
    EXPECT_GE(Var(flame, gamevar::vspd), 0.0);
    EXPECT_LT(Var(flame, gamevar::vspd), 0.5);
}

TEST_F(Weapons, TheDisplayShowsHitPointsAndTheWeaponRightAligned) {
    Level();
    g_camX = 100;
    g_camY = 360;
    const struct {
        double hp;
        int weapon;
        double powerLevel;
        const char* hpText;
        const char* weaponText;
    } kCases[] = {
        {5, 0, 1, "HP: 5", "Buster: \xE2\x88\x9E (lvl.1)"},
        {-1, 2, 1, "HP: 0", "Flamer: 30"},
        {9, 0, 4, "HP: 5", "Buster: \xE2\x88\x9E (lvl.4)"},
        {3, 1, 1, "HP: 3", "Bouncer: 10"},
    };
    for (const auto& c : kCases) {
        SetVar(player_, gamevar::hp, c.hp);
        SetVar(player_, gamevar::weapon, c.weapon);
        SetVar(player_, gamevar::weaponPowerLvl, c.powerLevel);
        g_texts.clear();
        tkl_Object_oPlayer_Draw_0(player_, player_);
        ASSERT_EQ(g_texts.size(), 2u);
        EXPECT_EQ(g_texts[0].text, c.hpText);
        EXPECT_EQ(g_texts[0].x, 103.0);  // the text sits 3 pixels inside its box
        EXPECT_EQ(g_texts[0].y, 360.0 + 161 + 3);
        EXPECT_EQ(g_texts[1].text, c.weaponText);
        // Its box ends 4 pixels before the view's right edge: x + width = 100 + 320 - 4.
        const double width = 7.0 * double(CodePoints(c.weaponText));
        EXPECT_EQ(g_texts[1].x - 3 + width, 416.0) << c.weaponText;
        EXPECT_EQ(g_texts[1].y, g_texts[0].y);
    }
}

TEST_F(Weapons, AtNoHitPointsTheMessageShowsOnceAndTheGameRestarts) {
    Level();
    Step();
    EXPECT_TRUE(messages_.messages.empty());
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_NONE);
    SetVar(player_, gamevar::hp, 0);
    Step();
    EXPECT_EQ(messages_.messages, (std::vector<std::string>{"You died! :C"}));
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_RESTART);
}

TEST_F(Weapons, PauseFreezesThePlayerAndItsShotsButNotTheControlObject) {
    Level();
    SetVar(player_, gamevar::weapon, 1);
    HoldShoot(true);
    Step();
    HoldShoot(false);
    CInstance* s = Newest(kShot);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 3; ++i) Step();
    Press(27);  // Esc
    ASSERT_EQ(Var(ctrl_, gamevar::pause), 1.0);
    const double x = Builtin(s, gamevar::x), y = Builtin(s, gamevar::y), life = Var(s, gamevar::lifetime);
    const double px = Builtin(player_, gamevar::x), ammo = Ammo(1);
    IO_OnKeyDown('D', false);
    HoldShoot(true);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(Builtin(s, gamevar::x), x);
    EXPECT_EQ(Builtin(s, gamevar::y), y);
    EXPECT_EQ(Var(s, gamevar::lifetime), life);
    EXPECT_EQ(Builtin(player_, gamevar::x), px);
    EXPECT_EQ(Ammo(1), ammo);
    EXPECT_EQ(Var(ctrl_, gamevar::bRight), 1.0);  // the control object still reads the input
    Press(27);
    EXPECT_EQ(Var(ctrl_, gamevar::pause), 0.0);
    EXPECT_EQ(Var(s, gamevar::lifetime), life + 1);
    Step();  // from rest the first step moves no whole pixel
    EXPECT_GT(Builtin(player_, gamevar::x), px);
}

TEST_F(Weapons, TheParentMovesInWholePixelsAndCarriesTheRest) {
    ctrl_ = Create(kCtrl);
    const struct {
        double x, hspd;
        std::vector<double> deltas;
    } kCases[] = {
        {100, 2.5, {2, 3, 2, 3}},
        {0, -2.5, {-2, -3, -2, -3}},
        {100, -2.5, {-3, -2, -3, -2}},  // truncated towards zero: 97.5 is 97
        {12.8, 0, {-0.8, 0, 0, 0}},  // lands on 12, the 0.8 carried and never reaching a pixel alone
    };
    for (const auto& c : kCases) {
        CInstance* p = Create(kCompProjectile, float(c.x), 100);
        SetVar(p, gamevar::hspd, c.hspd);
        std::vector<double> deltas;
        for (int i = 0; i < 4; ++i) {
            const double before = Builtin(p, gamevar::x);
            StepShot(p);
            deltas.push_back(std::round((Builtin(p, gamevar::x) - before) * 10) / 10);
            EXPECT_EQ(Builtin(p, gamevar::x), std::trunc(Builtin(p, gamevar::x)));
        }
        EXPECT_EQ(deltas, c.deltas) << c.x << " " << c.hspd;
        Command_InstanceDestroy(p);
    }
    // Created in a wall: gone in its first step, where it stood.
    Create(kWall, 300, 100);
    CInstance* p = Create(kCompProjectile, 304, 104);
    SetVar(p, gamevar::hspd, 5);
    StepShot(p);
    EXPECT_FALSE(Alive(p));
    EXPECT_EQ(Builtin(p, gamevar::x), 304.0);
}

TEST_F(Weapons, TheCompanionsShotHurtsOnceAndWaitsOutThePause) {
    ctrl_ = Create(kCtrl);
    CInstance* grunt = Enemy(kGrunt, 200, 100);
    Create(kWall, 196, 96);  // a wall in the same place: the enemy still counts first
    CInstance* p = Create(kCompProjectile, 200, 100);
    SetVar(p, gamevar::dmg, 2);
    SetVar(p, gamevar::hspd, 3);
    SetVar(ctrl_, gamevar::pause, 1);
    StepShot(p);
    EXPECT_TRUE(Alive(p));
    EXPECT_EQ(Var(grunt, gamevar::hp), 10.0);
    EXPECT_EQ(Builtin(p, gamevar::x), 200.0);
    SetVar(ctrl_, gamevar::pause, 0);
    StepShot(p);
    EXPECT_FALSE(Alive(p));
    EXPECT_EQ(Var(grunt, gamevar::hp), 8.0);
}

TEST_F(Weapons, BusterAndFlamerLiveTheirStepsAndTheBusterKeepsItsWholeSpeed) {
    ctrl_ = Create(kCtrl);
    const struct {
        int type;
        double hspd;
        int lastStep;  // the step in which it is destroyed
    } kCases[] = {{0, 5, 36}, {2, 2.5, 46}};
    for (const auto& c : kCases) {
        CInstance* s = Shot(c.type, 100, 100, c.hspd);
        int gone = 0;
        for (int i = 1; i <= 60 && !gone; ++i) {
            StepShot(s);
            if (!Alive(s)) gone = i;
        }
        EXPECT_EQ(gone, c.lastStep) << c.type;
    }
    // hspd 4.5: 4 pixels in every step, the half never added up (the speed itself is cut to 4).
    CInstance* s = Shot(0, 100, 300, 4.5);
    std::vector<double> xs;
    for (int i = 0; i < 4; ++i) {
        StepShot(s);
        xs.push_back(Builtin(s, gamevar::x));
    }
    EXPECT_EQ(xs, (std::vector<double>{104, 108, 112, 116}));
}

TEST_F(Weapons, BusterAndBouncerEndOnTheirFirstEnemyButPassASleepingBossHead) {
    ctrl_ = Create(kCtrl);
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        CInstance* grunt = Enemy(kGrunt, 300, 100);
        CInstance* s = Shot(type, 290, 100, 5, 0, 2);
        StepShot(s);
        EXPECT_FALSE(Alive(s));
        EXPECT_EQ(Var(grunt, gamevar::hp), 8.0);
        Command_InstanceDestroy(grunt);
    }
    CInstance* boss = Enemy(kBossHead, 600, 100);
    for (double state : {-1.0, 0.0}) {
        SetVar(boss, gamevar::state, state);
        CInstance* s = Shot(0, 600, 100, 0, 0, 2);
        StepShot(s);
        EXPECT_EQ(Alive(s), state == -1) << state;
        EXPECT_EQ(Var(boss, gamevar::hp), state == -1 ? 10.0 : 8.0) << state;
        if (Alive(s)) Command_InstanceDestroy(s);
    }
}

TEST_F(Weapons, TheBouncerTurnsOnWallsAndJumpsOffFloors) {
    ctrl_ = Create(kCtrl);
    Create(kWall, 104, 90);  // the shot's box ends at 102: one more move of 3 would enter it
    CInstance* s = Shot(1, 100, 100, 3, 0);
    StepShot(s);
    EXPECT_EQ(Builtin(s, gamevar::x), 100.0);  // stays this step
    EXPECT_EQ(Var(s, gamevar::hspd), -3.0);
    StepShot(s);
    EXPECT_EQ(Builtin(s, gamevar::x), 97.0);

    // Falling onto a floor: vspd grows by 0.2 a step up to 3, then -3 at the floor.
    Create(kWall, 296, 130);
    CInstance* b = Shot(1, 300, 100, 0, 0);
    double lowest = 100;
    bool bounced = false;
    for (int i = 0; i < 40 && !bounced; ++i) {
        StepShot(b);
        lowest = std::max(lowest, Builtin(b, gamevar::y));
        bounced = Var(b, gamevar::vspd) == -3;
    }
    EXPECT_TRUE(bounced);
    EXPECT_LE(lowest + 3, 130.0);  // never inside the floor (the box reaches 3 pixels below y)
    // Past 240 steps it still finishes its last step, then it is gone.
    SetVar(b, gamevar::lifetime, 240);
    const double y = Builtin(b, gamevar::y);
    StepShot(b);
    EXPECT_FALSE(Alive(b));
    EXPECT_NE(Builtin(b, gamevar::y), y);
}

TEST_F(Weapons, TheFlamerHurtsEachEnemyOnceAndRises) {
    ctrl_ = Create(kCtrl);
    const int listsBefore = Lists();
    CInstance* a = Enemy(kGrunt, 120, 100);
    CInstance* b = Enemy(kGrunt, 126, 100);
    CInstance* s = Shot(2, 118, 100, 0.5, 0, 1);
    for (int i = 0; i < 10; ++i) StepShot(s);
    EXPECT_EQ(Var(a, gamevar::hp), 9.0);
    EXPECT_EQ(Var(b, gamevar::hp), 9.0);
    EXPECT_LT(Builtin(s, gamevar::y), 100.0);  // it rises
    EXPECT_EQ(Lists(), listsBefore + 1);
    for (int i = 0; i < 40 && Alive(s); ++i) StepShot(s);
    EXPECT_FALSE(Alive(s));
    EXPECT_EQ(Lists(), listsBefore);  // its list went with it
}

TEST_F(Weapons, TheMissileHomesAndItsExplosionHurtsEachEnemyOnce) {
    ctrl_ = Create(kCtrl);
    // An enemy 40 pixels ahead and 30 below: the heading turns towards it, 3 degrees a step.
    CInstance* e = Enemy(kGrunt, 140, 130);
    CInstance* m = Shot(3, 100, 100, 0, 0, 3);
    std::vector<double> angles;
    for (int i = 0; i < 3; ++i) {
        StepShot(m);
        angles.push_back(Builtin(m, gamevar::image_angle));
    }
    EXPECT_EQ(Var(m, gamevar::target), Builtin(e, gamevar::id));
    EXPECT_EQ(angles, (std::vector<double>{-3, -6, -9}));  // towards the enemy below (angles grow upwards)
    for (int i = 0; i < 40 && Builtin(m, gamevar::sprite_index) != kSprExplosion; ++i) StepShot(m);
    EXPECT_EQ(Builtin(m, gamevar::sprite_index), double(kSprExplosion));
    EXPECT_EQ(Var(e, gamevar::hp), 7.0);
    Command_InstanceDestroy(m);

    // No enemy in range: straight on at 3 pixels a step, target left alone.
    CInstance* far = Shot(3, 100, 400, 0, 0, 3);
    for (int i = 0; i < 4; ++i) StepShot(far);
    EXPECT_EQ(Builtin(far, gamevar::x), 112.0);
    EXPECT_EQ(Builtin(far, gamevar::y), 400.0);
    EXPECT_EQ(Var(far, gamevar::target), -4.0);
    Command_InstanceDestroy(far);

    // An enemy behind a wall is not chosen.
    Create(kWall, 520, 592);
    Enemy(kGrunt, 545, 600);
    CInstance* blocked = Shot(3, 500, 600, 0, 0, 3);
    StepShot(blocked);
    EXPECT_EQ(Var(blocked, gamevar::target), -4.0);
    Command_InstanceDestroy(blocked);
}

TEST_F(Weapons, AnExplosionOverThreeEnemiesHurtsEachOnceThenEndsWithItsAnimation) {
    ctrl_ = Create(kCtrl);
    const int listsBefore = Lists();
    CInstance* e1 = Enemy(kGrunt, 300, 100);
    CInstance* e2 = Enemy(kGrunt, 306, 100);
    CInstance* e3 = Enemy(kGrunt, 296, 104);
    CInstance* boss = Enemy(kBossHead, 300, 60);
    SetVar(boss, gamevar::state, -1);  // asleep: not hurt, and not later either
    CInstance* m = Shot(3, 300, 100, 0, 0, 3);
    StepShot(m);
    ASSERT_EQ(Builtin(m, gamevar::sprite_index), double(kSprExplosion));
    const double x = Builtin(m, gamevar::x), y = Builtin(m, gamevar::y);
    for (int i = 0; i < 5; ++i) StepShot(m);
    SetVar(boss, gamevar::state, 0);
    StepShot(m);
    for (CInstance* e : {e1, e2, e3}) EXPECT_EQ(Var(e, gamevar::hp), 7.0);
    EXPECT_EQ(Var(boss, gamevar::hp), 10.0);
    EXPECT_EQ(Builtin(m, gamevar::x), x);  // an explosion stands still
    EXPECT_EQ(Builtin(m, gamevar::y), y);
    Event_Perform(m, m, EVENT_OTHER, 7);  // the animation's end
    EXPECT_FALSE(Alive(m));
    EXPECT_EQ(Lists(), listsBefore);

    // Started inside a wall: explodes in its first step.
    Create(kWall, 500, 500);
    CInstance* w = Shot(3, 504, 504, 0, 0, 3);
    StepShot(w);
    EXPECT_EQ(Builtin(w, gamevar::sprite_index), double(kSprExplosion));
}

TEST_F(Weapons, AShotOfAnUnknownKindSaysSoAndDoesNothingElse) {
    ctrl_ = Create(kCtrl);
    CInstance* grunt = Enemy(kGrunt, 300, 100);
    CInstance* s = Shot(7, 300, 100, 4, 0, 5);
    mainTap.text.clear();
    for (int i = 0; i < 3; ++i) StepShot(s);
    EXPECT_EQ(mainTap.text, "Undefined ammo type\nUndefined ammo type\nUndefined ammo type\n");
    EXPECT_TRUE(Alive(s));
    EXPECT_EQ(Builtin(s, gamevar::x), 300.0);
    EXPECT_EQ(Var(grunt, gamevar::hp), 10.0);
    EXPECT_EQ(Var(s, gamevar::damaged), -1.0);
}
TEST_F(Weapons, PauseWritesItsWordAtTheViewsCentreAndTheHelpIsElevenLines) {
    Level();
    g_camX = 100;
    g_camY = 360;
    g_texts.clear();
    tkl_Object_Ctrl_Draw_73(ctrl_, ctrl_);
    EXPECT_TRUE(g_texts.empty());  // running: no cover, no word
    SetVar(ctrl_, gamevar::pause, 1);
    tkl_Object_Ctrl_Draw_73(ctrl_, ctrl_);
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0].text, "PAUSE");
    EXPECT_EQ(g_texts[0].x, 260.0);
    EXPECT_EQ(g_texts[0].y, 450.0);
    g_texts.clear();
    tkl_Object_Ctrl_Draw_64(ctrl_, ctrl_);
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0].x, 3.0);
    EXPECT_EQ(g_texts[0].y, 3.0);
    EXPECT_EQ(g_texts[0].text,
              "Move: WASD\r\nShoot: Left mb\r\nChoose weapon: 1-4 or tab\r\n\r\nCompanion mode: Q\r\n"
              "Select mode: 1-4 or mouse\r\nSend companion: E\r\nMouse Scroll: change target\r\n\r\n"
              "Pause: Esc\r\nHide this: F3");
    SetVar(ctrl_, gamevar::hideInst, 1);
    g_texts.clear();
    tkl_Object_Ctrl_Draw_64(ctrl_, ctrl_);
    EXPECT_TRUE(g_texts.empty());
}
}  // namespace
