/*
 * Links the compiled game into the loader, and the freeing of instances and the physics calls into
 * the world's hooks.
 */
#include "app/game_install.h"

#include "game/game_link.h"
#include "game/game_state.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "runner/load_game.h"
#include "world/world_hooks.h"

void App_InstallGame() {
    LoadGameHooks h = LoadGame_Hooks();
    h.compiledLinkFill = Game_FillLinkRecord;
    LoadGame_SetHooks(h);
    // This is a copy, unlike the direct write in App_InstallCommands, so the changes count only
    // once World_SetHooks runs.
    WorldHooks w = World_Hooks();
    w.instanceFreed = Game_InstanceFreed;  // the companion's lists, grid and paths go with it
    w.createPhysicsBody = PhysicsObject_CreateBody;
    w.freePhysicsBody = PhysicsObject_Release;
    w.freePhysicsWorld = PhysicsWorld_Free;
    World_SetHooks(w);
}
