// The global object's values and functions, the built-in namespace object "tk" and the library's
// start-up order.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/function_object.h"
#include "core/function_registry.h"
#include "core/gc.h"
#include "core/js_call.h"
#include "core/js_chars.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/native_accessors.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "runner/constants.h"
#include "script/error_types.h"
#include "script/library_objects.h"
#include "script/runtime_start.h"

namespace {
// Vertical tab is not in this set, so it is not skipped as a leading blank.
bool SkippedSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

double NumberOf(const RValue* v) {
    RValue n = RValue::Undefined();
    RValue undefinedValue = RValue::Undefined();
    // A missing argument is converted as undefined. When the conversion leaves no number the
    // answer is NaN, so isNaN() is true and isFinite() false.
    F_JS_ToNumber(&n, v ? v : &undefinedValue);
    return n.Kind() == VALUE_REAL ? n.val : JS_NaN();
}

// The argument's text for parseInt and parseFloat; false when the conversion failed or threw.
bool ArgumentText(const RValue* v, RValue* text, const char* failure) {
    const int rc = F_JS_ToString(text, v);
    // Only a plain failure throws here. When the conversion itself threw, that exception is
    // already in flight and must not be replaced; both cases return false.
    if (rc == JS_FAILED) JS_ThrowTypeError(failure);
    return rc == JS_DONE;
}

// parseFloat and parseInt: the result NaN until a number is read, and the first argument's text (in
// `text`) past its leading blanks; null when there is none or its conversion threw.
const char* LeadingText(RValue& result, BuiltinArgs& a, RValue* text, const char* failure) {
    // NaN is stored first so that callers can simply return at any later point and still give the
    // right answer for text that holds no number.
    RValue_SetReal(&result, JS_NaN());
    text->kind = VALUE_UNDEFINED;
    const RValue* s = JS_Arg(a, 0);
    if (!s || !ArgumentText(s, text, failure)) return nullptr;
    // The returned pointer points into `text`, so the caller has to keep that value alive and
    // unchanged while it reads.
    const char* p = RValue_GetText(text);
    if (!p) return nullptr;
    while (SkippedSpace(*p)) ++p;
    return p;
}

QD_BUILTIN(JS_isNaN) {
    BuiltinArgs a{args, argc};
    RValue_SetBool(&result, std::isnan(NumberOf(JS_Arg(a, 0))));
}

QD_BUILTIN(JS_isFinite) {
    BuiltinArgs a{args, argc};
    RValue_SetBool(&result, std::isfinite(NumberOf(JS_Arg(a, 0))));
}

QD_BUILTIN(JS_parseFloat) {
    BuiltinArgs a{args, argc};
    RValue text;
    const char* p = LeadingText(result, a, &text, "parseFloat expects a string as the first argument");
    if (!p) return;
    // strtod would skip any other white space (vertical tab ...) itself: such text is not a number here.
    if (std::isspace(static_cast<unsigned char>(*p))) return;
    char* end = nullptr;
    // strtod sets errno only on an error and never clears it, so a stale ERANGE has to be wiped
    // before the call.
    errno = 0;
    const double r = std::strtod(p, &end);
    // Text without a leading number leaves NaN, and so does an overflow such as "1e999". An
    // underflow also reports ERANGE but is not infinite, so its tiny result is kept. Text after
    // the number is ignored: "3.5abc" gives 3.5.
    if (end == p || (errno == ERANGE && std::isinf(r))) return;
    RValue_SetReal(&result, r);
}

QD_BUILTIN(JS_parseInt) {
    BuiltinArgs a{args, argc};
    RValue text;
    const char* p = LeadingText(result, a, &text, "parseInt expects a string as the first argument");
    if (!p) return;
    int32_t sign = 1;
    if (*p == '-') sign = -1;
    if (*p == '+' || *p == '-') ++p;
    RValue radixValue = RValue::Undefined();
    RValue undefinedValue = RValue::Undefined();
    const RValue* r = JS_Arg(a, 1);
    // A missing radix is converted as undefined and ends up as 0, which below means that the
    // prefix decides between 10 and 16.
    F_JS_ToInt32(&radixValue, r ? r : &undefinedValue);
    int32_t radix = radixValue.Kind() == VALUE_REAL ? static_cast<int32_t>(radixValue.val) : 0;
    // p[1] is read only after p[0] proved to be '0', so the test cannot run past the terminator of
    // an empty text.
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (radix == 0) {
        radix = 10;
        if (hexPrefix) {
            p += 2;
            radix = 16;
        }
    } else if (radix == 16) {
        // With an explicit 16 the prefix is optional: "0x1F" and "1F" both give 31.
        if (hexPrefix) p += 2;
    } else if (radix < 2 || radix > 36) {
        return;
    }
    // At least one digit must follow the sign and prefix, so "0x" alone stays NaN.
    if (!JS_IsRadixDigit(static_cast<unsigned char>(*p), radix)) return;
    // The sum is unsigned because overflow then wraps modulo 2^32 instead of being undefined. The
    // sign is applied the same way: for "-5", 4294967295 * 5 wraps to 4294967291, which reads as
    // -5 in 32 signed bits.
    uint32_t value = 0;
    for (; JS_IsRadixDigit(static_cast<unsigned char>(*p), radix); ++p)
        value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(JS_RadixDigitValue(static_cast<unsigned char>(*p), radix));
    const auto wrapped = static_cast<int32_t>(static_cast<uint32_t>(sign) * value);
    RValue_SetReal(&result, wrapped);
}

}  // namespace

