// What the draw road needs of subsystems beside it: the instance being drawn and its fields, the running
// room's size and the paths (the world), and the text module (fonts, glyphs, line layout). Draw may not
// include the world, and the text module plugs in later; the composition root fills these, tests install
// fakes. Every null entry or missing module answers "none": no fields, no room, no path, no text drawn.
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

struct DrawWorldHooks {
    bool (*instanceFields)(CInstance* inst, DrawInstanceFields* out) = nullptr;
    // The running room's size; false when no room runs.
    bool (*roomSize)(int32_t* width, int32_t* height) = nullptr;
    bool (*pathExists)(int32_t path) = nullptr;
    // With absolute set the path is drawn where it lies, else moved to start at (x, y).
    void (*pathDraw)(int32_t path, float x, float y, bool absolute) = nullptr;
    // A per-frame tag for the debugger link (type, text); null when no link takes tags.
    void (*debugTag)(int type, const char* text) = nullptr;
};
extern DrawWorldHooks g_DrawWorldHooks;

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
extern TextDrawer* g_TextDrawer;

// The drawers of vector and skeleton sprites, which plug in with their own modules; until then those
// kinds draw nothing. Frames are as the caller gives them (the drawer wraps them into its own count);
// angles in degrees.
class CSprite;
struct SpriteKindHooks {
    void (*drawVector)(CSprite* sprite, int32_t frame, float xo, float yo, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha) = nullptr;
    void (*drawSkeleton)(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha) = nullptr;
    void (*drawShape)(CSprite* sprite, int32_t shape, int32_t depth, int32_t clipDepth, float x, float y,
                      float xscale, float yscale, float angle, uint32_t colour, uint32_t addColour,
                      float alpha) = nullptr;
    bool (*collideShape)(CSprite* sprite, int32_t shape, float x, float y, float angle, float xscale, float yscale,
                         float px, float py) = nullptr;
};
extern SpriteKindHooks g_SpriteKindHooks;

// A valid font index becomes the current font; any other value sets -1 and makes sure the default font exists.
void GR_Text_SetFont(int32_t font);
