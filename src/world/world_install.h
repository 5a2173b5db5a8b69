// The world's start-up wiring, called once per process by the composition root: the loader's OBJT and
// ROOM readers and
// preparation steps, the release steps, the instance world the interpreter walks, the error texts'
// object names and the world's built-in family.
#pragma once

void World_Install();
// The world's built-ins: the instance built-ins with their direct entries and the room and game flow
// built-ins (the game family's slot).
void WorldFunctions_Register();
