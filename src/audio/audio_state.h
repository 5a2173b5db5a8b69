// The audio library's state as a whole: one reset for every unit of it.
#pragma once

// The legacy sound records, the asset sounds of the newer system and the output's slots emptied, as a
// process that has loaded no game has them.
void Audio_ResetState();
