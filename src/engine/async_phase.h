// The asynchronous phase of the game step: the results that arrived since the last step (dialogs
// answered, pads found or lost) each run their asynchronous event with their map in async_load; each
// map is destroyed after its event; then the pass over the asynchronous request queue.
#pragma once

void AsyncPhase_Run();
