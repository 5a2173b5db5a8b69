// The Error types: prototypes, constructors and Error.prototype.toString.
#include "script/error_types.h"

#include <cstring>
#include <string>

#include "core/function_object.h"
#include "core/js_call.h"
#include "core/js_convert.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/library_objects.h"

namespace {
// One constructor routine per type: called or constructed alike, this is ignored.
template <JSErrorType Type>
QD_BUILTIN(ErrorTypeConstructor) {
    // The prototype is looked up on each call rather than stored, so the handler can sit in a
    // constant table that is built before JS_InitErrorTypes registers the prototypes.
    JS_CreateErrorObject(JS_ErrorTypeName(Type), JS_ErrorPrototype(Type), &result, self, other, argc, args);
}
template <JSErrorType Type>
void ErrorTypeConstruct(RValue& result, CScriptRef*, CInstance* other, int argc, RValue* args) {
    // A construct hook receives no self, so null is passed in its place.
    JS_CreateErrorObject(JS_ErrorTypeName(Type), JS_ErrorPrototype(Type), &result, nullptr, other, argc, args);
}

// Ties an error type to its two entry points: call becomes the function's handler, and construct
// becomes the constructHook that F_New runs.
struct ErrorTypeRow {
    JSErrorType type;
    BuiltinHandler call;
    ConstructHook construct;
};
// JS_ERROR has to come first, because JS_InitErrorTypes uses the prototype made for that row as
// the parent of the rows after it.
const ErrorTypeRow kErrorTypes[JS_ERROR_TYPE_COUNT] = {
    {JS_ERROR, ErrorTypeConstructor<JS_ERROR>, ErrorTypeConstruct<JS_ERROR>},
    {JS_EVAL_ERROR, ErrorTypeConstructor<JS_EVAL_ERROR>, ErrorTypeConstruct<JS_EVAL_ERROR>},
    {JS_RANGE_ERROR, ErrorTypeConstructor<JS_RANGE_ERROR>, ErrorTypeConstruct<JS_RANGE_ERROR>},
    {JS_REFERENCE_ERROR, ErrorTypeConstructor<JS_REFERENCE_ERROR>, ErrorTypeConstruct<JS_REFERENCE_ERROR>},
    {JS_SYNTAX_ERROR, ErrorTypeConstructor<JS_SYNTAX_ERROR>, ErrorTypeConstruct<JS_SYNTAX_ERROR>},
    {JS_TYPE_ERROR, ErrorTypeConstructor<JS_TYPE_ERROR>, ErrorTypeConstruct<JS_TYPE_ERROR>},
    {JS_URI_ERROR, ErrorTypeConstructor<JS_URI_ERROR>, ErrorTypeConstruct<JS_URI_ERROR>},
};

QDObjectBase* NewPrototypeObject(const char* className, QDObjectBase* parent) {
    RValue holder;
    QDObjectBase* proto = JS_NewClassObject(&holder, className);
    JS_SetPrototype(proto, parent);
    return proto;
}

std::string PropertyText(QDObjectBase* obj, const char* name) {
    RValue v, text;
    v.kind = text.kind = VALUE_UNDEFINED;
    JS_Get(obj, &v, name);
    F_JS_ToString(&text, &v);
    // The text pointer may be null, which std::string must not be built from. Returning a
    // std::string also copies the text before the local values that hold it are destroyed.
    const char* t = RValue_GetText(&text);
    return t ? t : "";
}
}  // namespace

// Builds one prototype and its constructor and links them both ways. The caller may pass null for
// outPrototype. The construct hook, the registered prototype and the global name are not set here;
// JS_InitErrorTypes adds them.
QDObjectBase* JS_InitErrorType(const char* typeName, BuiltinHandler constructor, QDObjectBase** outPrototype,
                               QDObjectBase* parent) {
    QDObjectBase* proto = NewPrototypeObject("[[Error]]", parent);
    if (outPrototype) *outPrototype = proto;
    proto->AddString("name", typeName, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    proto->AddString("message", "", PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue fn;
    JS_NewNativeFunction(&fn, JS_Error_ToString, 0);
    proto->AddRValue("toString", &fn, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue ctorValue;
    CScriptRef* ctor = JS_NewNativeFunction(&ctorValue, constructor, 0);
    proto->AddObject("constructor", ctor, 0);
    // Slot 0 of the constructor holds the prototype, the other half of the link made by the
    // "constructor" property above.
    JS_StoreObjectInSlot(ctor, 0, proto, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    return ctor;
}

void JS_InitErrorTypes() {
    QDObjectBase* global = Variable_GlobalObject();
    QDObjectBase* errorPrototype = nullptr;
    for (const ErrorTypeRow& row : kErrorTypes) {
        QDObjectBase* proto = nullptr;
        // Error inherits from the Object prototype and the other types from Error's, so a
        // TypeError also finds what was put on Error.prototype.
        QDObjectBase* parent = row.type == JS_ERROR ? JS_ObjectPrototype() : errorPrototype;
        auto* ctor = static_cast<CScriptRef*>(JS_InitErrorType(JS_ErrorTypeName(row.type), row.call, &proto, parent));
        ctor->constructHook = row.construct;
        JS_SetErrorPrototype(row.type, proto);
        if (row.type == JS_ERROR) errorPrototype = proto;
        // Without a global object the types are still built and registered, but scripts get no
        // global names for them.
        if (global) global->AddObject(JS_ErrorTypeName(row.type), ctor, 0);
    }
}

QD_BUILTIN(JS_Error_ToString) {
    // The receiver arrives as an instance pointer and is read as a script object. The class name
    // check must come before the property reads, which expect an error object.
    QDObjectBase* obj = reinterpret_cast<QDObjectBase*>(self);
    if (!obj || !obj->className || std::strcmp(obj->className, "Error") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const std::string name = PropertyText(obj, "name");
    const std::string message = PropertyText(obj, "message");
    // The separator appears only when both parts have text: "TypeError" and "bad value" give
    // "TypeError: bad value", while an empty part leaves the other one alone.
    const std::string text = name.empty() ? message : message.empty() ? name : name + ": " + message;
    RValue_SetString(&result, text.c_str());
}
