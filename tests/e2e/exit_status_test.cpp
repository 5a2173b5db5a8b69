// The exit status of the runner program for the ways a game's code can end it (README): 255 for every
// fatal error of the game's code, whichever path reports it, 0 for a game that ran and ended (a
// non-fatal error included). Each row is a small game packed by the packer program and run headless.
#include <gtest/gtest.h>

#include "support/process_output.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
int ExitStatusRun(std::vector<std::string> words, const fs::path& dir) {
    return testsupport::RunToEnd(std::move(words), dir);
}

// A game whose global initialisation runs `code` (assembly) and then prints "after".
constexpr const char* kGame = R"([GEN8]
bytecode_version = 17
major_version = 2
game_name = ExitStatus

[CODE tkl_GlobalScript_main]
asm = main.asm

[GLOB]
code = tkl_GlobalScript_main
)";

TEST(ExitStatus, EveryFatalErrorOfTheGamesCodeEndsWith255) {
    const struct {
        const char* name;
        const char* code;
        int status;
        const char* printed;  // on the main console
    } cases[] = {
        {"show_error fatal", "push.d 1\nconv.d.v\npush.s \"stop here\"\nconv.s.v\ncall.i show_error argc=2\npopz.v\n",
         255, "stop here"},
        {"show_error not fatal", "push.d 0\nconv.d.v\npush.s \"go on\"\nconv.s.v\ncall.i show_error argc=2\npopz.v\n",
         0, "go on"},
        {"room_goto a missing room", "push.d 99\nconv.d.v\ncall.i room_goto argc=1\npopz.v\n", 255,
         "Unexisting room number: 99"},
        {"surface_create(0, 16)", "push.d 16\nconv.d.v\npush.d 0\nconv.d.v\ncall.i surface_create argc=2\npopz.v\n", 255,
         "Can't create a surface with either a width or height of 0"},
        // No argument where a number is wanted: the argument is refused through the fatal path.
        {"argument refused", "call.i room_goto argc=0\npopz.v\n", 255,
         "room_goto argument 1 incorrect type (unknown) expecting a Number"},
    };
    const fs::path root = fs::temp_directory_path() / ("qd_exit_status_" + std::to_string(getpid()));
    int n = 0;
    for (const auto& c : cases) {
        const fs::path dir = root / std::to_string(n++);
        fs::create_directories(dir);
        std::ofstream(dir / "game.txt") << kGame;
        std::ofstream(dir / "main.asm") << c.code << "push.s \"after\"\nconv.s.v\ncall.i show_debug_message argc=1\npopz.v\n";
        ASSERT_EQ(ExitStatusRun({QD_BINARY_DIR "/tools/packer", "game.txt", "game.win"}, dir), 0)
            << c.name << ": " << testsupport::ReadFileText(dir / "stdout.txt");
        const int status = ExitStatusRun({QD_BINARY_DIR "/runner", "-headless", "-game", "game.win", "-output", "out.txt"}, dir);
        const std::string out = testsupport::ReadFileText(dir / "out.txt");
        EXPECT_EQ(status, c.status) << c.name << "\n" << out;
        EXPECT_NE(out.find(c.printed), std::string::npos) << c.name << "\n" << out;
    }
    fs::remove_all(root);
}
}  // namespace
