#include "app/game_install.h"

#include "game/game_link.h"
#include "game/game_state.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "runner/load_game.h"
#include "world/world_hooks.h"

void App_InstallGame() {
    LoadGameHooks& h = LoadGame_Hooks();
    h.compiledLinkFill = Game_FillLinkRecord;
    h.compiledStartCallback = Game_StartCallback;
    h.compiledReset = Game_ResetState;
    World_Hooks().instanceFreed = Game_InstanceFreed;  // the companion's lists, grid and paths go with it
    World_Hooks().physicsObjectFreed = PhysicsObject_Release;
    World_Hooks().physicsWorldFreed = PhysicsWorld_Free;
    World_Hooks().physicsBodyCreate = PhysicsObject_CreateBody;
}
