// Puts instance geometry, the collision tree, the collision pass and path following into the world's
// command table.
#pragma once

struct WorldCommands;
void Collision_FillCommands(WorldCommands* c);
