// The names the runner knows, as the packer checks a game's code against them: the built-in functions
// with their declared argument counts and the built-in number constants, for each kind of game
// (builtin_list/mode_bits.h). The list is made at build time by tools/builtin_list from the runner's
// own registrations.
#pragma once
#include <cstdint>
#include <string>

namespace packer {

struct KnownFunction {
    const char* name;
    int32_t argc;    // declared count, -1 for a variable count
    uint32_t modes;  // bit n: registered in games of kind n
};

// The built-in of that name registered in games of kind `mode`; null when none.
const KnownFunction* KnownFunction_Find(const std::string& name, int mode);
// Whether some kind of game has a built-in of that name.
bool KnownFunction_InAnyMode(const std::string& name);
// The number constant of that name (ASCII case ignored, as the runner's table finds them) in games of
// kind `mode`.
bool KnownConstant_Find(const std::string& name, int mode, double* value);

}  // namespace packer
