/*
 * Picks the game to run, reads it into memory with its options.ini and debug-symbol file, and
 * holds what belongs to that run until it ends. RunnerLoadGame settles on a source, applies the
 * options document, and only then loads the game data; a failure records an exit request or, under
 * a player launch, a room change. The code entries, global object and final name resolution are
 * separate steps that work on the tables of the loaded asset file. All of them share one state
 * record, which LoadGame_FreeRun partly clears and LoadGame_ResetState clears completely.
 */
#include "runner/load_game.h"
#include "core/fresh_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
// What the loader keeps over a run (and, for the first game file and the exit request, the process).
struct LoadGameState {
    bool exitRequested = false;
    int exitCode = 0;
    std::string workingFolder;
    std::string firstGameFile;
    // Owned here and released with delete, unlike debugFile, which is a memory-manager block
    // released with QD_FREE.
    IniFile* optionsIni = nullptr;
    uint8_t* debugFile = nullptr;
    uint32_t debugFileSize = 0;
    // Code_SetChunk is given the address of this member, so it sits in the lasting state and is
    // detached before LoadGame_FreeRun clears it.
    CodeChunkInfo codeInfo;
};
LoadGameState g_Load;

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
        // The lower bound rejects both an empty file and ftell's -1 on failure; the upper bound
        // keeps the length within the 32-bit size handed back.
        if (n > 0 && uint64_t(n) < 0xFFFFFFF0ull && fseek(f, 0, SEEK_SET) == 0) {
            block = static_cast<uint8_t*>(QD_ALLOC(size_t(n), false));
            // A short read counts as a failure, so the caller gets either the whole file or null
            // with size 0.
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

// The separator stays on the result: "games/a/data.win" gives "games/a/", and a bare "data.win"
// gives "". A backslash is looked for only when the path has no '/'.
std::string FolderOf(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Why a game file named to the runner could not be read, in a few words.
std::string WhyUnreadable(const std::string& path) {
    // The error_code overloads report failures through ec instead of throwing, so a path that
    // cannot be examined falls through to the general answer at the end.
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (st.type() == std::filesystem::file_type::not_found) return "no such file";
    if (st.type() == std::filesystem::file_type::directory) return "it is a folder, not a game file";
    if (!ec && std::filesystem::is_regular_file(st) && std::filesystem::file_size(path, ec) == 0 && !ec)
        return "the file is empty";
    return "the file cannot be read";
}

// No game to run: a player launch returns to its launcher, anything else ends the process with 1.
void EndRunWithoutGame() {
    if (Runner_LaunchedByPlayer()) {
        Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
        return;
    }
    g_Load.exitRequested = true;
    g_Load.exitCode = 1;
}


// The pointer is cleared after the free, so a second call, as when a run ends and a new one
// starts, finds nothing to free.
void FreeGlobalObject() {
    if (Variable_GlobalObject()) QDObjectBase_Free(Variable_GlobalObject());
    Variable_SetGlobalObject(nullptr);
}
}  // namespace

// The code entries of the CODE chunk become bindable by index (scripts, objects and rooms make
// their CCode records from them).
void LoadGame_RegisterCodeEntries() {
    const CodeTables& t = AssetFile_Tables();
    Variable_SetBytecodeVersion(Runner_GeneralHeader().bytecodeVersion);
    // Every call's locals object gets the game's local count. Older files record none: their locals
    // are numbered with every other variable name, so the locals object covers all those numbers.
    VM_SetLocalVariableCount(Runner_NewBytecode() ? t.localCount : Variable_LegacyNameCount());
    // Without a CODE chunk or game data no entry can be bound, and a record from an earlier game
    // must not stay registered.
    if (!t.codePresent || !GameData_Data()) {
        Code_SetChunk(nullptr);
        return;
    }
    g_Load.codeInfo = CodeChunkInfo{};
    g_Load.codeInfo.file = GameData_Data();
    g_Load.codeInfo.fileLength = GameData_Size();
    g_Load.codeInfo.entryOffsets = t.codeOffsets;
    g_Load.codeInfo.entryCount = int32_t(t.codeCount);
    g_Load.codeInfo.bytecodeVersion = Runner_GeneralHeader().bytecodeVersion;
    Code_SetChunk(&g_Load.codeInfo);
}

void LoadGame_NewGlobalObject() {
    FreeGlobalObject();
    // One object has to cover both numberings, so it takes the larger count: 40 globals and 65
    // instance variables give 65 slots. The clamp to zero below keeps a negative count from
    // turning into a huge unsigned size.
    const int32_t slots = std::max(Variable_GlobalCount(), Variable_InstanceCount());
    Variable_SetGlobalObject(QDObjectBase_Alloc(uint32_t(std::max(slots, 0)), VALUE_UNSET, true));
    Variable_GlobalObject()->generation = 3;
}

bool LoadGame_FinishPass2() {
    // Names are resolved before the initialisers are recorded, so a failed resolution returns with
    // no initialiser list set by this call. A bytecode-only run has no link record and skips the
    // step.
    if (CompiledLink_Record()) {
        if (const char* error = CompiledLink_ResolveNames()) {
            Error_LoadFatal(error);
            return false;
        }
    }
    const CodeTables& t = AssetFile_Tables();
    std::vector<int32_t> inits(t.globCount);
    // The list is packed 32-bit words in the file, so entry i is read at byte 4 * i.
    for (uint32_t i = 0; i < t.globCount; ++i) inits[i] = asset::LoadI32(t.globList + 4 * i);
    Script_SetGlobalInitCodes(inits.data(), int32_t(inits.size()));
    return true;
}


const LoadGameHooks& LoadGame_Hooks() { return g_Hooks; }
void LoadGame_SetHooks(const LoadGameHooks& hooks) { g_Hooks = LoadGameHooks(hooks).KeepStandIns(); }

void Runner_SayWhyNotStarted(const char* fmt, ...) {
    // vsnprintf cuts longer messages to 1199 characters plus the terminator.
    char text[1200];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "runner: %s\n", text);
    std::fflush(stderr);
}

