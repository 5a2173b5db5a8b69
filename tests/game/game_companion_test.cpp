// The companion run by its compiled bodies against the game's own sprites and objects, with input fed
// through the window-side handlers at 60 steps per second: following the player, the mode wheel and
// direct mode keys, pause, the candidate targets and their cycling, pressing a switch, the shield of the
// defensive mode, the sonar of the search mode, the 20-row path table, and the lists, grid and paths
// that go with the companion when its room or the game ends.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "core/error_report.h"
#include "core/run_state.h"
#include "core/function_registry.h"
#include "core/timing.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "input/gamepad.h"
#include "input/input_test_util.h"
#include "input/io_state.h"
#include "lib/ds_builtins.h"
#include "lib/ds_tables.h"
#include "runner/asset_format.h"
#include "engine/frame_loop.h"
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
#include "world/path.h"
#include "world/room.h"
#include "engine/game_step.h"
#include "world/world_hooks.h"

using testsupport::Num;

#include "game/game_objects.h"

using namespace game_objects;

namespace {


// Live structures of each kind the companion makes.
struct Counts {
    int lists = 0, grids = 0, motionGrids = 0, paths = 0;
    bool operator==(const Counts&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << c.lists << " lists, " << c.grids << " grids, " << c.motionGrids << " motion grids, " << c.paths << " paths";
}
Counts LiveCounts() {
    Counts c;
    for (int32_t i = 0; i < DS_ListTable().count; ++i) c.lists += DS_ListTable().Get(i) != nullptr;
    for (int32_t i = 0; i < DS_GridTable().count; ++i) c.grids += DS_GridTable().Get(i) != nullptr;
    for (int32_t i = 0; i < 1000; ++i) c.motionGrids += MotionGrid_Get(i) != nullptr;
    for (int32_t i = 0; i < Path_Count(); ++i) c.paths += Path_Exists(i);
    return c;
}

class Companion : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(GameTest_Load(&file_, GameTest_CameraBuiltins(false)));
        Run_SetGameSpeed(60);
        holderObject_ = AddObject("oTestHolder");
        StartGame();
        holder_ = Create(holderObject_);
        Room_Running()->width = 1024;  // the motion grid is 64 x 48 cells
        Room_Running()->height = 768;
        ctrl_ = Create(kCtrl);
        ASSERT_TRUE(MotionGrid_Get(RValue_ToInt32(Game_GlobalVar(gamevar::mpGrid)))) << mainTap.text << Game_Real(*Game_GlobalVar(gamevar::mpGrid));
        mainTap.text.clear();  // no application surface here to resize
    }
    void TearDown() override {
        WorldFixture::TearDown();
        GameTest_Unload();
    }

