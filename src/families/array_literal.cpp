/*
 * Builds an array value from call arguments and registers that built-in beside the script-object
 * and try built-ins.
 */
#include "families/array_literal.h"

#include "core/function_registry.h"
#include "core/gc.h"
#include "core/ref_array.h"
#include "core/value.h"
#include "core/vm_exec.h"
#include "script/compiled_code_builtins.h"

QD_BUILTIN(F_NewTKLArray) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_ARRAY;
    result.pRefArray = RefArray_New(&result);
    // The null owner covers just the element stores; each push needs its matching pop, so no early
    // return belongs between them.
    GC_PushOwner(nullptr);
    for (int i = 0; i < argc; ++i) Array_SetElement(&result, &args[i], i);
    GC_PopOwner();
}

void ScriptObject_RegisterSpecials() {
    static const BuiltinRow kSpecials[] = {{"@@NewTKLArray@@", F_NewTKLArray, 0, 1}};
    Function_AddRows(ScriptObject_SpecialRows());
    // The try protocol is the interpreter's own (try records live on its call records).
    VM_RegisterTryBuiltins();
    Function_AddRows(kSpecials);
}
