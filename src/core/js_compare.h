// ECMAScript equality and relational comparison over the runner's value kinds (==, ===, <), as the
// interpreter's script-object comparisons use them.
// - Numeric kinds are number, int32, int64 and bool; === compares them as numbers (true === 1), and ==
//   compares number, int32 and int64 operands as numbers too.
// - Relational results: out's payload 1.0 or 0.0, or out's kind undefined when a NaN took part.
// - Strings order by Unicode code points, not by UTF-16 code units.
#pragma once
#include <cstdint>

#include "core/value.h"

bool JS_KindsDiffer(uint32_t a, uint32_t b);
bool JS_StrictEquality(const RValue* left, const RValue* right);
int JS_AbstractEquality(RValue* out, const RValue* left, const RValue* right);
int JS_AbstractRelational(RValue* out, const RValue* x, const RValue* y, bool leftFirst);
