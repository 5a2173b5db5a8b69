// Shared by the asset-file tests: the name registries set up for a test file and a console that keeps
// what it prints.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/script.h"
#include "runner/asset_file.h"
#include "runner/gen8_header.h"
#include "support/console_capture.h"

namespace asset_test {

using testsupport::CaptureConsole;

// The registries the loader resolves names in, as a test file needs them: emptied, holding the
// built-in functions the test files call (show_debug_message is function 0, instance_create 1), with
// a load error kept (Error_Flag, AssetFile_LastFatal) instead of ending the process.
struct LoaderRegistries {
    static void Install(std::initializer_list<const char*> functions = {"show_debug_message", "instance_create"}) {
        Release();
        for (const char* name : functions) Function_Add(name, [](RValue&, CInstance*, CInstance*, int, RValue*) {}, -1, 0);
        Error_SetCaptureMode(true);
    }
    // Whether a load error was raised since Install (or since Clear).
    static bool FatalRaised() { return Error_Flag(); }
    static void Clear() { Error_SetFlag(false); }
    static void Release() {
        Script_FreeAll();
        Core_ResetState();
    }
};

// Copies the file into the loader's heap and runs both passes: pass 2 with the given readers (by default
// this layer's own), the families registered by `families` (none by default).
inline bool LoadBoth(const std::vector<uint8_t>& file, ChunkReaderTable readers = AssetFile_ShellReaders(),
                     void (*families)() = nullptr) {
    if (!GameData_SetFromMemory(file.data(), file.size())) return false;
    const bool pass1 = ScanHeaderChunks(GameData_Data(), GameData_Size());
    if (families) families();
    const bool pass2 = ProcessDataChunks(GameData_Data(), GameData_Size(), readers);
    return pass1 && pass2;
}

}  // namespace asset_test
