// Start-up wiring of the compiled game: its link record (embedded asset file, names, bodies), the reset
// of its scratch values at load, and the special built-ins of compiled code.
#pragma once

void App_InstallGame();
