// The Number constructor, Number objects and Number.prototype (radix, fixed, exponential and precision
// text), and the Math object with its constants and eighteen functions. Math.random draws from the C
// library generator of the runner (seeded at start and restart), not from the system's rand.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/c_random.h"
#include "core/gc.h"
#include "core/js_call.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/library_objects.h"

namespace {
// The radix text is at most this long, terminator included: the fraction's digits stop where it is full.
constexpr size_t kRadixTextSize = 1280;
// Indexed by digit value, so 10 is 'a' and 35 is 'z'; the radix limit of 36 in Number_ToString is
// the length of this table.
constexpr const char* kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

// Compares the class name by its text and takes a null object or a null name as no match, so a
// method called without a this object ends in its TypeError and not in a null read.
bool NumHasClass(const QDObjectBase* obj, const char* cls) {
    return obj && obj->className && std::strcmp(obj->className, cls) == 0;
}

// A Math argument as a number; false (TypeError "NoMessage" thrown) when it cannot be converted.
bool MathNumber(const RValue* v, double* out) {
    // A completion of JS_THROWN means an exception is already in flight, so it is passed on
    // untouched; any other failure has raised nothing yet, and the TypeError is thrown here. In
    // both cases *out is not written, so callers must not read their variable after false.
    RValue n = RValue::Undefined();
    const int rc = F_JS_ToNumber(&n, v);
    if (rc == JS_THROWN) return false;
    if (rc != JS_DONE) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    *out = n.Kind() == VALUE_REAL ? n.val : JS_NaN();
    return true;
}

// The first argument as a number; false (the result left NaN, or a throw pending) when it gives none.
bool MathArg(RValue& result, int argc, RValue* args, double* x) {
    // NaN goes in before the argument is looked at, so each way out without a number leaves it in
    // place: Math.sqrt() with no argument gives NaN without throwing.
    RValue_SetReal(&result, JS_NaN());
    return argc >= 1 && MathNumber(&args[0], x);
}

// The one-argument handlers from here to Math_Tan share one shape: MathArg puts NaN in the result
// and converts the argument, and the C library's answer replaces the NaN only when that worked. x
// has no value otherwise, so it may be read only inside the if.
QD_BUILTIN(Math_Abs) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::fabs(x));
}
// Outside -1 to 1 there is no angle, and the C library's own NaN becomes the result; Math_Asin
// behaves the same way.
QD_BUILTIN(Math_Acos) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::acos(x));
}
QD_BUILTIN(Math_Asin) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::asin(x));
}
QD_BUILTIN(Math_Atan) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::atan(x));
}
// std::ceil keeps the sign of zero, so -0.5 gives -0 and not +0.
QD_BUILTIN(Math_Ceil) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::ceil(x));
}
QD_BUILTIN(Math_Cos) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::cos(x));
}
QD_BUILTIN(Math_Exp) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::exp(x));
}
QD_BUILTIN(Math_Floor) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::floor(x));
}
// The edge cases come from std::log: 0 gives minus infinity and a negative number gives NaN.
QD_BUILTIN(Math_Log) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::log(x));
}
QD_BUILTIN(Math_Sin) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::sin(x));
}
QD_BUILTIN(Math_Sqrt) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::sqrt(x));
}
QD_BUILTIN(Math_Tan) {
    double x;
    if (MathArg(result, argc, args, &x)) RValue_SetReal(&result, std::tan(x));
}

// Both coordinates are passed on because their signs pick the quadrant: y 1 and x -1 give three
// quarters of pi, while the atan of their quotient would give minus a quarter of pi. If y cannot
// be converted, x is not converted at all.
QD_BUILTIN(Math_Atan2) {
    RValue_SetReal(&result, JS_NaN());
    double y, x;
    if (argc < 2 || !MathNumber(&args[0], &y) || !MathNumber(&args[1], &x)) return;
    RValue_SetReal(&result, std::atan2(y, x));
}

