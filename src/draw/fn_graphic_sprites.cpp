// Sprite and background drawing built-ins, the vector-shape entries, and the texture handles of sprite
// frames and backgrounds. The handlers choose the sprite operation and its defaults; drawing is the
// sprite's (sprite_draw.cpp) or the background's.
#include <cmath>

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/builtin_handler.h"
#include "core/error_report.h"
#include "core/value.h"
#include "draw/builtin_call.h"
#include "draw/draw_direct.h"
#include "draw/draw_hooks.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "gfx/texture_handles.h"
#include "runner/gen8_header.h"

namespace {

// Gives the size as floats for the tiled drawings; both are 0 when no room is running.
void RoomSize(float* w, float* h) {
    int32_t rw = 0, rh = 0;
    Draw_RoomSize(&rw, &rh);
    *w = float(rw);
    *h = float(rh);
}

// The sprite of that index; null after reporting that it does not exist.
CSprite* SpriteOrReport(int32_t sprite) {
    CSprite* s = Sprite_Get(sprite);
    if (!s) Error_Report("Trying to draw non-existing sprite.", false);
    return s;
}

// The sprite of a draw_sprite built-in and its frame (GetSpriteAndFrameArgs with one table lookup), with
// the argument reader placed after them.
CSprite* SpriteArgs(CInstance* self, BuiltinArgs& a, int32_t* frame) {
    // The frame is read before the sprite index, so a wrong frame argument is met first. The
    // reader is then moved back to 0 and finally to 2, where the arguments of the drawing itself
    // begin.
    a.next = 1;
    *frame = a.Int();
    // A negative sub-image means the instance's current frame: with image_index 2.7 it becomes 2.
    // The replacement can itself be negative, as -0.5 floors to -1, and is passed on unchanged.
    if (*frame < 0) *frame = Instance_FloorImageIndex(self);
    a.next = 0;
    CSprite* s = SpriteOrReport(a.Int());
    // The position is set even when the sprite is null; the caller has to test the pointer before
    // going on.
    a.next = 2;
    return s;
}

// Vector and skeleton sprites are refused by the part, general and pos built-ins.
bool KindSupported(const CSprite* s, const char* builtin) {
    if (s->kind == SPRITE_KIND_BITMAP) return true;
    char text[128];
    // The length limit includes the terminating zero, so a long built-in name cuts the message
    // short and cannot overrun the buffer.
    snprintf(text, sizeof text, "%s: not supported for %s", builtin,
             s->kind == SPRITE_KIND_VECTOR ? "vector sprites" : "skeleton based sprites");
    Error_Report(text, false);
    return false;
}

// What a draw_sprite or draw_background built-in draws: a sprite's frame or a background. In new-version
// mode a background index names a sprite, drawn at frame 0.
struct DrawTarget {
    // A target that reaches a drawing function has exactly one of the two pointers set. Those
    // functions test the sprite and otherwise use the background without a check, so a target with
    // neither must be stopped earlier, by DrawSpriteForm or BackgroundArg.
    CSprite* sprite = nullptr;
    int32_t frame = 0;
    CBackground* background = nullptr;
};
bool BackgroundArg(BuiltinArgs& a, DrawTarget* t) {
    const int32_t index = a.Int();
    // Only one table is consulted, depending on the mode. On success the reader stands at argument
    // 1, just past the index, and the frame keeps its initial 0.
    if (Runner_NewerMode()) t->sprite = Sprite_Get(index);
    else t->background = Background_Get(index);
    if (t->sprite || t->background) return true;
    Error_Report("Trying to draw non-existing background.", false);
    return false;
}

// The drawings a sprite and a background share, each reading its arguments after the target's.
template <bool Ext>
void DrawStretched(const DrawTarget& t, BuiltinArgs& a) {
    // The reader already stands after the target, at argument 2 for a sprite and 1 for a
    // background, which is why one body can serve both.
    const float x = a.Float(), y = a.Float(), w = a.Float(), h = a.Float();
    // Ext is simply handed on, so the plain and extended forms differ only in how the tint is
    // obtained.
    const DrawTint c = Draw_ReadTint<Ext>(a);
    if (t.sprite) t.sprite->SpriteDrawStretched(t.frame, x, y, w, h, c.colour, c.alpha);
    else t.background->DrawStretched(x, y, w, h, c.colour, c.alpha);
}
template <bool Ext>
void DrawPart(const DrawTarget& t, BuiltinArgs& a) {
    const float left = a.Float(), top = a.Float(), w = a.Float(), h = a.Float(), x = a.Float(), y = a.Float();
    float xs, ys;
    // The scales come before the tint in the argument list, so these two helper calls must keep
    // this order; both advance the same reader.
    Draw_ReadScale<Ext>(a, &xs, &ys);
    const DrawTint c = Draw_ReadTint<Ext>(a);
    if (t.sprite) t.sprite->SpriteDrawPart(t.frame, left, top, w, h, x, y, xs, ys, c.colour, c.alpha);
    else t.background->DrawPart(left, top, w, h, x, y, xs, ys, c.colour, c.alpha);
}
template <bool Ext>
void DrawTiled(const DrawTarget& t, BuiltinArgs& a) {
    const float x = a.Float(), y = a.Float();
    float xs, ys;
    Draw_ReadScale<Ext>(a, &xs, &ys);
    const DrawTint c = Draw_ReadTint<Ext>(a);
    float rw, rh;
    // The tiled area is the rectangle from 0, 0 to the room's size, so it is empty when no room
    // runs.
    RoomSize(&rw, &rh);
    if (t.sprite) t.sprite->SpriteDrawTiled(t.frame, x, y, xs, ys, true, true, 0, 0, rw, rh, c.colour, c.alpha);
    else t.background->DrawTiled(x, y, xs, ys, true, true, 0, 0, rw, rh, c.colour, c.alpha);
}
void DrawSimple(const DrawTarget& t, BuiltinArgs& a) {
    const float x = a.Float(), y = a.Float();
    if (t.sprite) t.sprite->SpriteDrawSimple(t.frame, x, y);
    else t.background->DrawSimple(x, y);
}
void DrawExt(const DrawTarget& t, BuiltinArgs& a) {
    const float x = a.Float(), y = a.Float(), xs = a.Float(), ys = a.Float(), rot = a.Float();
    // Fixed to the extended reading, as this drawing has no plain variant; DrawSimple covers the
    // form without scales, angle and tint.
    const DrawTint c = Draw_ReadTint<true>(a);
    if (t.sprite) t.sprite->SpriteDraw(t.frame, x, y, xs, ys, rot, c.colour, c.alpha);
    else t.background->Draw(x, y, xs, ys, rot, c.colour, c.alpha);
}
void DrawGeneral(const DrawTarget& t, BuiltinArgs& a) {
    const float left = a.Float(), top = a.Float(), w = a.Float(), h = a.Float(), x = a.Float(), y = a.Float(),
                xs = a.Float(), ys = a.Float(), rot = a.Float();
    // One colour for each corner, then a single alpha for all four, so the shared tint helper does
    // not fit here.
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int()), c3 = uint32_t(a.Int()), c4 = uint32_t(a.Int());
    const float alpha = a.Float();
    if (t.sprite) t.sprite->SpriteDrawGeneral(t.frame, left, top, w, h, x, y, xs, ys, rot, c1, c2, c3, c4, alpha);
    else t.background->DrawGeneral(left, top, w, h, x, y, xs, ys, rot, c1, c2, c3, c4, alpha);
}

