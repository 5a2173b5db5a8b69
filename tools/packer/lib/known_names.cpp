#include "packer/lib/known_names.h"

#include <cctype>

namespace packer {
namespace {
struct KnownConstant {
    const char* name;
    double value;
    uint32_t modes;
};

#define QD_BUILTIN_FUNCTION(name, argc, modes) {name, argc, modes},
#define QD_BUILTIN_CONSTANT(name, value, modes)
const KnownFunction kFunctions[] = {
#include "builtin_list/builtin_list.inc"
};
#undef QD_BUILTIN_FUNCTION
#undef QD_BUILTIN_CONSTANT

#define QD_BUILTIN_FUNCTION(name, argc, modes)
#define QD_BUILTIN_CONSTANT(name, value, modes) {name, value, modes},
const KnownConstant kConstants[] = {
#include "builtin_list/builtin_list.inc"
};
#undef QD_BUILTIN_FUNCTION
#undef QD_BUILTIN_CONSTANT

bool EqualNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}
}  // namespace

const KnownFunction* KnownFunction_Find(const std::string& name, int mode) {
    // The first registration of a name is the one the runner's look-up finds.
    for (const KnownFunction& f : kFunctions)
        if ((f.modes >> mode & 1u) && name == f.name) return &f;
    return nullptr;
}

bool KnownFunction_InAnyMode(const std::string& name) {
    for (const KnownFunction& f : kFunctions)
        if (name == f.name) return true;
    return false;
}

bool KnownConstant_Find(const std::string& name, int mode, double* value) {
    // The latest definition wins in the runner; within one kind of game a name has one value here.
    for (const KnownConstant& c : kConstants)
        if ((c.modes >> mode & 1u) && EqualNoCase(name, c.name)) {
            *value = c.value;
            return true;
        }
    return false;
}

}  // namespace packer
