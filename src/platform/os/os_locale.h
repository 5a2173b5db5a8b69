// Character classes of the user's locale (case mapping of code points). The process locale is never
// switched: the locale is an object of its own, so other threads are never touched.
#pragma once
#include <cstdint>

// The upper-case and lower-case forms of a code point in the user's locale (C.UTF-8 when the user's
// locale does not classify UTF-8); the code point itself when it has none.
uint32_t OS_UpperCase(uint32_t codePoint);
uint32_t OS_LowerCase(uint32_t codePoint);
