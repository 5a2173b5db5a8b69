// The program's state reset. The built-in game runs, a table changes the state of every subsystem the reset
// empties as a game's code does (at least one built-in each: audio's three systems, physics, network,
// Steam on the test tree's fake library, buffers, files, script objects, data structures, graphics,
// input, the world ...), and after Program_ResetState every variable of the program holds the bytes it
// held before the run (support/program_globals.h), less a short list kept on purpose. The table names the
// reset that undoes each change and must name every reset Program_ResetState calls, so a new subsystem
// cannot be left out. Run twice in one process with the reset between, the game plays the same 240 steps
// of a recording to the same world.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "gfx/state_manager.h"
#include "runner/gen8_header.h"
#include "support/game_runner_start.h"
#include "support/builtin_calls.h"
#include "support/program_globals.h"
#include "support/values.h"
#include "assets/sprite_table.h"
#include "core/function_registry.h"
#include "core/run_state.h"
#include "engine/frame_loop.h"
#include "engine/program_state.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/legacy_music.h"
#include "audio/legacy/sound_table.h"
#include "io/steam.h"
#include "script/runtime_start.h"
#include "skeleton/skeleton_pose.h"
#include "lib/ds_tables.h"
#include "runner/asset_file.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
// What a reset leaves as it is, each with its reason (a name matches any variable whose name holds it).
const std::vector<std::string> kKeptAcrossResets = {
    "FreshProgram()::fresh",  // this test's own snapshot
    // Made at their first use and the same ever after: constants, mutexes, the program's own path.
    "::kUndefined", "::unset", "::kUnset", "TableLock()::lock", "DsMutexObject()::m", "HttpMutex()::m",
    "(anonymous namespace)::QueueMutex()::m",
    "OS_ProgramPath",
    // The audio library's exit handler, registered once per process.
    "closesAtExit",
    // The process's own services, set up again by each start-up: the memory manager's pools, the
    // consoles' routing and the platform's log sink, the gamepads the platform opened (as the window, they
    // stay with the process), the test clock the environment chooses.
    "s_memory", "Route()::store", "g_sink", "s_gamepads", "g_clock", "g_now",
    // Texts longer than a string holds inline are made on the heap at process start: after the reset
    // the same texts lie at other addresses.
    "g_Interaction",
    // The key and mouse state comes back with the identity key map that start-up gives it (a process
    // that has not started yet has none).
    "g_IO",
    // The interpreter's own tables (script-object pools, variable tables and names, the value printer,
    // the clock, the object table, the collector): emptied by Core_ResetState but not yet made anew.
    "g_ObjectPools", "g_Variables", "NameMap()::map", "s_print", "s_clock", "g_ObjectTable", "g_GC",
    // Request ids stay unique for the life of the process (runner/async_queue.h): the counter goes on.
    "g_AsyncQueue",
    // The process's own services: the HTTP library, loaded at its first use; the files being written, for
    // the signal handler (a free slot keeps its last path, and the count that names temporary files goes
    // on, so no two files of the process share a name).
    "Curl()::library", "s_write",
    // The last event's error context, compared with each event's own and rewritten before it is entered:
    // what it holds never reaches a run.
    "EventContext(int, int, int)::kept",
};

// A change a game makes to one subsystem's state, and the reset that must undo it.
struct SubsystemChange {
    const char* reset;  // the reset that undoes it: one Program_ResetState calls, or a part of audio's or io's
    const char* what;
    std::function<void()> make;
};

std::function<void()> Builtin(const char* name, std::vector<RValue> args = {}) {
    return [name, args] { testsupport::CallByName(name, args); };
}
std::function<void()> Builtins(std::vector<std::function<void()>> calls) {
    return [calls] {
        for (const auto& call : calls) call();
    };
}

// Steam starts at the game's start on the fake library in `folder` (the app id as a game's header gives it).
void PutSteamBesideTheProgram(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(QD_BINARY_DIR "/tests/steam_fake/libsteam_api.so", folder / "libsteam_api.so",
                               std::filesystem::copy_options::overwrite_existing);
    Steam_SetProgramFolder(folder.c_str());
    Steam_SetAppIdOverride(true, 480);
}

