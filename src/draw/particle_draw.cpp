// Drawing particle systems: each particle as its type's sprite frame, as a shape image of the game file, or
// as one of the 14 built-in 64 x 64 shape textures written straight into the vertex batch (two triangles a
// particle, so a run of one shape and blend mode stays one batch). The blend mode changes only between
// particles that differ in it, and every pass leaves the normal blend mode behind.
#include <cmath>
#include <cstdlib>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "draw/particle_data.h"
#include "draw/particles.h"
#include "gfx/batcher.h"
#include "gfx/builtin_images.h"
#include "gfx/quads.h"
#include "gfx/render_state.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"

namespace {
// The built-in shape images and the textures made from them at their first draw.
struct ParticleShapes {
    // Filled by Particle_LoadShapeSprites; a null entry makes DrawSystem fall back to the built-in
    // texture of the same index.
    STexturePageItem* shapeImages[kParticleShapes] = {};
    CTexture* shapeTextures[kParticleShapes] = {};
};
ParticleShapes g_ParticleShapes;
constexpr int kShapes = kParticleShapes;
// The index is the shape number in ParticleType::shape, and the shape constants in
// particle_effects.cpp follow the same order, so reordering the names changes what existing types
// draw.
const char* const kShapeNames[kShapes] = {
    "pt_shape_pixel", "pt_shape_disk",      "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring",     "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

constexpr float kDegToRad = 0.017453292f;

// A built-in shape's texture, made when a particle first draws it: most games draw few shapes or none.
CTexture* ShapeTexture(int shape) {
    // A reference into the cache, so the assignment below stores the result. A creation that gives
    // null leaves the entry null, and the next draw tries again.
    CTexture*& t = g_ParticleShapes.shapeTextures[shape];
    if (!t) {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        // Asking for image 1 is a probe: null data means the embedded images are not set up yet,
        // which has to happen before a texture can be made from them. Shape 0 is image 1, hence
        // shape + 1 below.
        RunnerImages_Get(1, &data, &size);
        if (!data) RunnerImages_Init(RunnerImages_Block());
        TextureInfo info{};
        t = GR_D3D_CreateTextureFromEmbedded(shape + 1, &info);
    }
    return t;
}

void DrawShapeTexture(CTexture* tex, const Particle& p, float ox, float oy, float xs, float ys, float angle) {
    auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, tex, sizeof(SVertexTCP), 6));
    if (!v) return;
    // The centre snaps to whole pixels after the system's offset is added: 10.9 becomes 10 and
    // -0.5 becomes 0.
    const float cx = float(Particle_Trunc(p.x + ox)), cy = float(Particle_Trunc(p.y + oy));
    // Half of the 64-pixel texture, so a scale of 1 draws it at its own size around the centre.
    const float dx = 32.0f * xs, dy = 32.0f * ys;
    // Corners top-left, top-right, bottom-right, bottom-left.
    const float off[4][2] = {{-dx, -dy}, {dx, -dy}, {dx, dy}, {-dx, dy}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float pos[4][2];
    if (std::fabs(angle) < 0.0001f) {
        for (int k = 0; k < 4; ++k) {
            pos[k][0] = cx + off[k][0];
            pos[k][1] = cy + off[k][1];
        }
    } else {
        const float t = angle * kDegToRad, c = cosf(t), s = sinf(t);
        for (int k = 0; k < 4; ++k) {
            // With y pointing down, these signs turn a positive angle counter-clockwise: at 90
            // degrees the top-right corner (32, -32) moves to (-32, -32), the top-left.
            pos[k][0] = cx + c * off[k][0] + s * off[k][1];
            pos[k][1] = cy - s * off[k][0] + c * off[k][1];
        }
    }
    int32_t a = Particle_Trunc(p.alpha * 255.0f);
    // Alpha outside 0 to 1 must be clamped before the shift, or it would wrap: 1.5 gives 382,
    // which becomes 255.
    a = a < 0 ? 0 : a > 255 ? 255 : a;
    const uint32_t colour = (uint32_t(a) << 24) | (p.colour & 0xFFFFFF);
    const float z = GR_Quad_Depth();
    // Two triangles sharing the diagonal from top-left to bottom-right.
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        v[i] = SVertexTCP{uv[k][0], uv[k][1], colour, pos[k][0], pos[k][1], z};
    }
}