    // A player standing at (x, y) facing `facing`, and the companion that it brings, moved to (cx, cy).
    CInstance* Player(double x, double y, double facing = 1) {
        player_ = Create(kPlayer, float(x), float(y));
        Game_SetBuiltin(player_, gamevar::image_xscale, Num(facing));
        companion_ = Last(kCompanion);
        return player_;
    }
    void Place(CInstance* i, double x, double y) {
        Game_SetBuiltin(i, gamevar::x, Num(x));
        Game_SetBuiltin(i, gamevar::y, Num(y));
    }
    CInstance* Last(int32_t object) {
        CInstance* found = nullptr;
        CInstance* self = holder_;
        CInstance* other = holder_;
        for (GameWith w(self, other, object); w.Next();)
            if (!found) found = self;  // visited last to first: the first visited is the newest
        return found;
    }
    int Count(int32_t object) {
        int n = 0;
        CInstance* self = holder_;
        CInstance* other = holder_;
        for (GameWith w(self, other, object); w.Next();) ++n;
        return n;
    }
    CInstance* Wall(double x, double y, double xscale = 1, double yscale = 1) {
        CInstance* w = Create(kWall, float(x), float(y));
        Game_SetBuiltin(w, gamevar::image_xscale, Num(xscale));
        Game_SetBuiltin(w, gamevar::image_yscale, Num(yscale));
        return w;
    }
    // One step: the control object's input flags, then the companion's step.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            inputtest::Step();
            if (ctrl_) tkl_Object_Ctrl_Step_1(ctrl_, ctrl_);
            tkl_Object_oCompanion_Step_0(companion_, companion_);
        }
    }
    // A key pressed for one step.
    void Press(int key) {
        IO_OnKeyDown(key, false);
        Step();
        IO_OnKeyUp(key);
    }
    // Opens the mode wheel and waits until it has fully opened.
    void OpenWheel() {
        Press('Q');
        for (int i = 0; i < 20 && Var(companion_, gamevar::menuEase) != 1.0; ++i) Step();
        ASSERT_EQ(Var(companion_, gamevar::menuEase), 1.0);
    }
    void ChooseMode(int key) {
        OpenWheel();
        Press(key);
    }

    double Var(CInstance* i, int var) { return Game_Real(*Game_SelfVar(i, var)); }
    void SetVar(CInstance* i, int var, double d) { Game_SetNumber(Game_SelfVar(i, var), d); }
    double Builtin(CInstance* i, int var) {
        RValue v;
        Game_GetBuiltin(i, var, &v);
        return Game_Real(v);
    }
    double X() { return Builtin(companion_, gamevar::x); }
    double Y() { return Builtin(companion_, gamevar::y); }
    double Cell(int column, int row) {
        return Game_Real(*DsGrid_GetDirect(RValue_ToInt32(Game_SelfVar(companion_, gamevar::pathsGrid)), column, row));
    }
    double Id(CInstance* i) { return i->id; }
    // The candidates in list order.
    std::vector<double> Candidates() {
        std::vector<double> out;
        const int32_t list = RValue_ToInt32(Game_SelfVar(companion_, gamevar::targetList));
        RValue l(static_cast<double>(list)), size;
        F_ds_list_size(size, nullptr, nullptr, 1, &l);
        for (int i = 0; i < int(Game_Real(size)); ++i) {
            RValue args[2] = {l, Num(i)}, v;
            F_ds_list_find_value(v, nullptr, nullptr, 2, args);
            out.push_back(Game_Real(v));
        }
        return out;
    }

    // Instances destroyed in this step leave the room, as at the end of a step.
    void Sweep() { Room_Running()->RemoveDestroyedInstances(); }

    std::vector<uint8_t> file_;
    int32_t holderObject_ = -1;
    CInstance* holder_ = nullptr;
    CInstance* ctrl_ = nullptr;
    CInstance* player_ = nullptr;
    CInstance* companion_ = nullptr;
};

TEST_F(Companion, StartsWithItsTableAndModes) {
    Player(200, 188);
    ASSERT_NE(companion_, nullptr);
    EXPECT_EQ(X(), 184.0);  // 16 behind the player, 24 above
    EXPECT_EQ(Y(), 164.0);
    EXPECT_EQ(Var(companion_, gamevar::useState), 1.0);
    EXPECT_EQ(Var(companion_, gamevar::target), -4.0);
    EXPECT_EQ(Var(companion_, gamevar::shieldStrength), 5.0);
    for (int row = 0; row < 20; ++row) {
        EXPECT_EQ(Cell(0, row), -1.0);
        EXPECT_EQ(Cell(1, row), 10000.0);
        EXPECT_TRUE(Path_Exists(int32_t(Cell(2, row)))) << row;
    }
    RValue* names = Game_SelfVar(companion_, gamevar::stateStr);
    EXPECT_STREQ(RValue_GetText(Game_ArrayRead(*names, 4)), "Search");
    RValue* stats = Game_SelfVar(companion_, gamevar::ammoStats);
    EXPECT_EQ(Game_Real(*Game_ArrayRead(*Game_ArrayRead(*stats, 1), 0)), 15.0);
}

