// Text drawing: the text module behind the text built-ins. It selects the current font (the default font
// when none is set), splits the text into lines, aligns the block around the given point and writes
// each glyph as a textured quad into the vertex batch (sprite fonts draw their frames instead), plain,
// with four gradient colours, scaled and rotated, or both. The same splitting measures text.
#pragma once
#include <cstdint>

class CFontTK;

// Texts handed over are private copies the module may rewrite (line splitting does).

void GR_Text_Draw(float x, float y, char* text, int32_t sep, int32_t width);
void GR_Text_DrawColour(float x, float y, char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, char* text, int32_t sep, int32_t width, float xscale, float yscale,
                             float angle);
void GR_Text_DrawTransformedColour(float x, float y, char* text, int32_t sep, int32_t width, float xscale,
                                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha);
int32_t GR_Text_Width(char* text, int32_t width);
int32_t GR_Text_Height(char* text, int32_t sep, int32_t width);
// The handle of a font's glyph texture (a page-item handle or a texture index); false when no such font.
bool GR_Text_FontTexture(int32_t font, int64_t* handle);

// The font text is drawn in: the current font when it exists, else the default font (made now).
CFontTK* GR_Text_CurrentFont();
// The built-in default font: from the baked glyph page in new-version mode, else from the runner's
// legacy 256 x 128 font sheet.
CFontTK* GR_Text_MakeDefaultFont();
// Whether the default font has been made (and not shut down since).
bool GR_Text_HasDefaultFont();
// Deletes the default font and resets the text settings (font -1, alignments 0, colour and alpha).
void GR_Text_Shutdown();
// The runner's own font freed and the line buffers given back, as at process start.
void TextDraw_ResetState();

// One line of glyphs from (x, y): colour 0xBBGGRR, alpha 0..1; wide texts are zero-terminated.
void Font_DrawLine(CFontTK* font, float x, float y, const uint16_t* text, uint32_t colour, float alpha);
void Font_DrawLineColoured(CFontTK* font, float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2,
                           uint32_t c3, uint32_t c4, float alpha);
void Font_DrawLineTransformed(CFontTK* font, float x, float y, const uint16_t* text, float xscale, float yscale,
                              float angle, uint32_t colour, float alpha);
void Font_DrawLineTransformedColoured(CFontTK* font, float x, float y, const uint16_t* text, float xscale,
                                      float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                      float alpha);
