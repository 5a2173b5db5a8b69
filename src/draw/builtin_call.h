// A drawing built-in that only reads its arguments and calls one routine, made from the routine: each
// parameter is read from the next argument by its type (float and int32_t as given, a uint32_t colour as
// the integer's bits, bool as a truth value), in order; a missing argument is refused as the reader
// refuses it. The routine is called directly, as a hand-written handler would; what it returns is not the
// built-in's result.
#pragma once
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "core/builtin_handler.h"
#include "draw/draw_state.h"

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

template <typename Signature>
struct Draw_RoutineArgs;
template <typename R, typename... P>
struct Draw_RoutineArgs<R(P...)> {
    using Values = std::tuple<P...>;
    static Values Read(BuiltinArgs& a) { return Values{Draw_ReadArg<P>(a)...}; }  // a braced list reads left to right
};

template <auto& Routine>
void Draw_CallWithArgs(RValue* args, int argc) {
    BuiltinArgs a{args, argc};
    std::apply(Routine, Draw_RoutineArgs<std::remove_reference_t<decltype(Routine)>>::Read(a));
}

// The colour and alpha of an _ext drawing form, read from the arguments; the plain forms draw white at
// the draw alpha.
struct DrawTint {
    uint32_t colour;
    float alpha;
};
template <bool Ext>
DrawTint Draw_ReadTint([[maybe_unused]] BuiltinArgs& a) {
    if constexpr (Ext) {
        const uint32_t colour = uint32_t(a.Int());
        return {colour, a.Float()};
    } else {
        return {0xFFFFFF, GR_Draw_GetAlpha()};
    }
}
// The scale an _ext form reads; the plain forms leave 1, 1.
template <bool Ext>
void Draw_ReadScale([[maybe_unused]] BuiltinArgs& a, float* xs, float* ys) {
    *xs = *ys = 1;
    if constexpr (Ext) {
        *xs = a.Float();
        *ys = a.Float();
    }
}
