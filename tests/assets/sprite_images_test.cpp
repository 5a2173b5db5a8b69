// Sprites and backgrounds made at run time: image files cut into strips, vector files, images fetched
// over HTTP (through a fake request service), copies of asset images read back from their pages, and
// PNG files saved into the save area.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/image_data.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/console.h"
#include "draw/asset_builtins.h"
#include "draw/draw_test_util.h"
#include "gfx/bitmap32.h"
#include "packer/lib/vector_writer.h"
#include "support/builtin_calls.h"
#include "support/values.h"

using drawtest::Folders;
using drawtest::NullGraphics;
using drawtest::Pattern;
using drawtest::PngBytes;
using testsupport::Call;
using testsupport::ConsoleCapture;
using testsupport::Str;

namespace {
// The pixel (x, y) of a frame as R, G, B, A bytes.
std::vector<uint8_t> FramePixel(const CSprite* s, int frame, int x, int y) {
    const uint32_t p = s->bitmaps[frame]->Pixels()[size_t(y) * s->bitmaps[frame]->GetWidth() + x];
    return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
}

}  // namespace

TEST(RuntimeSprites, ImageFileIsCutIntoAStripOfFrames) {
    NullGraphics gfx;
    Folders folders;
    folders.Write(folders.save / "strip.png", PngBytes(Pattern(100, 20, 128), 100, 20));
    const int a = Sprite_Add("strip.png", 3, false, false, true, false, 0, 0);
    ASSERT_GE(a, 0);
    const CSprite* s = Sprite_Get(a);
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->width, 33);
    EXPECT_EQ(s->height, 20);
    // Frame 2 starts at column 66; column 99 is dropped. Without background removal the pixels are kept
    // as they are, alpha included, even with smoothing asked for.
    EXPECT_EQ(FramePixel(s, 2, 32, 5), (std::vector<uint8_t>{98, 5, 7, 128}));
    EXPECT_STREQ(s->name, "__newsprite0");
    EXPECT_EQ(Sprite_FindByName("__newsprite0"), a);
    const int b = Sprite_Add("strip.png", 0, false, false, false, false, 0, 0);
    EXPECT_EQ(Sprite_Get(b)->frameCount, 1);
    EXPECT_EQ(Sprite_Get(b)->width, 100);
    // The program's folder is the second place looked in; a name found nowhere appends nothing.
    folders.Write(folders.bundle / "sub/b.png", PngBytes(Pattern(4, 4), 4, 4));
    EXPECT_EQ(Sprite_Add("sub\\b.png", 1, false, false, false, false, 0, 0), 2);
    EXPECT_EQ(Sprite_Add("nothing.png", 1, false, false, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), 3);
    // Deleting leaves the index empty; the next sprite is appended after it.
    EXPECT_TRUE(Sprite_Delete(a));
    EXPECT_EQ(Sprite_FindByName("__newsprite0"), -1);
    EXPECT_EQ(Sprite_Add("strip.png", 1, false, false, false, false, 0, 0), 3);
    EXPECT_FALSE(Sprite_Exists(a));
}

