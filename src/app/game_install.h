// Start-up wiring of the compiled game: its link record (embedded asset file, names, bodies), its start
// call-back, and the freeing of its structures with their instance.
#pragma once

void App_InstallGame();
