// builtin_list: writes the names the runner knows, for the packer's checks, from the runner's own
// registrations (the build runs it; the packer compiles its output in):
//   builtin_list OUTPUT.inc
// The start-up registrations and the constant table are made once for every kind of game (generation,
// file format, Steam mode, script objects), exactly as start-up makes them; each name is written once
// per declared count with the set of kinds of game that have it. The file is rewritten only when its
// text changes, so an unchanged list rebuilds nothing.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/app.h"
#include "core/console.h"
#include "builtin_list/mode_bits.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "draw/fn_camera.h"
#include "engine/builtin_families.h"
#include "runner/constants.h"
#include "runner/gen8_header.h"

namespace {
using builtinlist::kModeCount;

void SetMode(int mode) {
    GeneralHeader_SetNewerMode((mode & builtinlist::kModeNewer) != 0);
    GeneralHeader_SetHeaderFormat((mode & builtinlist::kModeFormat800) ? 800 : 700);
    GeneralHeader_SetSteamMode((mode & builtinlist::kModeSteam) != 0);
    GeneralHeader_SetInfoFlags((mode & builtinlist::kModeScriptObjects) ? builtinlist::kInfoScriptObjects : 0);
}

std::string Quoted(const char* s) {
    std::string out = "\"";
    for (; *s; ++s) {
        if (*s == '"' || *s == '\\') out += '\\';
        out += *s;
    }
    return out + "\"";
}

std::string Real(double v) {
    char text[64];
    snprintf(text, sizeof text, "%.17g", v);
    return text;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: builtin_list OUTPUT\n");
        return 2;
    }
    App_Install();
    // What the registrations say (a save file they look for without a game) is no part of the list.
    ConsoleSettings quiet;
    quiet.headless = true;
    Console_Configure(quiet);
    // name, declared count -> kinds of game; name -> value -> kinds of game.
    std::map<std::pair<std::string, int32_t>, uint32_t> functions;
    std::map<std::pair<std::string, std::string>, uint32_t> constants;
    std::map<std::string, int> firstSeen;  // registration order, so the file reads like the table
    for (int mode = 0; mode < kModeCount; ++mode) {
        SetMode(mode);
        Function_FreeAll();
        CameraFunctions_Register();
        InitTKLFunctions();
        std::set<std::string> named;  // a later record of a name is never the one a look-up finds
        for (int32_t i = 0; i < Function_Count(); ++i) {
            const char* name = nullptr;
            int32_t count = 0;
            Function_Get(i, &name, nullptr, &count, nullptr);
            if (!named.insert(name).second) continue;
            functions[{name, count}] |= 1u << mode;
            firstSeen.emplace(name, int(firstSeen.size()));
        }
        Function_FreeAll();
        Code_Constant_Free();
        Code_Constant_Init();
        for (int32_t i = 0; i < Code_Constant_Count(); ++i) {
            const char* name = Code_Constant_Name(i);
            const RValue* v = Code_Constant_Find(name);  // the latest definition, as scripts see it
            // Only numbers can stand in an instruction's operand.
            if (!v || v->kind != VALUE_REAL) continue;
            constants[{name, Real(v->val)}] |= 1u << mode;
        }
        Code_Constant_Free();
    }
    SetMode(builtinlist::kModeFormat800);

    std::ostringstream out;
    out << "// Made by tools/builtin_list from the runner's registrations; not edited by hand.\n"
           "// QD_BUILTIN_FUNCTION(name, declared count (-1 variable), kinds of game)\n"
           "// QD_BUILTIN_CONSTANT(name, value, kinds of game)\n";
    std::multimap<int, std::string> ordered;
    for (const auto& [key, modes] : functions)
        ordered.emplace(firstSeen[key.first], "QD_BUILTIN_FUNCTION(" + Quoted(key.first.c_str()) + ", " +
                                                  std::to_string(key.second) + ", " + std::to_string(modes) + "u)\n");
    for (const auto& [order, line] : ordered) out << line;
    for (const auto& [key, modes] : constants)
        out << "QD_BUILTIN_CONSTANT(" << Quoted(key.first.c_str()) << ", " << key.second << ", " << modes << "u)\n";

    const std::string text = out.str();
    {
        std::ifstream old(argv[1], std::ios::binary);
        std::stringstream s;
        s << old.rdbuf();
        if (old && s.str() == text) return 0;
    }
    const std::string temp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary);
        f << text;
        if (!f) {
            fprintf(stderr, "builtin_list: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), argv[1]) != 0) {
        fprintf(stderr, "builtin_list: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
