// Colour helpers shared by drawing and the colour built-ins. Script colours are 0xBBGGRR (red in the low
// byte); vertex colours add alpha in the high byte (0xAABBGGRR).
#pragma once
#include <cstdint>

struct SColourTriplet {
    uint8_t c[3];  // RGB: red, green, blue; HSV: hue (0-255 for 0-360 degrees), saturation, value
};

uint8_t Colour_AlphaToByte(float alpha);
uint32_t Colour_ARGB(uint32_t colour, uint8_t alpha);
uint32_t Colour_ARGB2(uint32_t colour, uint8_t alpha);
uint32_t Colour_Merge(uint32_t a, uint32_t b, double amount);
uint32_t Colour_Lerp(uint32_t a, uint32_t b, double amount);
void Colour_SetTriplet(SColourTriplet* t, uint8_t b0, uint8_t b1, uint8_t b2);
void Colour_SetTripletReversed(SColourTriplet* t, uint8_t b0, uint8_t b1, uint8_t b2);
uint32_t Colour_TripletToInt(const SColourTriplet* t);
SColourTriplet Colour_RGBToHSV(uint32_t colour);
uint32_t Colour_HSVToRGB(const SColourTriplet* hsv);