TEST(RuntimeSprites, VectorFilesByExtensionAndBrokenVectorDataRefused) {
    NullGraphics gfx;
    Folders folders;
    packer::VectorDataSpec v;
    v.version = 6;
    packer::VectorItemSpec shape;
    shape.id = 3;
    packer::VectorSubShapeSpec sub;
    sub.fills.push_back({});
    sub.meshes.push_back({0, {0, 0, 200, 0, 0, 200}, {{0, 1, 2}}});
    shape.subShapes.push_back(sub);
    v.items.push_back(shape);
    v.bounds = {0, 480, 0, 320};  // twips: 24 x 16 pixels
    v.frames.push_back({{0, 480, 0, 320}, 1});
    v.maskWidth = 4;
    v.maskHeight = 2;
    v.masks.push_back(packer::MaskRuns({1, 1, 0, 0, 0, 0, 1, 1}));
    folders.Write(folders.save / "ship.QDS", packer::BuildVectorData(v));
    const int i = Sprite_Add("ship.QDS", 1, false, false, false, false, 2, 1);
    ASSERT_GE(i, 0);
    CSprite* s = Sprite_Get(i);
    EXPECT_EQ(s->kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(s->frameCount, 1);
    EXPECT_EQ(s->width, 4);  // the masks give the size
    EXPECT_EQ(s->precise, 1);
    EXPECT_EQ(s->bboxRight, 24);
    EXPECT_NE(s->FindVectorItem(3), nullptr);
    // At (2, 1) with origin (2, 1), room pixel (x, y) lands on mask pixel (x, y).
    EXPECT_TRUE(s->CollidePoint(0, {0, 0, 0, 0}, 2, 1, 1, 1, 0, 3, 1));
    EXPECT_TRUE(s->CollidePoint(0, {0, 0, 0, 0}, 2, 1, 1, 1, 0, 0, 0));
    EXPECT_FALSE(s->CollidePoint(0, {0, 0, 0, 0}, 2, 1, 1, 1, 0, 2, 0));

    // Every count, index and block size is checked: broken data are refused and sprite_add gives -1.
    struct Case {
        const char* what;
        void (*edit)(packer::VectorDataSpec&);
    } cases[] = {
        {"item count", [](packer::VectorDataSpec& d) { d.itemCountWord = 1000000; }},
        {"frame count", [](packer::VectorDataSpec& d) { d.frameCountWord = 0x7FFFFFFF; }},
        {"mask count", [](packer::VectorDataSpec& d) { d.maskCountWord = 5; }},
        {"triangle corner", [](packer::VectorDataSpec& d) { d.items[0].subShapes[0].meshes[0].triangles[0][2] = 3; }},
        {"mesh fill", [](packer::VectorDataSpec& d) { d.items[0].subShapes[0].meshes[0].fill = 1; }},
        {"gradient stops", [](packer::VectorDataSpec& d) {
             packer::VectorFillSpec g;
             g.type = 2;
             g.stopCountWord = 0x40000000;
             d.items[0].subShapes[0].fills.push_back(g);
         }},
        {"page item of a file", [](packer::VectorDataSpec& d) {
             d.version = 8;
             packer::VectorItemSpec b;
             b.type = 2;
             b.pageItem = 0;
             d.items.push_back(b);
         }},
        {"mask size", [](packer::VectorDataSpec& d) { d.maskWidth = d.maskHeight = 0x40000; }},
    };
    for (const Case& c : cases) {
        packer::VectorDataSpec bad = v;
        c.edit(bad);
        folders.Write(folders.save / "bad.qds", packer::BuildVectorData(bad));
        EXPECT_EQ(Sprite_Add("bad.qds", 1, false, false, false, false, 0, 0), -1) << c.what;
    }
    // Truncated anywhere: refused.
    const std::vector<uint8_t> whole = packer::BuildVectorData(v);
    for (size_t n = 0; n < whole.size(); n += 3) {
        CSprite t;
        EXPECT_FALSE(t.LoadVectorData(whole.data(), uint32_t(n), 0, 0)) << n;
    }
    EXPECT_EQ(Sprite_Count(), 1);
}

TEST(RuntimeSprites, JsonThatIsNoSkeletonLoadsAsAnImage) {
    NullGraphics gfx;
    Folders folders;
    folders.Write(folders.save / "thing.JSON", PngBytes(Pattern(6, 5), 6, 5));
    const int i = Sprite_Add("thing.JSON", 1, false, false, false, false, 0, 0);
    ASSERT_GE(i, 0);
    EXPECT_EQ(Sprite_Get(i)->kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(Sprite_Get(i)->width, 6);
}

// A URL's sprite is made and named at once and stays empty until its reply arrives.
TEST(RuntimeSprites, UrlAddGivesAnEmptyNamedSprite) {
    NullGraphics gfx;
    const int i = Sprite_Add("https://example.invalid/a.png", 2, true, false, false, true, 1, 1);
    ASSERT_EQ(i, 0);
    EXPECT_EQ(Sprite_Get(i)->frameCount, 0);
    EXPECT_EQ(Sprite_FindByName("__newsprite0"), 0);
    EXPECT_FALSE(Sprite_Replace(i, "http://example.invalid/b.png", 1, false, false, false, false, 0, 0));
    EXPECT_EQ(Sprite_Get(i)->frameCount, 0);
}

TEST(RuntimeSprites, DecodedSizesAreCappedBeforeAllocating) {
    // A real PNG whose header claims 100000 x 100000 pixels (the header's check value made to match).
    std::vector<uint8_t> png = PngBytes(Pattern(2, 2), 2, 2);
    asset::StoreU32(&png[16], 0xA0860100u);  // 100000, big-endian
    asset::StoreU32(&png[20], 0xA0860100u);
    const uint32_t crc = uint32_t(crc32(0, &png[12], 17));
    const uint8_t be[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    std::memcpy(&png[29], be, 4);
    int32_t w, h;
    EXPECT_EQ(Image_DecodePNG(png.data(), uint32_t(png.size()), &w, &h), nullptr);
}

TEST(RuntimeSprites, DuplicateOfAHalfScaleAssetSpriteKeepsItsOriginalSize) {
    NullGraphics gfx;
    // A 16 x 16 page holding a 32 x 32 frame at half scale.
    const int page = GR_Texture_CreateFromPixels(16, 16, Pattern(16, 16).data(), 16 * 16 * 4);
    packer::AssetWriter w;
    const int item = w.AddTexturePageItem({0, 0, 16, 16, 0, 0, 32, 32, 32, 32, int16_t(page)});
    // A broken item: crop below the page size (scale 0) and an offset that reaches past the image.
    const int odd = w.AddTexturePageItem({0, 0, 16, 16, 30, 0, 8, 8, 32, 32, int16_t(page)});
    packer::SpriteSpec s;
    s.name = "spr_half";
    s.width = s.height = 32;
    s.frames = {item, odd};
    w.AddSprite(s);
    auto l = drawtest::LoadAssets(w, true);
    ASSERT_TRUE(l.ok);
    const int copy = Sprite_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const CSprite* c = Sprite_Get(copy);
    ASSERT_EQ(c->bitmapCount, 2);
    EXPECT_FALSE(c->UsesFilePageItems());
    EXPECT_EQ(c->bitmaps[0]->GetWidth(), 16);
    EXPECT_EQ(c->pageItems[0]->origW, 32);
    EXPECT_EQ(c->pageItems[0]->cropH, 32);
    EXPECT_EQ(c->width, 32);
    EXPECT_EQ(FramePixel(c, 0, 5, 9), (std::vector<uint8_t>{5, 9, 7, 255}));
    // Scale 1 for the broken item, its copy clipped at the image's right edge.
    EXPECT_EQ(c->bitmaps[1]->GetWidth(), 32);
    EXPECT_EQ(FramePixel(c, 1, 31, 0), (std::vector<uint8_t>{1, 0, 7, 255}));
    EXPECT_EQ(FramePixel(c, 1, 29, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(RuntimeSprites, SavedPngLoadsBackAndNamesMayNotLeaveTheSaveArea) {
    NullGraphics gfx;
    Folders folders;
    folders.Write(folders.save / "two.png", PngBytes(Pattern(8, 3, 200), 8, 3));
    const int i = Sprite_Add("two.png", 2, false, false, false, false, 0, 0);
    ASSERT_GE(i, 0);
    ConsoleCapture console;
    Call(F_SpriteSave, {RValue(i), RValue(1), Str("out/frame1.png")});
    Call(F_SpriteSaveStrip, {RValue(i), Str("strip.png")});
    EXPECT_TRUE(console.console.calls.empty());
    const int back = Sprite_Add("out/frame1.png", 1, false, false, false, false, 0, 0);
    ASSERT_GE(back, 0);
    EXPECT_EQ(Sprite_Get(back)->width, 4);
    EXPECT_EQ(FramePixel(Sprite_Get(back), 0, 1, 2), (std::vector<uint8_t>{5, 2, 7, 200}));
    const int strip = Sprite_Add("strip.png", 1, false, false, false, false, 0, 0);
    EXPECT_EQ(Sprite_Get(strip)->width, 8);
    EXPECT_EQ(FramePixel(Sprite_Get(strip), 0, 6, 1), (std::vector<uint8_t>{6, 1, 7, 200}));

    // Names that would leave the save area write nothing.
    for (const char* name : {"../escape.png", "/tmp/qd_escape.png", "a/../../escape.png"}) {
        Call(F_SpriteSave, {RValue(i), RValue(0), Str(name)});
        EXPECT_EQ(console.console.calls.back(), "sprite_save() failed - cannot write the file\n") << name;
    }
    Call(F_SpriteSaveStrip, {RValue(i), Str("../escape.png")});
    EXPECT_EQ(console.console.calls.back(), "sprite_save_strip() failed - cannot write the file\n");
    const int bg = Background_CreateEmpty();
    Background_Get(bg)->CreateColour(2, 2, 0xFF, true);
    Call(F_BackgroundSave, {RValue(bg), Str("../escape.png")});
    EXPECT_EQ(console.console.calls.back(), "background_save() failed - cannot write the file\n");
    EXPECT_FALSE(std::filesystem::exists(folders.root / "escape.png"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/qd_escape.png"));
    // A link inside the area that points out of it is not followed.
    std::filesystem::create_directory_symlink(folders.root, folders.save / "link");
    Call(F_SpriteSave, {RValue(i), RValue(0), Str("link/escape.png")});
    EXPECT_FALSE(std::filesystem::exists(folders.root / "escape.png"));
}

TEST(RuntimeBackgrounds, FileThatIsNoImageAndUrlBackgrounds) {
    NullGraphics gfx;
    Folders folders;
    folders.Write(folders.save / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    ConsoleCapture console;
    EXPECT_EQ(Background_Add("notes.txt", false, false, true), -1);
    EXPECT_EQ(console.console.calls.back(), "Failed to decode background data in " + (folders.save / "notes.txt").string() + "\n");
    EXPECT_EQ(Background_Count(), 0);
    const int b = Background_Add("http://example.invalid/bg.png", false, false, true);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(Background_Get(b)->GetWidth(), 0);  // empty until the reply arrives
}

// A fetched reply decodes into its slot by the image's signature; bytes that are no image leave a
// message naming the URL, and a slot emptied meanwhile takes nothing.
TEST(RuntimeImages, FetchedRepliesFillTheirSlots) {
    NullGraphics gfx;
    const char* url = "http://127.0.0.1:1/strip.png";
    const std::vector<uint8_t> png = PngBytes(Pattern(8, 3), 8, 3);
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    ConsoleCapture console;

    const int s = Sprite_Add(url, 2, false, false, false, false, 1, 1);
    ASSERT_GE(s, 0);
    EXPECT_FALSE(Sprite_LoadFetched(s, url, text.data(), uint32_t(text.size()), 2, false, false, false, 1, 1));
    EXPECT_EQ(console.console.calls.back(), std::string("Failed to decode data in Sprite_Add ") + url + "\n");
    EXPECT_EQ(Sprite_Get(s)->frameCount, 0);
    EXPECT_TRUE(Sprite_LoadFetched(s, url, png.data(), uint32_t(png.size()), 2, false, false, false, 1, 1));
    EXPECT_EQ(Sprite_Get(s)->frameCount, 2);
    EXPECT_EQ(Sprite_Get(s)->width, 4);
    EXPECT_EQ(Sprite_Get(s)->height, 3);
    EXPECT_EQ(Sprite_Get(s)->xOrigin, 1);
    EXPECT_EQ(Sprite_FindByName(Sprite_Get(s)->name), s);
    ASSERT_TRUE(Sprite_Delete(s));
    const size_t lines = console.console.calls.size();
    EXPECT_FALSE(Sprite_LoadFetched(s, url, png.data(), uint32_t(png.size()), 2, false, false, false, 1, 1));
    EXPECT_EQ(console.console.calls.size(), lines);

    const int b = Background_Add(url, false, false, true);
    ASSERT_GE(b, 0);
    EXPECT_FALSE(Background_LoadFetched(b, url, text.data(), uint32_t(text.size()), false, false, true));
    EXPECT_EQ(console.console.calls.back(), std::string("Failed to decode background data in ") + url + "\n");
    EXPECT_TRUE(Background_LoadFetched(b, url, png.data(), uint32_t(png.size()), false, false, true));
    EXPECT_EQ(Background_Get(b)->GetWidth(), 8);
    ASSERT_TRUE(Background_Delete(b));
    EXPECT_FALSE(Background_LoadFetched(b, url, png.data(), uint32_t(png.size()), false, false, true));
}
