// A drawing built-in that only reads its arguments and calls one routine, made from the routine: each
// parameter is read from the next argument by its type (float and int32_t as given, a uint32_t colour as
// the integer's bits, bool as a truth value), in order; a missing argument is refused as the reader
// refuses it. The routine is called directly, as a hand-written handler would.
#pragma once
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "core/builtin_handler.h"

template <typename T>
T Draw_ReadArg(BuiltinArgs& a) {
    if constexpr (std::is_same_v<T, float>) return a.Float();
    else if constexpr (std::is_same_v<T, bool>) return a.Bool();
    else if constexpr (std::is_same_v<T, uint32_t>) return uint32_t(a.Int());
    else {
        static_assert(std::is_same_v<T, int32_t>);
        return a.Int();
    }
}

template <typename... P>
void Draw_CallWithArgs(void (*routine)(P...), RValue* args, int argc) {
    BuiltinArgs a{args, argc};
    const std::tuple<P...> values{Draw_ReadArg<P>(a)...};  // a braced list reads left to right
    std::apply(routine, values);
}
