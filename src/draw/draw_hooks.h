// What the draw road reads of the world (the instance being drawn and its fields, the running room's size),
// and the text module (fonts, glyphs, line layout) behind the text built-ins.
#pragma once
#include <cstdint>

class CInstance;

// The fields of an instance that drawing reads (draw_self, sub-image -1, sprite_get_texture).
struct DrawInstanceFields {
    int32_t spriteIndex = -1;
    double imageIndex = 0;
    float x = 0, y = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;          // degrees
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
};

// The fields of an instance drawing reads; false for a null pointer or anything but an instance.
bool Draw_InstanceFields(CInstance* inst, DrawInstanceFields* out);
// The running room's size; 0 x 0 when no room runs.
void Draw_RoomSize(int32_t* width, int32_t* height);


// The text module: fonts and text layout and drawing, in the current font and alignment of the draw state.
// Texts handed over are private copies the module may rewrite (line splitting does).
class TextDrawer {
public:
    virtual ~TextDrawer() = default;
    virtual bool FontExists(int32_t font) = 0;
    virtual void EnsureDefaultFont() = 0;
    // The handle of a font's glyph texture (a page-item handle or a texture index); false when no such font.
    virtual bool FontTexture(int32_t font, int64_t* handle) = 0;
    virtual int32_t Width(char* text, int32_t sep, int32_t w) = 0;
    virtual int32_t Height(char* text, int32_t sep, int32_t w) = 0;
    virtual void Draw(float x, float y, char* text, int32_t sep, int32_t w) = 0;
    virtual void DrawColour(float x, float y, char* text, int32_t sep, int32_t w, uint32_t c1, uint32_t c2,
                            uint32_t c3, uint32_t c4, float alpha) = 0;
    virtual void DrawTransformed(float x, float y, char* text, int32_t sep, int32_t w, float xscale, float yscale,
                                 float angle) = 0;
    virtual void DrawTransformedColour(float x, float y, char* text, int32_t sep, int32_t w, float xscale,
                                       float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                       float alpha) = 0;
};
// The text module from the start (draw/text_draw.h); a test may put a recorder in its place (null: no text).
extern TextDrawer* g_TextDrawer;
inline void Draw_SetTextDrawer(TextDrawer* drawer) { g_TextDrawer = drawer; }


// A valid font index becomes the current font; any other value sets -1 and makes sure the default font exists.
void GR_Text_SetFont(int32_t font);
