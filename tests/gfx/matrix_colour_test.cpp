// Matrix builders, colour conversions and the built-in image block.
#include "gfx/builtin_images.h"
#include "gfx/colour.h"
#include "gfx/matrix.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace {
// v is a row vector, so row 3 of the matrix is the translation: with v[3] = 1, m[3][j] is added to
// out[j]. out must not be v itself, since later columns still read it.
void RowTimes(const float v[4], const SMatrix& m, float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
}
// Compares bytes, so a -0.0 where the identity has 0.0 counts as a difference.
bool IsIdentity(const SMatrix& m) {
    SMatrix id;
    Matrix_BuildIdentity(&id);
    return memcmp(&m, &id, sizeof m) == 0;
}

TEST(Matrix, Projections) {
    SMatrix m;
    // Depth 1 maps to 0 and depth 32000 to 1: the z scale is 1 / (32000 - 1) and the offset is
    // minus the near depth times that scale.
    Matrix_BuildOrtho(&m, 640, 480, 1, 32000);
    EXPECT_FLOAT_EQ(m.m[0][0], 0.003125f);
    EXPECT_FLOAT_EQ(m.m[1][1], 2.0f / 480.0f);
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f / 31999.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], -1.0f / 31999.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);
    // Near 1 and far 3 give z * 1.5 - 1.5, and m[2][3] copies z into w. Depth 1 gives 0 / 1 = 0,
    // depth 3 gives 3 / 3 = 1.
    Matrix_BuildPerspective(&m, 4, 2, 1, 3);
    EXPECT_FLOAT_EQ(m.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(m.m[2][2], 1.5f);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], -1.5f);
    EXPECT_EQ(m.m[3][3], 0.0f);
    // The angle is in radians here, while the rotation builders below take degrees. A quarter turn
    // gives a y scale of 1 / tan(45 degrees) = 1, and the aspect of 2 halves it for x.
    Matrix_BuildPerspectiveFov(&m, 3.14159265f / 2, 2, 1, 3);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6);
    EXPECT_NEAR(m.m[0][0], 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(m.m[3][2], -1.5f);
    // Degenerate arguments give the identity.
    struct { int kind; float a, b, zn, zf; } cases[] = {
        {0, 0, 480, 1, 2}, {0, 640, 0, 1, 2}, {0, 640, 480, 5, 5}, {1, 0, 1, 1, 2}, {1, 1, 0, 1, 2},
        {1, 1, 1, 3, 3}, {2, 0, 1, 1, 2}, {2, 1, 0, 1, 2}, {2, 1, 1, 4, 4},
    };
    for (auto c : cases) {
        // Filled with a non-identity pattern first, so a builder that returns without writing
        // fails the check.
        memset(&m, 0x7F, sizeof m);
        if (c.kind == 0) Matrix_BuildOrtho(&m, c.a, c.b, c.zn, c.zf);
        if (c.kind == 1) Matrix_BuildPerspective(&m, c.a, c.b, c.zn, c.zf);
        if (c.kind == 2) Matrix_BuildPerspectiveFov(&m, c.a, c.b, c.zn, c.zf);
        EXPECT_TRUE(IsIdentity(m)) << c.kind << " " << c.a << " " << c.b;
    }
}

