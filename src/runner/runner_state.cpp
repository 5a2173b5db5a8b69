/*
 * Puts the runner shell back to its start state by calling the units' own resets in turn; it holds
 * no state itself.
 */
#include "runner/runner_state.h"

#include "core/fresh_state.h"
#include "runner/asset_file.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "runner/debug_overlay.h"
#include "runner/dialogs.h"
#include "runner/error_dialog.h"
#include "runner/gen8_header.h"
#include "runner/language.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/options.h"
#include "runner/runner_globals.h"
#include "runner/save_area.h"
#include "runner/shell_state.h"
#include "runner/window.h"

void Runner_ResetState() {
    Run_FreeState();
    Run_SetCurrentRoom(nullptr);
    LoadGame_ResetState();
    LoadGame_ResetProcess();
    AssetFile_ResetState();
    Code_Constant_Free();
    Language_Free();
    Options_ResetState();
    GeneralHeader_Reset();
    CommandLine_ResetState();
    InputQuery_Reset();
    Dialogs_ResetState();
    DebugOverlay_ResetState();
    MessagePump_ResetState();
    ErrorForm_ResetState();
    // Empties both whitelists and the folder overrides, so the save folder is again derived from
    // the general header, itself reset above.
    SaveArea_ResetState();
    // Clears only the flag that makes a second RunnerGlobals_Exit return early; tables already
    // freed are not rebuilt here.
    RunnerGlobals_ResetForTests();
    // An open window keeps what it knows of itself until whoever opened it closes it.
    Window_ResetUnlessOpen();
}
