// The resource family: which names the registration adds for each kind of game, script_execute's
// argument passing and its missing-script report, the two asset lookups' orders, and the object
// built-ins' parent walk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/sprite_table.h"
#include "core/code.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/script.h"
#include "core/value.h"
#include "draw/asset_builtins.h"
#include "families/resource_builtins.h"
#include "packer/lib/asset_writer.h"
#include "runner/constants.h"
#include "runner/gen8_header.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/object_type.h"
#include "world/room.h"

using testsupport::Call;

namespace {

// The names the registration adds, in order, for the given settings.
std::vector<std::string> Registered(int format, bool newVersion) {
    // Both settings are global to the runner, so they are noted here and put back before
    // returning.
    const int savedFormat = Runner_HeaderFormat();
    const bool savedMode = Runner_NewerMode();
    GeneralHeader_SetHeaderFormat(format);
    GeneralHeader_SetNewerMode(newVersion);
    // Only ids from this count upwards are read back, so the list holds what this one registration
    // added.
    const int32_t before = Function_Count();
    ResourceFunctions_Register();
    std::vector<std::string> names;
    for (int32_t id = before; id < Function_Count(); ++id) {
        const char* name = nullptr;
        Function_Get(id, &name, nullptr, nullptr, nullptr);
        // The push copies the name into a std::string, so the list stays valid after
        // Function_FreeAll below.
        names.push_back(name);
    }
    // Emptying the registry lets the next call, with other settings, start from nothing.
    Function_FreeAll();
    GeneralHeader_SetHeaderFormat(savedFormat);
    GeneralHeader_SetNewerMode(savedMode);
    return names;
}

// The record of a name (Function_Find answers the interpreter's own id for script_execute).
int32_t FindRecord(const char* name) {
    for (int32_t id = 0; id < Function_Count(); ++id) {
        const char* n = nullptr;
        Function_Get(id, &n, nullptr, nullptr, nullptr);
        if (n && strcmp(n, name) == 0) return id;
    }
    return -1;
}

// Returns -1 for a name that is not in the list, so the tests use the result both as a presence
// check (>= 0) and to compare the order of two names.
int PositionOf(const std::vector<std::string>& v, const std::string& s) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == s) return int(i);
    return -1;
}

// Registers the family under all four pairings of format 800 or 700 with the newer mode on or off,
// then compares sizes, order and the presence of single names.
TEST(ResourceRegistration, NamesFollowTheFormatVersionAndTheMode) {
    Function_FreeAll();
    const auto new800 = Registered(800, true);
    const auto old800 = Registered(800, false);
    const auto new700 = Registered(700, true);
    const auto old700 = Registered(700, false);

    EXPECT_EQ(new800.size(), 200u);
    EXPECT_EQ(old800.size(), 196u);  // two legacy object names in, three sprite and two camera names out
    EXPECT_EQ(new700.size(), 199u);  // one fewer background name below 800
    EXPECT_EQ(old700.size(), 195u);

    // The order of the list: sprites first, the asset lookups last.
    EXPECT_EQ(new800.front(), "sprite_name");
    EXPECT_EQ(new800.back(), "asset_get_type");
    EXPECT_LT(PositionOf(new800, "sprite_flush_multi"), PositionOf(new800, "sprite_set_speed"));
    EXPECT_LT(PositionOf(new800, "background_flush_multi"), PositionOf(new800, "script_exists"));
    EXPECT_LT(PositionOf(new800, "script_execute"), PositionOf(new800, "object_name"));

    // Each row gives a name's presence in the four lists. Some names follow the format, such as
    // sprite_save_strip at 800 against sprite_add_alpha at 700. Others follow the mode, such as
    // sprite_get_speed when it is on against object_get_depth when it is off.
    const struct {
        const char* name;
        bool in800new, in800old, in700new, in700old;
    } cases[] = {
        {"sprite_save_strip", true, true, false, false},     {"sprite_add_alpha", false, false, true, true},
        {"background_add_background", true, true, false, false},
        {"background_replace_alpha", false, false, true, true}, {"sprite_get_speed", true, false, true, false},
        {"object_get_depth", false, true, false, true},       {"object_set_depth", false, true, false, true},
        {"asset_get_index", true, true, true, true},        {"font_get_first", true, true, true, true},
        {"font_add", true, true, true, true},               {"path_add", true, true, true, true},
        {"sound_delete", true, true, true, true},           {"audio_delete", true, true, true, true},
        {"room_set_code", true, true, true, true},
        // registered by the world's family, once
        {"room_instance_add", false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PositionOf(new800, c.name) >= 0, c.in800new) << c.name;
        EXPECT_EQ(PositionOf(old800, c.name) >= 0, c.in800old) << c.name;
        EXPECT_EQ(PositionOf(new700, c.name) >= 0, c.in700new) << c.name;
        EXPECT_EQ(PositionOf(old700, c.name) >= 0, c.in700old) << c.name;
    }
}