// A draw_sprite form: the sprite and frame, refused for vector and skeleton sprites where the form names
// itself in `only`.
template <void (*Draw)(const DrawTarget&, BuiltinArgs&)>
void DrawSpriteForm(CInstance* self, int argc, RValue* args, const char* only = nullptr) {
    // The drawing function is a template argument, so each built-in gets its own instance with the
    // call fixed at compile time. Reader and target live for this one call, and nothing is kept
    // between draws.
    BuiltinArgs a{args, argc};
    DrawTarget t;
    t.sprite = SpriteArgs(self, a, &t.frame);
    // The null test must come first, since KindSupported reads the sprite's kind. On either
    // refusal the remaining arguments are left unread and nothing is drawn.
    if (!t.sprite || (only && !KindSupported(t.sprite, only))) return;
    Draw(t, a);
}
template <void (*Draw)(const DrawTarget&, BuiltinArgs&)>
void DrawBackgroundForm(int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    DrawTarget t;
    if (BackgroundArg(a, &t)) Draw(t, a);
}

void SetHandle(RValue& result, int64_t handle) {
    // Whatever the result held is released before its fields are overwritten. After that, kind,
    // flags and pointer are all set, so nothing of the old value shows through.
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_PTR;
    result.flags = 0;
    // The handle is a number stored in the pointer field, not an address to follow; the cast
    // through intptr_t narrows it to pointer width.
    result.ptr = reinterpret_cast<void*>(intptr_t(handle));
}

// A texture item takes precedence and is turned into a handle; without one the plain texture
// number is used. The overload for backgrounds follows the same rule.
int64_t HandleOf(SpriteFrameTexture t) { return t.item ? TextureHandle_FromItem(t.item) : int64_t(t.texture); }
int64_t HandleOf(BackgroundTexture t) { return t.item ? TextureHandle_FromItem(t.item) : int64_t(t.texture); }

