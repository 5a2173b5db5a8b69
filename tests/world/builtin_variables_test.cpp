// The built-in variable table (ids, read-only set, indices, shared conversions), the instance and global
// variables' setter rules, and the event, alarm, game-speed and variable-access built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/code.h"
#include "core/error_report.h"
#include "core/run_state.h"
#include "core/script_object.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "runner/gen8_header.h"
#include "engine/frame_loop.h"
#include "gfx/surfaces.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/misc_builtins.h"
#include "world/room.h"
#include "world/step.h"
#include "world/layers.h"

namespace {
using testsupport::Num;
using testsupport::Str;

// Drives the built-in variables through their table and checks what lands in the instance, the
// room or the run state. Reads call the getter in a variable's record, writes go through
// Variable_SetValue_Direct and report whether they were accepted, and CallOn runs a built-in
// function with one instance as both self and other. The table is filled after the world fixture
// is up and freed before it goes down. Arguments, game speed and the global object are reached
// through free functions, not the fixture, so the tests that replace them put the old ones back.
class BuiltinVariables : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override {
        BuiltinVariable_FreeAll();
        WorldFixture::TearDown();
    }
    // ASSERT macros return without a value, so a helper that returns an id has to use EXPECT; the
    // message names the variable that was not found.
    static int32_t Id(const char* name) {
        const int32_t id = BuiltinVariable_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // INT32_MIN is the index passed when a test gives none, so an unindexed read of an array
    // variable goes through the same out-of-range handling as a bad index.
    static RValue Get(const char* name, CInstance* self = nullptr, int32_t index = INT32_MIN) {
        RValue out;
        BuiltinVariable_Records()[Id(name)].getter(self, index, &out);
        return out;
    }
    // Takes the number without looking at the kind, so it suits variables that answer with a real;
    // where undefined or a string is possible, the tests use Get and check the kind.
    static double Real(const char* name, CInstance* self = nullptr, int32_t index = INT32_MIN) {
        return Get(name, self, index).val;
    }
    // The value is taken by copy because the setter wants an address. False means the write was
    // refused, as for a read-only variable.
    static bool Set(const char* name, RValue v, CInstance* self = nullptr, int32_t index = INT32_MIN) {
        return Variable_SetValue_Direct(self, Id(name), index, &v);
    }
    RValue CallOn(BuiltinHandler h, CInstance* self, std::vector<RValue> args) {
        RValue r;
        h(r, self, self, int(args.size()), args.data());
        return r;
    }
};

TEST_F(BuiltinVariables, TableOrderIdsAndReadOnlySet) {
    EXPECT_EQ(BuiltinVariable_Find("x"), 0);
    EXPECT_EQ(BuiltinVariable_Find("layer"), 84);
    EXPECT_EQ(BuiltinVariable_Find("argument_relative"), 85);
    EXPECT_EQ(Variable_GlobalStart(), 85);
    // Ids 0 to 84 belong to instances, the next 118 to the globals, and the last six close the
    // table: 209 in total, which puts os_type at 203 and browser_height at 208.
    EXPECT_EQ(BuiltinVariable_Count(), 85 + 118 + 6);
    EXPECT_EQ(BuiltinVariable_Find("os_type"), BuiltinVariable_Count() - 6);
    EXPECT_EQ(BuiltinVariable_Find("browser_height"), BuiltinVariable_Count() - 1);
    int readOnly = 0;
    // The last six are left out of this count and checked one by one below, so a failure there
    // names the variable.
    for (int32_t i = 0; i < BuiltinVariable_Count() - 6; ++i) readOnly += BuiltinVariable_Records()[i].writable ? 0 : 1;
    EXPECT_EQ(readOnly, 71);
    for (int32_t i = BuiltinVariable_Count() - 6; i < BuiltinVariable_Count(); ++i)
        EXPECT_FALSE(BuiltinVariable_Records()[i].writable) << BuiltinVariable_Records()[i].name;
    EXPECT_EQ(Real("os_type"), 6);  // os_linux
    EXPECT_FALSE(Set("os_type", Num(3)));  // the platform's own answers are refused too
    EXPECT_EQ(Real("os_type"), 6);
    EXPECT_FALSE(Set("mouse_x", Num(3)));  // read-only: refused
}

TEST_F(BuiltinVariables, SharedConversions) {
    struct Case {
        double in;
        int32_t rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {NAN, 0}, {3e9, 0}, {-3e9, 0}, {2147483647.0, 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(Variable_RoundToInt(c.in), c.rounded) << c.in;
    // The two flags differ on negatives: the rounded flag is false for -3, the non-zero flag is
    // true for -1. Both are false at exactly 0.5.
    EXPECT_FALSE(Variable_RoundedFlag(0.5));
    EXPECT_TRUE(Variable_RoundedFlag(0.51));
    EXPECT_FALSE(Variable_RoundedFlag(-3));
    EXPECT_TRUE(Variable_NonZeroFlag(-1));
    EXPECT_FALSE(Variable_NonZeroFlag(0.4));
    EXPECT_FALSE(Variable_NonZeroFlag(0.5));
}

TEST_F(BuiltinVariables, AlarmIndicesOutsideTheRangeAddressAlarmZero) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* inst = Create(a);
    inst->alarm[3] = 9;
    EXPECT_EQ(Real("alarm", inst, 3), 9);
    for (int32_t index : {INT32_MIN, 12, -1, 32002}) {
        // Reset on each pass, so that the 5 stored by the previous index cannot make this one
        // succeed. The 4.6 is rounded, not cut, to 5.
        inst->alarm[0] = -1;
        Set("alarm", Num(4.6), inst, index);
        EXPECT_EQ(inst->alarm[0], 5) << index;
        EXPECT_EQ(Real("alarm", inst, index), 5) << index;
    }
    EXPECT_EQ(inst->alarm[3], 9);
}

TEST_F(BuiltinVariables, MotionSettersKeepDirectionSpeedAndComponentsConsistent) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* inst = Create(a);
    // Directions are wrapped into one turn: -90 becomes 270, and 720 becomes 0.
    Set("direction", Num(-90), inst);
    EXPECT_EQ(Real("direction", inst), 270);
    Set("direction", Num(720), inst);
    EXPECT_EQ(Real("direction", inst), 0);
    Set("direction", Num(90), inst);
    Set("speed", Num(4), inst);
    EXPECT_EQ(Real("hspeed", inst), 0);
    // y grows downwards, so direction 90, which is up, gives a negative vspeed.
    EXPECT_EQ(Real("vspeed", inst), -4);
    // Each component write recomputes direction and speed: after both, (3, -3) points up and right
    // at 45 degrees with speed sqrt(18), about 4.2426.
    Set("hspeed", Num(3), inst);
    Set("vspeed", Num(-3), inst);
    EXPECT_EQ(Real("direction", inst), 45);
    EXPECT_NEAR(Real("speed", inst), 4.2426, 1e-4);
}

TEST_F(BuiltinVariables, SpriteFlagsAndBlendSetters) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* inst = Create(a);
    Set("sprite_index", Num(2.9), inst);
    EXPECT_EQ(inst->sprite_index, 2);
    // The first -1 replaces sprite 2 and takes the image index from 3.5 to 0. The second writes
    // the sprite already set, and the image index stays at -2.
    inst->image_index = 3.5f;
    Set("sprite_index", Num(-1), inst);
    EXPECT_EQ(inst->image_index, 0);
    inst->image_index = -2;
    Set("sprite_index", Num(-1), inst);
    EXPECT_EQ(inst->image_index, -2);