TEST(Matrix, LookAtRotationsAndMultiply) {
    SMatrix m;
    // Looking along +z with y up leaves the axes as they are, so only the offset remains: the
    // world origin lies 16000 in front of the eye.
    Matrix_BuildLookAt(&m, {0, 0, -16000}, {0, 0, 0}, {0, 1, 0});
    SMatrix expect;
    Matrix_BuildIdentity(&expect);
    expect.m[3][2] = 16000;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], expect.m[i][j]) << i << j;

    Matrix_BuildRotationZ(&m, 90);
    float v[4] = {1, 0, 0, 1}, out[4];
    RowTimes(v, m, out);
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_NEAR(out[1], -1, 1e-6);
    EXPECT_NEAR(out[3], 1, 1e-6);
    Matrix_BuildRotationX(&m, 90);
    float vy[4] = {0, 1, 0, 1};
    RowTimes(vy, m, out);
    EXPECT_NEAR(out[2], -1, 1e-6);
    Matrix_BuildRotationY(&m, 90);
    RowTimes(v, m, out);
    EXPECT_NEAR(out[2], 1, 1e-6);

    // An axis rotation about z matches the z rotation, and the caller's axis comes back normalised.
    SVec3 axis{0, 0, 5};
    SMatrix a, z;
    Matrix_BuildAxisRotation(&a, axis, 30);
    Matrix_BuildRotationZ(&z, 30);
    EXPECT_EQ(axis.z, 1.0f);
    float p[4] = {0.3f, 0.7f, 0, 1}, pa[4], pz[4];
    // The expected value dots p with row 0 of z instead of column 0, which applies the transpose,
    // the opposite turn: 0.3 * 0.866 - 0.7 * 0.5 = -0.09, where z itself would give 0.61.
    RowTimes(p, a, pa);
    RowTimes(p, z, pz);
    // The axis-angle form turns the other way round for the same sign of angle.
    EXPECT_NEAR(pa[0], 0.3f * z.m[0][0] + 0.7f * z.m[0][1], 1e-6);
    SVec3 zero{0, 0, 0};
    // A zero axis has no direction to normalise; the test asks only that no NaN comes out, not for
    // a particular matrix.
    Matrix_BuildAxisRotation(&a, zero, 45);
    for (auto& row : a.m)
        for (float f : row) EXPECT_FALSE(std::isnan(f));

    SMatrix t, s, r;
    Matrix_BuildIdentity(&t);
    t.m[3][0] = 5;
    Matrix_BuildIdentity(&s);
    s.m[0][0] = 2;
    // With row vectors the left factor acts first, so the offset 5 is doubled to 10 here and stays
    // 5 in the swapped product.
    Matrix_Multiply(&r, &t, &s);  // translate then scale
    EXPECT_EQ(r.m[3][0], 10.0f);
    Matrix_Multiply(&r, &s, &t);  // scale then translate
    EXPECT_EQ(r.m[3][0], 5.0f);
}

TEST(Colour, Conversions) {
    EXPECT_EQ(Colour_AlphaToByte(1.5f), 255);
    EXPECT_EQ(Colour_AlphaToByte(-1.0f), 0);
    // 127.5 is truncated here, whereas Colour_Merge below rounds the same value to 128.
    EXPECT_EQ(Colour_AlphaToByte(0.5f), 127);
    EXPECT_EQ(Colour_ARGB(0x12345678, 0x9A), 0x9A345678u);
    EXPECT_EQ(Colour_ARGB2(0xFF345678, 0), 0x00345678u);
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5), 0x808080u);  // 127.5 to the even 128
    EXPECT_EQ(Colour_Merge(0x000000, 0x030303, 0.5), 0x020202u);  // 1.5 to 2
    EXPECT_EQ(Colour_Lerp(0x0000FF, 0xFF0000, 0.0), 0x0000FFu);
    SColourTriplet t;
    Colour_SetTripletReversed(&t, 0x11, 0x22, 0x33);  // from red, green, blue
    EXPECT_EQ(Colour_TripletToInt(&t), 0x332211u);
    Colour_SetTriplet(&t, 1, 2, 3);
    EXPECT_EQ(Colour_TripletToInt(&t), 0x010203u);

    // Red is the low byte, and a full turn of hue spans 255: blue at 240 degrees gives 170,
    // magenta at 300 gives 212.5, rounded to 213. Greys have no hue and report 0.
    struct { uint32_t rgb; uint8_t h, s, v; } hsv[] = {
        {0x0000FF, 0, 255, 255}, {0xFFFFFF, 0, 0, 255}, {0x000000, 0, 0, 0}, {0xFF0000, 170, 255, 255},
        {0x00FF00, 85, 255, 255}, {0x808080, 0, 0, 128}, {0xFF00FF, 213, 255, 255},
    };
    for (auto c : hsv) {
        SColourTriplet r = Colour_RGBToHSV(c.rgb);
        EXPECT_EQ(r.c[0], c.h) << std::hex << c.rgb;
        EXPECT_EQ(r.c[1], c.s) << std::hex << c.rgb;
        EXPECT_EQ(r.c[2], c.v) << std::hex << c.rgb;
    }
    // Hue 255 is red again, like 0. Hue 43 is 43 * 6 / 255 = 1.012 sectors, just past yellow, so
    // red has dropped by 0.012 of 255 to 252 (0xFC).
    struct { uint8_t h, s, v; uint32_t rgb; } back[] = {
        {0, 255, 255, 0x0000FF}, {255, 255, 255, 0x0000FF}, {85, 255, 255, 0x00FF00}, {170, 255, 255, 0xFF0000},
        {0, 0, 200, 0xC8C8C8}, {43, 255, 255, 0x00FFFC}, {128, 255, 128, 0x807E00},
    };
    for (auto c : back) {
        SColourTriplet in;
        Colour_SetTriplet(&in, c.h, c.s, c.v);
        EXPECT_EQ(Colour_HSVToRGB(&in), c.rgb) << int(c.h) << "," << int(c.s) << "," << int(c.v);
    }
}

