// PNG decoding against the public conformance suite, corrupt files, the downscale and writing.
#include "gfx/png_io.h"
#include "core/console.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>
#include "support/console_capture.h"

namespace {
const std::string kSuite = std::string(QD_TESTDATA_DIR) + "/pngsuite/";

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The json twins are one flat array of RGBA channel values.
std::vector<int> ReadJson(const std::string& path) {
    std::ifstream f(path);
    std::vector<int> out;
    std::string tok;
    int c, v = 0;
    bool in = false;
    while ((c = f.get()) != EOF) {
        if (c >= '0' && c <= '9') { v = v * 10 + (c - '0'); in = true; }
        else if (in) { out.push_back(v); v = 0; in = false; }
    }
    return out;
}

std::vector<std::string> SuiteNames() {
    std::vector<std::string> names;
    if (DIR* d = opendir((kSuite + "png").c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.substr(n.size() - 4) == ".png") names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    return names;
}

using testsupport::CaptureConsole;

class PngTest : public ::testing::Test {
protected:
    void SetUp() override { saved = MainConsole(); Console_SetMain(&console); }
    void TearDown() override { PNG_FreeDecoded(); Console_SetMain(saved); GR_SetTextureGlobalScale(1); }
    CaptureConsole console;
    tagIConsole* saved = nullptr;
};

// Every 8-bit image of the suite decodes to its twin's pixels; 16-bit ones and the corrupt x* ones
// fail cleanly with -1 x -1.
TEST_F(PngTest, ConformanceSuite) {
    auto names = SuiteNames();
    ASSERT_GT(names.size(), 150u);
    int decoded = 0, refused16 = 0, corrupt = 0;
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        auto png = ReadFile(kSuite + "png/" + n + ".png");
        int w = 0, h = 0;
        const uint8_t* px = PNG_DecodeFromMemory(png.data(), png.size(), &w, &h, false);
        const bool sixteen = n.find("16") == n.size() - 2;
        if (n[0] == 'x' || sixteen) {
            EXPECT_EQ(px, nullptr);
            EXPECT_EQ(w, -1);
            EXPECT_EQ(h, -1);
            (n[0] == 'x' ? corrupt : refused16)++;
            continue;
        }
        ASSERT_NE(px, nullptr);
        auto want = ReadJson(kSuite + "json/" + n + ".json");
        ASSERT_EQ(want.size(), size_t(w) * h * 4);
        int bad = 0;
        for (size_t i = 0; i < want.size(); ++i) bad += px[i] != want[i];
        EXPECT_EQ(bad, 0);
        int w2, h2;
        EXPECT_TRUE(PNG_GetSize(png.data(), png.size(), &w2, &h2, false));
        EXPECT_EQ(w2, w);
        EXPECT_EQ(h2, h);
        PNG_FreeDecoded();
        ++decoded;
    }
    EXPECT_GT(decoded, 100);
    EXPECT_GT(refused16, 10);
    EXPECT_EQ(corrupt, 14);
}

TEST_F(PngTest, TruncatedAndForeignDataFail) {
    auto png = ReadFile(kSuite + "png/basn6a08.png");
    int w, h;
    for (size_t cut : {size_t(0), size_t(7), size_t(8), size_t(33), png.size() / 2, png.size() - 13}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(PNG_DecodeFromMemory(png.data(), cut, &w, &h, false), nullptr);
        EXPECT_EQ(w, -1);
    }
    console.text.clear();
    const char junk[] = "GIF89a not a png at all";
    EXPECT_EQ(PNG_DecodeFromMemory(junk, sizeof junk, &w, &h, false), nullptr);
    EXPECT_EQ(console.text, "Not a PNG\nReadPNG :: a PNG error occured\n");
    EXPECT_FALSE(PNG_GetSize(junk, sizeof junk, &w, &h, false));
    EXPECT_EQ(h, -1);
}

TEST_F(PngTest, HeldImageIsReturnedUntilFreed) {
    auto a = ReadFile(kSuite + "png/basn6a08.png");  // 32 x 32
    auto b = ReadFile(kSuite + "png/s05n3p02.png");  // 5 x 5
    int w, h;
    const uint8_t* first = PNG_DecodeFromMemory(a.data(), a.size(), &w, &h, false);
    EXPECT_EQ(PNG_DecodeFromMemory(b.data(), b.size(), &w, &h, false), first);
    EXPECT_EQ(w, 32);
    PNG_FreeDecoded();
    PNG_DecodeFromMemory(b.data(), b.size(), &w, &h, false);
    EXPECT_EQ(w, 5);
}

// An image decoded ahead on a worker is what the decode of that same data returns, without a word on
// the console; any other decode drops it and decodes its own data; a broken image decoded ahead is
// reported once, by the decode that needs it.
TEST_F(PngTest, ImageDecodedAheadIsTakenByTheDecodeOfTheSameData) {
    const auto a = ReadFile(kSuite + "png/basn6a08.png");  // 32 x 32
    const auto b = ReadFile(kSuite + "png/s05n3p02.png");  // 5 x 5
    const auto broken = std::vector<uint8_t>(a.begin(), a.begin() + long(a.size() / 2));
    const auto plain = [](const std::vector<uint8_t>& png, bool downscale) {
        int w, h;
        const uint8_t* px = PNG_DecodeFromMemory(png.data(), png.size(), &w, &h, downscale);
        std::vector<uint8_t> out = px ? std::vector<uint8_t>(px, px + size_t(w) * h * 4) : std::vector<uint8_t>{};
        PNG_FreeDecoded();
        return std::make_tuple(out, w, h);
    };
    struct Case {
        const char* name;
        const std::vector<uint8_t>* ahead;
        const std::vector<uint8_t>* decoded;
        int scale;
    };
    const Case cases[] = {
        {"same image", &a, &a, 1},
        {"same image, downscaled when taken", &a, &a, 2},
        {"another image", &a, &b, 1},
        {"broken image", &broken, &broken, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_SetTextureGlobalScale(c.scale);
        console.text.clear();
        const auto want = plain(*c.decoded, true);
        const std::string plainText = console.text;
        console.text.clear();
        PNG_Prefetch(c.ahead->data(), c.ahead->size());
        EXPECT_TRUE(PNG_PrefetchHeld());
        int w = 0, h = 0;
        const uint8_t* px = PNG_DecodeFromMemory(c.decoded->data(), c.decoded->size(), &w, &h, true);
        EXPECT_FALSE(PNG_PrefetchHeld());
        EXPECT_EQ(w, std::get<1>(want));
        EXPECT_EQ(h, std::get<2>(want));
        const auto got = px ? std::vector<uint8_t>(px, px + size_t(w) * h * 4) : std::vector<uint8_t>{};
        EXPECT_EQ(got, std::get<0>(want));
        EXPECT_EQ(console.text, plainText);  // the broken image's message once, the others none
        PNG_FreeDecoded();
    }
    EXPECT_EQ(console.text, "ReadPNG :: a PNG error occured\n");

    // Data that is not a PNG starts nothing; a dropped image is gone.
    const char junk[] = "GIF89a not a png at all";
    PNG_Prefetch(junk, sizeof junk);
    EXPECT_FALSE(PNG_PrefetchHeld());
    PNG_Prefetch(a.data(), a.size());
    PNG_DropPrefetch();
    EXPECT_FALSE(PNG_PrefetchHeld());

    // A header cut short starts nothing either, silently: the decode that needs the image reports it once.
    const std::vector<uint8_t> cut(a.begin(), a.begin() + 20);
    console.text.clear();
    PNG_Prefetch(cut.data(), cut.size());
    EXPECT_FALSE(PNG_PrefetchHeld());
    EXPECT_EQ(console.text, "");
    int w = 0, h = 0;
    EXPECT_EQ(PNG_DecodeFromMemory(cut.data(), cut.size(), &w, &h, true), nullptr);
    EXPECT_EQ(console.text, "ReadPNG :: a PNG error occured\n");
}

// Write then read back, and the downscale: halving stops once a side is below 2, while the size query
// divides plainly.
TEST_F(PngTest, WriteReadRoundTripAndDownscale) {
    const int W = 5, H = 3;
    std::vector<uint8_t> px(W * H * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 37 + 11);
    const std::string path = std::string(QD_BINARY_DIR) + "/png_roundtrip.png";
    ASSERT_TRUE(write_png_file(path.c_str(), px.data(), W, H));
    auto file = ReadFile(path);
    int w, h;
    const uint8_t* back = PNG_DecodeFromMemory(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    EXPECT_EQ(std::vector<uint8_t>(back, back + px.size()), px);
    PNG_FreeDecoded();

    GR_SetTextureGlobalScale(2);
    back = PNG_DecodeFromMemory(file.data(), file.size(), &w, &h, true);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    // Pixel (1, 0) averages source (2..3, 0..1): step 5 * 65536 / 2 maps x 1 to X 2.
    for (int k = 0; k < 4; ++k) {
        int sum = px[(0 * W + 2) * 4 + k] + px[(0 * W + 3) * 4 + k] + px[(1 * W + 2) * 4 + k] + px[(1 * W + 3) * 4 + k];
        EXPECT_EQ(back[4 + k], sum >> 2);
    }
    PNG_FreeDecoded();
    GR_SetTextureGlobalScale(4);
    PNG_DecodeFromMemory(file.data(), file.size(), &w, &h, true);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_TRUE(PNG_GetSize(file.data(), file.size(), &w, &h, true));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(write_png_file("/nonexistent-dir/x.png", px.data(), W, H));
}
}  // namespace
