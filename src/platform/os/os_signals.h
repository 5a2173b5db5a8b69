// Ending the runner on request: SIGINT (Ctrl-C) and SIGTERM, at any time, dialogs included.
//
// The first signal is recorded and every child process of the main thread (the zenity helper, the
// process a message box runs in) is asked to end, so a modal dialog returns at once; the runner ends
// its run at the next message pump and exits with 128 + the signal number. Dialogs do not open once
// a signal arrived; one that was starting as the signal came is ended too (the children are ended
// again every 50 ms from then on). A second signal ends the process at once, removing the files a
// whole-file write had not finished (os_file_write.h). A child that inherited the handler
// (a forked helper) ends at once on its first signal. A signal that arrives while the process is
// already exiting with a status of its own still makes the status 128 + the signal.
#pragma once

// Installs the handlers (once per process; later calls do nothing).
void OS_InstallTerminationSignals();
// The signal that asked the process to end, or 0.
int OS_TerminationSignal();
