/*
 * Draws sixteen small images in code and serves them from one block with a directory at its front.
 * RunnerImages_Block allocates the block once, writes the directory and headers, and fills in the
 * white image and the font. RunnerImages_Init then remembers a table in that layout, be it this
 * block or another, and RunnerImages_Get and RunnerImages_Contains answer from the remembered
 * table alone, so they find nothing before it is set. The particle masks come last, each drawn by
 * RunnerImages_Get on its first request. All of this shares g_Images.
 */
#include "gfx/builtin_images.h"
#include "core/memory_manager.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
struct RunnerImagesState {
    const uint8_t* table = nullptr;
    size_t tableBytes = 0;
    // The built block, and which of its shapes are drawn: a shape is drawn when first asked for, since
    // most games use none and drawing all of them is a visible part of start-up.
    uint8_t* block = nullptr;
    // Indexed by image number, not shape number; entries 0 and 15 stay false because
    // RunnerImages_Block fills those two images itself.
    bool shapeDrawn[RUNNER_IMAGE_COUNT] = {};
};
RunnerImagesState g_Images;

constexpr int kShape = 64;
constexpr int kFontW = 256, kFontH = 128;
constexpr float kPi = 3.14159265f;

// Eased step from 0 at edge0 to 1 at edge1. The edges may be given in falling order: Smooth(1.0,
// 0.8, 0.9) has t = 0.5 and returns 0.5, fading out towards 1.0. They must differ, or the division
// is by zero.
float Smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
// A small deterministic value noise on the angle, for the ragged shapes.
float Hash(int i) {
    // Unsigned arithmetic wraps by definition, so the result is the same on every run; the
    // variable shift stays between 4 and 19, and the result lies in 0 to 1.
    uint32_t x = uint32_t(i) * 747796405u + 2891336453u;
    x = ((x >> ((x >> 28) + 4)) ^ x) * 277803737u;
    return float((x >> 22) ^ x) / 4294967295.0f;
}
// Blends between random values at `cells` points around the circle. The modulo joins the last cell
// to the first, so there is no seam at the angle where atan2 jumps: with 12 cells, -pi gives t = 0
// and pi gives t = 12, and both read cell 0.
float AngleNoise(float a, int cells, int seed) {
    float t = (a / (2 * kPi) + 0.5f) * float(cells);
    int i = int(std::floor(t));
    float f = t - float(i);
    float u = f * f * (3 - 2 * f);
    return Hash(seed * 131 + (i % cells)) * (1 - u) + Hash(seed * 131 + ((i + 1) % cells)) * u;
}
// Distance from p to the segment a-b.
float SegDist(float px, float py, float ax, float ay, float bx, float by) {
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    // The clamp keeps the nearest point on the segment rather than on its endless line. The two
    // ends must differ, since the squared length is the divisor.
    float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    float dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}
bool InStar(float x, float y) {  // five points, even-odd test against the star outline
    float px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        // Outer and inner corners alternate, starting at -pi/2, which is the top because y grows
        // downwards.
        float r = (i & 1) ? 0.4f : 0.95f, a = -kPi / 2 + float(i) * kPi / 5;
        px[i] = r * std::cos(a);
        py[i] = r * std::sin(a);
    }
    bool in = false;
    for (int i = 0, j = 9; i < 10; j = i++)
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
    return in;
}

