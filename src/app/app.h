// The composition root: the one place that joins the subsystems into the runner program. Lower layers
// declare hook tables and settings; this layer fills every table, puts each built-in family and
// release step in its slot and points each setting at its one owner, once per process, before the
// first run. Whatever a test installs to make a subsystem work, App_Install installs for the program.
#pragma once

// Installs every hook, family and release step. main calls it; tests of the whole program call it
// and then start the real start-up.
void App_Install();
// The program: App_Install, then the runner's process entry. Returns the process exit status.
int App_Main(int argc, char** argv);