void Runner_MessageBox(const char* text) {
    if (!text) text = "";
    if (Runner_Headless() || !MessageBox_DisplayAvailable()) {
        MainConsole()->Output("%s\n", text);
        return;
    }
    const MessageBoxButton ok{1, "OK", true};
    // A display may be present and the dialog still fail to open; the text then goes to the
    // console so that it is not lost.
    if (MessageBox_Show(Runner_GeneralHeader().displayName ? Runner_GeneralHeader().displayName : "", text, &ok, 1,
                        MESSAGEBOX_INFO) == MESSAGEBOX_CANNOT_OPEN)
        MainConsole()->Output("%s\n", text);
}

bool LoadGame_ReadSCPT(const ChunkContext& c) { return Script_Load(c.body, c.length, c.file, c.fileSize); }

bool RunnerLoadGame() {
    QuietConsole()->Output("RunnerLoadGame: %s\n", Runner_GameFilePath().c_str());
    // A game file named on the command line (or data.win beside the program) runs in place of the
    // program's own game.
    if (Runner_GameFilePath().empty()) CompiledLink_Load(g_Hooks.compiledLinkFill);
    // Settled before the link record is freed; the later steps go by this flag. A record with a
    // null asset pointer or zero length counts as having no game of its own.
    const bool embedded = CompiledLink_Record() && CompiledLink_Record()->assetFile && CompiledLink_Record()->assetFileLength > 0;
    // A program without its asset file runs a chosen file as bytecode, not with the compiled bodies.
    if (!embedded) CompiledLink_Free();

    // Choose the file.
    std::string name;
    if (embedded) {
        // The program itself stands in as the game file, so options.ini is looked for beside it
        // and the debug file under its name.
        name = GetProgramPath();
    } else {
        if (!Runner_GameFilePath().empty()) {
            g_Load.workingFolder = FolderOf(Runner_GameFilePath());
            name = Runner_GameFilePath();
        } else if (!Runner_Headless()) {
            // The chooser is used only when no file was named and the run is not headless. A null
            // answer leaves the name empty and leads to the same ending as having no file at all.
            char* chosen = Runner_ChooseGameFile();
            if (chosen) name = chosen;
            QD_FREE(chosen);
        }
        if (name.empty()) {
            Runner_MessageBox("Unable to find game!!: ");
            Runner_SayWhyNotStarted("no game file to run: give one with -game FILE");
            EndRunWithoutGame();
            return false;
        }
        QuietConsole()->Output("RunnerLoadGame() - %s\n", name.c_str());
    }
    Runner_SetGameFilePath(name);
    g_Load.workingFolder = FolderOf(name);

    // options.ini beside the game file.
    QuietConsole()->Output("QDG Game launching. Game file: %s\n", name.c_str());
    char* iniPath = OptionsIni_PathFor(name.c_str());
    if (iniPath) {
        QuietConsole()->Output("Checking if INIFile exists at %s\n", iniPath);
        if (FileExists(iniPath)) {
            QuietConsole()->Output("INIFile %s Exists, loading....\n", iniPath);
            // Under a player launch the document already held stays in force, even when this game
            // has an options.ini of its own. Otherwise the old one is deleted before the new one
            // is read.
            if (!(Runner_LaunchedByPlayer() && g_Load.optionsIni)) {
                delete g_Load.optionsIni;
                g_Load.optionsIni = new IniFile(iniPath, true);
            }
        }
        QD_FREE(iniPath);
    }
    // Outside the file check on purpose: a document kept from the launcher is applied even when no
    // options.ini lies beside this game.
    if (g_Load.optionsIni) ApplyOptionsIni(*g_Load.optionsIni);

    // The debug-symbol file: the game file's name with ".qddebug" in place of its extension.
    {
        std::string debugName = name;
        const size_t dot = debugName.rfind('.');
        const size_t slash = debugName.find_last_of("/\\");
        // The dot must come after the last separator, or it belongs to a folder. "games/v1.2/data"
        // has its dot at 8 and its slash at 10, so nothing is cut and the result is
        // "games/v1.2/data.qddebug".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) debugName.resize(dot);
        debugName += ".qddebug";
        QD_FREE(g_Load.debugFile);
        g_Load.debugFile = nullptr;
        if (FileExists(debugName)) {
            uint32_t size = 0;
            g_Load.debugFile = ReadWhole(debugName, &size);
            g_Load.debugFileSize = g_Load.debugFile ? size : 0;
            if (g_Load.debugFile) LoadDebugInfo(g_Load.debugFile, size);
        }
    }

    // The game data, always in writable heap memory.
    QuietConsole()->Output("Reading File %s\n", name.c_str());
    bool loaded;
    if (embedded) {
        loaded = GameData_SetFromMemory(CompiledLink_Record()->assetFile, CompiledLink_Record()->assetFileLength);
    } else {
        loaded = GameData_LoadFile(name.c_str());
        if (loaded) QuietConsole()->Output("Loaded File %s(%d)\n", name.c_str(), int(GameData_Size()));
        else MainConsole()->Output("FAILED to load File %s\n", name.c_str());
    }
    if (!loaded) {
        char text[1200];
        snprintf(text, sizeof text, "Unable to find game!!: %s", Runner_GameFilePath().c_str());
        Runner_MessageBox(text);
        // Left out for an embedded game, where the name is the program's own path and its
        // readability explains nothing.
        if (!embedded) Runner_SayWhyNotStarted("cannot run %s: %s", name.c_str(), WhyUnreadable(name).c_str());
        EndRunWithoutGame();
        return false;
    }
    if (AssetFile_HasMagic(GameData_Data(), GameData_Size())) QuietConsole()->Output("IFF wad found\n");
    // Reached only after a successful load and written only while empty, so later games in the
    // same process do not replace it.
    if (g_Load.firstGameFile.empty()) g_Load.firstGameFile = Runner_GameFilePath();
    return true;
}

