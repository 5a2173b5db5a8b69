// The world's start-up wiring, called once per process by the composition root: the instance world the
// interpreter walks.
#pragma once

void World_Install();
// The world's built-ins: the instance built-ins with their direct entries and the room and game flow
// built-ins (the game family's slot).
void WorldFunctions_Register();
