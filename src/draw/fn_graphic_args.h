// Reads a handler's arguments in order, one getter call per argument, so that the first wrong argument
// is the one reported (arguments of one call expression would be read in no fixed order).
#pragma once
#include <cstdint>

#include "core/value_convert.h"

struct GraphicArgs {
    RValue* args;
    int argc;
    int next = 0;

    bool Has() const { return next < argc; }  // the next argument was given
    float F() { return QDGetFloat(args, next++, argc); }
    double D() { return QDGetReal(args, next++, argc); }
    int32_t I() { return QDGetInt32(args, next++, argc); }
    bool B() { return QDGetBool(args, next++, argc); }
    intptr_t P() { return QDGetPtrOrInt(args, next++, argc); }
    const char* S() { return QDGetString(args, next++, argc); }
    void Skip() { ++next; }
};
