// The built-in game's state as a whole: one reset for every unit of it.
#pragma once

// The bodies' scratch values released and the name records back to their state at process start.
// Program_ResetState runs it through the compiled game's link once the world is gone, before the
// libraries whose values the scratch values may hold.
void Game_ResetState();