    Set("visible", Num(0.5), inst);
    EXPECT_EQ(inst->visible, 0);
    Set("visible", Num(-1), inst);
    EXPECT_EQ(inst->visible, 1);
    // 0.5 and 0.51 lie on either side of the limit of the rounded flag.
    Set("timeline_running", Num(0.5), inst);
    EXPECT_EQ(inst->timeline_running, 0);
    Set("timeline_running", Num(0.51), inst);
    EXPECT_EQ(inst->timeline_running, 1);
    // The fraction is cut off: rounding would give 0x1000000, one past the largest 24-bit colour.
    Set("image_blend", Num(16777215.9), inst);
    EXPECT_EQ(inst->image_blend, 0xFFFFFFu);
    // Writing image_single picks the frame and also stops the animation, so the value read back
    // stays 2.
    Set("image_single", Num(2), inst);
    EXPECT_EQ(inst->image_speed, 0);
    EXPECT_EQ(Real("image_single", inst), 2);
}

TEST_F(BuiltinVariables, DepthChangeMovesLayersAndIsQueuedOnce) {
    const int32_t a = AddObject("A");
    StartGame();
    GeneralHeader_SetNewerMode(true);  // rooms with layers
    CInstance* inst = Create(a);
    // The field is written directly, past the setter, so that the instance starts on a layer for
    // depth 10 and the setter call below is the first change of depth.
    inst->depth = 10;
    Layer_AddInstance(Room_Running(), inst);  // on a layer made for its depth
    ASSERT_TRUE(inst->onLayer);
    const int32_t first = inst->layer;
    Set("depth", Num(30), inst);
    EXPECT_FLOAT_EQ(inst->depth, 30.0f);
    const CRoomLayer* now = Layer_GetById(Room_Running(), inst->layer);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(inst->layer, first);
    EXPECT_EQ(now->depth, 30);
    EXPECT_EQ(Real("layer", inst), -1);  // a layer made for a depth reads as no layer
    EXPECT_TRUE(Step_PendingLists().depthChange.Contains(inst));
    // A second write of 30 must not move the instance to another layer, so the layer id is kept
    // for comparison.
    const int32_t moved = inst->layer;
    Set("depth", Num(30), inst);  // unchanged: nothing happens
    EXPECT_EQ(inst->layer, moved);
}

