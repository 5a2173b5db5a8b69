// Putting a unit's state struct back to the value it has at process start, the one way every reset does it.
//
// A reset frees what the struct owns first, then makes the struct anew: the old value is destroyed and a
// value-initialised one built in its place. That is C's `STATE = (State){0}` for a struct with
// constructors: every member takes its start value (a field added later cannot be forgotten), containers
// give their storage back (assigning an empty string or vector keeps the old buffer), and the bytes
// between members are zero as at process start, so a reset program compares equal to a fresh one.
#pragma once

#include <memory>

template <class State>
void State_MakeFresh(State* state) {
    std::destroy_at(state);
    std::construct_at(state);
}
