// The engine's own state as a whole: one reset for every unit of it.
#pragma once

// The frame loop's timing back to its start values. The test clock and the test screenshot are chosen
// by the environment at each start-up and stay as the last start-up chose them.
void Engine_ResetState();
