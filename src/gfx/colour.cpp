/*
 * Packs, blends and converts colours held as one byte per channel in a 32-bit integer. Both blend
 * entry points go through Mix. The two HSV conversions undo each other apart from byte rounding,
 * passing a triplet between them. No state is kept, so calls need no order.
 */
#include "gfx/colour.h"
#include "core/value_convert.h"
#include <algorithm>
#include <cmath>

namespace {
uint32_t Byte(float x) {  // trunc(x * 255 + 0.5) clamped to 0..255
    float v = x * 255.0f + 0.5f;
    // The negated test also catches a value that is not a number, which must not reach the integer
    // cast.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}
// Expects a value already scaled to 0..255 with the rounding half added, unlike Byte.
uint32_t Clamp255(float v) {
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}
// The amount is not clamped: a channel outside 0..255 keeps only its low 8 bits (510 gives 254), and a
// channel that is not a number or out of any integer range gives 0.
uint32_t Mix(uint32_t a, uint32_t b, double amount) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Blending 0 with 255 by 0.1 gives 25.5, which becomes 26. The top byte of both inputs is
        // ignored and comes out 0.
        double v = std::nearbyint(ca * (1.0 - amount) + cb * amount);  // halves to even
        out |= (uint32_t(uint64_t(Double_ToInt64(v))) & 0xFF) << shift;
    }
    return out;
}
}  // namespace

uint8_t Colour_AlphaToByte(float alpha) {
    float a = std::clamp(alpha, 0.0f, 1.0f);
    // std::clamp passes a NaN through, so it is replaced before the cast.
    if (std::isnan(alpha)) a = 0.0f;
    // Truncates where Byte rounds: 0.5 gives 127 here, 128 there.
    return uint8_t(a * 255.0f);
}

uint32_t Colour_ARGB(uint32_t colour, uint8_t alpha) { return (uint32_t(alpha) << 24) | (colour & 0xFFFFFF); }
uint32_t Colour_ARGB2(uint32_t colour, uint8_t alpha) { return (uint32_t(alpha) << 24) | (colour & 0xFFFFFF); }
uint32_t Colour_Merge(uint32_t a, uint32_t b, double amount) { return Mix(a, b, amount); }
uint32_t Colour_Lerp(uint32_t a, uint32_t b, double amount) { return Mix(a, b, amount); }

void Colour_SetTriplet(SColourTriplet* t, uint8_t b0, uint8_t b1, uint8_t b2) {
    t->c[0] = b0; t->c[1] = b1; t->c[2] = b2;
}
void Colour_SetTripletReversed(SColourTriplet* t, uint8_t b0, uint8_t b1, uint8_t b2) {
    t->c[0] = b2; t->c[1] = b1; t->c[2] = b0;
}
// c[0] lands in bits 16..23, so the bytes 0x11, 0x22, 0x33 give 0x112233.
uint32_t Colour_TripletToInt(const SColourTriplet* t) {
    return (uint32_t(t->c[0]) << 16) | (uint32_t(t->c[1]) << 8) | t->c[2];
}

SColourTriplet Colour_RGBToHSV(uint32_t colour) {
    float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
          b = float((colour >> 16) & 0xFF) / 255.0f;
    float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    float h = 0.0f, s = 0.0f, v = mx;
    if (mx != 0.0f) {
        float d = mx - mn;
        s = d / mx;
        // A grey has no hue: d is 0 and would be a divisor below, so h stays 0.
        if (s != 0.0f) {
            if (r == mx) h = (g - b) * 60.0f / d;
            else if (g == mx) h = (b - r) * 60.0f / d + 120.0f;
            else h = (r - g) * 60.0f / d + 240.0f;
            // Magenta (r = b = 1, g = 0) gives -60, which wraps to 300 and is stored as 213.
            if (h < 0.0f) h += 360.0f;
        }
    }
    SColourTriplet t;
    t.c[0] = uint8_t(Clamp255(h * 255.0f / 360.0f + 0.5f));
    t.c[1] = uint8_t(Byte(s));
    t.c[2] = uint8_t(Byte(v));
    return t;
}

uint32_t Colour_HSVToRGB(const SColourTriplet* hsv) {
    float S = float(hsv->c[1]) / 255.0f, V = float(hsv->c[2]) / 255.0f;
    float r, g, b;
    if (S == 0.0f) {
        r = g = b = V;
    } else {
        float H = float(hsv->c[0]) * 360.0f / 255.0f;
        // Hue byte 255 is exactly 360 degrees, the same as 0. Unwrapped, it would reach the last
        // sector with f = 0 and turn pure red into magenta.
        if (H == 360.0f) H = 0.0f;
        H /= 60.0f;
        int i = int(H);
        float f = H - float(i);
        // Within a 60-degree sector p is the lowest channel, q falls and t rises as f grows. Hue
        // byte 85 is 120 degrees: sector 2 with f = 0, which at full saturation and value is pure
        // green.
        float p = V * (1.0f - S), q = V * (1.0f - S * f), t = V * (1.0f - S * (1.0f - f));
        switch (i) {
        case 0: r = V; g = t; b = p; break;
        case 1: r = q; g = V; b = p; break;
        case 2: r = p; g = V; b = t; break;
        case 3: r = p; g = q; b = V; break;
        case 4: r = t; g = p; b = V; break;
        default: r = V; g = p; b = q; break;
        }
    }
    return Byte(r) | (Byte(g) << 8) | (Byte(b) << 16);
}
