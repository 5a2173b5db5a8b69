// The built-in game's state as a whole: one reset for every unit of it.
#pragma once

// The bodies' scratch values released and the name records back to their state at process start.
// Program_ResetState runs it first, through the compiled game's link (the scratch values may hold script
// objects).
void Game_ResetState();