TEST_F(Companion, FollowsBehindAndAboveThePlayer) {
    Player(200, 188);
    Step(120);
    EXPECT_NEAR(X(), 182, 0.5);  // 18 behind, 20 above, settling by tenths
    EXPECT_NEAR(Y(), 168, 0.5);
    EXPECT_EQ(Var(companion_, gamevar::spd), 0.0);

    // The player turns: the companion flies over in whole pixels, at most 2.5 a step on average.
    Game_SetBuiltin(player_, gamevar::image_xscale, Num(-1));
    std::vector<double> deltas;
    for (int i = 0; i < 40; ++i) {
        const double before = X();
        Step();
        deltas.push_back(X() - before);
    }
    EXPECT_EQ(deltas[0], 0.0);  // the speed starts from 0 and grows by 0.15 a step
    for (double d : deltas) EXPECT_LE(d, 3.0);
    Step(80);
    EXPECT_NEAR(X(), 218, 0.5);
    EXPECT_NEAR(Y(), 168, 0.5);

    // A wall behind the player: the place is straight above it.
    Wall(212, 170);
    Step(120);
    EXPECT_NEAR(X(), 200, 0.5);
    EXPECT_NEAR(Y(), 168, 0.5);
}

TEST_F(Companion, FliesAroundAWallBetweenItAndThePlayer) {
    Player(200, 188);
    Wall(144, 100, 1, 5);  // a pillar from y 100 to 179
    // The grid saw the room without the pillar; a new one does.
    tkl_Object_Ctrl_Create_0(ctrl_, ctrl_);
    Place(companion_, 120, 120);
    Step();
    const int32_t list = RValue_ToInt32(Game_SelfVar(companion_, gamevar::nodeList));
    RValue l(static_cast<double>(list)), size;
    F_ds_list_size(size, nullptr, nullptr, 1, &l);
    EXPECT_GT(Game_Real(size), 1.0);  // a path of several nodes instead of the straight line
    for (int i = 0; i < 300; ++i) {
        Step();
        EXPECT_FALSE(X() >= 144 && X() <= 159 && Y() >= 100 && Y() <= 179) << X() << " " << Y();  // never through it
    }
    EXPECT_NEAR(X(), 182, 0.5);
    EXPECT_NEAR(Y(), 168, 0.5);
}

TEST_F(Companion, PauseFreezesIt) {
    Player(200, 188, -1);
    Step(3);
    Press(27);  // Esc
    ASSERT_EQ(Var(ctrl_, gamevar::pause), 1.0);
    const double x = X(), y = Y(), timer = Var(companion_, gamevar::floatTimer);
    const double pulse = Var(companion_, gamevar::crossHairPulse), refresh = Var(companion_, gamevar::refreshTargets);
    Press('Q');
    Step(30);
    EXPECT_EQ(X(), x);
    EXPECT_EQ(Y(), y);
    EXPECT_EQ(Var(companion_, gamevar::floatTimer), timer);
    EXPECT_EQ(Var(companion_, gamevar::crossHairPulse), pulse);
    EXPECT_EQ(Var(companion_, gamevar::refreshTargets), refresh);
    EXPECT_EQ(Var(companion_, gamevar::selectState), 0.0);
    Press(27);
    Step(5);
    EXPECT_EQ(Var(companion_, gamevar::floatTimer), timer + 6);
    EXPECT_NE(X(), x);
}