TEST(RunnerImages, TableLayoutAndContents) {
    const uint8_t* block = RunnerImages_Block();
    RunnerImages_Init(block);
    uint32_t n;
    memcpy(&n, block, 4);
    ASSERT_EQ(n, 16u);
    for (int i = 0; i < 16; ++i) {
        const uint8_t* data;
        uint32_t size, w, h;
        RunnerImages_Get(i, &data, &size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(memcmp(data, "RAW ", 4), 0);
        memcpy(&w, data + 4, 4);
        memcpy(&h, data + 8, 4);
        EXPECT_EQ(w, i == 15 ? 256u : 64u);
        EXPECT_EQ(h, i == 15 ? 128u : 64u);
        // A 16-byte header, then 4 bytes a pixel: 16400 bytes for a 64 x 64 shape, 131088 for the
        // font.
        EXPECT_EQ(size, 16 + w * h * 4);
        EXPECT_TRUE(RunnerImages_Contains(data));
        // White everywhere; shapes 1-14 carry a mask with both clear and covered pixels.
        uint32_t opaque = 0, clear = 0;
        for (uint32_t p = 0; p < w * h; ++p) {
            const uint8_t* px = data + 16 + p * 4;
            ASSERT_TRUE(px[0] == 255 && px[1] == 255 && px[2] == 255);
            opaque += px[3] == 255;
            clear += px[3] == 0;
        }
        if (i == 0) EXPECT_EQ(opaque, w * h) << i;
        else {
            EXPECT_GT(clear, 0u) << i;
            // The sum reduces to w * h - clear, the pixels with any coverage, so partly
            // transparent ones count too.
            EXPECT_GT(opaque + (w * h - opaque - clear), 0u) << i;
        }
    }
    const uint8_t* data;
    uint32_t size;
    RunnerImages_Get(16, &data, &size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    RunnerImages_Get(1, &data, &size);
    EXPECT_EQ(data[16 + (32 * 64 + 32) * 4 + 3], 255);  // pixel shape's centre
    EXPECT_EQ(data[16 + 3], 0);                          // its corner
    // The pixel shape is a dot about 5 pixels wide at the centre; the square fills 3 to 60.
    auto alpha = [&](int x, int y) { return int(data[16 + (y * 64 + x) * 4 + 3]); };
    for (int x = 30; x <= 33; ++x) EXPECT_EQ(alpha(x, 32), 255) << x;
    // Columns 29 and 34 are left out on purpose of the check, as the dot's rim may be partly
    // covered there.
    for (int x : {0, 27, 28, 35, 36, 63}) EXPECT_EQ(alpha(x, 32), 0) << x;
    EXPECT_EQ(alpha(32, 27), 0);
    int covered = 0;
    for (int p = 0; p < 64 * 64; ++p) covered += data[16 + p * 4 + 3] != 0;
    EXPECT_GE(covered, 16);
    EXPECT_LE(covered, 36);
    // alpha captures data by reference, so it reads the square from here on. Its row length of 64
    // does not suit the 256-wide font image.
    RunnerImages_Get(3, &data, &size);
    for (int v : {3, 32, 60}) {
        EXPECT_EQ(alpha(v, 32), 255) << v;
        EXPECT_EQ(alpha(32, v), 255) << v;
    }
    for (int v : {0, 2, 61, 63}) {
        EXPECT_EQ(alpha(v, 32), 0) << v;
        EXPECT_EQ(alpha(32, v), 0) << v;
    }
    int local = 0;
    EXPECT_FALSE(RunnerImages_Contains(&local));
    // The font cell of 'A' (row 4, column 1) has ink, the cell of ' ' none.
    RunnerImages_Get(15, &data, &size);
    // Cells are 16 x 16, 16 to a row, so 'A' (65) starts at pixel (16, 64). The 128 rows hold
    // codes 0 to 127; a higher code would read past the image.
    auto ink = [&](int c) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) n += data[16 + (((c / 16) * 16 + y) * 256 + (c % 16) * 16 + x) * 4 + 3] != 0;
        return n;
    };
    EXPECT_GT(ink('A'), 10);
    EXPECT_EQ(ink(' '), 0);
    // Only the number of inked pixels is compared, not their positions.
    EXPECT_EQ(ink('a'), ink('A'));
}
}  // namespace
