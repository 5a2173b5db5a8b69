/*
 * Draws sprites for an instance or for compiled code: it settles the frame, looks up the sprite
 * and hands over to the sprite's own draw method. Both direct sprite entries share the same
 * helpers, so they treat sub-images and absent sprites alike. The font and alignment entries
 * simply forward to the text settings.
 */
#include "draw/draw_direct.h"

#include <cmath>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/error_report.h"
#include "draw/draw_hooks.h"
#include "draw/draw_state.h"

namespace {
bool Fields(CInstance* inst, DrawInstanceFields* f) {
    return Draw_InstanceFields(inst, f);
}

int32_t ToFrame(double v) {
    // The negated test also catches NaN, which fails both comparisons; casting NaN or an
    // out-of-range double to int32_t is undefined.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
    return int32_t(v);
}

// Sub-image of the direct entries: negative takes image_index truncated toward zero.
int32_t DirectFrame(CInstance* inst, int32_t subImage) {
    if (subImage >= 0) return subImage;
    DrawInstanceFields f;
    return Fields(inst, &f) ? ToFrame(std::trunc(f.imageIndex)) : 0;
}

CSprite* SpriteOrReport(int32_t sprite) {
    CSprite* s = Sprite_Get(sprite);
    if (!s) Error_Report("Trying to draw non-existing sprite.", false);
    return s;
}
}  // namespace

void Instance_DrawSelf(CInstance* instance) {
    DrawInstanceFields f;
    CSprite* s = Fields(instance, &f) ? Sprite_Get(f.spriteIndex) : nullptr;
    if (!s) {
        // Reached when the instance yields no fields as well as when its sprite is not found; the
        // current instance is left untouched.
        Error_Report("Trying to draw non-existing sprite.", false);
        return;
    }
    Draw_SetCurrentInstance(instance);
    // Floor here, truncation in DirectFrame: an image_index of -0.5 gives frame -1 here but 0
    // there.
    s->SpriteDraw(ToFrame(std::floor(f.imageIndex)), f.x, f.y, f.xscale, f.yscale, f.angle, f.blend, f.alpha);
    Draw_SetCurrentInstance(nullptr);
}

void Direct_DrawSprite(CInstance* instance, int32_t sprite, int32_t subImage, float x, float y) {
    const int32_t frame = DirectFrame(instance, subImage);
    if (CSprite* s = SpriteOrReport(sprite)) s->SpriteDrawSimple(frame, x, y);
}

void Direct_DrawSpriteExt(CInstance* instance, int32_t sprite, int32_t subImage, float x, float y, float xscale,
                          float yscale, float angle, int32_t colour, float alpha) {
    const int32_t frame = DirectFrame(instance, subImage);
    if (CSprite* s = SpriteOrReport(sprite)) s->SpriteDraw(frame, x, y, xscale, yscale, angle, uint32_t(colour), alpha);
}

void Direct_DrawSetFont(int32_t font) { GR_Text_SetFont(font); }
void Direct_DrawSetHAlign(int32_t align) { GR_Text_SetHAlign(align); }
