// Calling registered built-ins by name from a harness, as compiled game code calls them.
#pragma once
#include <string>
#include <vector>

#include "engine/builtin_families.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "engine/startup.h"

// The built-ins registered once (the program's own families, as the start-up registers them).
inline void Fuzz_RegisterBuiltins() {
    static bool done = false;
    if (!done) InitTKLFunctions();
    done = true;
}

// One call with the given values (released afterwards); the result is handed back.
inline RValue Fuzz_Call(const char* name, std::vector<RValue>& args) {
    RValue result;
    int32_t id = -1;
    if (Function_Find(name, &id) && id >= 0) {
        std::vector<RValue*> ptrs;
        for (RValue& a : args) ptrs.push_back(&a);
        Function_CallByIndex(nullptr, nullptr, result, int(args.size()), id, ptrs.data());
        QDGetString_ReleaseScratch();
    }
    for (RValue& a : args) RValue_ReleaseToUndefined(&a);
    return result;
}

inline RValue Fuzz_Text(const std::string& t) {
    RValue v;
    RValue_InitString(&v, t.c_str());
    return v;
}

inline RValue Fuzz_Real(double d) { return RValue(d); }
