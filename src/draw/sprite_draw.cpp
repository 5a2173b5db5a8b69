// Sprite drawing: a frame number brought into range, the culling test against the view, then the drawer of
// the sprite's kind: the textured-quad writers for bitmap frames (page item, else texture index), the
// vector and skeleton drawers for the other kinds. Main thread only.
#include <cmath>

#include "assets/sprite.h"
#include "core/console.h"
#include "core/profiler.h"
#include "draw/draw_hooks.h"
#include "draw/draw_state.h"
#include "draw/skeleton_draw.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "runner/gen8_header.h"

namespace {
constexpr float kDegToRad = 3.1415927f / 180.0f;

// Visible when a circle of radius r around (x, y) reaches the culling rectangle (NaN fails); a sprite that
// fails still shows under an active camera that is not two-dimensional in new-version mode.
bool Visible(float x, float y, float r) {
    const float* b = GR_D3D_CullRect();
    if (r >= b[1] - y && r >= y - b[3] && r >= b[0] - x && r >= x - b[2]) return true;
    return Runner_NewerMode() && GR_Quad_CameraIs3D();
}

struct BitmapFrame {
    STexturePageItem* item = nullptr;
    int32_t texture = -1;
};

// What a wrapped bitmap frame is drawn from; neither when the tables do not reach that frame.
BitmapFrame FrameOf(const CSprite* s, int32_t frame) {
    BitmapFrame f;
    if (s->pageItems) {
        if (frame < s->pageItemCount) f.item = s->pageItems[frame];
    } else if (s->textures && frame < s->textureCount) {
        f.texture = s->textures[frame];
    }
    return f;
}

// The frame brought into 0..count-1; a frame already in range skips the division.
int32_t Wrap(int32_t frame, int32_t count) {
    return uint32_t(frame) < uint32_t(count) ? frame : Sprite_WrapFrame(frame, count);
}

void ReportFailure(const CSprite* s) {
    DebugConsole()->Output("Error attempting to draw sprite %s\n", s->name ? s->name : "");
}
}  // namespace

void CSprite::SpriteDraw(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                         float alpha) {
    ProfilerScope marker(PM_SpriteDraw);
    if (frameCount <= 0) return;
    frame = Wrap(frame, frameCount);
    if (!GR_D3D_Is3D() && GR_D3D_NoCull() == 0 && kind != SPRITE_KIND_SKELETON) {
        const float R = float(cullRadius);
        const float r = std::fmax(std::fabs(R * xscale), std::fabs(R * yscale));
        if (!Visible(x, y, r)) return;
    }
    switch (kind) {
    case SPRITE_KIND_BITMAP: {
        const BitmapFrame f = FrameOf(this, frame);
        const float rad = angle * kDegToRad;
        const bool ok = f.item ? GR_Texture_DrawItem(f.item, float(xOrigin), float(yOrigin), x, y, xscale, yscale, rad,
                                                     colour, alpha)
                               : GR_Texture_Draw(f.texture, float(xOrigin), float(yOrigin), x, y, xscale, yscale, rad,
                                                 colour, alpha);
        if (!ok) ReportFailure(this);
        break;
    }
    case SPRITE_KIND_SKELETON: SkeletonDraw_Sprite(this, frame, x, y, xscale, yscale, angle, colour, alpha); break;
    case SPRITE_KIND_VECTOR:
        SpriteDrawVector(frame, float(xOrigin), float(yOrigin), x, y, xscale, yscale, angle, colour, alpha);
        break;
    default: break;
    }
}

void CSprite::SpriteDrawSimple(int32_t frame, float x, float y) {
    ProfilerScope marker(PM_SpriteDrawSimple);
    if (frameCount <= 0) return;
    frame = Wrap(frame, frameCount);
    if (GR_D3D_NoCull() != 1 && kind != SPRITE_KIND_SKELETON && !Visible(x, y, float(cullRadius))) return;
    switch (kind) {
    case SPRITE_KIND_BITMAP: {
        const BitmapFrame f = FrameOf(this, frame);
        const bool ok = f.item ? GR_Texture_DrawItemSimple(f.item, x - float(xOrigin), y - float(yOrigin))
                               : GR_Texture_DrawSimple(f.texture, x - float(xOrigin), y - float(yOrigin));
        if (!ok) ReportFailure(this);
        break;
    }
    case SPRITE_KIND_SKELETON: SkeletonDraw_Sprite(this, frame, x, y, 1, 1, 0, 0xFFFFFF, GR_Draw_GetAlpha()); break;
    case SPRITE_KIND_VECTOR:
        SpriteDrawVector(frame, float(xOrigin), float(yOrigin), x, y, 1, 1, 0, 0xFFFFFF, GR_Draw_GetAlpha());
        break;
    default: break;
    }
}