TEST_F(BuiltinVariables, PhysicsSettersReportAndRefuse) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* inst = Create(a);
    // The two setters give different reasons: phy_speed_x is refused because of the room,
    // phy_rotation because of the object, whose name goes into the message.
    EXPECT_FALSE(Set("phy_speed_x", Num(1), inst));
    EXPECT_STREQ(Error_LastMessage(), "Can not set any physics properties as physics has not been in this room.");
    EXPECT_FALSE(Set("phy_rotation", Num(1), inst));
    EXPECT_STREQ(Error_LastMessage(),
                 "Can not set the physics property for object \"A\", as physics have not been enabled for this object.");
    EXPECT_EQ(Get("phy_mass", inst).kind, uint32_t(VALUE_UNDEFINED));
}

TEST_F(BuiltinVariables, LivesAndHealthFireTheirEventsOnTheWayDown) {
    const int32_t a = AddObject("A");
    On(a, 7, 6);
    On(a, 7, 9);
    StartGame();
    Create(a);
    ObjectLists_Rebuild();
    log.clear();
    // The event belongs to the step from above zero to zero or below. Going from 3 to 0 fires it
    // once; going on from 0 to -1 does not fire it again.
    Set("lives", Num(3));
    Set("lives", Num(0));
    Set("lives", Num(-1));
    EXPECT_EQ(Joined(), "A Other6");
    log.clear();
    // Health is compared without rounding: 0.4 is still above zero and fires nothing, the
    // following 0 fires the event, and -5 comes too late for another.
    Set("health", Num(0.4));
    EXPECT_EQ(Joined(), "");
    Set("health", Num(0));
    Set("health", Num(-5));
    EXPECT_EQ(Joined(), "A Other9");
}

TEST_F(BuiltinVariables, GlobalSetterRules) {
    StartGame(3);
    // Score rounds halves to the even number, so 2.5 is stored as 2 and 3.5 as 4.
    Set("score", Num(2.5));
    EXPECT_EQ(Real("score"), 2);
    Set("score", Num(3.5));
    EXPECT_EQ(Real("score"), 4);

    Room_Running()->speed = 30;
    // 0.4 is refused although it is above zero, in line with the cut to a whole number that turns
    // 30.7 into 30 below.
    EXPECT_FALSE(Set("room_speed", Num(0.4)));
    EXPECT_STREQ(Error_LastMessage(), "Trying to set the room speed to a value <= 0.");
    EXPECT_TRUE(Set("room_speed", Num(30.7)));
    EXPECT_EQ(Real("room_speed"), 30);

    // The write is answered with a debug message and leaves the variable at 0.
    Set("transition_kind", Num(5));
    EXPECT_EQ(Real("transition_kind"), 0);
    EXPECT_NE(debugTap.text.find("BUG: Room transitions don't function well"), std::string::npos);

    // A string handed to room goes by its number, never by the bits of its payload.
    Set("room", Str("2"));
    EXPECT_EQ(Run_RoomChangeRequest(), 2);

    // Both ends are tried: one before the first instance and one past the last, where the index
    // equals instance_count. Either gives noone, -4.
    EXPECT_EQ(Real("instance_id", nullptr, -1), -4);
    EXPECT_EQ(Real("instance_id", nullptr, int32_t(Real("instance_count"))), -4);

    // The two spellings share one value, so a write through one is read through the other.
    Set("background_colour", Num(255));
    EXPECT_EQ(Real("background_color"), 255);
    // Indices 9 and -2 both fall back to element 0. The background position keeps its fraction,
    // while the view's port width is cut to 320.
    Set("background_x", Num(7.5), nullptr, 9);
    EXPECT_EQ(Room_Running()->backgrounds[0].x, 7.5f);
    Set("view_wport", Num(320.5), nullptr, -2);
    EXPECT_EQ(Room_Running()->views[0].wport, 320);
    EXPECT_EQ(Get("keyboard_string").Kind(), uint32_t(VALUE_STRING));
}

