// The one form of every built-in function, and the one reader of its arguments.
// The handler fills result (which the caller has made undefined), reads argc contiguous arguments, and
// checks its own argument count and kinds. self and other may be null.
#pragma once
#include <cstdint>

#include "core/value.h"
#include "core/value_convert.h"

class CInstance;

using BuiltinHandler = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Declares or defines a handler with that signature: QD_BUILTIN(F_DrawSprite) { ... }
#define QD_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// The one reader of a handler's arguments (handlers never call the typed getters QDGet* themselves; the
// reader is built on them). Read in order: one read per argument, so that the first wrong argument is the
// one reported (arguments of one call expression would be read in no fixed order); At() moves to an
// index, so BuiltinArgs{args, argc}.At(i).Int() reads one argument alone. The plain forms refuse an
// argument that was not given, as the getters do; the forms taking a value read an argument that was not
// given as that value, for handlers whose trailing arguments are optional. A real given where an integer
// or a float may be is converted here exactly as the getter converts it, without the call.
struct BuiltinArgs {
    const RValue* args;
    int argc;
    int next = 0;

    // The next argument was given (an index below 0 never is; argc is never negative).
    bool Has() const { return static_cast<unsigned>(next) < static_cast<unsigned>(argc); }
    BuiltinArgs& At(int index) {
        next = index;
        return *this;
    }
    void Skip() { ++next; }

    double Real() { return QDGetReal(args, next++, argc); }
    float Float() {
        if (const RValue* r = GivenReal()) return static_cast<float>(r->val);
        return QDGetFloat(args, next++, argc);
    }
    int32_t Int() {
        if (const RValue* r = GivenReal()) {
            const double d = r->val;
            // The getter's truncation through 64 bits, low word kept (NaN and out of range give 0).
            if (d > -2147483649.0 && d < 2147483648.0) return static_cast<int32_t>(d);
            return static_cast<int32_t>(Double_Low32(d));
        }
        return QDGetInt32(args, next++, argc);
    }
    uint32_t Uint() { return QDGetUint32(args, next++, argc); }
    int64_t Int64() { return QDGetInt64(args, next++, argc); }
    bool Bool() { return QDGetBool(args, next++, argc); }
    intptr_t Ptr() { return QDGetPtrOrInt(args, next++, argc); }
    const char* Text() { return QDGetString(args, next++, argc); }
    // The argument as it was given (any kind), or null when it was not given.
    const RValue* Value() { return Has() ? &args[next++] : (++next, nullptr); }
    // The text, or "" where the argument was refused (for handlers that go on with an empty text).
    const char* TextOrEmpty() {
        const char* t = Text();
        return t ? t : "";
    }

    double Real(double absent) { return Has() ? Real() : (++next, absent); }
    float Float(float absent) { return Has() ? Float() : (++next, absent); }
    int32_t Int(int32_t absent) { return Has() ? Int() : (++next, absent); }
    uint32_t Uint(uint32_t absent) { return Has() ? Uint() : (++next, absent); }
    bool Bool(bool absent) { return Has() ? Bool() : (++next, absent); }
    const char* Text(const char* absent) { return Has() ? Text() : (++next, absent); }

private:
    // The next argument when it was given as a real (it is then consumed).
    const RValue* GivenReal() {
        if (Has() && (args[next].kind & KIND_MASK) == VALUE_REAL) return &args[next++];
        return nullptr;
    }
};
