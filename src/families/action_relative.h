// What the relative flag adds in the action family: the instance's own value while the flag is on.
#pragma once
#include <cstdint>

#include "world/event.h"
#include "world/instance.h"

template <typename T>
inline T Action_Relative(T value, T own) {
    return Event_RelativeOn() ? T(value + own) : value;
}

// An integer game value (score, lives) plus the relative offset, kept inside 32 bits.
inline int32_t Action_RelativeCount(int32_t value, double own) {
    const double sum = Event_RelativeOn() ? double(value) + own : double(value);
    return sum > 2147483647.0 ? INT32_MAX : sum < -2147483648.0 ? INT32_MIN : int32_t(sum);
}

// A position argument pair offset by the instance's x and y while the flag is on (no instance: as given).
struct ActionPoint {
    float x, y;
    ActionPoint(const CInstance* inst, float px, float py)
        : x(inst ? Action_Relative(px, inst->x) : px), y(inst ? Action_Relative(py, inst->y) : py) {}
};
