#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/builtin_families.h"
#include "bytecode/lib/bytecode_asm.h"
#include "core/code.h"
#include "core/console.h"
#include "core/function_registry.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/variable_ids.h"
#include "gfx/frame.h"
#include "lib/ds_builtins.h"
#include "lib/ds_tables.h"
#include "packer/lib/assembled_code.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_file.h"
#include "support/asset_test_support.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "draw/draw_state.h"
#include "draw/particles.h"
#include "engine/frame_loop.h"
#include "engine/game_load.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "engine/startup.h"
#include "world/run_values.h"
#include "support/subsystem_reset.h"

namespace fs = std::filesystem;
using asset_test::CaptureConsole;

namespace {
QD_BUILTIN(Noop) {}

// A game whose one script was written by the bytecode assembler: it reads x, pushes a string and
// calls show_debug_message.
std::vector<uint8_t> AssembledGame(bool badConstant) {
    bytecode::SymbolTables t;
    t.functions["show_debug_message"] = 0;
    bytecode::AssembledCode code;
    std::string error;
    EXPECT_TRUE(bytecode::Assemble(".code tkl_Script_hello\npush.v $x$\npush.s \"hi\"\n"
                                   "call.i show_debug_message argc=1\npopz.v\npopz.v\n",
                                   t, code, &error))
        << error;
    packer::AssetWriter w;
    w.header.gameName = "Startup";
    w.variInstances = 1;
    w.AddVariable({"x", -1, 0});  // instance variable slot 0
    const int c = packer::AddAssembledCode(w, code, t);
    EXPECT_EQ(c, 0);
    w.AddScript("hello", c);
    w.writeOptions = true;
    w.options.constants = {{"Title", "1"}, {"@@DrawColour", "2148676694"}};  // 0x80123456
    if (badConstant) w.options.constants.push_back({"not valid", "2"});
    std::string buildError;
    auto file = w.Build(&buildError);
    EXPECT_FALSE(file.empty()) << buildError;
    return file;
}

class StartupTest : public ::testing::Test {
protected:
    fs::path dir;
    CaptureConsole main, quiet;
    tagIConsole *savedMain = nullptr, *savedQuiet = nullptr, *savedDebug = nullptr;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("qd_startup_" + std::to_string(getpid()));
        fs::create_directories(dir);
        savedMain = MainConsole();
        savedQuiet = QuietConsole();
        savedDebug = DebugConsole();
        Console_SetMain(&main);
        Console_SetQuiet(&quiet);
        Console_SetDebug(&main);
        Runner_SetHeadless(true);
    }
    void TearDown() override {
        Run_SetRunningState(0);
        ReleaseAllSubsystems();
        Run_FreeState();
        LoadGame_ResetProcess();
        Console_SetMain(savedMain);
        Console_SetQuiet(savedQuiet);
        Console_SetDebug(savedDebug);
        Runner_SetHeadless(false);
        fs::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = dir / name;
        FILE* f = fopen(p.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return p.string();
    }
};

TEST_F(StartupTest, LoadsPreparesAndStartsAWriterMadeGame) {
    Runner_SetGameFilePath(Write("game.win", AssembledGame(false)));
    ASSERT_TRUE(Runner_InitRuntime());
    ASSERT_TRUE(Runner_StartUp()) << main.text;
    EXPECT_NE(main.text.find("Quendar Games Runner v1.0(999)[r32908]"), std::string::npos);
    EXPECT_EQ(Run_GetRunningState(), 1);
    EXPECT_TRUE(MessagePump_IsMainThread());
    // Registries: the built-in called by the code is known, the variable defined, the script loaded
    // through the SCPT reader and bound to its code entry.
    int32_t fn = -1;
    EXPECT_TRUE(Function_Find("show_debug_message", &fn));
    EXPECT_GE(Variable_FindSlot(nullptr, "x"), 0);
    ASSERT_NE(Code_Chunk(), nullptr);
    EXPECT_EQ(Code_Chunk()->entryCount, 1);
    const int32_t s = Script_Find("hello");
    ASSERT_GE(s, 0);
    ASSERT_NE(Script_Get(s)->GetCode(), nullptr);
    EXPECT_STREQ(Script_Get(s)->GetCode()->name, "tkl_Script_hello");
    ASSERT_NE(Variable_GlobalObject(), nullptr);
    EXPECT_NE(Code_Constant_Find("title"), nullptr);  // the game's constants after the built-in ones
    EXPECT_EQ(Code_Constant_Find("vk_left")->val, 37.0);
    EXPECT_EQ(GR_Draw_GetColour(), 0x80123456u);  // OPTN's draw colour is the drawing's own
    // The order of the steps as the quiet console logged them.
    const std::vector<std::string> order = {"Create Error Form", "RunnerLoadGame:", "IFF wad found", "Get Resolution",
                                            "InitTKLFunctions", "Create Window", "Init Graphics", "Splash!",
                                            "LoadGameData()", "Process Chunk: SCPT", "PrepareGame()",
                                            "Code_Constant_Prepare()", "Finished PrepareGame()", "Run_Start"};
    size_t at = 0;
    for (const std::string& step : order) {
        const size_t found = quiet.text.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << quiet.text;
        at = found;
    }
    // No room can run yet: the first frame ends the game.
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_END_GAME);
    Run_Frame();
    EXPECT_EQ(Run_GetRunningState(), 0);

