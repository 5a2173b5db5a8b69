// The runtime's start: what every script object hangs from.
#include "script/runtime_start.h"

#include "core/js_call.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/error_types.h"

namespace {
// A null prototype ends the chain. The class name pointer is kept as given, so its text must
// outlive the object.
QDObjectBase* NewRootObject(const char* className, QDObjectBase* prototype) {
    QDObjectBase* obj = QDObjectBase_Alloc(static_cast<uint32_t>(Variable_InstanceCount()), VALUE_UNSET, false);
    obj->className = className;
    obj->flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetDefaultHooks(obj);
    JS_SetPrototype(obj, prototype);
    return obj;
}
}  // namespace

void ScriptObject_Start() {
    Variable_ReservePositionalSlots();
    // Made first and with no prototype of its own, because the Function root made next takes it as
    // its prototype.
    QDObjectBase* objectPrototype = NewRootObject("Object", nullptr);
    JS_SetObjectPrototype(objectPrototype);
    JS_SetFunctionPrototype(NewRootObject("Function", objectPrototype));
    JS_InitErrorTypes();
    // Set last, once the error types exist.
    JS_SetRuntimeStarted(true);
}
