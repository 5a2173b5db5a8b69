// Value makers of the tests: each returns a fresh value of one kind (strings are new, count 1).
#pragma once
#include <cstdint>
#include <string>

#include "core/value.h"

namespace testsupport {

inline RValue Num(double d) { return RValue(d); }
inline RValue Str(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    return v;
}
// The payload is stored as given (a bool of 0.5 is a value the getters must cope with).
inline RValue Bool(double d) {
    RValue v(d);
    v.kind = VALUE_BOOL;
    return v;
}
// The upper half of the payload holds stale bytes: readers of an int32 must ignore them.
inline RValue I32(int32_t i) {
    RValue v;
    v.v64 = 0x5555555500000000LL;
    v.kind = VALUE_INT32;
    v.v32 = i;
    return v;
}
inline RValue I64(int64_t i) {
    RValue v;
    v.kind = VALUE_INT64;
    v.v64 = i;
    return v;
}
inline RValue Undef() { return RValue::Undefined(); }
// A value of any kind with a raw payload (pointers, vectors, null ...).
inline RValue Kind(uint32_t kind, int64_t payload = 0) {
    RValue v;
    v.kind = kind;
    v.v64 = payload;
    return v;
}
// The text of a string value; `absent` for other kinds.
inline std::string TextOf(const RValue& v, const char* absent = "") {
    const char* t = RValue_GetText(&v);
    return t ? t : absent;
}

}  // namespace testsupport
