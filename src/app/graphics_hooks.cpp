#include "app/graphics_hooks.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/batcher.h"
#include "gfx/builtin_images.h"
#include "gfx/frame.h"
#include "gfx/render_state.h"
#include "gfx/textures.h"
#include "runner/debug_overlay.h"

namespace {
// The overlay's 256 x 128 font image, laid out as its glyph table says: each character's 3 x 5 mark,
// doubled, in the middle of the character's box.
CTexture* MakeOverlayFont() {
    constexpr uint32_t W = 256, H = 128;
    static std::vector<uint8_t> blob;  // the texture reads its pixels from here whenever it is remade
    blob.assign(16 + W * H * 4, 0);
    memcpy(blob.data(), "RAW ", 4);
    memcpy(blob.data() + 4, &W, 4);
    memcpy(blob.data() + 8, &H, 4);
    uint8_t* px = blob.data() + 16;
    for (uint32_t i = 0; i < W * H; ++i) px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
    for (int c = 33; c < 128; ++c) {
        const OverlayGlyph* g = DebugOverlay_Glyph(c);
        const uint16_t bits = RunnerImages_GlyphBits(c);
        if (!g || !bits) continue;
        const int x0 = g->left + (g->width - 6) / 2, y0 = g->top + (g->height - 10) / 2;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                if (!((bits >> (14 - (row * 3 + col))) & 1)) continue;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int x = x0 + col * 2 + dx, y = y0 + row * 2 + dy;
                        if (x >= 0 && x < int(W) && y >= 0 && y < int(H)) px[(size_t(y) * W + size_t(x)) * 4 + 3] = 255;
                    }
            }
    }
    TextureInfo info;
    return GR_D3D_CreateTextureFromBlob(blob.data(), uint32_t(blob.size()), &info);
}

// The debug overlay draws through the vertex batch. It switches to its own blend mode and view in window
// pixels only when it draws something: most frames it draws nothing, and switching there and back would
// cost two batch flushes, two blend-state changes and two matrix uploads per frame.
class BatchOverlay : public IOverlayBatch {
public:
    void BeginDraw(int w, int h) override {
        width = w;
        height = h;
        viewSet = false;
        GR_RS_PushState();
        if (!font) font = MakeOverlayFont();
    }
    void EndDraw() override {
        GR_Batch_Flush();
        GR_RS_PopState();
        if (viewSet) GR_D3D_SetViewArea(saved.x, saved.y, saved.w, saved.h, saved.angle);
        viewSet = false;
    }
    void Rect(float x, float y, float w, float h, uint32_t c, float d, bool strip) override {
        UseOverlayView();
        const SVertexPC k[4] = {{x, y, d, c}, {x + w, y, d, c}, {x, y + h, d, c}, {x + w, y + h, d, c}};
        if (strip) {
            if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLESTRIP, nullptr, 16, 4)))
                for (int i = 0; i < 4; ++i) v[i] = k[i];
            return;
        }
        static const int order[6] = {0, 1, 2, 1, 3, 2};
        if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, 16, 6)))
            for (int i = 0; i < 6; ++i) v[i] = k[order[i]];
    }
    void Line(float x0, float y0, float x1, float y1, uint32_t c, float d) override {
        UseOverlayView();
        if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_LINELIST, nullptr, 16, 2))) {
            v[0] = SVertexPC{x0, y0, d, c};
            v[1] = SVertexPC{x1, y1, d, c};
        }
    }
    void Glyph(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, uint32_t c, float d) override {
        UseOverlayView();
        const SVertexTCP k[4] = {{u0, v0, c, x0, y0, d}, {u1, v0, c, x1, y0, d}, {u1, v1, c, x1, y1, d}, {u0, v1, c, x0, y1, d}};
        static const int order[6] = {0, 1, 2, 2, 3, 0};
        if (auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, font, 24, 6)))
            for (int i = 0; i < 6; ++i) v[i] = k[order[i]];
    }
    CTexture* font = nullptr;
    ViewArea saved{};

private:
    void UseOverlayView() {
        if (viewSet) return;
        GR_D3D_SetBlendMode(0);
        saved = GR_D3D_ViewArea();
        GR_D3D_SetViewArea(0, 0, float(width), float(height), 0);
        viewSet = true;
    }
    int width = 0, height = 0;
    bool viewSet = false;
};
BatchOverlay g_Overlay;

}  // namespace

void App_InstallGraphicsHooks() {
    DebugOverlay_SetBatch(&g_Overlay);
}
