/*
 * Creates function objects, enters them in the object table for the collector, and calls them. The
 * constructor registers the object and the destructor takes it out again.
 */
#include "core/function_object.h"

#include "core/object_table.h"
#include "core/script.h"
#include "core/variable_ids.h"

namespace {
// Overwrites without releasing, so v must own nothing.
void MakeUnset(RValue& v) {
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
}
}  // namespace

CScriptRef::CScriptRef(int32_t n, uint32_t k) : QDObjectBase(n, k) {
    kind = OBJECT_KIND_FUNCTION;
    MakeUnset(scope);
    MakeUnset(boundThis);
    tableIndex = QDObjectTable::Add(this);
    // A young collection sweeps only its index range; outside it, this object would be missed.
    GC_WidenGeneration0(tableIndex);
}

// scope and boundThis hold only object values: nothing to release.
CScriptRef::~CScriptRef() {
    if (tableIndex >= 0) {
        QDObjectTable::Remove(tableIndex);
        tableIndex = -1;
    }
}

CScriptRef* RValue_NewScriptRef(RValue* v) {
    auto* f = new CScriptRef(Variable_InstanceCount(), VALUE_UNSET);
    v->kind = VALUE_OBJECT;
    v->pObj = f;
    return f;
}

void CScriptRef_CallMethod(CScriptRef* function, QDObjectBase* self) {
    if (!function) return;
    // A bound object takes precedence over the caller's self.
    QDObjectBase* target = function->boundThis.Kind() == VALUE_OBJECT && function->boundThis.pObj
                               ? function->boundThis.pObj
                               : self;
    auto* inst = reinterpret_cast<CInstance*>(target);
    RValue result;
    // A script wins over a native handler; with neither, nothing runs.
    if (function->script) {
        CScript_Run(function->script, inst, inst, 0, &result, nullptr);
    } else if (function->nativeHandler) {
        RValue_ReleaseToUndefined(&result);
        function->nativeHandler(result, inst, inst, 0, nullptr);
    }
    RValue_ReleaseToUndefined(&result);
}