// Checks the argument count recorded with a name, and that two spellings of one built-in lead to
// the same handler. script_execute is recorded with -1, and the tests below call its handler with
// anything from no argument to twenty-one.
TEST(ResourceRegistration, CountsAndSharedHandlers) {
    Function_FreeAll();
    const int savedFormat = Runner_HeaderFormat();
    GeneralHeader_SetHeaderFormat(700);
    ResourceFunctions_Register();
    const struct {
        const char* name;
        int32_t argc;
    } counts[] = {{"sprite_add", 8}, {"background_create_colour", 4}, {"script_execute", -1},
                  {"sprite_collision_mask", 9}, {"object_event_add", 4}, {"room_add", 0}};
    for (const auto& c : counts) {
        const int32_t id = FindRecord(c.name);
        // The start value -2 matches no expected count, not even the -1 of script_execute, so a
        // count that was never filled in fails.
        int32_t argc = -2;
        ASSERT_GE(id, 0) << c.name;
        Function_Get(id, nullptr, nullptr, &argc, nullptr);
        EXPECT_EQ(argc, c.argc) << c.name;
    }
    const char* pairs[][2] = {{"sprite_name", "sprite_get_name"},
                              {"background_create_color", "background_create_colour"},
                              {"object_name", "object_get_name"},
                              {"room_name", "room_get_name"},
                              {"sound_delete", "audio_delete"},
                              {"sound_name", "sound_get_name"}};
    for (auto& p : pairs) {
        int32_t a = -1, b = -1;
        BuiltinHandler ha = nullptr, hb = nullptr;
        ASSERT_TRUE(Function_Find(p[0], &a) && Function_Find(p[1], &b));
        Function_Get(a, nullptr, &ha, nullptr, nullptr);
        Function_Get(b, nullptr, &hb, nullptr, nullptr);
        // The addresses are compared, so a pair has to share one function; two functions that
        // merely behave alike would fail.
        EXPECT_EQ(ha, hb) << p[0];
    }
    Function_FreeAll();
    GeneralHeader_SetHeaderFormat(savedFormat);
}

// What the script saw: its argument count and its arguments.
int32_t g_SeenCount = -1;
// Kept at file scope because the probe is reached through a plain function pointer and has no
// object to store its findings in.
std::vector<double> g_SeenArgs;
// Stands in for a compiled script. It notes what it was given and answers 42, a value the tests
// can recognise when it comes back through script_execute.
RValue& tkl_Script_scr_probe(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    g_SeenCount = argc;
    g_SeenArgs.clear();
    for (int i = 0; i < argc; ++i) g_SeenArgs.push_back(args[i]->val);
    // While the script runs, the interpreter's own record of the argument count has to agree with
    // the count passed in.
    EXPECT_EQ(Code_CurrentArgCount(), argc);
    RValue_SetReal(&result, 42);
    return result;
}
// The table holds one generic function pointer type, so the probe is cast to it. It must be cast
// back to its real signature before it is called. The entry's name is the script's name,
// scr_probe, behind a prefix.
CompiledFunctionEntry g_Entries[] = {{"tkl_Script_scr_probe", reinterpret_cast<void (*)()>(tkl_Script_scr_probe)}};

