// The whole program's namespace-scope state as bytes, to compare a reset program with a fresh one.
//
// The test program's own symbol table names every variable with static storage (file-local ones and
// function statics included) that lies in its writable data (.data and .bss); a snapshot copies each one's
// bytes. Comparing two snapshots names each variable whose bytes differ: a reset that forgot a setting, a
// container left holding storage, an open primitive. Variables of the test framework, the C++ and C
// libraries and the sanitizers are left out, so what remains is the program's own state, found without a
// list that a new variable could be missing from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProgramGlobal {
    std::string name;  // demangled
    uintptr_t address = 0;
    std::vector<uint8_t> bytes;
};

struct ProgramGlobalsSnapshot {
    std::vector<ProgramGlobal> globals;
};

// Every writable variable of the program's own code, with its current bytes.
ProgramGlobalsSnapshot ProgramGlobals_Take();

// The same variables as `like`, with their bytes as they are now (the symbol table is not read again).
ProgramGlobalsSnapshot ProgramGlobals_Refresh(const ProgramGlobalsSnapshot& like);

// The names of the variables of `before` whose bytes differ now (in address order, each with its size and
// the offset of its first changed byte), less
// those whose demangled name contains one of `kept`.
std::vector<std::string> ProgramGlobals_Changed(const ProgramGlobalsSnapshot& before,
                                                const std::vector<std::string>& kept);