TEST_F(Companion, KeysPickSectorsOfTheOpenWheel) {
    Player(200, 188);
    Step();
    // While the wheel opens the keys do nothing; from its tenth step they do.
    Press('Q');
    EXPECT_EQ(Var(companion_, gamevar::selectState), 1.0);
    Press('3');
    EXPECT_EQ(Var(companion_, gamevar::useState), 1.0);
    Step(6);
    EXPECT_LT(Var(companion_, gamevar::menuEase), 1.0);
    Step(2);
    EXPECT_EQ(Var(companion_, gamevar::menuEase), 1.0);  // the tenth step

    const struct {
        int key;
        double mode, sector;
    } kCases[] = {{'3', 3, 2}, {'4', 4, 3}, {'2', 2, 1}, {'1', 1, 0}};
    for (const auto& c : kCases) {
        if (Var(companion_, gamevar::selectState) != 1.0) OpenWheel();
        Press(c.key);
        EXPECT_EQ(Var(companion_, gamevar::useState), c.mode) << char(c.key);
        EXPECT_EQ(Var(companion_, gamevar::menuSelection), c.sector) << char(c.key);
        EXPECT_EQ(Var(companion_, gamevar::selectState), 0.0) << char(c.key);
        EXPECT_EQ(Var(companion_, gamevar::state), 0.0);
    }
    // The sonar restarts when Search is chosen.
    SetVar(companion_, gamevar::sonarPulse, 40);
    ChooseMode('4');
    EXPECT_EQ(Var(companion_, gamevar::sonarPulse), 1.0);  // from 0, counted once by the search block
    // Q twice closes the wheel and clears the sector; it then eases shut.
    OpenWheel();
    Press('Q');
    EXPECT_EQ(Var(companion_, gamevar::selectState), 0.0);
    EXPECT_EQ(Var(companion_, gamevar::menuSelection), -1.0);
    Step(20);
    EXPECT_EQ(Var(companion_, gamevar::menuEase), 0.0);
}

TEST_F(Companion, TheMouseOnTheRingPicksASectorAndAClickChoosesIt) {
    Player(200, 188);
    OpenWheel();
    // The view's centre is (160, 90); the ring runs from 30 to 50 pixels, both included.
    const struct {
        int dx, dy;
        double sector;
    } kCases[] = {{40, 0, 0},  {0, -40, 1}, {-40, 0, 2}, {0, 40, 3}, {30, 30, 0},  // 315 degrees folds to 0
                  {30, 0, 0},  {50, 0, 0},  {29, 0, -1}, {51, 0, -1}, {-1, -35, 1}};
    for (const auto& c : kCases) {
        IO_OnMouseMove(160 + c.dx, 90 + c.dy);  // the window shows the view one to one
        Step();
        EXPECT_EQ(Var(companion_, gamevar::menuSelection), c.sector) << c.dx << ", " << c.dy;
        EXPECT_EQ(Var(companion_, gamevar::selectState), 1.0);
    }
    // The chosen icon grows a tenth more than the others.
    EXPECT_GT(Game_Real(*Game_ArrayRead(*Game_SelfVar(companion_, gamevar::menuSelectionEase), 1)), 0.01);
    EXPECT_EQ(Game_Real(*Game_ArrayRead(*Game_SelfVar(companion_, gamevar::menuSelectionEase), 3)) < 0.01, true);
    IO_OnMouseMove(120, 90);
    IO_OnMouseDown(1, 120, 90);
    Step();
    IO_OnMouseUp(1, 120, 90);
    EXPECT_EQ(Var(companion_, gamevar::useState), 3.0);
    EXPECT_EQ(Var(companion_, gamevar::selectState), 0.0);
    EXPECT_EQ(Var(companion_, gamevar::menuSelection), 2.0);  // kept while the wheel closes
}