    ReleaseAllSubsystems();
    EXPECT_EQ(Function_Count(), 0);
    EXPECT_EQ(Code_Constant_Count(), 0);
    EXPECT_EQ(Script_GetCount(), 0);
    EXPECT_EQ(GameData_Data(), nullptr);
    Run_FreeState();
    EXPECT_EQ(Variable_GlobalObject(), nullptr);
    EXPECT_EQ(Code_Chunk(), nullptr);
    EXPECT_TRUE(Runner_GameFilePath().empty());
}

TEST_F(StartupTest, FailuresStopTheStartWithTheirOwnWords) {
    // A constant name the game cannot define.
    Runner_SetGameFilePath(Write("bad_constant.win", AssembledGame(true)));
    Runner_InitRuntime();
    EXPECT_FALSE(Runner_StartUp());
    EXPECT_NE(main.text.find("Constant name not valid  is not valid.\n"), std::string::npos) << main.text;
    EXPECT_NE(main.text.find("Failed to define the constants.\n"), std::string::npos);
    EXPECT_EQ(Run_GetRunningState(), 0);
    ReleaseAllSubsystems();
    Run_FreeState();

    // A file whose container length does not match: a load failure, not a start without assets.
    auto bytes = AssembledGame(false);
    bytes.push_back(0);
    Runner_SetGameFilePath(Write("long.win", bytes));
    main.text.clear();
    Runner_InitRuntime();
    EXPECT_FALSE(Runner_StartUp());
    EXPECT_NE(main.text.find("Failed to load the game\n"), std::string::npos);
    EXPECT_FALSE(LoadGame_ExitRequested());
    ReleaseAllSubsystems();
    Run_FreeState();

    // No file: "Unable to find game!!" and the process is to end with 1 (a player launch instead
    // ends the launched game).
    Runner_SetGameFilePath((dir / "missing.win").string());
    main.text.clear();
    Runner_InitRuntime();
    EXPECT_FALSE(Runner_StartUp());
    EXPECT_NE(main.text.find("Unable to find game!!: " + Runner_GameFilePath()), std::string::npos) << main.text;
    EXPECT_TRUE(LoadGame_ExitRequested());
    EXPECT_EQ(LoadGame_ExitCode(), 1);
    LoadGame_ClearExitRequest();
    ReleaseAllSubsystems();
    Run_FreeState();

    Runner_SetLaunchedByPlayer(true);
    Runner_SetGameFilePath((dir / "missing.win").string());
    Runner_InitRuntime();
    EXPECT_FALSE(Runner_StartUp());
    EXPECT_FALSE(LoadGame_ExitRequested());
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_END_GAME);
    Runner_SetLaunchedByPlayer(false);
}

TEST_F(StartupTest, OptionsIniAndDebugFileBesideTheGameAreRead) {
    Runner_SetGameFilePath(Write("g.win", AssembledGame(false)));
    FILE* f = fopen((dir / "options.ini").c_str(), "w");
    fputs("[Windows]\nSleepMargin=7\n", f);
    fclose(f);
    packer::AssetWriter dbg;
    dbg.writeHeader = false;
    packer::Body& inst = dbg.AddChunk("INST");
    inst.U32(1);
    inst.U32(0);
    auto dbgBytes = dbg.Build();
    Write("g.qddebug", dbgBytes);
    Runner_InitRuntime();
    ASSERT_TRUE(Runner_StartUp()) << main.text;
    EXPECT_NE(quiet.text.find("INIFile " + (dir / "options.ini").string() + " Exists, loading....\n"),
              std::string::npos);
    EXPECT_NE(LoadGame_OptionsIni(), nullptr);
    EXPECT_EQ(DebugInfo_Get().instCount, 1u);
    EXPECT_STREQ(LoadGame_WorkingFolder(), (dir.string() + "/").c_str());
    EXPECT_STREQ(LoadGame_FirstGameFile(), Runner_GameFilePath().c_str());
}

