// The whole table of built-ins the program registers, for games of either generation and file format,
// against the list kept in tests/fixtures/builtin_registry.txt: a name lost, added, moved, or registered
// with another count, flag or handler sharing shows as a difference. A deliberate change of the table rewrites the list
// (the test writes what it found beside the build for that).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/app.h"
#include "core/function_registry.h"
#include "draw/fn_camera.h"
#include "engine/builtin_families.h"
#include "runner/gen8_header.h"
#include "runner/shell_state.h"

namespace {
// One line a record: name, declared count, flag, and "=first" when the handler is the one an earlier
// name already has (aliases registered with one handler).
std::string DumpRegistry() {
    std::ostringstream out;
    std::map<BuiltinHandler, std::string> firstName;
    for (int32_t i = 0; i < Function_Count(); ++i) {
        const char* name = nullptr;
        BuiltinHandler handler = nullptr;
        int32_t argc = 0;
        uint8_t flag = 0;
        Function_Get(i, &name, &handler, &argc, &flag);
        out << name << ' ' << argc << ' ' << int(flag);
        auto [it, fresh] = firstName.emplace(handler, name);
        if (!fresh) out << " =" << it->second;
        out << '\n';
    }
    return out.str();
}

// The registrations start-up makes, in its order, for a game of the given generation and file format.
std::string RegisterAsStartUp(bool newerMode, int format) {
    Function_FreeAll();
    GeneralHeader_SetNewerMode(newerMode);
    GeneralHeader_SetHeaderFormat(format);
    CameraFunctions_Register();
    InitTKLFunctions();
    std::string dump = DumpRegistry();
    Function_FreeAll();
    GeneralHeader_SetNewerMode(false);
    GeneralHeader_SetHeaderFormat(800);
    return dump;
}

std::string ReadKeptList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BuiltinRegistry, StartUpRegistersTheKeptTableForEveryKindOfGame) {
    App_Install();
    std::string found;
    for (const bool newer : {false, true})
        for (const int format : {700, 800})
            found += std::string("# ") + (newer ? "newer" : "older") + " game, format " + std::to_string(format) +
                     "\n" + RegisterAsStartUp(newer, format);
    const std::string kept = ReadKeptList(QD_SOURCE_DIR "/tests/fixtures/builtin_registry.txt");
    if (found != kept) {
        const std::string written = QD_BINARY_DIR "/builtin_registry.found.txt";
        std::ofstream(written, std::ios::binary) << found;
        ADD_FAILURE() << "the registry differs from tests/fixtures/builtin_registry.txt; what start-up "
                         "registered is in "
                      << written;
    }
    EXPECT_GT(found.size(), 10000u);
}
}  // namespace