TEST_F(Companion, TargetsCycleThroughTheTableRows) {
    Player(40, 160);
    Place(companion_, 24, 140);
    std::vector<CInstance*> switches = {Create(kSwitch, 120, 120), Create(kSwitch, 56, 120), Create(kSwitch, 88, 120)};
    Step();  // candidates gathered, table built and sorted at once: the nearest is the target
    EXPECT_EQ(Var(companion_, gamevar::target), Id(switches[1]));
    ASSERT_EQ(Cell(0, 0), Id(switches[1]));
    ASSERT_EQ(Cell(0, 1), Id(switches[2]));
    ASSERT_EQ(Cell(0, 2), Id(switches[0]));
    EXPECT_EQ(Cell(0, 3), -4.0);
    EXPECT_LT(Cell(1, 0), Cell(1, 1));

    auto wheel = [&](bool up) {
        bool handled = false;
        if (up) IO_OnWheelUp(0, 0, 0, &handled);
        else IO_OnWheelDown(0, 0, 0, &handled);
        Step();
    };
    // Whatever order the rows have at each step, next is the row after the target's, previous the one
    // before, wrapping over the filled rows.
    std::set<double> seen;
    for (int i = 0; i < 6; ++i) {
        const bool up = i < 4;
        double row = -1;
        for (int r = 0; r < 3; ++r)
            if (Cell(0, r) == Var(companion_, gamevar::target)) row = r;
        ASSERT_GE(row, 0);
        const double expected = Cell(0, int(up ? std::fmod(row + 1, 3) : std::fmod(row + 2, 3)));
        SetVar(companion_, gamevar::crossHairPulse, 30);
        wheel(up);
        EXPECT_EQ(Var(companion_, gamevar::target), expected) << i;
        EXPECT_EQ(Var(companion_, gamevar::crossHairPulse), 0.0);  // the markers restart their pulse
        seen.insert(Var(companion_, gamevar::target));
    }
    EXPECT_EQ(seen.size(), 3u);
    // With no target, next takes row 0 and previous the last filled row.
    SetVar(companion_, gamevar::target, -4);
    const double lastRow = Cell(0, 2);
    wheel(false);
    EXPECT_EQ(Var(companion_, gamevar::target), lastRow);
}

TEST_F(Companion, ActivateSendsItToASwitchByPath) {
    // Companion, player's follow point and switch on cell centres of one row: the path is a straight line.
    Player(122, 124);
    Place(companion_, 104, 104);
    CInstance* near = Create(kSwitch, 244, 104);
    Step(2);
    ASSERT_EQ(Var(companion_, gamevar::target), Id(near));
    Press('E');
    EXPECT_EQ(Var(companion_, gamevar::state), 1.0);
    int steps = 0;
    while (Var(companion_, gamevar::state) == 1.0 && steps < 200) {
        Step();
        ++steps;
    }
    EXPECT_LT(steps, 200);
    RValue activate;
    Game_GetOtherVar(near->id, gamevar::activate, &activate);
    EXPECT_EQ(Game_Real(activate), 1.0);
    EXPECT_NEAR(X(), 244, 8);
    EXPECT_EQ(Var(companion_, gamevar::returnTimer), 15.0);
    // It waits on the switch while the timer runs, then follows the player again.
    Step(14);
    EXPECT_NEAR(X(), 244, 1.5);
    Step(60);
    EXPECT_LT(X(), 200);

    // At 160 the switch is dropped before the command is tested.
    Command_InstanceDestroy(near);
    Sweep();
    Step();
    Place(companion_, 104, 104);
    CInstance* far = Create(kSwitch, 264, 104);
    for (int i = 0; i < 20; ++i) {
        Press('E');
        EXPECT_EQ(Var(companion_, gamevar::state), 0.0);
        EXPECT_EQ(Var(companion_, gamevar::target), -4.0);
    }
    RValue untouched;
    Game_GetOtherVar(far->id, gamevar::activate, &untouched);
    EXPECT_NE(Game_Real(untouched), 1.0);
}

