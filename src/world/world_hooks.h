// What the world calls back in the layers above it, filled in one place by the program's start-up.
#pragma once
#include <cstdint>

#include "core/hook_slots.h"

class CInstance;
class CPhysicsWorld;
class CRoom;

#define QD_WORLD_HOOKS(X)                                                                                 \
    /* The compiled game's link: an instance is about to be freed (destroyed, or gone with its room or     \
       the game), and the game lets go of the structures it made for it. */                                \
    X(required, void, instanceFreed, (CInstance * inst))                                                \
    /* A new instance (or one whose object changed) of a type that uses physics, in a room with a world,   \
       gets its body from the type's settings. */                                                          \
    X(required, void, createPhysicsBody, (CRoom * room, CInstance * inst))                              \
    /* An instance's body goes with it (also when its object changes). */                                 \
    X(required, void, freePhysicsBody, (CInstance * inst))                                              \
    /* A room's physics world goes with its room. */                                                      \
    X(required, void, freePhysicsWorld, (CPhysicsWorld * world))
struct WorldHooks {
    QD_HOOK_SLOTS(WorldHooks, QD_WORLD_HOOKS)
};
const WorldHooks& World_Hooks();
void World_SetHooks(const WorldHooks& hooks);  // the program's installation