QD_BUILTIN(JS_Unimplemented) { JS_ThrowReferenceError("unimplemented function"); }

void JS_InitGlobalObject() {
    QDObjectBase* global = Variable_GlobalObject();
    if (!global) return;
    RValue v = RValue::Undefined();
    global->AddRValue("undefined", &v, 0);
    RValue_SetReal(&v, JS_NaN());
    global->AddRValue("NaN", &v, 0);
    RValue_SetReal(&v, std::numeric_limits<double>::infinity());
    global->AddRValue("Infinity", &v, 0);
    const JSMethodRow functions[] = {
        {"isNaN", JS_isNaN, 0},           {"isFinite", JS_isFinite, 0},
        {"parseInt", JS_parseInt, 0},     {"parseFloat", JS_parseFloat, 0},
        {"decodeURI", JS_Unimplemented, 0}, {"decodeURIComponent", JS_Unimplemented, 0},
        {"encodeURI", JS_Unimplemented, 0}, {"encodeURIComponent", JS_Unimplemented, 0},
    };
    JS_AddMethods(global, functions, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    // Object.prototype does not exist yet: the global object keeps no prototype for the run.
    JS_SetPrototype(global, JS_ObjectPrototype());
    global->className = "Object";
    // Marked extensible so that further properties can be added to the global object after
    // start-up.
    global->flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetDefaultHooks(global);

    RValue nsValue;
    QDObjectBase* ns = JS_NewPlainObject(&nsValue);
    // The namespace object stays the pushed owner while functions, constants and variable
    // accessors are added; the pop follows the last of them.
    GC_PushOwner(ns);
    for (int32_t id = 0; id < Function_Count(); ++id) {
        const char* name = nullptr;
        BuiltinHandler handler = nullptr;
        int32_t count = 0;
        Function_Get(id, &name, &handler, &count, nullptr);
        // An id without a name or a handler gets no method, so gaps in the registry are harmless.
        if (!name || !handler) continue;
        JS_AddMethod(ns, name, handler, count, PROPERTY_ENUMERABLE);
    }
    for (int32_t i = 0; i < Code_Constant_Count(); ++i) {
        const char* name = Code_Constant_Name(i);
        // A constant called "global" is left out because that name is bound to the global object
        // itself further down.
        if (!name || std::strcmp(name, "global") == 0) continue;
        if (const RValue* c = Code_Constant_FindExact(name)) ns->AddRValue(name, c, PROPERTY_ENUMERABLE);
    }
    JS_AddBuiltinVariableAccessors(ns, BuiltinVariableOwner::Namespace);
    GC_PopOwner();
    global->AddObject("tk", ns, PROPERTY_ENUMERABLE);
    global->AddObject("global", global, PROPERTY_ENUMERABLE);
    GC_WriteBarrier(global, ns);
    // A global variable look-up that misses in the global object goes on in the namespace object.
    global->enclosing = ns;
    // The look-up chain ends here: global object first, then the namespace object, then nothing.
    ns->enclosing = nullptr;
}

void JS_InitLibrary() {
    // The order matters. Positional slots are reserved before anything else adds names, the
    // function prototype comes before the code that creates functions, and the global object gets
    // its hooks before the later steps bind their constructors in it. The runtime is marked as
    // started only once everything is in place.
    Variable_ReservePositionalSlots();
    JS_InitFunction();
    JS_InitGlobalObject();
    JS_Object_Init();
    JS_InitArray();
    JS_String_Init();
    JS_Math_Init();
    JS_InitBoolean();
    JS_InitErrorTypes();
    JS_Number_Init();
    JS_InitDate();
    JS_RegExp_Init();
    JS_JSON_Init();
    JS_SetRuntimeStarted(true);
}