bool LoadGame_ExitRequested() { return g_Load.exitRequested; }
int LoadGame_ExitCode() { return g_Load.exitCode; }
void LoadGame_ClearExitRequest() {
    g_Load.exitRequested = false;
    g_Load.exitCode = 0;
}
const char* LoadGame_WorkingFolder() { return g_Load.workingFolder.c_str(); }
const char* LoadGame_FirstGameFile() { return g_Load.firstGameFile.c_str(); }
IniFile* LoadGame_OptionsIni() { return g_Load.optionsIni; }

void LoadGame_FreeRun() {
    QD_FREE(g_Load.debugFile);
    g_Load.debugFile = nullptr;
    // A player launch keeps its launcher's options document; every other run starts without one.
    if (!Runner_LaunchedByPlayer()) {
        delete g_Load.optionsIni;
        g_Load.optionsIni = nullptr;
    }
    g_Load.workingFolder.clear();
    // The code chunk is detached before codeInfo is cleared, so the registered record is never an
    // emptied one.
    Code_SetChunk(nullptr);
    g_Load.codeInfo = CodeChunkInfo{};
    FreeGlobalObject();
}

void LoadGame_ResetState() {
    LoadGame_FreeRun();
    // LoadGame_FreeRun keeps the document under a player launch, so it is deleted here. In other
    // runs the pointer is already null, and deleting null does nothing.
    delete g_Load.optionsIni;
    State_MakeFresh(&g_Load);
}

void LoadGame_ResetProcess() {
    g_Load.firstGameFile.clear();
    LoadGame_ClearExitRequest();
}

const uint8_t* LoadGame_DebugFile(uint32_t* size) {
    *size = g_Load.debugFile ? g_Load.debugFileSize : 0;
    return g_Load.debugFile;
}
