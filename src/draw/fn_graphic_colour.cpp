// Colour built-ins: the draw colour and alpha, colours from red, green and blue or from hue, saturation and
// value, their parts, and the mix of two colours. Results are reals.
#include "core/value.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "core/builtin_handler.h"
#include "gfx/colour.h"

QD_BUILTIN(F_DrawSetColour) {
    GR_Draw_SetColour(uint32_t(BuiltinArgs{args, argc}.Int()));
}

QD_BUILTIN(F_DrawSetAlpha) {
    GR_Draw_SetAlpha(BuiltinArgs{args, argc}.Float());
}

QD_BUILTIN(F_DrawGetColour) {
    RValue_SetReal(&result, double(GR_Draw_GetColour() & 0xFFFFFF));
}

QD_BUILTIN(F_DrawGetAlpha) {
    RValue_SetReal(&result, double(GR_Draw_GetAlpha()));
}

// (blue * 256 + green) * 256 + red, unmasked: out-of-range parts spill into the next byte. The arithmetic
// wraps in unsigned 32 bits (signed overflow is undefined) and is read back as a signed colour number.
QD_BUILTIN(F_MakeColourRgb) {
    BuiltinArgs a{args, argc};
    const uint32_t r = uint32_t(a.Int()), g = uint32_t(a.Int()), b = uint32_t(a.Int());
    RValue_SetReal(&result, double(int32_t((b * 256u + g) * 256u + r)));
}

QD_BUILTIN(F_MakeColourHsv) {
    BuiltinArgs a{args, argc};
    const int32_t h = a.Int(), s = a.Int(), v = a.Int();
    SColourTriplet t;
    Colour_SetTriplet(&t, uint8_t(h), uint8_t(s), uint8_t(v));
    RValue_SetReal(&result, double(Colour_HSVToRGB(&t)));
}

QD_BUILTIN(F_ColourGetRed) {
    RValue_SetReal(&result, double(BuiltinArgs{args, argc}.Int() % 256));
}

QD_BUILTIN(F_ColourGetGreen) {
    RValue_SetReal(&result, double(BuiltinArgs{args, argc}.Int() / 256 % 256));
}

QD_BUILTIN(F_ColourGetBlue) {
    RValue_SetReal(&result, double(BuiltinArgs{args, argc}.Int() / 65536 % 256));
}

QD_BUILTIN(F_ColourGetHue) {
    RValue_SetReal(&result, double(Colour_RGBToHSV(uint32_t(BuiltinArgs{args, argc}.Int())).c[0]));
}

QD_BUILTIN(F_ColourGetSaturation) {
    RValue_SetReal(&result, double(Colour_RGBToHSV(uint32_t(BuiltinArgs{args, argc}.Int())).c[1]));
}

QD_BUILTIN(F_ColourGetValue) {
    RValue_SetReal(&result, double(Colour_RGBToHSV(uint32_t(BuiltinArgs{args, argc}.Int())).c[2]));
}

QD_BUILTIN(F_MergeColour) {
    BuiltinArgs a{args, argc};
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    const float amount = a.Float();
    RValue_SetReal(&result, double(Colour_Merge(c1, c2, amount)));
}
