// Text drawing and run-time fonts. On the null device: 10,000 lines of 80 cached glyphs per frame drawn
// through the text module into the batch, beside a naive loop writing the same 6 vertices per glyph into
// a plain buffer; glyphs rendered into the cache and uploaded, beside a bare FreeType load-and-render
// loop over the same characters; and font_add of DejaVu Sans (about 6,000 glyphs).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "draw/draw_hooks.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/font_freetype.h"
#include "draw/text_draw.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "runner/save_area.h"

namespace {
constexpr const char* kFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr int kLines = 10000, kLineLength = 80;

bool OpenNullDevice() {
    GR_Display_ResetState();
    GR_Display_SetClientSize(800, 600);
    if (!GR_D3D_Init(nullptr, 800, 600, 0)) return false;
    GR_Text_ResetDrawState();
    LoadSave_SetFolders("/nonexistent-save-area/", kFolder);
    Font_Reset();
    return true;
}
void Close() {
    GR_Text_Shutdown();
    Font_FreeAll();
    LoadSave_SetFolders(nullptr, nullptr);
    GR_Texture_FreeAll();
    GR_D3D_Close();
}
std::string Line() {
    std::string s;
    for (int i = 0; i < kLineLength; ++i) s += char('!' + (i * 7) % 90);
    return s;
}

void BM_TextLinesNullDevice(benchmark::State& state) {
    if (!OpenNullDevice()) { state.SkipWithError("no null device"); return; }
    GR_Text_SetFont(Font_AddFreeType("DejaVuSansMono.ttf", 10, false, false, 32, 127));
    const std::string line = Line();
    std::string copy = line;
    for (auto _ : state) {
        Start_Frame();
        Font_NextFrame();
        for (int i = 0; i < kLines; ++i) {
            copy = line;  // the text module may rewrite its copy
            GR_Text_Draw(0, float(i % 600), copy.data(), -1, -1);
        }
        End_Frame(false);
    }
    state.counters["ns_per_glyph"] = benchmark::Counter(double(state.iterations()) * kLines * kLineLength,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Close();
}
BENCHMARK(BM_TextLinesNullDevice)->Unit(benchmark::kMillisecond);

// The peer: the same 6 vertices per glyph (position, texture corners, colour) into a reused buffer.
void BM_NaiveSixVerticesPerGlyph(benchmark::State& state) {
    std::vector<SVertexTCP> buffer(size_t(kLineLength) * 6);
    const std::string line = Line();
    float sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            float pen = 0;
            SVertexTCP* v = buffer.data();
            for (char c : line) {
                const float x0 = pen + 1, x1 = x0 + 6, y0 = float(i % 600), y1 = y0 + 12;
                const float u0 = float(c) / 256, u1 = u0 + 6.0f / 256;
                v[0] = {u0, 0, 0xFFFFFFFFu, x0, y0, 0};
                v[1] = {u1, 0, 0xFFFFFFFFu, x1, y0, 0};
                v[2] = {u1, 0.1f, 0xFFFFFFFFu, x1, y1, 0};
                v[3] = v[2];
                v[4] = {u0, 0.1f, 0xFFFFFFFFu, x0, y1, 0};
                v[5] = v[0];
                v += 6;
                pen += 7;
            }
            benchmark::DoNotOptimize(buffer.data());
            sink += buffer[6].x;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_glyph"] = benchmark::Counter(double(state.iterations()) * kLines * kLineLength,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NaiveSixVerticesPerGlyph)->Unit(benchmark::kMillisecond);

// New glyphs: a cache of fewer cells than the characters cycled through, so every lookup renders its
// glyph into a cell and uploads the cell.
constexpr uint32_t kFirstCode = 0x21, kCodes = 400;

void BM_GlyphCacheRender(benchmark::State& state) {
    if (!OpenNullDevice()) { state.SkipWithError("no null device"); return; }
    Font_SetDynamicTextureSize(128);
    CFontTK* f = Font_Get(Font_AddFreeType("DejaVuSans.ttf", 12, false, false, 32, 40));
    if (!f || !f->cache) { state.SkipWithError("no font"); return; }
    uint32_t c = 0;
    for (auto _ : state) {
        Font_NextFrame();  // no batch flush: measure the rendering
        benchmark::DoNotOptimize(f->FindGlyph(kFirstCode + c));
        c = (c + 1) % kCodes;
    }
    state.counters["slots"] = f->cache->slotCount;
    Font_SetDynamicTextureSize(1024);
    Close();
}
BENCHMARK(BM_GlyphCacheRender);

// The peer: FreeType alone loading and rendering the same characters.
void BM_BareFreeTypeRender(benchmark::State& state) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, (std::string(kFolder) + "DejaVuSans.ttf").c_str(), 0, &face)) {
        state.SkipWithError("no FreeType face");
        return;
    }
    FT_Set_Char_Size(face, 0, 12 * 64, 96, 96);
    uint32_t c = 0;
    for (auto _ : state) {
        FT_Load_Char(face, kFirstCode + c, FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        c = (c + 1) % kCodes;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_BareFreeTypeRender);

void BM_FontAddDejaVuSans(benchmark::State& state) {
    if (!OpenNullDevice()) { state.SkipWithError("no null device"); return; }
    int32_t glyphs = 0;
    for (auto _ : state) {
        const int32_t i = Font_AddFreeType("DejaVuSans.ttf", 12, false, false, 32, 127);
        glyphs = Font_Get(i)->glyphCount;
        Font_Delete(i);
    }
    state.counters["glyphs"] = glyphs;
    Close();
}
BENCHMARK(BM_FontAddDejaVuSans)->Unit(benchmark::kMillisecond);
}  // namespace
