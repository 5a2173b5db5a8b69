// What the collector marks from outside the core: the rooms' instances and the data structures' values.
#pragma once

// Points the collector at the world and the data structures, and has every game step collect and the
// game's end collect fully. The collector itself stays off unless the game uses script objects.
void App_InstallCollectorRoots();
