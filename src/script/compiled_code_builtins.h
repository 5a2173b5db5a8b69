// The built-ins that compiled code and bytecode call for the language itself: typeof, new, instanceof, delete, the literals
// (objects, arrays, accessor properties), script function references, the scope values, the for-in
// protocol and the test hooks. ScriptObject_RegisterSpecials (families/array_literal.h) registers them
// with the try protocol and the array literal.
#pragma once
#include <span>

#include "core/function_registry.h"

std::span<const BuiltinRow> ScriptObject_SpecialRows();