// One compiled script, scr_probe, in the script table, its SCPT chunk written by the asset writer.
class ScriptExecute : public ::testing::Test {
protected:
    testsupport::ErrorsReturn errors;
    // A member and not a local of SetUp, because Script_Load is handed pointers into these bytes
    // and they should last as long as the test.
    std::vector<uint8_t> file;
    // The index of scr_probe, the only script added to the file.
    int32_t script = 0;
    void SetUp() override {
        // The compiled function table goes in before the scripts are loaded and prepared, so that
        // it is in place when scr_probe is set up.
        CompiledLink_Load([](CompiledLinkRecord* r) {
            r->entryCount = 1;
            r->functions = g_Entries;
        });
        packer::AssetWriter w;
        w.AddScript("scr_probe", 0);
        file = w.Build();
        // Walk the FORM container to the SCPT chunk's body.
        size_t at = 8;
        // A chunk is a four-letter tag, a four-byte length and then the body, so each step moves
        // on by 8 + len: a body of 20 bytes moves it by 28. The bound keeps the tag and length
        // being read inside the file.
        while (at + 8 <= file.size() && memcmp(&file[at], "SCPT", 4) != 0) {
            uint32_t len;
            memcpy(&len, &file[at + 4], 4);
            at += 8 + len;
        }
        // Stops the set-up if the walk ran off the end without meeting the chunk; the reads below
        // would then go past the data.
        ASSERT_LE(at + 8, file.size());
        uint32_t len;
        memcpy(&len, &file[at + 4], 4);
        ASSERT_TRUE(Script_Load(&file[at + 8], len, file.data(), file.size()));
        ASSERT_TRUE(Script_Prepare());
        // A real call stores a count of zero or more, so -1 means that the script has not run.
        g_SeenCount = -1;
    }
    void TearDown() override {
        Script_FreeAll();
        CompiledLink_Free();
    }
    RValue Execute(std::vector<RValue> args) { return Call(F_ScriptExecute, std::move(args)); }
};

// The first argument picks the script and is not passed on, so two given values make a vector of
// three and a count of 2. Beyond fifteen the rest is dropped: 20 given arrive as 15, without an
// error.
TEST_F(ScriptExecute, PassesUpToFifteenArgumentsAndReturnsTheResult) {
    const struct {
        int given, passed;
    } cases[] = {{0, 0}, {2, 2}, {15, 15}, {20, 15}};
    for (const auto& c : cases) {
        std::vector<RValue> args{RValue(double(script))};
        // The values are 1, 2, 3 and so on, so the comparison below catches a shifted or reordered
        // argument as well as a lost one.
        for (int i = 0; i < c.given; ++i) args.emplace_back(double(i + 1));
        const RValue r = Execute(args);
        EXPECT_EQ(g_SeenCount, c.passed) << c.given;
        ASSERT_EQ(int(g_SeenArgs.size()), c.passed);
        for (int i = 0; i < c.passed; ++i) EXPECT_EQ(g_SeenArgs[size_t(i)], i + 1);
        EXPECT_EQ(r.val, 42);
        EXPECT_EQ(errors.Last(), "");
    }
}

// The three cases are an index below the table, one past its end, and no index at all. All of them
// give the same message.
TEST_F(ScriptExecute, AMissingScriptOrNoArgumentReportsAndRunsNothing) {
    for (std::vector<RValue> args : {std::vector<RValue>{RValue(-1.0)}, std::vector<RValue>{RValue(99.0)},
                                     std::vector<RValue>{}}) {
        errors.Clear();
        const RValue r = Execute(args);
        EXPECT_EQ(errors.Last(), "Trying to execute non-existing script.");
        // The count from SetUp is not reset inside the loop, so it also shows that no earlier case
        // ran the script.
        EXPECT_EQ(g_SeenCount, -1);
        EXPECT_EQ(r.Kind(), VALUE_REAL);  // the handler's result stays as it came
    }
}

TEST_F(ScriptExecute, ScriptBuiltinsReadTheTable) {
    EXPECT_EQ(Call(F_ScriptExists, {RValue(double(script))}).val, 1);
    // The table holds one script, so the next index is the first one that does not exist.
    EXPECT_EQ(Call(F_ScriptExists, {RValue(double(script + 1))}).val, 0);
    EXPECT_EQ(Call(F_ScriptExists, {}).val, 0);
    RValue name = Call(F_ScriptGetName, {RValue(double(script + 1))});
    // Asking for the name of a missing script gives the text "<undefined>", while asking for its
    // source gives an empty string. Both are string values.
    EXPECT_STREQ(QDGetString(&name, 0, 1), "<undefined>");
    RValue text = Call(F_ScriptGetText, {RValue(-5.0)});
    EXPECT_EQ(text.Kind(), VALUE_STRING);
    EXPECT_STREQ(QDGetString(&text, 0, 1), "");
}

// Adds nothing to WorldFixture; it names this suite and serves as the base of AssetLookups.
// AddObject and StartGame come from the fixture.
class ResourceObjects : public WorldFixture {};