// sprite_get_texture and sprite_get_uvs: the sub-image first (negative: floor of self's image_index).
CSprite* TextureSprite(CInstance* self, int argc, RValue* args, int32_t* frame) {
    // Follows the reading order of SpriteArgs but reports a different error, and the reader is not
    // handed back because these built-ins take no further arguments.
    BuiltinArgs a{args, argc};
    a.next = 1;
    *frame = a.Int();
    if (*frame < 0) *frame = Instance_FloorImageIndex(self);
    a.next = 0;
    CSprite* s = Sprite_Get(a.Int());
    if (!s) Error_Report("Trying to get texture from non-existing sprite.", false);
    return s;
}
}  // namespace

// For callers that need the sprite's index and not its pointer. Both outputs are written before
// the sprite is looked up, so they hold the arguments even when false is returned.
bool GetSpriteAndFrameArgs(CInstance* self, int argc, RValue* args, int32_t* sprite, int32_t* frame) {
    *frame = BuiltinArgs{args, argc}.At(1).Int();
    if (*frame < 0) *frame = Instance_FloorImageIndex(self);
    *sprite = BuiltinArgs{args, argc}.Int();
    if (Sprite_Exists(*sprite)) return true;
    Error_Report("Trying to draw non-existing sprite.", false);
    return false;
}

QD_BUILTIN(F_DrawSelf) { Instance_DrawSelf(self); }

// No name is passed here, so sprites of every kind go on to the drawing; the part and general
// forms below pass theirs and thereby accept bitmap sprites alone.
QD_BUILTIN(F_DrawSprite) { DrawSpriteForm<DrawSimple>(self, argc, args); }
QD_BUILTIN(F_DrawSpriteExt) { DrawSpriteForm<DrawExt>(self, argc, args); }
QD_BUILTIN(F_DrawSpriteStretched) { DrawSpriteForm<DrawStretched<false>>(self, argc, args); }
QD_BUILTIN(F_DrawSpriteStretchedExt) { DrawSpriteForm<DrawStretched<true>>(self, argc, args); }
QD_BUILTIN(F_DrawSpritePart) { DrawSpriteForm<DrawPart<false>>(self, argc, args, "draw_sprite_part"); }
QD_BUILTIN(F_DrawSpritePartExt) { DrawSpriteForm<DrawPart<true>>(self, argc, args, "draw_sprite_part_ext"); }
QD_BUILTIN(F_DrawSpriteGeneral) { DrawSpriteForm<DrawGeneral>(self, argc, args, "draw_sprite_general"); }
QD_BUILTIN(F_DrawSpriteTiled) { DrawSpriteForm<DrawTiled<false>>(self, argc, args); }
QD_BUILTIN(F_DrawSpriteTiledExt) { DrawSpriteForm<DrawTiled<true>>(self, argc, args); }

// The sub-image is passed on as given: the sprite wraps a negative one to its last frames.
QD_BUILTIN(F_DrawSpritePos) {
    BuiltinArgs a{args, argc};
    // Read in plain order, sprite first, unlike the other sprite forms. The kind check also comes
    // before the corner coordinates are read.
    const int32_t sprite = a.Int(), sub = a.Int();
    CSprite* s = SpriteOrReport(sprite);
    if (!s) return;
    if (!KindSupported(s, "draw_sprite_pos")) return;
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), x3 = a.Float(), y3 = a.Float(), x4 = a.Float(), y4 = a.Float();
    const float alpha = a.Float();
    // This form has no colour argument, so a colour with all bits set is passed with the script's
    // alpha.
    s->SpriteDrawPos(sub, x1, y1, x2, y2, x3, y3, x4, y4, 0xFFFFFFFF, alpha);
}

// The background forms reuse the sprite drawing functions, so a change to one of those affects
// both families. No form name is passed, and no kind check is made even when the index names a
// sprite.
QD_BUILTIN(F_DrawBackground) { DrawBackgroundForm<DrawSimple>(argc, args); }
QD_BUILTIN(F_DrawBackgroundExt) { DrawBackgroundForm<DrawExt>(argc, args); }
QD_BUILTIN(F_DrawBackgroundStretched) { DrawBackgroundForm<DrawStretched<false>>(argc, args); }
QD_BUILTIN(F_DrawBackgroundStretchedExt) { DrawBackgroundForm<DrawStretched<true>>(argc, args); }
QD_BUILTIN(F_DrawBackgroundPart) { DrawBackgroundForm<DrawPart<false>>(argc, args); }
QD_BUILTIN(F_DrawBackgroundPartExt) { DrawBackgroundForm<DrawPart<true>>(argc, args); }
QD_BUILTIN(F_DrawBackgroundGeneral) { DrawBackgroundForm<DrawGeneral>(argc, args); }
QD_BUILTIN(F_DrawBackgroundTiled) { DrawBackgroundForm<DrawTiled<false>>(argc, args); }
QD_BUILTIN(F_DrawBackgroundTiledExt) { DrawBackgroundForm<DrawTiled<true>>(argc, args); }

