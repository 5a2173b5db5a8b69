// The asynchronous phase of the game step: the pads found or lost since the last step each run their
// asynchronous event with their map in async_load (destroyed after it); then the pass over the
// asynchronous request queue (dialogs answered, requests finished), whose maps are the data structures'.
#pragma once

struct AsyncDispatchHost;

// The queue's host: the data structures' lock and maps, the world's asynchronous event. A map's
// "password" text is overwritten before the map is destroyed.
const AsyncDispatchHost& AsyncPhase_Host();
void AsyncPhase_Run();