// The walk compares each parent index with the wanted one before it looks that parent up. From
// child it meets parent, grand and then -1, so asking for -1 gives 1 although no such object
// exists. An object is not its own ancestor, and a missing object gives 0.
TEST_F(ResourceObjects, AncestorWalkComparesBeforeLookingUp) {
    const int32_t grand = AddObject("grand");
    const int32_t parent = AddObject("parent", grand);
    const int32_t child = AddObject("child", parent);
    const struct {
        int32_t object, ancestor;
        double expected;
    } cases[] = {{child, grand, 1}, {child, parent, 1}, {parent, child, 0}, {child, child, 0},
                 {grand, -1, 1},    {child, -1, 1},     {99, -1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Call(F_ObjectIsAncestor, {RValue(double(c.object)), RValue(double(c.ancestor))}).val, c.expected)
            << c.object << " " << c.ancestor;
    // A parent chain that loops back on itself ends.
    Object_Get(grand)->parentIndex = child;
    // The chain now runs child, parent, grand and back to child. As -7 is nowhere in it, neither a
    // match nor a missing parent can end the walk, so the handler has to stop the loop itself.
    EXPECT_EQ(Call(F_ObjectIsAncestor, {RValue(double(child)), RValue(-7.0)}).val, 0);
}

TEST_F(ResourceObjects, GettersSettersAndMissingValues) {
    const int32_t o = AddObject("o");
    Call(F_ObjectSetSolid, {RValue(double(o)), RValue(1.0)});
    Call(F_ObjectSetVisible, {RValue(double(o)), RValue(0.0)});
    Call(F_ObjectSetSprite, {RValue(double(o)), RValue(7.0)});
    EXPECT_EQ(Call(F_ObjectGetSolid, {RValue(double(o))}).val, 1);
    EXPECT_EQ(Call(F_ObjectGetVisible, {RValue(double(o))}).val, 0);
    EXPECT_EQ(Call(F_ObjectGetSprite, {RValue(double(o))}).val, 7);
    // For a missing object these getters answer -1, depth included, while the solid flag below
    // answers 0.
    for (BuiltinHandler h : {F_ObjectGetSprite, F_ObjectGetMask, F_ObjectGetParent, F_ObjectGetDepth})
        EXPECT_EQ(Call(h, {RValue(-3.0)}).val, -1);
    EXPECT_EQ(Call(F_ObjectGetSolid, {RValue(-3.0)}).val, 0);
    RValue missing = Call(F_ObjectGetName, {RValue(50.0)});
    EXPECT_STREQ(QDGetString(&missing, 0, 1), "<undefined>");
    const double added = Call(F_ObjectAdd, {}).val;
    RValue name = Call(F_ObjectGetName, {RValue(added)});
    // The default name carries the index that the call returned, so an object added at index 1 is
    // called __newobject1.
    EXPECT_EQ(std::string(QDGetString(&name, 0, 1)), "__newobject" + std::to_string(int(added)));
    Call(F_ObjectEventAdd, {RValue(double(o)), RValue(0.0), RValue(0.0), RValue(0.0)});
    // The call leaves a notice on the main console, which the fixture's tap records.
    EXPECT_NE(mainTap.text.find("object_event_add :: deprecated function\n"), std::string::npos);
}

// Sprites made at run time (named "__newsprite<index>") and object types made in memory share names.
class AssetLookups : public ResourceObjects {
protected:
    void SetUp() override {
        ResourceObjects::SetUp();
        // The sprite table is shared by the whole process, so it is emptied first. The four new
        // sprites then get the indices 0 to 3 that the tests rely on.
        Sprite_ClearTable();
        for (int i = 0; i < 4; ++i) Sprite_CreateEmpty();
        // Puts the built-in constants in place; the lookup of vk_right below depends on them.
        Code_Constant_Init();
    }
    // Undoes the set-up in reverse, with the world fixture last because it was the first to start.
    void TearDown() override {
        Code_Constant_Free();
        Sprite_FreeAll();
        Sprite_ClearTable();
        ResourceObjects::TearDown();
    }
};

TEST_F(AssetLookups, TypeAndIndexLookupsSearchInTheirOwnOrders) {
    const std::string shared = Sprite_GetName(3);
    const int32_t obj = AddObject(shared.c_str());
    // If the object also had index 3, the index lookup below would pass whichever of the two it
    // had found.
    ASSERT_NE(obj, 3);
    // The answers are 0 for an object type, 1 for a sprite and -1 for an unknown name.
    auto type = [](const std::string& n) { return Call(F_AssetGetType, {testsupport::Str(n.c_str())}).val; };
    auto index = [](const std::string& n) { return Call(F_AssetGetIndex, {testsupport::Str(n.c_str())}).val; };
    EXPECT_EQ(type(shared), 0);   // the object comes first here
    EXPECT_EQ(index(shared), 3);  // the sprite first here
    EXPECT_EQ(type(Sprite_GetName(1)), 1);
    EXPECT_EQ(type("none"), -1);
    EXPECT_EQ(index("none"), -1);
    EXPECT_EQ(Call(F_AssetGetType, {}).val, -1);
}

TEST_F(AssetLookups, AssetIndexTriesTheAssetKindsInOrderThenExactConstants) {
    const std::string both = Sprite_GetName(3);
    AddObject(both.c_str());
    const int32_t objA = AddObject("obj_a");
    StartGame(1);
    const std::string room = Room_GetName(0);
    // The constant takes the room's name but the value 77, while the room's index is 0, so the
    // number returned shows which of them was found.
    Code_Constant_AddReal(room.c_str(), 77);
    RValue r;
    EXPECT_TRUE(Asset_GetIndexByName(both.c_str(), &r));
    EXPECT_EQ(r.val, 3.0);  // the sprite wins over the object type
    EXPECT_TRUE(Asset_GetIndexByName("obj_a", &r));
    EXPECT_EQ(r.val, double(objA));
    EXPECT_TRUE(Asset_GetIndexByName(room.c_str(), &r));
    EXPECT_EQ(r.val, 0.0);  // an asset before a constant of the same name
    EXPECT_TRUE(Asset_GetIndexByName("vk_right", &r));
    EXPECT_EQ(r.val, 39.0);
    EXPECT_FALSE(Asset_GetIndexByName("VK_RIGHT", &r));  // the constant scan compares exactly
    // A failed lookup still writes its result: the 39 from the call before is replaced by -1.
    EXPECT_EQ(r.val, -1.0);
    // A string constant comes back as a value copy.
    RValue s;
    RValue_SetString(&s, "hello");
    Code_Constant_Add("greeting", &s);
    // The original is released before the lookup, so the text found below cannot depend on it.
    RValue_ReleaseToUndefined(&s);
    EXPECT_TRUE(Asset_GetIndexByName("greeting", &r));
    ASSERT_NE(RValue_GetText(&r), nullptr);
    EXPECT_STREQ(RValue_GetText(&r), "hello");
    RValue_ReleaseToUndefined(&r);
}

// StartGame(5) makes rooms 0 to 4, so the added room gets the old count, 5, as its index and in
// its default name. Index 6 is then the first that does not exist.
TEST_F(ResourceObjects, RoomsAddedAndChangedByIndex) {
    StartGame(5);
    ASSERT_EQ(Room_Count(), 5);
    const double added = Call(F_RoomAdd, {}).val;
    EXPECT_EQ(added, 5);
    RValue name = Call(F_RoomGetName, {RValue(added)});
    EXPECT_STREQ(QDGetString(&name, 0, 1), "__newroom5");
    EXPECT_EQ(Call(F_RoomExists, {RValue(added)}).val, 1);
    EXPECT_EQ(Call(F_RoomExists, {RValue(6.0)}).val, 0);

    Call(F_RoomSetWidth, {RValue(1.0), RValue(320.0)});
    // The second argument is the colour and the third says whether it is shown. Both are read back
    // from the room record itself, not through a getter.
    Call(F_RoomSetBackgroundColour, {RValue(1.0), RValue(255.0), RValue(0.0)});
    EXPECT_EQ(Room_Get(1)->width, 320);
    EXPECT_EQ(Room_Get(1)->colour, 255u);
    EXPECT_EQ(Room_Get(1)->showColour, 0);
    // The arguments are the room, the slot and the camera, and the getter takes the first two.
    Call(F_RoomSetCamera, {RValue(1.0), RValue(3.0), RValue(12.0)});
    EXPECT_EQ(Call(F_RoomGetCamera, {RValue(1.0), RValue(3.0)}).val, 12);
    // Slots outside 0..7 and missing rooms: nothing changes, the getter answers -1.
    Call(F_RoomSetCamera, {RValue(1.0), RValue(9.0), RValue(12.0)});
    EXPECT_EQ(Call(F_RoomGetCamera, {RValue(1.0), RValue(9.0)}).val, -1);
    EXPECT_EQ(Call(F_RoomGetCamera, {RValue(40.0), RValue(0.0)}).val, -1);
    // Setting the width of a missing room has no result to compare; the call only has to return.
    Call(F_RoomSetWidth, {RValue(40.0), RValue(1.0)});
}

}  // namespace