TEST_F(Companion, DefensiveOpensMovesAndClosesTheShield) {
    Player(100, 150);
    Place(companion_, 82, 130);
    CInstance* grunt = Create(kGrunt, 200, 150);
    ChooseMode('3');
    Step(16);  // the path table picks the grunt
    ASSERT_EQ(Var(companion_, gamevar::target), Id(grunt));
    ASSERT_EQ(Count(kCompShield), 1);
    EXPECT_EQ(Var(companion_, gamevar::state), 3.0);
    CInstance* shield = Last(kCompShield);
    Step(60);
    EXPECT_NEAR(X(), 122, 0.5);  // 22 from the player towards the grunt
    EXPECT_NEAR(Builtin(shield, gamevar::x), X(), 0.5);  // placed before the companion's own move
    EXPECT_NEAR(Builtin(shield, gamevar::y), Y() + Var(companion_, gamevar::floatPos), 0.5);
    EXPECT_EQ(Builtin(shield, gamevar::image_angle), 0.0);
    // The opening ends: the open shield's sprite.
    tkl_Object_oCompShield_Other_7(shield, shield);
    EXPECT_EQ(Builtin(shield, gamevar::sprite_index), 2.0);

    // A wall between player and grunt: the task ends, the shield plays backwards, the companion follows.
    Wall(150, 136, 1, 2);
    Step();
    EXPECT_EQ(Var(companion_, gamevar::state), 0.0);
    EXPECT_EQ(Var(shield, gamevar::shutDown), 1.0);
    EXPECT_EQ(Builtin(shield, gamevar::sprite_index), 3.0);
    EXPECT_EQ(Builtin(shield, gamevar::image_index), 3.0);
    EXPECT_EQ(Builtin(shield, gamevar::image_speed), -1.0);
    tkl_Object_oCompShield_Other_7(shield, shield);
    Sweep();
    EXPECT_EQ(Count(kCompShield), 0);
}

TEST_F(Companion, DefensiveWithADeadTargetGoesBackToFollowing) {
    Player(100, 150);
    Place(companion_, 82, 130);
    CInstance* grunt = Create(kGrunt, 200, 150);
    ChooseMode('3');
    Step(20);
    ASSERT_EQ(Var(companion_, gamevar::state), 3.0);
    ASSERT_EQ(Count(kCompShield), 1);
    Command_InstanceDestroy(grunt);
    Sweep();
    Step();
    EXPECT_EQ(Var(companion_, gamevar::state), 0.0);
    EXPECT_EQ(Var(Last(kCompShield), gamevar::shutDown), 1.0);
    Step(100);
    EXPECT_NEAR(X(), 82, 0.5);
    EXPECT_NEAR(Y(), 130, 0.5);
}

TEST_F(Companion, SearchPulsesItsSonarEvery91Steps) {
    Player(200, 188);
    ChooseMode('4');
    std::vector<int> zeros;
    for (int i = 0; i < 300; ++i) {
        Step();
        if (Var(companion_, gamevar::sonarPulse) == 0.0) zeros.push_back(i);
    }
    ASSERT_GE(zeros.size(), 3u);
    EXPECT_EQ(zeros[1] - zeros[0], 91);
    EXPECT_EQ(zeros[2] - zeros[1], 91);
}

// What the draw-end event asks of the colour and circle built-ins.
std::vector<std::string> g_drawn;
QD_BUILTIN(RecordColour) {
    g_drawn.push_back("colour " + std::to_string(int64_t(argc > 0 ? Game_Real(args[0]) : -1)));
}
QD_BUILTIN(RecordCircle) {
    std::string text = "circle";
    for (int i = 0; i < argc; ++i) text += " " + std::to_string(int64_t(Game_Real(args[i])));
    g_drawn.push_back(text);
}

