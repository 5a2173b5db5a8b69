// Joining shared strings: a new holder of two texts, and an append into a holder's own block.
#pragma once
#include "core/value.h"

// A new holder of a's text followed by b's (either may be null), in one block.
RefString* RefString_Join(const RefString* a, const RefString* b);
// Appends tail's text to holder's own block, growing that block to the next power of two of what it
// needs, so that a run of appends copies the text O(log n) times (a block already that large is kept).
// Only for a holder no one else can see changing (the caller's proof); false, nothing changed, when the
// result would not fit a string's length.
bool RefString_AppendInPlace(RefString* holder, const RefString* tail);