// Shared by Math.max and Math.min. The start value is the infinity that loses to any number, so it
// is also the answer for no arguments: Math.max() gives minus infinity. A conversion that fails
// returns at once and leaves the result as the caller had it.
void MaxMin(RValue& result, int argc, RValue* args, bool max) {
    double r = max ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    for (int i = 0; i < argc; ++i) {
        double x;
        if (!MathNumber(&args[i], &x)) return;
        // Once r is NaN it stays NaN, but the loop goes on, because the remaining arguments must
        // still be converted: a conversion can run script code or throw. For max(1, NaN, 3) the 3
        // is converted and then ignored.
        if (std::isnan(r)) continue;
        if (std::isnan(x)) r = x;
        else if (max ? r < x : x < r) r = x;
    }
    RValue_SetReal(&result, r);
}
QD_BUILTIN(Math_Max) { MaxMin(result, argc, args, true); }
QD_BUILTIN(Math_Min) { MaxMin(result, argc, args, false); }

// y counts as an integer when it equals its truncation to 32 bits.
bool IsInt32(double y, int32_t* i) {
    // The bounds lie one outside the 32-bit range and are exclusive, so every value let through
    // truncates to a valid int32_t; casting one beyond them would be undefined. The test is
    // written negated so that NaN is refused too. *i is left unwritten on this path.
    if (!(y > -2147483649.0 && y < 2147483648.0)) return false;
    *i = static_cast<int32_t>(y);
    // The cast cuts toward zero, so a fraction shows up as a difference: 2.5 becomes 2 and is
    // refused, and 2147483647.5 is refused in the same way.
    return *i == y;
}

// Settles the special cases by hand and leaves ordinary operands to std::pow. The order of the
// tests matters, since each one relies on the earlier ones having returned. The C function differs
// in places: it gives 1 for a base of 1 with a NaN exponent, and for a base of 1 or -1 with an
// infinite exponent, where this gives NaN.
double Pow(double x, double y) {
    const double inf = std::numeric_limits<double>::infinity();
    int32_t yi = 0;
    const bool integer = IsInt32(y, &yi);
    const bool odd = integer && (yi & 1) != 0;
    if (std::isnan(y)) return JS_NaN();
    // Must come before the NaN test on x, because anything to the power 0 is 1, NaN included.
    if (y == 0) return 1;
    if (std::isnan(x)) return JS_NaN();
    // With an infinite exponent only the size of the base counts: 2 grows to infinity and 0.5
    // shrinks to 0, the other way round for minus infinity.
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        if (ax > 1) return y > 0 ? inf : 0.0;
        if (ax == 1) return JS_NaN();
        return y > 0 ? 0.0 : inf;
    }
    // A negative infinite base keeps its sign only for an odd exponent: power 3 gives minus
    // infinity, power 2 gives infinity and power -3 gives -0.
    if (std::isinf(x)) {
        if (x > 0) return y > 0 ? inf : 0.0;
        if (y > 0) return odd ? -inf : inf;
        return odd ? -0.0 : 0.0;
    }
    // -0 compares equal to 0, so the sign has to be read with signbit. From -0, power 3 gives -0
    // and power -3 gives minus infinity, while +0 gives 0 and infinity.
    if (x == 0) {
        if (!std::signbit(x)) return y > 0 ? 0.0 : inf;
        if (y > 0) return odd ? -0.0 : 0.0;
        return odd ? -inf : inf;
    }
    // A negative base has a real power only for an integer exponent: -2 to the power 3 is -8,
    // while -8 to the power 0.5 falls through to NaN.
    if (x > 0 || integer) return std::pow(x, y);
    return JS_NaN();
}

// The exponent is converted before the base, so when both arguments are objects with script
// conversions, the second argument's code runs first, and if it throws the base is not converted.
QD_BUILTIN(Math_Pow) {
    RValue_SetReal(&result, JS_NaN());
    double x, y;
    if (argc < 2 || !MathNumber(&args[1], &y) || !MathNumber(&args[0], &x)) return;
    RValue_SetReal(&result, Pow(x, y));
}

QD_BUILTIN(Math_Random) { RValue_SetReal(&result, CRandom_Rand() / 32767.0); }

