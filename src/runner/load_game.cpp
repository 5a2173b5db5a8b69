#include "runner/load_game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "platform/os/os_files.h"
#include "core/vm_exec.h"
#include "platform/dialogs/message_box.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "runner/dialogs.h"
#include "core/run_state.h"
#include "runner/gen8_header.h"
#include "runner/ini_file.h"
#include "runner/options.h"
#include "runner/shell_state.h"

namespace {
LoadGameHooks g_Hooks;
QD_HOOKS_TABLE(g_Hooks);
bool g_ExitRequested = false;
int g_ExitCode = 0;
std::string g_WorkingFolder;
std::string g_FirstGameFile;
IniFile* g_OptionsIni = nullptr;
uint8_t* g_DebugFile = nullptr;
CodeChunkInfo g_CodeInfo;

bool FileExists(const std::string& path) {
    return OS_IsRegularFile(path.c_str());
}

// A whole file in a memory-manager block; null when it cannot be read.
uint8_t* ReadWhole(const std::string& path, uint32_t* size) {
    *size = 0;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    uint8_t* block = nullptr;
    if (fseek(f, 0, SEEK_END) == 0) {
        const long n = ftell(f);
        if (n > 0 && uint64_t(n) < 0xFFFFFFF0ull && fseek(f, 0, SEEK_SET) == 0) {
            block = static_cast<uint8_t*>(QD_ALLOC(size_t(n), false));
            if (fread(block, 1, size_t(n), f) == size_t(n)) {
                *size = uint32_t(n);
            } else {
                QD_FREE(block);
                block = nullptr;
            }
        }
    }
    fclose(f);
    return block;
}

std::string FolderOf(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// No game to run: a player launch returns to its launcher, anything else ends the process with 1.
void EndRunWithoutGame() {
    if (g_LaunchedByPlayer) {
        Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
        return;
    }
    g_ExitRequested = true;
    g_ExitCode = 1;
}

// ---- the loader's services ----
void RegisterBuiltinsHook();
void InitTables(int globals, int instances) { Variable_InitTables(globals, instances); }
int DefineVariable(const char* name, int scope, int slot) { return Variable_Define(name, scope, slot); }
int FindVariableId(const char* name) { return Variable_FindId(name); }
bool FindFunction(const char* name, int* index) {
    int32_t id = -1;
    const bool found = Function_Find(name, &id);
    *index = id;
    return found && id >= 0;
}
void LoadLocalNames(const uint8_t* block, uint32_t length, const uint8_t* file) {
    Variable_LoadLocalNames(block, length, file, GameData_Size());
}
void LoadFatal(const char* text) { Error_LoadFatal(text); }

bool ReadSCPT(const ChunkContext& c) { return Script_Load(c.body, c.length, c.file, c.fileSize); }

void FreeGlobalObject() {
    if (g_GlobalObject) QDObjectBase_Free(g_GlobalObject);
    g_GlobalObject = nullptr;
}
}  // namespace

// The code entries of the CODE chunk become bindable by index (scripts, objects and rooms make
// their CCode records from them).
void LoadGame_RegisterCodeEntries() {
    const CodeTables& t = AssetFile_Tables();
    g_VariableBytecodeVersion = g_GeneralHeader.bytecodeVersion;
    // Every call's locals object gets the game's local count. Older files record none: their locals
    // are numbered with every other variable name, so the locals object covers all those numbers.
    g_VMLocalVariableCount = g_NewBytecode ? t.localCount : Variable_LegacyNameCount();
    if (!t.codePresent || !GameData_Data()) {
        g_CodeChunk = nullptr;
        return;
    }
    g_CodeInfo = CodeChunkInfo{};
    g_CodeInfo.file = GameData_Data();
    g_CodeInfo.fileLength = GameData_Size();
    g_CodeInfo.entryOffsets = t.codeOffsets;
    g_CodeInfo.entryCount = int32_t(t.codeCount);
    g_CodeInfo.bytecodeVersion = g_GeneralHeader.bytecodeVersion;
    g_CodeChunk = &g_CodeInfo;
}

void LoadGame_NewGlobalObject() {
    FreeGlobalObject();
    const int32_t slots = std::max(g_GlobalVariableCount, g_InstanceVariableCount);
    g_GlobalObject = QDObjectBase_Alloc(uint32_t(std::max(slots, 0)), VALUE_UNSET, true);
    g_GlobalObject->generation = 3;
}

bool LoadGame_FinishPass2() {
    if (g_CompiledLink) {
        if (const char* error = CompiledLink_ResolveNames()) {
            LoadFatal(error);
            return false;
        }
    }
    const CodeTables& t = AssetFile_Tables();
    std::vector<int32_t> inits(t.globCount);
    for (uint32_t i = 0; i < t.globCount; ++i) inits[i] = asset::LoadI32(t.globList + 4 * i);
    Script_SetGlobalInitCodes(inits.data(), int32_t(inits.size()));
    return true;
}



namespace {
void RegisterBuiltinsHook() {
    InitTKLFunctions();
}
}  // namespace

LoadGameHooks& LoadGame_Hooks() { return g_Hooks; }

void Runner_MessageBox(const char* text) {
    if (!text) text = "";
    if (g_Headless || !MessageBox_DisplayAvailable()) {
        MainConsole->Output("%s\n", text);
        return;
    }
    const MessageBoxButton ok{1, "OK", true};
    if (MessageBox_Show(g_GeneralHeader.displayName ? g_GeneralHeader.displayName : "", text, &ok, 1,
                        MESSAGEBOX_INFO) == MESSAGEBOX_CANNOT_OPEN)
        MainConsole->Output("%s\n", text);
}

void LoadGame_InstallHooks() {
    AssetLoadHooks& h = AssetFile_Hooks();
    h.registerBuiltins = RegisterBuiltinsHook;
    h.initVariableTables = InitTables;
    h.defineVariable = DefineVariable;
    h.findVariableId = FindVariableId;
    h.findFunction = FindFunction;
    h.loadLocalNames = LoadLocalNames;
    h.fatal = LoadFatal;
    ChunkReader_Set(asset::kTagSCPT, ReadSCPT);
}

bool RunnerLoadGame() {
    QuietConsole->Output("RunnerLoadGame: %s\n", g_GameFilePath.c_str());
    // A game file named on the command line (or data.win beside the program) runs in place of the
    // program's own game.
    if (g_Hooks.compiledLinkFill && g_GameFilePath.empty()) CompiledLink_Load(g_Hooks.compiledLinkFill);
    const bool embedded = g_CompiledLink && g_CompiledLink->assetFile && g_CompiledLink->assetFileLength > 0;
    // A program without its asset file runs a chosen file as bytecode, not with the compiled bodies.
    if (!embedded) CompiledLink_Free();

    // Choose the file.
    std::string name;
    if (embedded) {
        name = GetProgramPath();
    } else {
        if (!g_GameFilePath.empty()) {
            g_WorkingFolder = FolderOf(g_GameFilePath);
            name = g_GameFilePath;
        } else if (!g_Headless) {
            char* chosen = Runner_ChooseGameFile();
            if (chosen) name = chosen;
            QD_FREE(chosen);
        }
        if (name.empty()) {
            Runner_MessageBox("Unable to find game!!: ");
            EndRunWithoutGame();
            return false;
        }
        QuietConsole->Output("RunnerLoadGame() - %s\n", name.c_str());
    }
    g_GameFilePath = name;
    g_WorkingFolder = FolderOf(name);

    // options.ini beside the game file.
    QuietConsole->Output("QDG Game launching. Game file: %s\n", name.c_str());
    char* iniPath = OptionsIni_PathFor(name.c_str());
    if (iniPath) {
        QuietConsole->Output("Checking if INIFile exists at %s\n", iniPath);
        if (FileExists(iniPath)) {
            QuietConsole->Output("INIFile %s Exists, loading....\n", iniPath);
            if (!(g_LaunchedByPlayer && g_OptionsIni)) {
                delete g_OptionsIni;
                g_OptionsIni = new IniFile(iniPath, true);
            }
        }
        QD_FREE(iniPath);
    }
    if (g_OptionsIni) ApplyOptionsIni(*g_OptionsIni);

    // The debug-symbol file: the game file's name with ".qddebug" in place of its extension.
    {
        std::string debugName = name;
        const size_t dot = debugName.rfind('.');
        const size_t slash = debugName.find_last_of("/\\");
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) debugName.resize(dot);
        debugName += ".qddebug";
        QD_FREE(g_DebugFile);
        g_DebugFile = nullptr;
        if (FileExists(debugName)) {
            uint32_t size = 0;
            g_DebugFile = ReadWhole(debugName, &size);
            if (g_DebugFile) LoadDebugInfo(g_DebugFile, size);
        }
    }

