// The world's state as a whole: every unit of the world back to its start values, in the order their
// ties need (room copies and carried instances before the tables they point into).
#pragma once

void World_ResetState();
