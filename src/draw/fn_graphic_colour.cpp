// Colour built-ins: the draw colour and alpha, colours from red, green and blue or from hue, saturation and
// value, their parts, and the mix of two colours. Results are reals.
#include "core/value.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "core/builtin_handler.h"
#include "gfx/colour.h"

void F_DrawSetColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_Draw_SetColour(uint32_t(QDGetInt32(args, 0, argc)));
}

void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_Draw_SetAlpha(QDGetFloat(args, 0, argc));
}

void F_DrawGetColour(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(&result, double(GR_Draw_GetColour() & 0xFFFFFF));
}

void F_DrawGetAlpha(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(&result, double(GR_Draw_GetAlpha()));
}

// (blue * 256 + green) * 256 + red, unmasked: out-of-range parts spill into the next byte. The arithmetic
// wraps in unsigned 32 bits (signed overflow is undefined) and is read back as a signed colour number.
void F_MakeColourRgb(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const uint32_t r = uint32_t(a.Int()), g = uint32_t(a.Int()), b = uint32_t(a.Int());
    RValue_SetReal(&result, double(int32_t((b * 256u + g) * 256u + r)));
}

void F_MakeColourHsv(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t h = a.Int(), s = a.Int(), v = a.Int();
    SColourTriplet t;
    Colour_SetTriplet(&t, uint8_t(h), uint8_t(s), uint8_t(v));
    RValue_SetReal(&result, double(Colour_HSVToRGB(&t)));
}

void F_ColourGetRed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, double(QDGetInt32(args, 0, argc) % 256));
}

void F_ColourGetGreen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, double(QDGetInt32(args, 0, argc) / 256 % 256));
}

void F_ColourGetBlue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, double(QDGetInt32(args, 0, argc) / 65536 % 256));
}

void F_ColourGetHue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, double(Colour_RGBToHSV(uint32_t(QDGetInt32(args, 0, argc))).c[0]));
}

void F_ColourGetSaturation(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, double(Colour_RGBToHSV(uint32_t(QDGetInt32(args, 0, argc))).c[1]));
}

void F_ColourGetValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, double(Colour_RGBToHSV(uint32_t(QDGetInt32(args, 0, argc))).c[2]));
}

void F_MergeColour(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    const float amount = a.Float();
    RValue_SetReal(&result, double(Colour_Merge(c1, c2, amount)));
}
