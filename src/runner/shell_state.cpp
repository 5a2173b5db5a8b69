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

namespace {

// The registries of the shell: the built-in families' slots and the running room.
struct ShellState {
    void (*families[TKL_FAMILY_COUNT])() = {};
    void* currentRoom = nullptr;
};
ShellState g_shell;
}  // namespace

void TKLFamily_Set(TKLFamily family, void (*fn)()) {
    if (family >= 0 && family < TKL_FAMILY_COUNT) g_shell.families[family] = fn;
}
void (*TKLFamily_Get(TKLFamily family))() {
    return family >= 0 && family < TKL_FAMILY_COUNT ? g_shell.families[family] : nullptr;
}
void TKLFamily_ResetAll() {
    for (auto& f : g_shell.families) f = nullptr;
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
            if (g_shell.families[f]) g_shell.families[f]();
    }
    QuietConsole()->Output("Fini\n");
}

void Run_InitState() {
    Run_SetRunningState(0);
    Run_SetQuitRequested(false);
    Run_RequestRoomChange(ROOM_CHANGE_NONE);
    GeneralHeader_State().header.gameId = 0;
}

void Run_FreeState() {
    Runner_SetGameFilePath("");
    LoadGame_FreeRun();
    GeneralHeader_State().header.gameId = 0;
}

void Matrix_BuildIdentity(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Run_SetCurrentRoom(void* room) { g_shell.currentRoom = room; }
void* Run_GetCurrentRoom() { return g_shell.currentRoom; }
