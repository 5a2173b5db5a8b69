// The built-in families' state as a whole: one reset for every unit of it.
#pragma once

// The action particle system and slots, the high-score table and the interaction family's settings (splash, high-score display, double
// click) back to their start values.
void Families_ResetState();