TEST_F(BuiltinVariables, ArgumentsReadAndWriteOnlyTheProvidedCells) {
    // Three arguments, with cells after them that must stay untouched.
    std::vector<RValue> cells = {Num(10), Num(11), Num(12), Num(-1), Num(-1), Num(-1)};
    // The current arguments will point into a local vector, so the old pointer and count have to
    // come back before the vector is gone.
    RValue* savedArgs = Code_CurrentArgs();
    const int32_t savedCount = Code_CurrentArgCount();
    Code_SetCurrentArgs(cells.data());
    // The count says three while six cells exist, so a write past the count shows up as a changed
    // -1 in memory the test owns.
    Code_SetCurrentArgCount(3);
    EXPECT_EQ(Real("argument_count"), 3);
    EXPECT_EQ(Real("argument2"), 12);
    EXPECT_EQ(Get("argument3").Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Real("argument", nullptr, 1), 11);
    Set("argument", Num(99), nullptr, 5);  // past the provided arguments: nowhere to go
    Set("argument3", Num(99));
    Set("argument", Num(77), nullptr, 20);  // out of range: argument 0
    EXPECT_EQ(cells[0].val, 77);
    for (size_t i = 3; i < cells.size(); ++i) EXPECT_EQ(cells[i].val, -1) << i;
    Get("argument", nullptr, 3);
    EXPECT_STREQ(Error_LastMessage(), "illegal access of argument, argument is not provided to script");
    Code_SetCurrentArgs(savedArgs);
    Code_SetCurrentArgCount(savedCount);
}

TEST_F(BuiltinVariables, EventBuiltinsClimbTheParentChainAndRunUserEvents) {
    const int32_t g = AddObject("G");
    const int32_t p = AddObject("P", g);
    const int32_t c = AddObject("C", p);
    On(g, 0, 0, [this](CInstance*) { log.push_back("in G"); });
    // The handler asks for the inherited event while its own is running, so the search has to
    // start at the parent of C, not at C again.
    On(c, 0, 0, [](CInstance* self) {
        RValue r;
        F_EventInherited(r, self, self, 0, nullptr);
    });
    On(c, 7, 25);
    StartGame();
    CInstance* inst = Create(c);
    log.clear();
    Event_Perform(inst, inst, 0, 0);
    EXPECT_EQ(Joined(), "C Create, C Create, in G");  // P has no Create: G's runs
    log.clear();
    // User event 15 is subtype 25 of event 7, because the user events start at subtype 10.
    CallOn(F_EventUser, inst, {Num(15)});
    EXPECT_EQ(Joined(), "C Other25");
    EXPECT_FALSE(Direct_EventInherited(inst, inst));  // outside any event: nothing runs

    // The function cuts 2.7 to 2, whereas the alarm variable rounds 4.6 to 5. It also has no
    // fallback: reading alarm 12 gives -1, not the 2 held in alarm 0.
    CallOn(F_AlarmSet, inst, {Num(0), Num(2.7)});
    EXPECT_EQ(inst->alarm[0], 2);
    CallOn(F_AlarmSet, inst, {Num(12), Num(5)});
    EXPECT_EQ(CallOn(F_AlarmGet, inst, {Num(12)}).val, -1);
}

TEST_F(BuiltinVariables, GameSpeedInBothUnits) {
    // Zero stands for a speed that was never set, and the last line of the test puts it back.
    const double saved = Run_GameSpeedSet() ? Run_GameSpeed() : 0;
    Run_SetGameSpeed(60);
    EXPECT_EQ(CallOn(F_GameGetSpeed, nullptr, {Num(0)}).val, 60);
    // Unit 0 is frames per second and unit 1 microseconds per frame, so 50000 microseconds below
    // become 1000000 / 50000 = 20 frames per second.
    EXPECT_DOUBLE_EQ(CallOn(F_GameGetSpeed, nullptr, {Num(1)}).val, 1000000.0 / 60);
    CallOn(F_GameSetSpeed, nullptr, {Num(50000), Num(1)});
    EXPECT_EQ(Run_GameSpeed(), 20);
    // An unknown unit and a negative speed both leave the 20 in place; the negative one is also
    // logged.
    CallOn(F_GameSetSpeed, nullptr, {Num(30), Num(2)});
    EXPECT_EQ(Run_GameSpeed(), 20);
    CallOn(F_GameSetSpeed, nullptr, {Num(-1), Num(0)});
    EXPECT_EQ(Run_GameSpeed(), 20);
    EXPECT_NE(mainTap.text.find("game_set_speed() - game time can't run backwards"), std::string::npos);
    // Zero microseconds per frame must not end in a division by zero: it is read back as 0.
    CallOn(F_GameSetSpeed, nullptr, {Num(0), Num(1)});
    EXPECT_EQ(CallOn(F_GameGetSpeed, nullptr, {Num(1)}).val, 0);
    Run_SetGameSpeed(saved);
}

