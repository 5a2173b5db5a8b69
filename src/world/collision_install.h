// Puts instance geometry, the collision tree, the collision pass, path following and the making of
// physics bodies into the world's command table.
#pragma once

struct WorldCommands;
void Collision_FillCommands(WorldCommands* c);
