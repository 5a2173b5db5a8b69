// The seven Error types of the script-object runtime (Error, EvalError, RangeError, ReferenceError,
// SyntaxError, TypeError, URIError): their prototypes and constructors, bound by name in the global object,
// and Error.prototype.toString. The error objects and the throwers themselves are core's (js_errors.h).
#pragma once
#include "core/builtin_handler.h"
#include "core/js_errors.h"

class QDObjectBase;

// Makes one type: its prototype (class "[[Error]]", "name", "message", "toString", "constructor") with
// parent as its prototype, stored in *outPrototype when given, and its constructor, which is returned.
QDObjectBase* JS_InitErrorType(const char* typeName, BuiltinHandler constructor, QDObjectBase** outPrototype,
                               QDObjectBase* parent);
// All seven in order, their prototypes kept for the throwers and their names bound in the global object.
void JS_InitErrorTypes();
QD_BUILTIN(JS_Error_ToString);