TEST_F(BuiltinVariables, ApplicationSurfaceFollowsTheSurfaceTablesRecord) {
    GR_AppSurface_Reset();
    EXPECT_EQ(Real("application_surface"), double(kNoAppSurface));
    GR_Surface_SetAppSurface(7);
    EXPECT_EQ(Real("application_surface"), 7);
    GR_Surface_SetAppSurface(kNoAppSurface);
    EXPECT_EQ(Real("application_surface"), double(kNoAppSurface));
    EXPECT_FALSE(Set("application_surface", Num(3)));  // read-only
    GR_AppSurface_Reset();
}

TEST_F(BuiltinVariables, VariableAccessByName) {
    Variable_InitTables(4, 4);
    QDObjectBase* savedGlobal = Variable_GlobalObject();
    // A fresh global object keeps names set here, such as ammo, out of the saved one.
    Variable_SetGlobalObject(QDObjectBase_Alloc(4, VALUE_UNSET, true));
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* inst = Create(a, 5, 5);

    auto call = [&](BuiltinHandler h, std::vector<RValue> args) { return CallOn(h, inst, std::move(args)); };
    // x is a built-in of instances, so it is no global, even though the calling instance has one.
    // Score is a built-in global and exists without having been set.
    EXPECT_FALSE(call(F_VariableGlobalExists, {Str("x")}).val);
    EXPECT_TRUE(call(F_VariableGlobalExists, {Str("score")}).val);
    EXPECT_EQ(call(F_VariableGlobalGet, {Str("x")}).Kind(), uint32_t(VALUE_UNDEFINED));
    call(F_VariableGlobalSet, {Str("ammo"), Num(3)});
    EXPECT_TRUE(call(F_VariableGlobalExists, {Str("ammo")}).val);
    EXPECT_EQ(call(F_VariableGlobalGet, {Str("ammo")}).val, 3);
    // Setting a global named x must not reach the x of the calling instance, which stays at 5.
    call(F_VariableGlobalSet, {Str("x"), Num(50)});
    EXPECT_EQ(inst->x, 5);

    call(F_VariableInstanceSet, {Num(inst->id), Str("x"), Num(8)});
    EXPECT_EQ(inst->x, 8);
    call(F_VariableInstanceSet, {Num(inst->id), Str("hp"), Num(4)});
    EXPECT_EQ(call(F_VariableInstanceGet, {Num(inst->id), Str("hp")}).val, 4);
    // The two functions treat -1 differently: get answers undefined, while exists takes it as the
    // calling instance and finds hp.
    EXPECT_EQ(call(F_VariableInstanceGet, {Num(-1), Str("hp")}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_TRUE(call(F_VariableInstanceExists, {Num(-1), Str("hp")}).val);
    EXPECT_TRUE(call(F_VariableInstanceExists, {Num(a), Str("hp")}).val);
    // Given an object index, exists looks at active instances only, so deactivating the single A
    // makes hp disappear.
    inst->deactivated = 1;
    EXPECT_FALSE(call(F_VariableInstanceExists, {Num(a), Str("hp")}).val);
    inst->deactivated = 0;
    // The built-in x was set as well, but the list holds only hp, the variable added by name.
    const RValue names = call(F_VariableInstanceGetNames, {Num(inst->id)});
    ASSERT_EQ(names.Kind(), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(names.pRefArray->rowCount, 1);
    ASSERT_EQ(names.pRefArray->rows[0].length, 1);
    EXPECT_STREQ(RValue_GetText(&names.pRefArray->rows[0].cells[0]), "hp");

    // The test's own global object is freed while it is still the current one; after that the
    // saved pointer returns, and the tables go last.
    QDObjectBase_Free(Variable_GlobalObject());
    Variable_SetGlobalObject(savedGlobal);
    Variable_FreeTables();
}
}  // namespace
