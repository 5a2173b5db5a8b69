// The built-in game's state as a whole: one reset for every unit of it.
#pragma once

// The bodies' scratch values released and the name records back to their load-time values. Run it
// before the program's reset: the scratch values may hold script objects.
void Game_ResetState();
