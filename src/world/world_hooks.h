// What the world calls back in the layers above it, filled in one place by the program's start-up.
#pragma once
#include <cstdint>

#include "core/hook_slots.h"

class CInstance;

class CRoom;

// What the physics layer hears of the world.
enum class WorldPhysicsChange {
    // A new instance (or one whose object changed) of a type that uses physics, in a room with a world:
    // it gets its body from the type's settings.
    createBody,
    // An instance's body goes with it (also when its object changes); `room` is null.
    freeBody,
    // A room's physics world goes with its room; `inst` is null.
    freeWorld,
};

#define QD_WORLD_HOOKS(X)                                                                                 \
    /* The compiled game's link: an instance is about to be freed (destroyed, or gone with its room or     \
       the game), and the game lets go of the structures it made for it. */                                \
    X(required, void, instanceFreed, (CInstance * inst))                                                \
    /* The physics layer follows the world's changes (one back end, one call): see WorldPhysicsChange. */ \
    X(required, void, physics, (WorldPhysicsChange change, CRoom * room, CInstance * inst))
struct WorldHooks {
    QD_HOOK_SLOTS(WorldHooks, QD_WORLD_HOOKS)
};
const WorldHooks& World_Hooks();
void World_SetHooks(const WorldHooks& hooks);  // the program's installation