QD_BUILTIN(Math_Round) {
    RValue_SetReal(&result, JS_NaN());
    double x;
    if (argc < 1 || !MathNumber(&args[0], &x)) return;
    // Round half to even, through a 32-bit integer: out of range, NaN and the infinities give 0.
    const double r = std::nearbyint(x);
    // The range test guards the cast, which is undefined for a double that does not fit; NaN fails
    // both comparisons and so takes the 0 as well. Under the default rounding mode 2.5 arrives
    // here as 2 and 3.5 as 4.
    RValue_SetReal(&result, r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<double>(static_cast<int32_t>(r)) : 0.0);
}

// The primitive value of a Number method's receiver; false (TypeError thrown) when it has none.
bool ReceiverNumber(CInstance* self, double* out) {
    QDObjectBase* obj = JS_ThisObject(self);
    RValue v = RValue::Undefined();
    // The wrapped number is stored as an ordinary property under this bracketed name, by which
    // JS_Number_Init also gives Number.prototype its 0. With no this object v stays undefined and
    // is turned away by the kind test below.
    if (obj) JS_Get(obj, &v, "[[PrimitiveValue]]");
    if (v.Kind() != VALUE_REAL && v.Kind() != VALUE_INT32 && v.Kind() != VALUE_INT64) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    RValue n = RValue::Undefined();
    // The integer kinds have been let through too, so the value is brought to a double here,
    // whichever of the three kinds it had.
    F_JS_ToNumber(&n, &v);
    *out = n.Kind() == VALUE_REAL ? n.val : JS_NaN();
    return true;
}

void SetNumberText(RValue& result, double v) {
    char text[kJSNumberTextSize];
    JS_NumberToText(v, text);
    RValue_SetString(&result, text);
}

// The C library's formatting of v with digits, sized to its text.
std::string NumFormat(const char* format, int digits, double v) {
    // The first call has no buffer and only returns the length; the second fills the string. It is
    // given size + 1 so that the terminator lands on the string's own closing zero. For 3.14159
    // with "%.2f" the length is 4 and the text "3.14". A negative length, snprintf's sign of an
    // error, gives an empty string.
    const int n = std::snprintf(nullptr, 0, format, digits, v);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::snprintf(s.data(), s.size() + 1, format, digits, v);
    return s;
}

QD_BUILTIN(Number_ToString) {
    QDObjectBase* obj = JS_ThisObject(self);
    if (!NumHasClass(obj, "Number")) {
        JS_ThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
        return;
    }
    double v;
    if (!ReceiverNumber(self, &v)) return;
    int radix = 10;
    if (argc == 1 && args[0].Kind() != VALUE_UNDEFINED) {
        const double r = F_JS_ToInteger(&args[0]);
        // A number too large for an int, or NaN, becomes 0, which the range test then refuses, so
        // the cast is made only on values that fit: a radix of 1e10 ends in the RangeError.
        radix = r > -2147483649.0 && r < 2147483648.0 ? static_cast<int>(r) : 0;
        if (radix != 10 && (radix < 2 || radix > 36)) {
            JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
            return;
        }
    }
    // Infinity has to leave here whatever the radix, because the digit loop below divides until
    // the integer part is 0 and would not end on it.
    if (radix == 10 || std::isinf(v)) {
        SetNumberText(result, v);
        return;
    }
    if (std::isnan(v)) {
        RValue_SetString(&result, "NaN");
        return;
    }
    // The digits are worked out from the absolute value and the sign is written apart. -0 is not
    // below 0, so it gets no minus.
    double integer = 0;
    double fraction = std::modf(std::fabs(v), &integer);
    std::string text = v < 0 ? "-" : "";
    std::string digits;
    // Digits come out lowest first and are reversed afterwards: 10 in radix 2 yields 0, 1, 0, 1
    // and reads "1010". The test stands at the end so that an integer part of 0 still writes one
    // "0", as in "0.1".
    do {
        digits.push_back(kDigits[static_cast<int>(std::fmod(integer, radix))]);
        integer = std::floor(integer / radix);
    } while (integer > 0);
    text.append(digits.rbegin(), digits.rend());
    if (fraction != 0) {
        text.push_back('.');
        // Each multiplication moves the next digit in front of the point and modf splits it off:
        // 0.5 in radix 2 becomes 1.0, writes "1" and leaves 0. A fraction that does not come out
        // even goes on until the text has 1279 characters, which leaves room for the terminator
        // within kRadixTextSize.
        while (fraction > 0 && text.size() + 1 < kRadixTextSize) {
            double d = 0;
            fraction = std::modf(fraction * radix, &d);
            text.push_back(kDigits[static_cast<int>(d)]);
        }
    }
    RValue_SetString(&result, text.c_str());
}

