#include "runner/runner_state.h"

#include "runner/asset_file.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "runner/debug_overlay.h"
#include "runner/dialogs.h"
#include "runner/gen8_header.h"
#include "runner/language.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/options.h"
#include "runner/runner_globals.h"
#include "runner/shell_state.h"

void Runner_ResetState() {
    Run_FreeState();
    g_RunState = RunState{};
    Run_SetCurrentRoom(nullptr);
    SetBoundsTesting(true);
    LoadGame_ResetState();
    LoadGame_ResetProcess();
    GameData_Free();
    Code_Constant_Free();
    Language_Free();
    GameOptions_FreeConstants();
    g_GameOptions = GameOptions{};
    g_SleepMarginFromGame = false;
    g_VertexBufferMethod = 0;
    g_AlternateSync = false;
    for (int& o : g_Orientations) o = 0;
    GeneralHeader_Reset();
    g_StartupSettings = StartupSettings{};
    g_GameFilePath.clear();
    g_Restarted = true;
    g_Relaunch = RelaunchRequest{};
    ParameterList_Clear();
    SavePrePend_Reset();
    InputQuery_Reset();
    DebugOverlayFlags = OVERLAY_FPS;
    DebugOverlay_ResetStats();
    Run_SetRunningState(0);
    Run_SetQuitRequested(false);
    Run_SetLaunchedByPlayer(false);
    RunnerGlobals_ResetForTests();
}