std::vector<SubsystemChange> Changes() {
    using testsupport::Num;
    using testsupport::Str;
    return {
        {"Engine_ResetState", "a frame paces the frame loop", [] { Run_Frame(); }},
        {"Families_ResetState", "the action particle system", Builtin("action_partsyst_create", {Num(0)})},
        // The built-in game runs the newer audio system, where the legacy built-ins return at once: the
        // legacy system is changed through what its built-ins call.
        {"Sound_ResetState", "the legacy master volume (sound_global_volume)", [] { LegacySound_SetGlobalVolume(0.2f); }},
        {"Sound_ResetState", "legacy music started (sound_play of a music sound)", [] { Music_Play("state.mp3", false); }},
        {"AudioEngine_ResetState", "an emitter and the master gain",
         Builtins({Builtin("audio_emitter_create"), Builtin("audio_master_gain", {Num(0.5)})})},
        {"AudioLibrary_ResetState", "a recorder of the audio library", Builtin("audio_start_recording", {Num(0)})},
        {"Input_ResetState", "the gestures' drag time", Builtin("gesture_drag_time", {Num(0.5)})},
        {"Draw_ResetState", "the circle precision and a primitive left open",
         Builtins({Builtin("draw_set_circle_precision", {Num(8)}), Builtin("draw_primitive_begin", {Num(4)}),
                   Builtin("draw_vertex", {Num(1), Num(2)})})},
        {"Physics_ResetState", "a fixture", Builtin("physics_fixture_create")},
        {"World_ResetState", "the motion planning's settings and a path",
         Builtins({Builtin("mp_potential_settings", {Num(45), Num(5), Num(7), Num(0)}), Builtin("path_add")})},
        {"Game_ResetState", "the built-in game's code runs a step", [] { Run_Frame(); }},
        // The built-in game has no script objects: their library starts as a game that has them starts it.
        {"Script_ResetState", "the script objects' library", [] { JS_InitLibrary(); }},
        {"Extensions_ResetState", "a function of a library defined",
         Builtin("external_define", {Str(QD_BINARY_DIR "/tests/dll_echo.so"), Str("add_reals"), Num(0), Num(0), Num(2),
                                     Num(0), Num(0)})},
        {"Network_ResetState", "a socket", Builtin("network_create_socket", {Num(0)})},
        {"Http_ResetState", "a request", Builtin("http_get", {Str("http://127.0.0.1:1/")})},
        {"Steam_ResetState", "a score uploaded (Steam started on the fake library)",
         Builtin("steam_upload_score", {Str("state"), Num(10)})},
        {"BufferAsync_ResetState", "an asynchronous group begun", Builtin("buffer_async_group_begin", {Str("state")})},
        {"FileIO_ResetState", "a buffer", Builtin("buffer_create", {Num(16), Num(1), Num(1)})},
        {"File_ResetState", "a text file open", Builtin("file_text_open_from_string", {Str("state")})},
        {"FileSystem_ResetState", "a file search", Builtin("file_find_first", {Str("*"), Num(0)})},
        {"IniBuiltins_ResetState", "an INI file open", Builtin("ini_open", {Str("state.ini")})},
        {"Lib_ResetState", "a list and the epsilon",
         Builtins({Builtin("ds_list_create"), Builtin("math_set_epsilon", {Num(0.01)})})},
        {"Assets_ResetState", "a sprite", Builtin("sprite_duplicate", {Num(0)})},
        // No built-in reaches the skeleton runtime without a skeleton sprite, which the built-in game lacks:
        // the switch every skeleton draw throws.
        {"Skeleton_ResetState", "y down", [] { Skeleton_SetYDown(true); }},
        {"Gfx_ResetState", "the blend mode and a surface",
         Builtins({Builtin("gpu_set_blendmode", {Num(1)}), Builtin("surface_create", {Num(8), Num(8)})})},
        {"Runner_ResetState", "the debug overlay", Builtin("show_debug_overlay", {Num(1)})},
        {"Core_ResetState", "the game speed and a built-in variable",
         Builtins({Builtin("game_set_speed", {Num(30), Num(0)}),
                   Builtin("variable_global_set", {Str("font_texture_page_size"), Num(512)})})},
    };
}

// The resets `function` in `file` calls (the names ending in _ResetState).
std::vector<std::string> ResetsCalledIn(const char* file, const std::string& function) {
    std::ifstream in(std::string(QD_SOURCE_DIR "/") + file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t start = all.find("void " + function + "() {");
    if (start == std::string::npos) return {};
    const std::string body = all.substr(start, all.find("\n}", start) - start);
    std::vector<std::string> names;
    const std::regex call(R"((\w+_ResetState)\(\))");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), call); it != std::sregex_iterator(); ++it)
        if ((*it)[1] != function) names.push_back((*it)[1]);
    return names;
}

// Every reset of the program's one, with the folders' resets that hold several systems in their parts.
std::set<std::string> EveryReset() {
    std::set<std::string> names;
    for (const std::string& name : ResetsCalledIn("src/engine/program_state.cpp", "Program_ResetState")) {
        names.insert(name);
        if (name == "Audio_ResetState")
            for (const std::string& part : ResetsCalledIn("src/audio/audio_state.cpp", name)) names.insert(part);
        if (name == "FileIO_ResetState")
            for (const std::string& part : ResetsCalledIn("src/io/io_lib_state.cpp", name)) names.insert(part);
    }
    names.erase("Audio_ResetState");  // its parts stand for it
    return names;
}

