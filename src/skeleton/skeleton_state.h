// The skeleton runtime's state as a whole: its one global, the y-down switch, back to y up.
#pragma once

void Skeleton_ResetState();
