// The whole program's state: one call that puts every library back to a fresh process's state, for a
// second run in one process and for tests that want a clean program.
#pragma once

// Each library's reset, highest layer first, so that what a higher layer holds into a lower one (the
// world's instances into the sprite table, everything into the loaded asset file and the script
// objects) goes before what it points into. The installed wiring stays (see Runner_ResetState).
void Program_ResetState();
