// The composition root: chooses the back ends and fills the few hooks that remain (the interpreter's host,
// error reports, the sleeps' message pump, the collector's roots, the compiled game's link, the test clock),
// once per process, before the first run. The engine names everything else directly (the families,
// the chunk readers). Whatever a test installs to make a subsystem work, App_Install installs for the
// program.
#pragma once

// Installs every hook and back end. main calls it; tests of the whole program call it and then start the
// real start-up.
void App_Install();
// The program: App_Install, then the runner's process entry. Returns the process exit status.
int App_Main(int argc, char** argv);