// Coverage of shape k at the point (x, y) in [-1, 1]^2.
float ShapeAlpha(int k, float x, float y) {
    // One unit is 32 pixels here, as [-1, 1] spans the 64-pixel image; a limit of 29/32 therefore
    // ends 3 pixels from the border.
    float r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
    switch (k) {
    case 0: return (std::fabs(x) < 2.5f / 32 && std::fabs(y) < 2.5f / 32) ? 1.0f : 0.0f;  // pixel: a dot of 5
    case 1: return r <= 1.0f ? 1.0f : 0.0f;                                       // disk
    case 2: return (std::fabs(x) <= 29.0f / 32 && std::fabs(y) <= 29.0f / 32) ? 1.0f : 0.0f;  // square: 3 to 60
    case 3: return std::max(0.0f, 1.0f - std::fabs(y) * 8.0f) * Smooth(1.0f, 0.8f, std::fabs(x));  // line
    case 4: return InStar(x, y) ? 1.0f : 0.0f;                                    // star
    case 5: return (r <= 1.0f && r >= 0.85f) ? 1.0f : 0.0f;                       // circle
    case 6: return std::exp(-(r - 0.7f) * (r - 0.7f) / 0.02f) * (r <= 1.0f);      // ring
    case 7: return std::max(0.0f, 1.0f - r);                                      // sphere
    case 8: {                                                                     // flare
        float core = std::exp(-r * r * 12.0f);
        float rays = std::max(0.0f, 1.0f - std::fabs(x) * 20.0f) + std::max(0.0f, 1.0f - std::fabs(y) * 20.0f);
        return std::min(1.0f, core + rays * std::max(0.0f, 1.0f - r) * 0.7f);
    }
    case 9: {                                                                     // spark
        // d is 0 on both axes, and the growing factor narrows each arm outwards: the mask reaches
        // 0 about 0.27 from the axis at the centre, but 0.06 from it at half the radius.
        float d = std::min(std::fabs(x) * (0.15f + std::fabs(y)), std::fabs(y) * (0.15f + std::fabs(x)));
        return std::max(0.0f, 1.0f - d * 25.0f) * std::max(0.0f, 1.0f - r);
    }
    case 10: {                                                                    // explosion
        // The noise moves the rim between radius 0.55 and 0.95, so the ragged outline never
        // touches the image border.
        float edge = 0.55f + 0.4f * AngleNoise(a, 12, 1);
        return Smooth(edge, edge - 0.25f, r);
    }
    case 11: {                                                                    // cloud
        const float c[5][3] = {{-0.35f, 0.1f, 0.45f}, {0.3f, 0.15f, 0.5f}, {0.0f, -0.25f, 0.5f},
                               {-0.1f, 0.35f, 0.4f}, {0.4f, -0.2f, 0.35f}};
        float s = 0;
        for (const auto& b : c) {
            float dx = x - b[0], dy = y - b[1];
            s += std::exp(-(dx * dx + dy * dy) / (b[2] * b[2]));
        }
        // The overlapping puffs add up past 1 and are capped; the second factor fades the rim so
        // that the wide Gaussians are not cut off at the border.
        return std::min(1.0f, s * 0.6f) * Smooth(1.0f, 0.85f, r);
    }
    case 12: {                                                                    // smoke
        float edge = 0.6f + 0.3f * AngleNoise(a, 7, 2);
        return Smooth(edge, 0.0f, r) * 0.8f;
    }
    case 13: {                                                                    // snow
        float d = 1e9f;
        for (int i = 0; i < 6; ++i) {
            float ca = std::cos(float(i) * kPi / 3), sa = std::sin(float(i) * kPi / 3);
            d = std::min(d, SegDist(x, y, 0, 0, 0.9f * ca, 0.9f * sa));
            float bx = 0.55f * ca, by = 0.55f * sa;  // two small branches on each arm
            for (int side = -1; side <= 1; side += 2) {
                float ba = float(i) * kPi / 3 + float(side) * kPi / 4;
                d = std::min(d, SegDist(x, y, bx, by, bx + 0.25f * std::cos(ba), by + 0.25f * std::sin(ba)));
            }
        }
        return std::max(0.0f, 1.0f - d * 14.0f);
    }
    }
    return 0.0f;
}

// 3 x 5 glyphs for ' ' .. '_': row-major bits, top row first, bit 14 = top-left.
const uint16_t kGlyphs[64] = {
    0x0000, 0x2482, 0x5A00, 0x5F7D, 0x7BBE, 0x4A95, 0x2AAB, 0x2400,  //  !"#$%&'
    0x2922, 0x2252, 0x0AA8, 0x05D0, 0x0014, 0x01C0, 0x0002, 0x12A4,  // ()*+,-./
    0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249,  // 01234567
    0x7BEF, 0x7BCF, 0x0410, 0x0414, 0x1511, 0x0E38, 0x4454, 0x72A2,  // 89:;<=>?
    0x2B67, 0x2BED, 0x6BAE, 0x3923, 0x6B6E, 0x79A7, 0x79A4, 0x396B,  // @ABCDEFG
    0x5BED, 0x7497, 0x124A, 0x5BAD, 0x4927, 0x5FED, 0x6B6D, 0x2B6A,  // HIJKLMNO
    0x6BA4, 0x2B79, 0x6BAD, 0x388E, 0x7492, 0x5B6F, 0x5B6A, 0x5BFD,  // PQRSTUVW
    0x5AAD, 0x5A92, 0x72A7, 0x6926, 0x4891, 0x324B, 0x2A00, 0x0007,  // XYZ[\]^_
};

// Returns the address of the first pixel, 16 bytes on; RunnerImages_Get relies on the same
// distance when it draws later.
uint8_t* WriteHeader(uint8_t* p, uint32_t w, uint32_t h) {
    memcpy(p, "RAW ", 4);
    memcpy(p + 4, &w, 4);
    memcpy(p + 8, &h, 4);
    memset(p + 12, 0, 4);
    return p + 16;
}

