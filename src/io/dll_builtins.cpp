/*
 * Turns script arguments into calls of DLL_Define, DLL_Call and DLL_Free, which work on one shared
 * table of definitions. The arguments are read strictly in script order, since each read moves on
 * to the next one. A successful define gives the script an index into that table, and the script
 * passes it back to call the function. The numbered forms fix their argument count at compile
 * time, while external_define takes it from the script and so has to check it.
 */
#include "io/dll_builtins.h"

#include <algorithm>

#include "core/error_report.h"
#include "io/dll_calls.h"

namespace {
// Gives the script the new index; -1 is still stored as the result, and is reported as well.
void Defined(RValue& result, int32_t index) {
    RValue_SetReal(&result, index);
    if (index == -1) Error_Report("Error defining an external function.", false);
}

// external_defineN with N typed arguments (types at positions 2 .. N+1, the result type after them), or
// with N reals and only the result type (N of 5 to 8).
template <int N, bool Typed>
void DefineFixed(RValue& result, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const char* file = a.Text();
    const char* name = a.Text();
    int32_t types[kDLLMaxArguments] = {};
    if constexpr (Typed)
        for (int i = 0; i < N; ++i) types[i] = a.Int(0) == 1 ? 1 : 0;
    const int32_t resultType = a.Int(0);
    // A missing file or name skips DLL_Define but still goes through Defined, so the script gets
    // -1 and the report.
    Defined(result, file && name ? DLL_Define(file, name, 0, N, types, resultType == 1) : -1);
}

// external_callN: the index, then N arguments; a call given fewer than N arguments matches no definition.
template <int N>
void CallFixed(RValue& result, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    // Surplus arguments are cut off: for N = 2, three arguments count as 2 and the call goes
    // ahead, while one argument makes the count -1 and the result 0.
    const int32_t given = std::max(0, std::min(argc - 1, N));
    DLL_Call(index, given == N ? N : -1, a.args + 1, &result);
}
}  // namespace

QD_BUILTIN(F_ExternalDefine) {
    // Set first, so that every early return below leaves -1.
    RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    if (argc < 5) {
        Error_Report("Wrong number of arguments to external_define()", false);
        return;
    }
    const char* file = a.Text();
    const char* name = a.Text();
    const int32_t callType = a.Int();
    const int32_t resultType = a.Int();
    const int32_t count = a.Int();
    // Widened so that a huge count cannot overflow the sum. As argc is at least 5 here, a match
    // also rules out a negative count: 7 arguments need a count of 2.
    if (int64_t(count) + 5 != argc) {
        Error_Report("Wrong number of arguments to external_define()", false);
        return;
    }
    // Must come before the loop, which writes count entries into the fixed array.
    if (count > kDLLMaxArguments) {
        Error_Report("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t types[kDLLMaxArguments] = {};
    bool anyNotReal = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t t = a.Int();
        // Stricter than the stored type: a type of 2 is stored as real, yet with five arguments it
        // gets the definition refused.
        anyNotReal = anyNotReal || t != 0;
        types[i] = t == 1 ? 1 : 0;
    }
    if (count > kDLLMaxMixedArguments && anyNotReal) {
        Error_Report("DLL functions with more than 4 arguments cannot have string arguments", false);
        return;
    }
    Defined(result, file && name ? DLL_Define(file, name, callType, count, types, resultType == 1) : -1);
}

QD_BUILTIN(F_ExternalDefine0) { DefineFixed<0, true>(result, argc, args); }
QD_BUILTIN(F_ExternalDefine1) { DefineFixed<1, true>(result, argc, args); }
QD_BUILTIN(F_ExternalDefine2) { DefineFixed<2, true>(result, argc, args); }
QD_BUILTIN(F_ExternalDefine3) { DefineFixed<3, true>(result, argc, args); }
QD_BUILTIN(F_ExternalDefine4) { DefineFixed<4, true>(result, argc, args); }
QD_BUILTIN(F_ExternalDefine5) { DefineFixed<5, false>(result, argc, args); }
QD_BUILTIN(F_ExternalDefine6) { DefineFixed<6, false>(result, argc, args); }
QD_BUILTIN(F_ExternalDefine7) { DefineFixed<7, false>(result, argc, args); }
QD_BUILTIN(F_ExternalDefine8) { DefineFixed<8, false>(result, argc, args); }

QD_BUILTIN(F_ExternalCall0) { CallFixed<0>(result, argc, args); }
QD_BUILTIN(F_ExternalCall1) { CallFixed<1>(result, argc, args); }
QD_BUILTIN(F_ExternalCall2) { CallFixed<2>(result, argc, args); }
QD_BUILTIN(F_ExternalCall3) { CallFixed<3>(result, argc, args); }
QD_BUILTIN(F_ExternalCall4) { CallFixed<4>(result, argc, args); }
QD_BUILTIN(F_ExternalCall5) { CallFixed<5>(result, argc, args); }
QD_BUILTIN(F_ExternalCall6) { CallFixed<6>(result, argc, args); }
QD_BUILTIN(F_ExternalCall7) { CallFixed<7>(result, argc, args); }
QD_BUILTIN(F_ExternalCall8) { CallFixed<8>(result, argc, args); }

QD_BUILTIN(F_ExternalFree) {
    BuiltinArgs a{args, argc};
    // Only a text names a library: anything else does nothing (and reports nothing).
    if (!a.Has() || (a.args[0].kind & KIND_MASK) != VALUE_STRING) return;
    // Freed definitions keep their indices, so a later call through one gives 0 and other indices
    // stay valid.
    if (const char* file = a.Text()) DLL_Free(file);
}