    // The game data, always in writable heap memory.
    QuietConsole->Output("Reading File %s\n", name.c_str());
    bool loaded;
    if (embedded) {
        loaded = GameData_SetFromMemory(g_CompiledLink->assetFile, g_CompiledLink->assetFileLength);
    } else {
        loaded = GameData_LoadFile(name.c_str());
        if (loaded) QuietConsole->Output("Loaded File %s(%d)\n", name.c_str(), int(GameData_Size()));
        else MainConsole->Output("FAILED to load File %s\n", name.c_str());
    }
    if (!loaded) {
        char text[1200];
        snprintf(text, sizeof text, "Unable to find game!!: %s", g_GameFilePath.c_str());
        Runner_MessageBox(text);
        EndRunWithoutGame();
        return false;
    }
    if (AssetFile_HasMagic(GameData_Data(), GameData_Size())) QuietConsole->Output("IFF wad found\n");
    if (g_FirstGameFile.empty()) g_FirstGameFile = g_GameFilePath;
    return true;
}

bool LoadGame_ExitRequested() { return g_ExitRequested; }
int LoadGame_ExitCode() { return g_ExitCode; }
void LoadGame_ClearExitRequest() {
    g_ExitRequested = false;
    g_ExitCode = 0;
}
const char* LoadGame_WorkingFolder() { return g_WorkingFolder.c_str(); }
const char* LoadGame_FirstGameFile() { return g_FirstGameFile.c_str(); }
IniFile* LoadGame_OptionsIni() { return g_OptionsIni; }

void LoadGame_FreeRun() {
    QD_FREE(g_DebugFile);
    g_DebugFile = nullptr;
    // A player launch keeps its launcher's options document; every other run starts without one.
    if (!g_LaunchedByPlayer) {
        delete g_OptionsIni;
        g_OptionsIni = nullptr;
    }
    g_WorkingFolder.clear();
    g_CodeChunk = nullptr;
    g_CodeInfo = CodeChunkInfo{};
    FreeGlobalObject();
}

void LoadGame_ResetProcess() {
    g_FirstGameFile.clear();
    LoadGame_ClearExitRequest();
}