void DrawSystem(const ParticleSystem& s) {
    // Mirrors the blend mode set by this pass. Starting at false assumes normal blending on entry,
    // which the reset at the end provides for the next system.
    bool additive = false;
    const int32_t n = s.count;
    for (int32_t j = 0; j < n; ++j) {
        const Particle& p = s.particles[size_t(s.oldToNew ? j : n - 1 - j)];
        // Ends the walk for the whole system, not just this particle, and keeps p.life from being
        // zero in the division below.
        if (p.life < 1) break;
        const ParticleType* t = ParticleType_Get(p.type);
        if (!t) continue;
        CSprite* sprite = nullptr;
        int32_t frame = 0;
        STexturePageItem* image = nullptr;
        CTexture* texture = nullptr;
        if (Sprite_Exists(t->sprite)) {
            sprite = Sprite_Get(t->sprite);
            if (sprite->frameCount < 1) break;
            if (!t->animate) frame = p.imageOffset;
            else if (!t->stretch) frame = p.imageOffset + p.age;
            else frame = int32_t(int64_t(sprite->frameCount) * p.age / p.life) + p.imageOffset;
        } else {
            // The shape indexes both arrays of g_ParticleShapes, so it must be in range before the
            // lookups.
            if (t->shape < 0 || t->shape >= kShapes) break;
            image = g_ParticleShapes.shapeImages[t->shape];
            if (!image) texture = ShapeTexture(t->shape);
            if (!image && !texture) continue;
        }
        float angle = p.angle;
        if (t->angRelative) angle += p.direction;
        // The wiggle repeats every 16 steps: with seed 0 it is -1 at age 0, 0 at age 4 and 1 at
        // age 8. The angle counts the seed twice and the size once, so the two need not swing
        // together.
        angle += t->angWiggle * Particle_Tri(float((p.age + 2 * p.wiggleSeed) % 16) * 0.25f);
        const float size = p.size + t->sizeWiggle * Particle_Tri(float((p.age + p.wiggleSeed) % 16) * 0.25f);
        if (t->additive && !additive) {
            GR_D3D_SetBlendMode(1);
            additive = true;
        } else if (!t->additive && additive) {
            GR_D3D_SetBlendMode(0);
            additive = false;
        }
        const float xs = t->xscale * size, ys = t->yscale * size;
        // Sprites and shape textures take the angle in degrees, GR_Texture_DrawItem in radians.
        if (sprite)
            sprite->SpriteDraw(frame, p.x + s.x, p.y + s.y, xs, ys, angle, p.colour, p.alpha);
        else if (image)
            GR_Texture_DrawItem(image, 32, 32, p.x + s.x, p.y + s.y, xs, ys, angle * kDegToRad, p.colour, p.alpha);
        else
            DrawShapeTexture(texture, p, s.x, s.y, xs, ys, angle);
    }
    GR_D3D_SetBlendMode(0);
}
}  // namespace

void ParticleSystem_Draw(int32_t ps) {
    if (const ParticleSystem* s = ParticleSystem_Get(ps)) DrawSystem(*s);
}

void ParticleSystem_DrawIfAutomatic(int32_t ps) {
    if (const ParticleSystem* s = ParticleSystem_Get(ps); s && s->autoDraw) DrawSystem(*s);
}

bool ParticleSystem_AnyAutomaticDraw() {
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i)
        if (const ParticleSystem* s = ParticleSystem_Get(i); s && s->autoDraw) return true;
    return false;
}

void ParticleSystem_DrawAtDepth(float depth) {
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i) {
        const ParticleSystem* s = ParticleSystem_Get(i);
        // The tolerance lets a depth that went through float arithmetic still match: 100.005
        // matches 100.
        if (s && s->autoDraw && std::fabs(s->depth - depth) < 0.01f) DrawSystem(*s);
    }
}

float ParticleSystem_MaxDrawDepth() {
    // Also the result when no system draws automatically, so callers can take it as "none".
    float best = -1e9f;
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i) {
        const ParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->autoDraw && s->depth > best) best = s->depth;
    }
    return best;
}

float ParticleSystem_NextDrawDepthBelow(float depth) {
    float best = -1e9f;
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i) {
        const ParticleSystem* s = ParticleSystem_Get(i);
        // Strictly below, so passing each result back in steps down through the distinct depths:
        // systems at 100, 50 and 50 give 100 from ParticleSystem_MaxDrawDepth, then 50, then -1e9.
        if (s && s->autoDraw && s->depth < depth && s->depth > best) best = s->depth;
    }
    return best;
}

void Particle_LoadShapeSprites() {
    for (int i = 0; i < kShapes; ++i) {
        const SEmbeddedImage* e = EmbeddedImage_Find(kShapeNames[i], true);
        g_ParticleShapes.shapeImages[i] = e ? e->item : nullptr;
    }
}

void Particle_CreateTextures() {
    for (int i = 0; i < kShapes; ++i) ShapeTexture(i);
}

void Particle_FreeTextures() {
    // Nulling each entry lets ShapeTexture make the texture again on a later draw.
    for (CTexture*& t : g_ParticleShapes.shapeTextures) {
        GR_D3D_FreeTexture(t);
        t = nullptr;
    }
    // The images are borrowed from the embedded image table, so they are forgotten here, not
    // freed. Until Particle_LoadShapeSprites runs again, shapes draw from the built-in textures.
    for (STexturePageItem*& i : g_ParticleShapes.shapeImages) i = nullptr;
}
