// Reads a handler's arguments in order, one getter call per argument, so that the first wrong argument
// is the one reported (arguments of one call expression would be read in no fixed order). A real given
// where it may be is converted here exactly as the getter converts it; any other kind, and any argument
// not given, goes to the getter.
#pragma once
#include <cstdint>

#include "core/value_convert.h"

struct GraphicArgs {
    RValue* args;
    int argc;
    int next = 0;

    bool Has() const { return next < argc; }  // the next argument was given
    const RValue* Real() const {
        return next < argc && (args[next].kind & KIND_MASK) == VALUE_REAL ? &args[next] : nullptr;
    }
    float F() {
        if (const RValue* r = Real()) {
            ++next;
            return static_cast<float>(r->val);
        }
        return QDGetFloat(args, next++, argc);
    }
    double D() { return QDGetReal(args, next++, argc); }
    int32_t I() {
        if (const RValue* r = Real()) {
            ++next;
            const double d = r->val;
            // The getter's truncation through 64 bits, low word kept (NaN and out of range give 0).
            if (d > -2147483649.0 && d < 2147483648.0) return static_cast<int32_t>(d);
            return static_cast<int32_t>(Double_Low32(d));
        }
        return QDGetInt32(args, next++, argc);
    }
    bool B() { return QDGetBool(args, next++, argc); }
    intptr_t P() { return QDGetPtrOrInt(args, next++, argc); }
    const char* S() { return QDGetString(args, next++, argc); }
    void Skip() { ++next; }
};
