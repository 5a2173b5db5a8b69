// Arithmetic operators of compiled game code on values. Two-operand forms return a new value;
// compound forms (RValue::operator+= etc., value.h) change the left operand in place.
#pragma once
#include "core/value.h"

RValue operator+(const RValue& l, int r);
RValue operator+(const RValue& l, double r);
RValue operator+(const RValue& l, float r);
RValue operator+(const RValue& l, const RValue& r);
RValue operator+(int l, const RValue& r);
RValue operator-(const RValue& l, const RValue& r);
RValue operator-(const RValue& l, int r);
RValue operator-(const RValue& l, double r);
RValue operator*(const RValue& l, const RValue& r);
RValue operator*(const RValue& l, int r);
RValue operator*(const RValue& l, double r);
RValue operator*(const RValue& l, float r);
RValue operator*(int l, const RValue& r);
RValue operator*(double l, const RValue& r);
RValue operator/(const RValue& l, const RValue& r);
RValue operator/(const RValue& l, double r);

// Fatal "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)"; also used for inline "++" and "--".
void RValue_InvalidOperands(const char* op, const RValue* l, const RValue* r);

// Integer quotient and remainder that never trap: the most negative value divided by -1 wraps to itself
// (remainder 0). The divisor must not be 0; callers report "Divide by zero" first.
inline int32_t Int32_Div(int32_t a, int32_t b) { return (b == -1) ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a / b; }
inline int32_t Int32_Rem(int32_t a, int32_t b) { return (b == -1) ? 0 : a % b; }
inline int64_t Int64_Div(int64_t a, int64_t b) { return (b == -1) ? static_cast<int64_t>(0ull - static_cast<uint64_t>(a)) : a / b; }
inline int64_t Int64_Rem(int64_t a, int64_t b) { return (b == -1) ? 0 : a % b; }
