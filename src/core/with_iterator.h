// The with-statement of compiled code. Begin gathers the target's instances and makes the last one self;
// Next walks the rest from the end back; End restores self and other. The visit order is the reverse of
// the collection order.
#pragma once
#include <cstdint>

class CInstance;

struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** array;   // memory-manager block starting with a null entry, or null
    CInstance** cursor;  // just after the last element not yet visited
};

// Returns the number of passes (0 or -1: run none). self/other point at the body's own variables.
int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target);
bool WithIterator_Next(WithIterator* it, CInstance** self);
void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other);