QD_BUILTIN(Number_ToLocaleString) {
    if (!NumHasClass(JS_ThisObject(self), "Number")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    double v;
    if (ReceiverNumber(self, &v)) SetNumberText(result, v);
}

QD_BUILTIN(Number_ValueOf) {
    if (!NumHasClass(JS_ThisObject(self), "Number")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    double v;
    if (ReceiverNumber(self, &v)) RValue_SetReal(&result, v);
}

// The digits argument: absent (or undefined) gives `absent`, NaN passes the range check as the C
// library then sees 0.
bool DigitsArg(int argc, RValue* args, double absent, double low, const char* message, double* out) {
    *out = argc < 1 || args[0].Kind() == VALUE_UNDEFINED ? absent : F_JS_ToInteger(&args[0]);
    // The range is tested before any cast to int in the callers, so a huge count is refused while
    // it is still a double.
    if (*out < low || *out > 20) {
        JS_ThrowRangeError(message);
        return false;
    }
    return true;
}

// toFixed ('f', 0 digits when none are given; 1e21 and above as toString writes them) and toExponential
// ('e', 5 digits when none are given).
template <char Form>
void FormatDigits(RValue& result, CInstance* self, int argc, RValue* args, const char* message) {
    // The digit count is checked before the receiver, so a call that is wrong in both gets the
    // RangeError. Unlike toString and valueOf there is no class test here: ReceiverNumber alone
    // decides whether the object will do.
    double f;
    if (!DigitsArg(argc, args, Form == 'f' ? 0 : 5, 0, message, &f)) return;
    double v;
    if (!ReceiverNumber(self, &v)) return;
    // NaN is written by hand because the C library's spelling of it is not the script's.
    if (std::isnan(v)) RValue_SetString(&result, "NaN");
    else if (Form == 'f' && v >= 1e21) SetNumberText(result, v);
    else RValue_SetString(&result, NumFormat(Form == 'f' ? "%.*f" : "%.*e", static_cast<int>(f), v).c_str());
}

QD_BUILTIN(Number_ToFixed) {
    FormatDigits<'f'>(result, self, argc, args, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
}

QD_BUILTIN(Number_ToExponential) {
    FormatDigits<'e'>(result, self, argc, args,
                      "Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
}

QD_BUILTIN(Number_ToPrecision) {
    const bool none = argc < 1 || args[0].Kind() == VALUE_UNDEFINED;
    double p = 0;
    // A missing precision must not go through DigitsArg as 0, which is below the lowest value
    // allowed here, 1; it is remembered in none and leads to the plain number text further down.
    if (!none && !DigitsArg(argc, args, 0, 1, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20", &p)) return;
    double v;
    if (!ReceiverNumber(self, &v)) return;
    if (std::isnan(v)) {
        RValue_SetString(&result, "NaN");
        return;
    }
    if (none) {
        SetNumberText(result, v);
        return;
    }
    const int digits = static_cast<int>(p);
    std::string s = NumFormat("%.*g", digits, v);
    // "%g" drops trailing zeros, and this puts them back for a whole number: 5 with precision 3
    // first prints as "5", one character, so it is printed again with 3 - 1 = 2 decimals as
    // "5.00".
    if (static_cast<size_t>(digits) > s.size() && s.find('.') == std::string::npos)
        s = NumFormat("%.*f", digits - static_cast<int>(s.size()), v);
    RValue_SetString(&result, s.c_str());
}

QD_BUILTIN(Number_Call) {
    // Starts at 0 because JS_ConvertFirstArg leaves it alone when there is no argument: Number()
    // gives 0.
    RValue n(0.0);
    if (!JS_ConvertFirstArg(true, argc, args, "Could not convert to a number", &n)) return;
    RValue_SetReal(&result, n.Kind() == VALUE_REAL ? n.val : JS_NaN());
}

void NumberConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* args) {
    // As with a plain call, new Number() wraps 0; an argument whose conversion yields no number
    // wraps NaN.
    RValue n;
    RValue_SetReal(&n, 0);
    if (argc > 0) {
        RValue c = RValue::Undefined();
        F_JS_ToNumber(&c, &args[0]);
        RValue_SetReal(&n, c.Kind() == VALUE_REAL ? c.val : JS_NaN());
    }
    RValue made;
    JS_NewWrapperObject(&made, JS_WRAP_NUMBER, &n);
    result = std::move(made);
}

// Copies the bytes because reading an integer through a double pointer breaks the aliasing rules.
double FromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
}  // namespace

void JS_Number_Init() {
    RValue protoValue;
    QDObjectBase* proto = JS_NewClassObject(&protoValue, "Number");
    // The prototype is itself a Number object holding 0, so the methods also work when called on
    // Number.prototype directly.
    proto->AddReal("[[PrimitiveValue]]", 0, 0);
    JS_SetWrapperPrototype(JS_WRAP_NUMBER, proto);
    const JSMethodRow methods[] = {
        {"toString", Number_ToString, 0}, {"toLocaleString", Number_ToLocaleString, 0},
        {"valueOf", Number_ValueOf, 0},   {"toFixed", Number_ToFixed, 1},
        {"toExponential", Number_ToExponential, 1}, {"toPrecision", Number_ToPrecision, 1},
    };
    JS_AddMethods(proto, methods, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue ctorValue;
    CScriptRef* ctor = JS_NewConstructor(&ctorValue, proto, Number_Call, 0,
                                         NumberConstruct, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    // Given as bit patterns so that the exact doubles do not hang on how a decimal literal is
    // read: MIN_VALUE with its single lowest bit is the smallest subnormal, about 4.94e-324. All
    // are added with attributes 0, so scripts can neither change nor list them.
    const struct {
        const char* name;
        uint64_t bits;
    } constants[] = {
        {"MAX_VALUE", 0x7FEFFFFFFFFFFFFFull},         {"MIN_VALUE", 0x0000000000000001ull},
        {"NaN", 0x7FFFFFFFFFFFFFFFull},               {"NEGATIVE_INFINITY", 0xFFF0000000000000ull},
        {"POSITIVE_INFINITY", 0x7FF0000000000000ull},
    };
    for (const auto& c : constants) ctor->AddReal(c.name, FromBits(c.bits), 0);
    JS_BindGlobal("Number", ctor, 0);
}

// Math is a single object with neither constructor nor wrapper prototype. Its functions get
// attributes 0, whereas the Number methods are writable and configurable.
void JS_Math_Init() {
    RValue mathValue;
    QDObjectBase* math = JS_NewClassObject(&mathValue, "Math");
    const struct {
        const char* name;
        double value;
    } constants[] = {
        {"E", 2.718281828459045},     {"LN10", 2.302585092994046},   {"LN2", 0.6931471805599453},
        {"LOG2E", 1.4426950408889634}, {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
    };
    for (const auto& c : constants) math->AddReal(c.name, c.value, 0);
    const JSMethodRow functions[] = {
        {"abs", Math_Abs, 0},   {"acos", Math_Acos, 0}, {"asin", Math_Asin, 0},
        {"atan", Math_Atan, 0}, {"atan2", Math_Atan2, 0},     {"ceil", Math_Ceil, 0},
        {"cos", Math_Cos, 0},   {"exp", Math_Exp, 0},   {"floor", Math_Floor, 0},
        {"log", Math_Log, 0},   {"max", Math_Max, 0},         {"min", Math_Min, 0},
        {"pow", Math_Pow, 0},         {"random", Math_Random, 0},   {"round", Math_Round, 0},
        {"sin", Math_Sin, 0},   {"sqrt", Math_Sqrt, 0}, {"tan", Math_Tan, 0},
    };
    JS_AddMethods(math, functions, 0);
    JS_BindGlobal("Math", math, 0);
}