// Registered with 11 arguments but reads 12: an absent alpha is the draw alpha.
QD_BUILTIN(F_DrawShape) {
    BuiltinArgs a{args, argc};
    CSprite* s = SpriteOrReport(a.Int());
    if (!s) return;
    const int32_t shape = a.Int(), depth = a.Int(), clipDepth = a.Int();
    const float x = a.Float(), y = a.Float(), xs = a.Float(), ys = a.Float(), rot = a.Float();
    const uint32_t colour = uint32_t(a.Int()), addColour = uint32_t(a.Int());
    const float alpha = a.Float(GR_Draw_GetAlpha());
    s->DrawShape(shape, depth, clipDepth, x, y, xs, ys, rot, colour, addColour, alpha);
}

// Registered with 10 arguments but reads 11; the text shapes draw nothing, so only the given ones are checked.
QD_BUILTIN(F_DrawShapeString) {
    BuiltinArgs a{args, argc};
    // Only existence matters here, so the sprite itself is not fetched.
    if (!Sprite_Exists(a.Int())) {
        Error_Report("Trying to draw non-existing sprite.", false);
        return;
    }
    // The values are read and dropped just to have the getters check them, in argument order.
    // Sprite, number, text, five floats and two more integers make the ten registered arguments;
    // the eleventh is read only if given.
    a.Int();
    a.Text();
    for (int i = 0; i < 5; ++i) a.Float();
    a.Int();
    a.Int();
    if (a.Has()) a.Float();
}

QD_BUILTIN(F_CollisionShape) {
    BuiltinArgs a{args, argc};
    CSprite* s = SpriteOrReport(a.Int());
    if (!s) return;
    const int32_t shape = a.Int();
    // The angle comes before the scales here, whereas F_DrawShape takes the scales first. The last
    // two values are the point that is tested against the shape.
    const float x = a.Float(), y = a.Float(), rot = a.Float(), xs = a.Float(), ys = a.Float(), px = a.Float(),
                py = a.Float();
    RValue_SetReal(&result, s->VectorCollidePoint(shape, x, y, rot, xs, ys, px, py) ? 1.0 : 0.0);
}

QD_BUILTIN(F_SpriteGetTexture) {
    int32_t frame = 0;
    CSprite* s = TextureSprite(self, argc, args, &frame);
    // For a missing sprite the result is left as it came in; a sprite of an unsupported kind gives
    // -1 instead.
    if (!s) return;
    if (s->kind != SPRITE_KIND_BITMAP) {
        RValue_SetReal(&result, -1.0);
        Error_Report(s->kind == SPRITE_KIND_VECTOR ? "sprite_get_texture: not supported for vector sprites"
                                                   : "sprite_get_texture: not supported for skeleton based sprites",
                     false);
        return;
    }
    // The handle is returned as a pointer value, the form F_DrawPrimitiveBeginTexture reads back
    // at full width.
    SetHandle(result, HandleOf(s->GetFrameTexture(frame)));
}

QD_BUILTIN(F_SpriteGetUvs) {
    int32_t frame = 0;
    CSprite* s = TextureSprite(self, argc, args, &frame);
    if (!s) return;
    if (s->kind != SPRITE_KIND_BITMAP) {
        Error_Report("sprite_get_uvs: not supported for vector sprites", false);
        return;
    }
    double uv[8];
    // The frame's texture is first turned into a handle by the same rule as in F_SpriteGetTexture,
    // then its eight values are looked up and returned as a one-row array.
    TextureHandle_UVs(HandleOf(s->GetFrameTexture(frame)), uv);
    MakeRealArrayResult(result, 8, uv);
}

QD_BUILTIN(F_BackgroundGetTexture) {
    CBackground* b = Background_Get(BuiltinArgs{args, argc}.Int());
    if (!b) {
        Error_Report("Trying to get texture from non-existing background.", false);
        return;
    }
    // The background overload of HandleOf is chosen by the type GetTexture returns.
    SetHandle(result, HandleOf(b->GetTexture()));
}

QD_BUILTIN(F_BackgroundGetUvs) {
    CBackground* b = Background_Get(BuiltinArgs{args, argc}.Int());
    if (!b) {
        Error_Report("Trying to get texture from non-existing background.", false);
        return;
    }
    double uv[8];
    // Fills all eight values before the array is built, so the result is replaced only once the
    // background is known to exist.
    TextureHandle_UVs(HandleOf(b->GetTexture()), uv);
    MakeRealArrayResult(result, 8, uv);
}
