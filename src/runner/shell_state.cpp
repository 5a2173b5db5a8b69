#include "runner/shell_state.h"

#include "core/code.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/script.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "runner/asset_file.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/window.h"

RunState g_RunState;

namespace {
void (*g_Families[TKL_FAMILY_COUNT])() = {};
void (*g_ReleaseSteps[RELEASE_STEP_COUNT])() = {};
thread_local int t_MainThreadMarker = 0;
bool g_BoundsTesting = true;
void (*g_BoundsHandler)(bool on) = nullptr;
void* g_CurrentRoom = nullptr;


const char* const kReleaseNames[RELEASE_STEP_COUNT] = {
    "gestures", "collector shutdown", "data structures", "collector reset", "platform built-ins", "network",
    "steam", "high scores", "constants", "functions", "motion grids", "rooms", "instance table",
    "persistent instances", "object lists", "objects", "particles", "sprites", "vertex formats",
    "debug overlay", "backgrounds", "textures", "scripts", "variables", "fonts", "shaders", "files",
    "time lines", "game data", "sounds", "profiler", "graphics", "window", "gdiplus", "buffers"};

void ReleaseGameData() {
    UnloadGameData();
    CompiledLink_Free();
}
void ReleaseVariables() {
    BuiltinVariable_FreeAll();
    Variable_FreeTables();
    Variable_FreeGlobalMarks();
}
void ReleaseWindow() { Win32_DestroyMainWindow(); }

// The shell's own steps; the owners of the others fill their slots.
void InstallOwnReleaseSteps() {
    g_ReleaseSteps[RELEASE_CONSTANTS] = Code_Constant_Free;
    g_ReleaseSteps[RELEASE_FUNCTIONS] = Function_FreeAll;
    g_ReleaseSteps[RELEASE_ROOMS] = Code_FreeTable;  // the room code table (rooms add their own release later)
    g_ReleaseSteps[RELEASE_SCRIPTS] = Script_FreeAll;
    g_ReleaseSteps[RELEASE_VARIABLES] = ReleaseVariables;
    g_ReleaseSteps[RELEASE_GAME_DATA] = ReleaseGameData;
    g_ReleaseSteps[RELEASE_WINDOW] = ReleaseWindow;
}
bool g_OwnStepsInstalled = (InstallOwnReleaseSteps(), true);
}  // namespace

void TKLFamily_Set(TKLFamily family, void (*fn)()) {
    if (family >= 0 && family < TKL_FAMILY_COUNT) g_Families[family] = fn;
}
void (*TKLFamily_Get(TKLFamily family))() {
    return family >= 0 && family < TKL_FAMILY_COUNT ? g_Families[family] : nullptr;
}
void TKLFamily_ResetAll() {
    for (auto& f : g_Families) f = nullptr;
}

void ReleaseStep_Set(ReleaseStep step, void (*fn)()) {
    if (step >= 0 && step < RELEASE_STEP_COUNT) g_ReleaseSteps[step] = fn;
}
void (*ReleaseStep_Get(ReleaseStep step))() {
    return step >= 0 && step < RELEASE_STEP_COUNT ? g_ReleaseSteps[step] : nullptr;
}
void ReleaseStep_ResetAll() {
    for (auto& s : g_ReleaseSteps) s = nullptr;
    InstallOwnReleaseSteps();
}
const char* ReleaseStep_Name(ReleaseStep step) {
    return step >= 0 && step < RELEASE_STEP_COUNT ? kReleaseNames[step] : "";
}

void InitTKLFunctions() {
    struct Label {
        const char* text;
        TKLFamily first, last;
    };
    static const Label kLabels[] = {
        {"HighScore..", TKL_HIGHSCORE, TKL_HIGHSCORE}, {"Game..", TKL_GAME, TKL_GAME},
        {"Math..", TKL_MATH, TKL_MATH},                {"Graphic..", TKL_GRAPHIC, TKL_GRAPHIC},
        {"Action..", TKL_ACTION, TKL_ACTION},          {"File..", TKL_FILE, TKL_FILE},
        {"Resource..", TKL_RESOURCE, TKL_RESOURCE},    {"Interaction..", TKL_INTERACTION, TKL_INTERACTION},
        {"3D..", TKL_3D, TKL_3D},                      {"Particle..", TKL_PARTICLE, TKL_PARTICLE},
        {"Misc..", TKL_MISC, TKL_MISC},                {"DS..", TKL_DS, TKL_DS},
        {"Sound..", TKL_SOUND, TKL_SOUND},             {"Physics..", TKL_PHYSICS, TKL_PHYSICS},
        {"Gamepad..", TKL_GAMEPAD, TKL_GAMEPAD},       {"Buffers..", TKL_BUFFERS, TKL_VERTEX},
        {"Networking..", TKL_NETWORKING, TKL_NETWORKING}, {"Shaders..", TKL_SHADERS, TKL_PUSH},
        {"Quendar..", TKL_QUENDAR, TKL_LAYERS},
    };
    for (const Label& l : kLabels) {
        QuietConsole()->Output("%s", l.text);
        for (int f = l.first; f <= l.last; ++f)
            // Steam mode leaves out the Steam family's own table; the DLL-call built-ins are the
            // misc family's business (it reads the same flag).
            if (g_Families[f]) g_Families[f]();
    }
    QuietConsole()->Output("Fini\n");
}

void Run_InitState() {
    Run_SetRunningState(0);
    Run_SetQuitRequested(false);
    RunState& s = g_RunState;
    QD_FREE(s.captionHealth);
    QD_FREE(s.captionScore);
    QD_FREE(s.captionLives);
    s = RunState{};
    s.captionHealth = String_Duplicate("Health: ");
    Run_RequestRoomChange(ROOM_CHANGE_NONE);
    GeneralHeader_State().header.gameId = 0;
}

void Run_FreeState() {
    RunState& s = g_RunState;
    QD_FREE(s.captionHealth);
    QD_FREE(s.captionScore);
    QD_FREE(s.captionLives);
    s.captionHealth = s.captionScore = s.captionLives = nullptr;
    Runner_SetGameFilePath("");
    LoadGame_FreeRun();
    GeneralHeader_State().header.gameId = 0;
}

void ReleaseAllSubsystems() {
    for (int i = 0; i < RELEASE_STEP_COUNT; ++i)
        if (g_ReleaseSteps[i]) g_ReleaseSteps[i]();
}

void SetBoundsTesting(bool on) {
    g_BoundsTesting = on;
    if (g_BoundsHandler) g_BoundsHandler(on);
}
bool BoundsTesting() { return g_BoundsTesting; }

void Matrix_BuildIdentity(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
void SetBoundsTesting_Handler(void (*handler)(bool on)) { g_BoundsHandler = handler; }

void Run_SetCurrentRoom(void* room) { g_CurrentRoom = room; }
void* Run_GetCurrentRoom() { return g_CurrentRoom; }
bool Runner_IsMainThread() { return t_MainThreadMarker == 1; }
void Runner_MarkMainThread() { t_MainThreadMarker = 1; }
BoundsHandler BoundsTesting_Handler() { return g_BoundsHandler; }
