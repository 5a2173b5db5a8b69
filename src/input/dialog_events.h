// The asynchronous dialogs' results as script maps: each closed dialog's map is handed to the
// asynchronous Dialog event and destroyed after it. A login's password is overwritten before its map
// is freed, and no result map is ever written to a log.
#pragma once

// Delivers every finished asynchronous dialog to `dispatch` (the event of a map: the world's
// asynchronous dispatcher in the engine's asynchronous phase); the number of events dispatched.
int DialogEvents_Process(void (*dispatch)(int subtype, int map));
