// Shared by the asset-file tests: fake name registries and a console that keeps what it prints.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/console.h"
#include "runner/asset_file.h"
#include "runner/gen8_header.h"
#include "support/console_capture.h"

namespace asset_test {

using testsupport::CaptureConsole;

// Names the fakes know: variables get 100000 + n in definition order, functions their list index.
struct FakeRegistry {
    static FakeRegistry& Get() { static FakeRegistry r; return r; }
    std::map<std::string, int> vars;
    std::vector<std::string> functions = {"show_debug_message", "instance_create"};
    std::vector<std::string> fatals;
    int globals = -1, instances = -1;
    bool allowUnknownVariables = true;

    static void Install() {
        FakeRegistry& r = Get();
        r = FakeRegistry{};
        AssetLoadHooks& h = AssetFile_Hooks();
        h = AssetLoadHooks{};
        h.initVariableTables = [](int g, int i) { Get().globals = g; Get().instances = i; };
        h.defineVariable = [](const char* name, int scope, int slot) -> int {
            FakeRegistry& r = Get();
            if (slot == 10000000) return slot;
            auto it = r.vars.find(name);
            if (it != r.vars.end()) return it->second;
            if (!r.allowUnknownVariables) return -1;
            const int id = 100000 + int(r.vars.size());
            r.vars[name] = id;
            return id;
        };
        h.findVariableId = [](const char* name) -> int {
            FakeRegistry& r = Get();
            auto it = r.vars.find(name);
            if (it != r.vars.end()) return it->second;
            if (!r.allowUnknownVariables) return -1;
            return r.vars[name] = 100000 + int(r.vars.size());
        };
        h.findFunction = [](const char* name, int* index) {
            auto& f = Get().functions;
            for (size_t i = 0; i < f.size(); ++i)
                if (f[i] == name) { *index = int(i); return true; }
            *index = -1;
            return false;
        };
        h.fatal = [](const char* text) { Get().fatals.push_back(text); };
    }
};

// Copies the file into the loader's heap and runs both passes.
inline bool LoadBoth(const std::vector<uint8_t>& file) {
    if (!GameData_SetFromMemory(file.data(), file.size())) return false;
    const bool pass1 = ScanHeaderChunks(GameData_Data(), GameData_Size());
    const bool pass2 = ProcessDataChunks(GameData_Data(), GameData_Size());
    return pass1 && pass2;
}

}  // namespace asset_test
