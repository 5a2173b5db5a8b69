// The built-in default font text drawing falls back to: in new-version mode the baked bold monospace
// glyph page (default_font_data.cpp), otherwise the runner's legacy 256 x 128 font sheet shared with the
// debug overlay (characters 32-127 in 16 x 16 cells). Each has a texture of its own and a page item
// covering it; the font owns both.
#pragma once

class CFontTK;

CFontTK* DefaultFont_Create(bool newVersionMode);