void DrawShape(uint8_t* px, int k) {
    constexpr int ss = 4;  // supersampling per axis for smooth edges
    for (int y = 0; y < kShape; ++y)
        for (int x = 0; x < kShape; ++x) {
            float sum = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid inside the pixel: the first one
                    // of pixel 0 is 0.125 / 64 * 2 - 1, about -0.996.
                    float fx = (float(x) + (float(sx) + 0.5f) / ss) / kShape * 2 - 1;
                    float fy = (float(y) + (float(sy) + 0.5f) / ss) / kShape * 2 - 1;
                    sum += std::clamp(ShapeAlpha(k, fx, fy), 0.0f, 1.0f);
                }
            uint8_t* p = px + (y * kShape + x) * 4;
            // Colour stays white even where alpha is 0, so filtering across an edge blends in no
            // dark fringe.
            p[0] = p[1] = p[2] = 255;
            // Half coverage, 8 of 16 samples, gives 127.5 and rounds to 128.
            p[3] = uint8_t(std::lround(sum / (ss * ss) * 255.0f));
        }
}

void DrawFont(uint8_t* px) {
    for (int i = 0; i < kFontW * kFontH; ++i) {
        px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
        px[i * 4 + 3] = 0;
    }
    for (int c = 32; c < 128; ++c) {
        int g = c >= 'a' && c <= 'z' ? c - 32 : c;  // lower case shares the capitals
        // Codes from 96 up that are not lower-case letters have no glyph, and their cells stay
        // transparent.
        if (g < 32 || g >= 96) continue;
        uint16_t bits = kGlyphs[g - 32];
        // Each glyph bit becomes 2 x 2 pixels, so a glyph is 6 x 10 and is inset by (5, 3) in its
        // cell. 'A' (65) is in column 1, row 4, and starts at (21, 67).
        int cx = (c % 16) * 16 + 5, cy = (c / 16) * 16 + 3;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                if (!((bits >> (14 - (row * 3 + col))) & 1)) continue;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) px[((cy + row * 2 + dy) * kFontW + cx + col * 2 + dx) * 4 + 3] = 255;
            }
    }
}
}  // namespace

uint16_t RunnerImages_GlyphBits(int c) {
    const int g = c >= 'a' && c <= 'z' ? c - 32 : c;  // lower case shares the capitals
    return g >= 32 && g < 96 ? kGlyphs[g - 32] : 0;
}

const uint8_t* RunnerImages_Block() {
    uint8_t*& block = g_Images.block;
    if (block) return block;
    // With the 132-byte directory, 16400 bytes per small image and 131088 for the font, image 2
    // starts at 132 + 2 * 16400 = 32932 and the block takes 377220 bytes.
    const uint32_t shapeSize = 16 + kShape * kShape * 4, fontSize = 16 + kFontW * kFontH * 4;
    uint32_t header = 4 + 8 * RUNNER_IMAGE_COUNT;
    uint32_t total = header + 15 * shapeSize + fontSize;
    block = static_cast<uint8_t*>(QD_ALLOC(total, true));
    uint32_t count = RUNNER_IMAGE_COUNT, offset = header;
    memcpy(block, &count, 4);
    for (int i = 0; i < RUNNER_IMAGE_COUNT; ++i) {
        uint32_t size = i < 15 ? shapeSize : fontSize;
        memcpy(block + 4 + 8 * i, &size, 4);
        memcpy(block + 8 + 8 * i, &offset, 4);
        uint8_t* px = WriteHeader(block + offset, i < 15 ? kShape : kFontW, i < 15 ? kShape : kFontH);
        if (i == 0) memset(px, 255, kShape * kShape * 4);
        else if (i == 15) DrawFont(px);
        offset += size;
    }
    return block;
}

// Keeps the pointer without copying, so the table must outlive its use here; null forgets the
// current one.
void RunnerImages_Init(const uint8_t* table) {
    g_Images.table = table;
    g_Images.tableBytes = 0;
    if (!table) return;
    uint32_t n;
    memcpy(&n, table, 4);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t size;
        memcpy(&size, table + 4 + 8 * i, 4);
        g_Images.tableBytes += size;
    }
}

bool RunnerImages_Contains(const void* address) {
    // Compared as integers because ordering pointers into unrelated objects is not defined by the
    // language.
    auto a = reinterpret_cast<uintptr_t>(address), start = reinterpret_cast<uintptr_t>(g_Images.table);
    return g_Images.table && a >= start && a < start + g_Images.tableBytes;
}

void RunnerImages_Get(int n, const uint8_t** data, uint32_t* size) {
    *data = nullptr;
    *size = 0;
    if (!g_Images.table || n < 0) return;
    uint32_t count;
    memcpy(&count, g_Images.table, 4);
    if (uint32_t(n) >= count) return;
    uint32_t s, o;
    memcpy(&s, g_Images.table + 4 + 8 * n, 4);
    memcpy(&o, g_Images.table + 8 + 8 * n, 4);
    // Only our own block is drawn into; any other table already carries its pixels and is left
    // untouched. Image 1 is shape 0, hence n - 1, and the 16 skips the image header.
    if (g_Images.table == g_Images.block && n >= 1 && n < 15 && !g_Images.shapeDrawn[n]) {
        g_Images.shapeDrawn[n] = true;
        DrawShape(g_Images.block + o + 16, n - 1);
    }
    *data = g_Images.table + o;
    *size = s;
}
