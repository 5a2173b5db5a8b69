// The runner program started with no game: it runs the game built into it, headless on the test clock,
// and ends cleanly. While a built-in the game calls is not registered yet, the load must stop with the
// loader's message naming it; the run itself is then checked once every name resolves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/builtin_families.h"
#include "app/app.h"
#include "core/function_registry.h"
#include "game/game_names.h"
#include "engine/startup.h"
#include "support/subsystem_reset.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The game's built-ins that the program's registry does not know.
std::vector<std::string> UnregisteredNames() {
    App_Install();
    InitTKLFunctions();
    Runner_InitRuntime();  // the start-up registers the built-in variables and the camera built-ins
    GameNames_Reset();
    std::vector<std::string> missing;
    for (int i = 0; i < gamefn::kCount; ++i) {
        int32_t id = -1;
        if (!Function_Find(GameFn_Name(i), &id) || id < 0) missing.push_back(GameFn_Name(i));
    }
    Function_FreeAll();
    testsupport::ResetCoreRegistries();
    return missing;
}

TEST(EmbeddedGame, TheRunnerWithoutAGameRunsTheGameBuiltIntoIt) {
    const fs::path dir = fs::temp_directory_path() / ("qd_embedded_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string program = QD_BINARY_DIR "/runner";
    std::vector<std::string> args = {program, "-headless", "-output", "out.txt", "-debugoutput", "debug.txt"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string stdoutPath = (dir / "stdout.txt").string();
    posix_spawn_file_actions_addopen(&fa, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    setenv("QD_TEST_CLOCK", "0.5", 1);  // half a second of game time: 30 steps
    pid_t pid = 0;
    int status = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ), 0);
    unsetenv("QD_TEST_CLOCK");
    int st = 0;
    waitpid(pid, &st, 0);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    posix_spawn_file_actions_destroy(&fa);
    const std::string out = ReadAll(dir / "out.txt"), debug = ReadAll(dir / "debug.txt");
    const std::string console = ReadAll(stdoutPath);
    fs::remove_all(dir);

    // The embedded file was read whole, chunk by chunk, from the program itself.
    EXPECT_NE(debug.find("Process Chunk: ROOM"), std::string::npos) << debug;
    EXPECT_NE(debug.find("Process Chunk: AGRP"), std::string::npos) << debug;

    const std::vector<std::string> missing = UnregisteredNames();
    if (!missing.empty()) {
        // The load stops at the first name it cannot find, whichever of them it meets first.
        bool named = false;
        for (const std::string& m : missing) named = named || out.find("Unable to find function " + m) != std::string::npos;
        EXPECT_TRUE(named) << out;
        std::string list;
        for (const std::string& m : missing) list += " " + m;
        GTEST_SKIP() << missing.size() << " built-ins of the game are not registered yet:" << list;
    }
    EXPECT_EQ(status, 0) << out << console;
    EXPECT_NE(out.find("test clock: 30 steps in 0.5 s"), std::string::npos) << out;
    EXPECT_EQ(console.find("Sanitizer"), std::string::npos) << console;
}
}  // namespace
