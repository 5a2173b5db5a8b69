// The baked glyph page and glyph records of the built-in default font of new-version games
// (default_font_data.cpp, made by scripts/bake_default_font.sh).
#pragma once
#include <cstdint>

#include "draw/font.h"

extern const int32_t kDefaultFontLineHeight;
extern const int32_t kDefaultFontGlyphCount;
extern const FontGlyph kDefaultFontGlyphs[];
extern const uint32_t kDefaultFontPngSize;
extern const uint8_t kDefaultFontPng[];