// The part's centre follows each axis's own scale, and its radius the larger absolute scale, so mirrored
// and flipped parts cull where they are drawn.
void CSprite::SpriteDrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y,
                                float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha) {
    if (frameCount <= 0 || kind != SPRITE_KIND_BITMAP) return;
    frame = Wrap(frame, frameCount);
    if (GR_D3D_NoCull() != 1) {
        const double a = double(angle) * M_PI / 180.0;
        const double c = std::cos(a), n = std::sin(a);
        const double dx = double(w) / 2 * double(xscale), dy = double(h) / 2 * double(yscale);
        const float cx = float(double(x) + c * dx + n * dy);
        const float cy = float(double(y) - n * dx + c * dy);
        const float s = std::fmax(std::fabs(xscale), std::fabs(yscale));
        const float r = std::sqrt(w * w + h * h) * s * 0.5f;
        if (!Visible(cx, cy, r)) return;
    }
    const BitmapFrame f = FrameOf(this, frame);
    const float rad = angle * kDegToRad;
    const bool ok = f.item ? GR_Texture_DrawItemGeneral(f.item, left, top, w, h, x, y, xscale, yscale, rad, c1, c2,
                                                        c3, c4, alpha)
                           : GR_Texture_DrawGeneral(f.texture, left, top, w, h, x, y, xscale, yscale, rad, c1, c2, c3,
                                                    c4, alpha);
    if (!ok) ReportFailure(this);
}

void CSprite::SpriteDrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                             float yscale, uint32_t colour, float alpha) {
    if (frameCount <= 0 || kind != SPRITE_KIND_BITMAP) return;
    const BitmapFrame f = FrameOf(this, Wrap(frame, frameCount));
    const bool ok = f.item ? GR_Texture_DrawItemPart(f.item, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)
                           : GR_Texture_DrawPart(f.texture, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
    if (!ok) ReportFailure(this);
}

void CSprite::SpriteDrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4, uint32_t colour, float alpha) {
    if (frameCount <= 0 || !pageItems) return;
    frame = Wrap(frame, frameCount);
    if (frame >= pageItemCount) return;
    if (!GR_Texture_DrawItemPos(pageItems[frame], x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) ReportFailure(this);
}

// A skeleton sprite has no frame images to stretch: it draws nothing here.
void CSprite::SpriteDrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha) {
    if (frameCount <= 0 || !(w > 0) || !(h > 0) || width <= 0 || height <= 0) return;
    frame = Wrap(frame, frameCount);
    const float xs = w / float(width), ys = h / float(height);
    if (kind == SPRITE_KIND_BITMAP) {
        const BitmapFrame f = FrameOf(this, frame);
        const bool ok = f.item ? GR_Texture_DrawItem(f.item, 0, 0, x, y, xs, ys, 0, colour, alpha)
                               : GR_Texture_Draw(f.texture, 0, 0, x, y, xs, ys, 0, colour, alpha);
        if (!ok) ReportFailure(this);
    }
}

// Only bitmap sprites are drawn tiled.
void CSprite::SpriteDrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htile, bool vtile,
                              float rx, float ry, float rw, float rh, uint32_t colour, float alpha) {
    if (frameCount <= 0) return;
    frame = Wrap(frame, frameCount);
    if (kind == SPRITE_KIND_BITMAP) {
        const BitmapFrame f = FrameOf(this, frame);
        const bool ok = f.item ? GR_Texture_DrawItemTiled(f.item, float(xOrigin), float(yOrigin), x, y, xscale, yscale,
                                                          htile, vtile, colour, alpha)
                               : GR_Texture_DrawTiled(f.texture, float(xOrigin), float(yOrigin), x, y, xscale, yscale,
                                                      htile, vtile, rx, ry, rw, rh, colour, alpha);
        if (!ok) ReportFailure(this);
        return;
    }
}
