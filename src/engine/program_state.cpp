#include "engine/program_state.h"

#include "assets/assets_state.h"
#include "audio/audio_state.h"
#include "physics/physics_state.h"
#include "core/core_state.h"
#include "draw/draw_state.h"
#include "engine/engine_state.h"
#include "families/families_state.h"
#include "game/game_state.h"
#include "gfx/gfx_state.h"
#include "input/input_state.h"
#include "io/extensions.h"
#include "io/io_lib_state.h"
#include "lib/lib_state.h"
#include "runner/load_game.h"
#include "runner/runner_state.h"
#include "script/script_state.h"
#include "skeleton/skeleton_state.h"
#include "world/world_state.h"

void Program_ResetState() {
    Engine_ResetState();
    Families_ResetState();
    Audio_ResetState();
    Input_ResetState();
    Draw_ResetState();
    Physics_ResetState();
    World_ResetState();
    // The compiled game once the world is gone (freeing the rooms runs their instances' Clean Up code),
    // before the libraries whose values its scratch values may hold.
    Game_ResetState();
    Script_ResetState();
    Extensions_ResetState();
    FileIO_ResetState();
    Lib_ResetState();
    Assets_ResetState();
    Skeleton_ResetState();
    Gfx_ResetState();
    Runner_ResetState();
    Core_ResetState();
}