TEST_F(Companion, TheSonarRingGrowsForItsFirst33Steps) {
    Function_Replace("draw_set_colour", RecordColour);
    Function_Replace("draw_circle", RecordCircle);
    Player(200, 188);
    ChooseMode('4');
    Step(30);  // the wheel has eased shut
    while (Var(companion_, gamevar::sonarPulse) != 0.0) Step();  // a new pulse begins
    g_drawn.clear();
    std::vector<int> drawnAt;
    for (int i = 0; i < 91; ++i) {
        const double pulse = Var(companion_, gamevar::sonarPulse);
        const size_t before = g_drawn.size();
        tkl_Object_oCompanion_Draw_73(companion_, companion_);
        if (g_drawn.size() > before) {
            ASSERT_EQ(g_drawn.size(), before + 3);
            EXPECT_EQ(g_drawn[before], "colour 16776960");
            EXPECT_EQ(g_drawn[before + 1], "circle " + std::to_string(int64_t(X())) + " " + std::to_string(int64_t(Y())) +
                                               " " + std::to_string(int64_t(pulse * 3)) + " 1");
            EXPECT_EQ(g_drawn[before + 2], "colour 16777215");
            drawnAt.push_back(int(pulse));
        }
        Step();
    }
    ASSERT_EQ(drawnAt.size(), 33u);
    EXPECT_EQ(drawnAt.front(), 0);
    EXPECT_EQ(drawnAt.back(), 32);
    // In another mode no ring.
    ChooseMode('1');
    g_drawn.clear();
    Step(30);
    tkl_Object_oCompanion_Draw_73(companion_, companion_);
    EXPECT_TRUE(g_drawn.empty());
}

TEST_F(Companion, SearchWalksToAPickupAndFollowsWhenItIsGone) {
    Player(100, 150);
    Place(companion_, 82, 130);
    CInstance* pickup = Create(kPeashooter, 150, 130);  // within the sonar's 96 pixels
    const int pickup_id = pickup->id;
    ChooseMode('4');
    Step(16);
    ASSERT_EQ(Var(companion_, gamevar::target), Id(pickup));
    EXPECT_EQ(Var(companion_, gamevar::state), 4.0);
    Step(60);
    EXPECT_NEAR(X(), 150, 8);
    Command_InstanceDestroy(pickup);
    Sweep();
    Step();
    EXPECT_EQ(Var(companion_, gamevar::state), 0.0);
    EXPECT_NE((mainTap.text + debugTap.text).find("Deleted: " + std::to_string(pickup_id)), std::string::npos);  // the dead candidate left the list
}

TEST_F(Companion, MoreThanTwentyCandidatesUseTheFirstTwenty) {
    Player(160, 170);
    Place(companion_, 160, 90);
    for (int i = 0; i < 25; ++i) Create(kSwitch, float(24 + 12 * i), 40);
    Step();
    const std::vector<double> candidates = Candidates();
    ASSERT_EQ(candidates.size(), 25u);
    std::set<double> rows, first20(candidates.begin(), candidates.begin() + 20);
    for (int row = 0; row < 20; ++row) rows.insert(Cell(0, row));
    EXPECT_EQ(rows, first20);
    EXPECT_EQ(mainTap.text.find("ERROR"), std::string::npos) << mainTap.text;
    EXPECT_FALSE(Error_Flag());
}

TEST_F(Companion, ItsStructuresGoWithItsRoomAndWithRestarts) {
    const Counts before = LiveCounts();
    for (int i = 0; i < 20; ++i) {
        Player(200, 188);
        Create(kSwitch, 250, 100);
        Step(30);  // the path table and the copied current path are made
        ASSERT_NE(LiveCounts(), before);
        World_EndGame();
        Run_StartGame();
        // The control object went with the room, its grid and list with it; the room's new one makes them anew.
        Room_Running()->width = 1024;
        Room_Running()->height = 768;
        ctrl_ = Create(kCtrl);
        EXPECT_EQ(LiveCounts(), before) << "restart " << i;
        holder_ = Create(holderObject_);
    }
    // A destroyed companion lets go of them too.
    Player(200, 188);
    Step(20);
    Command_InstanceDestroy(player_);
    Command_InstanceDestroy(companion_);
    Sweep();
    EXPECT_EQ(LiveCounts(), before);
}
}  // namespace
