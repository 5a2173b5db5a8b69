// Running the zenity helper for text-input, question, message and file dialogs: started with an
// argument vector (never through a shell), its standard output read through a pipe.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// zenity is on PATH and a display (X11 or Wayland) is there.
bool Zenity_Available();
// Searches PATH for an executable of that name.
bool Zenity_FindOnPath(const char* name, std::string* full);

struct ZenityJob {
    pid_t pid = -1;
    int outFd = -1;
    std::string output;  // wiped by Zenity_Discard
    bool finished = false;
    int exitCode = -1;   // 0 OK / Yes, 1 Cancel / No, other: failure
};

// Starts zenity with the given arguments (argv[0] is added). False when it could not be started.
bool Zenity_Start(const std::vector<std::string>& args, ZenityJob* job);
// Reads what is there and checks for the end; true once the process has ended.
bool Zenity_Poll(ZenityJob* job);
// Waits for the end, calling idle (may be null) about every 10 ms.
void Zenity_Wait(ZenityJob* job, void (*idle)());
// Ends a running job and wipes its output.
void Zenity_Discard(ZenityJob* job);

// Overwrites a text's bytes before it is released (answers may hold passwords).
void SecureWipe(std::string& s);
void SecureWipe(void* p, size_t n);
