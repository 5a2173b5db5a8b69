/*
 * Connects core's instance access to the world's implementation through Instance_SetWorld.
 */
#include "world/world_install.h"

#include "core/instance_fwd.h"
#include "world/instance_world.h"

void World_Install() { Instance_SetWorld(World_InstanceWorld()); }
