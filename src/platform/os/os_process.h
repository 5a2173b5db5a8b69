// Starting other programs, opening files and addresses with the desktop's handler, and the machine's
// identity. No shell ever runs: a program gets an argument vector, and the desktop opener one argument.
#pragma once
#include <string>
#include <vector>

// The words of an argument text: blanks separate them, double quotes group blanks into a word (the
// quotes themselves are dropped). Nothing else is special: ';', '$', '`', '|' and the like are text.
std::vector<std::string> Program_SplitArguments(const char* text);
// Starts `program` (found on PATH when it names no folder) with the words of `parameters`, in `folder`
// when one is given, else in the current folder. With wait 1 it returns when the program has ended,
// calling `pump` (may be null; the caller's message pump, which this layer cannot include) every 50 ms meanwhile; otherwise at once (the child is reaped when it
// ends). True when the program was started.
bool Program_Execute(const char* program, const char* parameters, const char* folder, int wait, void (*pump)());
// Hands one file path or address to the desktop's opener (xdg-open) without waiting; true when the
// opener was started. The caller decides what may be opened.
bool Shell_Execute(const char* target);
// The machine's identifier: the first line of the machine-id file, or "NOT SUPPORTED" when there is
// none. The file is /etc/machine-id unless a path was set ("" goes back to it).
void Platform_GetMachineGuid(std::string* out);
void Platform_SetMachineIdPath(const char* path);

// The runner's scheduling priority by the script's level: -3 lowest ... 3 highest, anything else normal.
// A change the system refuses (raising needs a privilege) is left alone; the nice value asked is returned.
int OS_SetProgramPriority(int level);
