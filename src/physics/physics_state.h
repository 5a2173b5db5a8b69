// The physics library's process-wide state as a whole: the fixture definitions, the joint registry and the
// debug-mode assertion reports. Worlds belong to their rooms and go with them.
#pragma once

void Physics_ResetState();