// The program as its main has it before the first run: taken once, before any test of this program runs.
const ProgramGlobalsSnapshot& FreshProgram() {
    static const ProgramGlobalsSnapshot fresh = [] {
        GameTest_InstallProgram("3600");
        return ProgramGlobals_Take();
    }();
    return fresh;
}

std::string Lines(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += n + "\n";
    return s;
}

// The running room and every instance in it, in list order: object, id, position, speed, sprite frame.
std::string WorldAfterSteps(int steps) {
    for (int i = 0; i < steps; ++i) Run_Frame();
    const CRoom* room = Room_Running();
    if (!room) return "no room";
    std::string s = "step " + std::to_string(Run_StepCount()) + " room " + std::to_string(Room_Count()) + "\n";
    for (const CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) {
        char line[160];
        snprintf(line, sizeof line, "%d obj %d at %.3f,%.3f speed %.3f,%.3f frame %.3f\n", inst->id,
                 inst->object_index, inst->x, inst->y, inst->hspeed, inst->vspeed, inst->image_index);
        s += line;
    }
    return s;
}

std::string OneRun() {
    std::string world;
    GameTest_StartRunner({"-headless", "-playback", QD_SOURCE_DIR "/tests/fixtures/room0-win.rec"}, "3600");
    if (::testing::Test::HasFatalFailure()) return world;
    world = WorldAfterSteps(240);
    GameTest_StopRunner();
    Program_ResetState();
    return world;
}

TEST(ProgramState, TheTableChangesEverySubsystemThatTheResetEmpties) {
    std::set<std::string> inTable;
    for (const SubsystemChange& c : Changes()) inTable.insert(c.reset);
    const std::set<std::string> every = EveryReset();
    ASSERT_GT(every.size(), 15u);
    for (const std::string& name : every) EXPECT_TRUE(inTable.count(name)) << name << " changes nothing in the table";
    for (const std::string& name : inTable) EXPECT_TRUE(every.count(name)) << name << " is no reset of the program";
}

// The built-in game runs, the table changes every subsystem, the game ends, and the program's reset
// leaves every variable of the program as it was before the run.
TEST(ProgramState, AResetProgramEqualsAFreshOne) {
    const ProgramGlobalsSnapshot& fresh = FreshProgram();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(fresh.globals.size(), 100u);
    const std::filesystem::path steamFolder =
        std::filesystem::path(::testing::TempDir()) / ("program_state_steam_" + std::to_string(getpid()));
    PutSteamBesideTheProgram(steamFolder);
    ASSERT_NO_FATAL_FAILURE(GameTest_StartRunner({"-headless", "-playback", QD_SOURCE_DIR "/tests/fixtures/room0-win.rec"}, "3600"));
    WorldAfterSteps(240);
    // The header's mode has one owner; the renderer's state takes it from there at start-up.
    EXPECT_TRUE(Runner_NewerMode());
    EXPECT_TRUE(GR_StateManager().newVersionMode);
    EXPECT_EQ(testsupport::CallByName("steam_initialised", {}).val, 1.0) << "Steam did not start on the fake library";
    EXPECT_TRUE(Audio_IsActive()) << "audio is off";
    // Each change changes the program's state.
    ProgramGlobalsSnapshot before = ProgramGlobals_Take();
    for (const SubsystemChange& c : Changes()) {
        c.make();
        ProgramGlobalsSnapshot after = ProgramGlobals_Refresh(before);
        EXPECT_NE(Lines(ProgramGlobals_Changed(before, kKeptAcrossResets)), "") << c.reset << ": " << c.what;
        before = std::move(after);
    }
    GameTest_StopRunner();
    Program_ResetState();
    EXPECT_EQ(Lines(ProgramGlobals_Changed(fresh, kKeptAcrossResets)), "");
    std::error_code ec;
    std::filesystem::remove_all(steamFolder, ec);
}

TEST(ProgramState, TheGameRunTwiceWithAResetBetweenReachesTheSameWorld) {
    const std::string first = OneRun();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(first.find(" obj "), std::string::npos) << first;

    // The reset left no trace of the run.
    EXPECT_EQ(Room_Running(), nullptr);
    EXPECT_EQ(InstanceMap_Count(), 0);
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Object_Count(), 0);
    EXPECT_EQ(Sprite_Count(), 0);
    EXPECT_EQ(Function_Count(), 0);
    EXPECT_EQ(DS_ListTable().count, 0);
    EXPECT_EQ(GameData_Data(), nullptr);
    EXPECT_EQ(Run_StepCount(), 0);

    const std::string second = OneRun();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(second, first);
}
}  // namespace