TEST(StartupOrder, FamiliesRunInTheirFixedOrderAndTheReleaseEmptiesEverySubsystem) {
    CaptureConsole quiet;
    tagIConsole* saved = QuietConsole();
    Console_SetQuiet(&quiet);
    Function_FreeAll();
    InitTKLFunctions();
    // The families in their order: the game's, the drawing's, the data structures', the layers' last.
    int32_t game = -1, graphic = -1, ds = -1, layers = -1;
    ASSERT_TRUE(Function_Find("room_goto", &game));
    ASSERT_TRUE(Function_Find("draw_sprite", &graphic));
    ASSERT_TRUE(Function_Find("ds_list_create", &ds));
    ASSERT_TRUE(Function_Find("layer_create", &layers));
    EXPECT_LT(game, graphic);
    EXPECT_LT(graphic, ds);
    EXPECT_LT(ds, layers);
    EXPECT_EQ(quiet.text.substr(0, 17), "HighScore..Game..");
    EXPECT_EQ(quiet.text.substr(quiet.text.size() - 14), "Quendar..Fini\n");
    Function_FreeAll();
    Console_SetQuiet(saved);


    // The release reaches the subsystems of every layer with no wiring installed: the data structures
    // (freed after the collector's last pass over them), the particles and the shell's registries.
    const int32_t list = DsList_Create();
    DsList_AddInt64(list, 7);
    const int32_t type = ParticleType_Create();
    Function_Add("release_probe", Noop, 0, 0);
    ASSERT_NE(DsList_Lookup(list), nullptr);
    ASSERT_TRUE(ParticleType_Exists(type));
    ReleaseAllSubsystems();
    EXPECT_EQ(DsList_Lookup(list), nullptr);
    EXPECT_FALSE(ParticleType_Exists(type));
    EXPECT_EQ(Function_Count(), 0);
    // A second release (each run ends with one, tests end with one more) finds nothing to free.
    ReleaseAllSubsystems();
    EXPECT_EQ(Function_Count(), 0);
}

TEST(StartupState, RunStateStartsAsTheRunExpects) {
    Run_SetScore(99);
    Run_SetCaption(RunPanel::Score, "Points: ");
    Run_SetViewCurrent(3);
    Run_SetDrawEventsEnabled(false);
    Run_RequestRoomChange(5);
    Run_InitState();
    RunValues_Start();
    EXPECT_EQ(Run_Score(), 0);
    EXPECT_EQ(Run_Lives(), -1);
    EXPECT_EQ(Run_Health(), 100.0);
    EXPECT_TRUE(Run_Shown(RunPanel::Score));
    EXPECT_FALSE(Run_Shown(RunPanel::Lives));
    EXPECT_STREQ(Run_Caption(RunPanel::Health), "Health: ");
    EXPECT_EQ(Run_Caption(RunPanel::Score), nullptr);
    EXPECT_EQ(Run_CursorSprite(), -1);
    EXPECT_EQ(Run_ViewCurrent(), 0);
    EXPECT_TRUE(Run_DrawEventsEnabled());
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_NONE);
    Run_FreeState();
    RunValues_ResetState();
    EXPECT_EQ(Run_Caption(RunPanel::Health), nullptr);

    float m[16];
    Matrix_BuildIdentity(m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f);

    // Splash fitting: wider buffer -> full height, centred horizontally; taller -> full width.
    SplashRect r = Splash_Fit(800, 400, 200, 200);
    EXPECT_FLOAT_EQ(r.width, 0.5f);
    EXPECT_FLOAT_EQ(r.left, 0.25f);
    EXPECT_FLOAT_EQ(r.height, 1.0f);
    r = Splash_Fit(400, 800, 200, 200);
    EXPECT_FLOAT_EQ(r.height, 0.5f);
    EXPECT_FLOAT_EQ(r.top, 0.25f);
    r = Splash_Fit(640, 480, 320, 240);
    EXPECT_FLOAT_EQ(r.width, 1.0f);
    EXPECT_FLOAT_EQ(r.height, 1.0f);

    // Bounds testing off and on again: the data structures' family switches its grid handlers.
    DS_SelectGridHandlers(false);
    EXPECT_FALSE(DS_ChecksEnabled());
    DS_SelectGridHandlers(true);
    EXPECT_TRUE(DS_ChecksEnabled());
}
}  // namespace
