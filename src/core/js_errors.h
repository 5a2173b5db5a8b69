// Script errors: the error objects of the seven Error types and the typed throwers that every part of the
// runtime (and the interpreter's script-object operators) calls. A thrower makes the error object, throws
// it through the interpreter's throw (the innermost catch or finally takes it, else the uncaught-exception
// report ends the game) and returns JS_THROWN, which its caller passes on as its own completion.
// The Error types' prototypes and constructors are built by the script library at its start-up; the
// prototypes are kept here so that the throwers reach them.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"
#include "core/value.h"

enum JSErrorType : int32_t {
    JS_ERROR = 0,
    JS_EVAL_ERROR,
    JS_RANGE_ERROR,
    JS_REFERENCE_ERROR,
    JS_SYNTAX_ERROR,
    JS_TYPE_ERROR,
    JS_URI_ERROR,
    JS_ERROR_TYPE_COUNT,
};
const char* JS_ErrorTypeName(JSErrorType type);
QDObjectBase* JS_ErrorPrototype(JSErrorType type);
void JS_SetErrorPrototype(JSErrorType type, QDObjectBase* proto);
void JS_ResetErrorState();

// An error object in out: class "Error", the type's prototype, "message" (the first argument's text, else
// empty), "name" and "callstack" (empty) with attributes 0, and its constructor link in slot 0.
void JS_CreateErrorObject(const char* typeName, QDObjectBase* typePrototype, RValue* out, CInstance* self,
                          CInstance* other, int argc, RValue* args);

int JS_ThrowError(JSErrorType type, const char* message);
int JS_ThrowRangeError(const char* message);
int JS_ThrowReferenceError(const char* message);
int JS_ThrowSyntaxError(const char* message);
int JS_ThrowTypeError(const char* message);
// Throws a value (a counted copy becomes the pending exception).
void JS_Throw(const RValue* value);
