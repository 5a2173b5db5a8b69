// JSON text to script values, the two readers behind JSON.parse.
//
// Both make the same values: objects become plain objects (members defined in text order, attributes 7),
// arrays Arrays, strings strings, true and false the numbers 1 and 0, null undefined, a whole number
// json-c's way (read as a 64-bit integer, saturating, then clamped to the 32-bit range), any other number
// the nearest double.
//
// - The direct reader builds the values straight from the text. It takes strict JSON only: space, tab, CR
//   and LF between tokens, at most kJSONDirectDepth levels, no "\u0000", no surrogate escape, no raw
//   control character in a string, no whole number of more than 18 digits. It declines anything else
//   (giving false and undefined), errors included.
// - The tokener reader goes through json-c's tree: it takes what json-c takes and reports where it
//   stopped. JSON.parse uses it for every text the direct reader declines, so json-c's rules and error
//   positions still decide every text that is not plain JSON.
#pragma once
#include <cstddef>

#include "core/value.h"

// Nesting the direct reader takes; json-c refuses past 32 levels, and deeper texts go to it.
constexpr int kJSONDirectDepth = 30;

// True with the value in out; false (out undefined) when the text is not one it takes.
bool JSONText_ReadDirect(const char* text, RValue* out);

enum class JSONTextStatus {
    Read,        // out holds the value
    Trailing,    // a value was read but the text goes on past *end
    Refused,     // json-c refused the text
};
// text through json-c's tokener; *end is where json-c stopped (its byte position).
JSONTextStatus JSONText_ReadTokener(const char* text, RValue* out, size_t* end);
