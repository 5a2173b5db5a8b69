// The program's own start-up, not a test harness: App_Main runs a packed game under -headless, then
// every hook and family the subsystems rely on must be in place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app.h"
#include "core/hook_slots.h"
#include "engine/winmain.h"
#include "assets/sprite_table.h"
#include "core/code.h"
#include "core/error_report.h"
#include "core/script.h"
#include "core/vm_exec.h"
#include "draw/room_draw.h"
#include "draw/window_ops.h"
#include "gfx/cameras.h"
#include "gfx/device.h"
#include "gfx/view_mapping.h"
#include "packer/lib/asset_text.h"
#include "platform/os/os_log.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/constants.h"
#include "runner/debug_overlay.h"
#include "engine/frame_loop.h"
#include "engine/overlay_frame.h"
#include "runner/load_game.h"
#include "engine/game_load.h"
#include "engine/startup.h"
#include "core/timing.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/game_save.h"
#include "world/layers.h"
#include "world/world_hooks.h"
#include "input/input_events.h"
#include "runner/window.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(AppWiring, TheRealStartUpRunsAGameWithEveryHookInstalled) {
    const fs::path dir = fs::temp_directory_path() / ("qd_app_wiring_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The game names a built-in of each family the tests use: a name the registry lacks fails the load.
    std::ofstream(dir / "main.asm") << "push.s \"wired\"\nconv.s.v\ncall.i show_debug_message argc=1\npopz.v\n"
                                       "call.i debug_get_callstack argc=0\npopz.v\n"
                                       "call.i math_get_epsilon argc=0\npopz.v\n"
                                       "call.i ds_list_create argc=0\npopz.v\n"
                                       "call.i date_current_datetime argc=0\npopz.v\n"
                                       "push.i 0\nconv.i.v\ncall.i game_get_speed argc=1\npopz.v\n"
                                       ".builtin os_type\npush.v $os_type$\npopz.v\n"
                                       "push.i -1\nconv.i.v\ncall.i mp_grid_destroy argc=1\npopz.v\n"
                                       "call.i part_system_create argc=0\npopz.v\n";
    std::string error;
    ASSERT_TRUE(packer::PackFile(
        [&] {
            const fs::path d = dir / "game.txt";
            std::ofstream(d) << "[GEN8]\nbytecode_version = 17\nmajor_version = 2\ngame_name = Wiring\n"
                                "[CODE tkl_GlobalScript_main]\nasm = main.asm\n[GLOB]\ncode = tkl_GlobalScript_main\n";
            return d.string();
        }(),
        (dir / "game.win").string(), &error))
        << error;

    const std::string game = (dir / "game.win").string(), out = (dir / "out.txt").string();
    std::vector<std::string> args = {"runner", "-headless", "-game", game, "-output", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(App_Main(int(args.size()), argv.data()), 0);
    EXPECT_NE(ReadAll(out).find("\nwired\n"), std::string::npos) << ReadAll(out);

    const std::vector<std::pair<const char*, bool>> installed = {
        // the optional slots and back ends start-up fills (the required slots are walked below)
        {"error dialog", Error_GetHooks().showDialog != nullptr},
        {"platform log", OS_GetLogSink() != nullptr},
        // what the engine names directly: the chunk readers
        {"font chunk", Engine_ChunkReader(asset::kTagFONT) != nullptr},
        {"sound chunk", Engine_ChunkReader(asset::kTagSOND) != nullptr},
    };
    for (const auto& [what, set] : installed) EXPECT_TRUE(set) << what << " is not installed";

    // Every listed hooks table, walked from its declaration: each required slot is filled, and the
    // tables of the loader and the overlay are among them.
    const std::vector<HookSlot> slots = Hooks_AllSlots();
    std::vector<std::string> tables;
    for (const HookSlot& s : slots) {
        if (tables.empty() || tables.back() != s.table) tables.push_back(s.table);
        EXPECT_TRUE(s.filled || s.need == HookNeed::optional) << s.table << "." << s.name << " is empty";
    }
    for (const char* t : {"LoadGameHooks", "VMHooks", "ErrorHooks", "TimingHooks", "WorldHooks"})
        EXPECT_NE(std::find(tables.begin(), tables.end(), t), tables.end()) << t << " is not listed";
    EXPECT_TRUE(Hooks_EmptyRequired().empty());
    fs::remove_all(dir);
}

// A required slot left empty stops the process before any run, naming the slot; an empty optional slot
// does not.
// The interpreter's pump, called every 4096 branches, drains the messages only when no drain happened in
// the last 10 ms (the frame loop's own counts): a long script keeps the window answering, an ordinary
// frame does not poll the display from inside its events.
TEST(AppWiring, TheInterpreterPumpDrainsOnlyWhenNoDrainIsRecent) {
    App_Install();
    MessagePump_SetMainThread();
    using Clock = std::chrono::steady_clock;
    // When the last drain began at the latest: a pump less than 10 ms after it must not drain.
    Clock::time_point lastDrain = Clock::now();
    Win32_ProcessMessages();
    const int64_t frameDrain = Timing_LastDrainNanos();
    ASSERT_GT(frameDrain, 0);
    struct Case {
        const char* what;
        int waitMs;
        bool drains;
    };
    for (const Case& c : {Case{"right after the frame's drain", 0, false}, Case{"11 ms later", 11, true},
                          Case{"right after that drain", 0, false}}) {
        if (c.waitMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.waitMs));
        for (int attempt = 0;; ++attempt) {
            const int64_t before = Timing_LastDrainNanos();
            const Clock::time_point pumped = Clock::now();
            VM_BranchBatch();
            const bool drained = Timing_LastDrainNanos() != before;
            // A loaded machine may hold the thread off past the 10 ms, and then the pump rightly drains:
            // a "no drain" case is decided only when it ran through in time, else tried again after a
            // fresh drain.
            if (c.drains || Clock::now() - lastDrain < std::chrono::milliseconds(10) || attempt == 20) {
                EXPECT_EQ(drained, c.drains) << c.what;
                if (drained) lastDrain = pumped;
                break;
            }
            lastDrain = Clock::now();
            Win32_ProcessMessages();
        }
    }
}

TEST(AppWiring, AnEmptyRequiredHookStopsTheStartUpNamingIt) {
    App_Install();
    const LoadGameHooks saved = LoadGame_Hooks();
    const TimingHooks savedTiming = Timing_GetHooks();
    LoadGameHooks empty = saved;
    empty.compiledLinkFill = nullptr;
    LoadGame_SetHooks(empty);
    Timing_SetHooks({});
    const std::vector<std::string> lines = Hooks_EmptyRequired();
    EXPECT_EQ(lines.size(), 2u);
    std::string report;
    for (const std::string& line : lines) report += line;
    EXPECT_NE(report.find("LoadGameHooks.compiledLinkFill"), std::string::npos) << report;
    EXPECT_NE(report.find("TimingHooks.pump"), std::string::npos) << report;
    std::vector<std::string> args = {"runner", "-headless"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(Runner_Main(int(args.size()), argv.data()), 1);
    LoadGame_SetHooks(saved);
    Timing_SetHooks(savedTiming);
    App_Install();
    EXPECT_TRUE(Hooks_EmptyRequired().empty());
}
}  // namespace
