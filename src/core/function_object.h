// CScriptRef: the script object that stands for a callable function: a script with its code entry, or a
// native handler with the built-in calling convention. Function objects are deleted when freed, never
// recycled.
#pragma once
#include "core/builtin_handler.h"
#include "core/script_object.h"

class CScript;
class CCode;
class CScriptRef;

// 0 false, 1 true, 2 "Left-hand side of instanceof is not an object".
using HasInstanceHook = int (*)(CScriptRef* function, RValue* tested);
using ConstructHook = void (*)(RValue& result, CScriptRef* function, CInstance* self, int argc, RValue* args);

class CScriptRef : public QDObjectBase {
public:
    CScript* script = nullptr;
    BuiltinHandler nativeHandler = nullptr;
    RValue scope;      // captured scope (object value of the making call's locals), unset otherwise
    RValue boundThis;  // bound self when it holds an object
    CCode* code = nullptr;
    HasInstanceHook hasInstanceHook = nullptr;
    ConstructHook constructHook = nullptr;

    CScriptRef(int32_t slotCount, uint32_t defaultKind);
    ~CScriptRef() override;
};

// Calls the function with self as self and other, no arguments and no result wanted: a native handler
// directly, a script through its compiled body or code entry. (The script-object runtime installs its own
// call routine in place of this one.)
void CScriptRef_CallMethod(CScriptRef* function, QDObjectBase* self);
