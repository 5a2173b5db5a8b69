// Atlas texts: page and region fields (rotated and trimmed regions, both forms of the region keys), the
// texture callbacks, and the faults a reader must refuse.
#include <gtest/gtest.h>

#include <cstring>

#include "skeleton/skeleton_atlas.h"
#include "skeleton/skeleton_data.h"
#include "skeleton_fixture.h"

namespace {

// The first page spells its regions with separate xy, size, orig and offset lines, the second
// packs the same facts into bounds and offsets, so one read covers both forms. The blank line
// between them ends the first page, which makes the next plain line a page name and not another
// region. The leading blank line and the mix of space and tab indents must make no difference to
// the result.
const char kTwoPages[] =
    "\n"
    "first.png\n"
    "size: 64,32\n"
    "format: RGBA8888\n"
    "filter: Nearest,Linear\n"
    "repeat: xy\n"
    "plain\n"
    "  rotate: false\n"
    "  xy: 0, 0\n"
    "  size: 16, 8\n"
    "  orig: 16, 8\n"
    "  offset: 0, 0\n"
    "  index: -1\n"
    "turned\n"
    "  rotate: true\n"
    "  xy: 16, 0\n"
    "  size: 8, 4\n"
    "  orig: 10, 6\n"
    "  offset: 1, 2\n"
    "  index: 3\n"
    "\n"
    "second.png\n"
    "\tsize: 100, 50\n"
    "newer\n"
    "\tbounds: 10, 20, 30, 5\n"
    "\toffsets: 2, 3, 40, 9\n"
    "\trotate: 90\n";

TEST(SkAtlasRead, PagesAndRegions) {
    // Declared before the atlas so that it is destroyed after it: the callbacks keep its address
    // and still write to it when the atlas disposes its textures.
    SkTextureCounts counts;
    std::string error;
    auto atlas = SkAtlas_Read(kTwoPages, std::strlen(kTwoPages), "art/skel", SkCountingCallbacks(&counts), &error);
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->Pages().size(), 2u);
    const SkAtlasPage& p0 = *atlas->Pages()[0];
    EXPECT_EQ(p0.name, "first.png");
    EXPECT_EQ(p0.width, 64);
    EXPECT_EQ(p0.height, 32);
    EXPECT_EQ(p0.format, "RGBA8888");
    EXPECT_EQ(p0.minFilter, "Nearest");
    EXPECT_EQ(p0.magFilter, "Linear");
    EXPECT_EQ(p0.wrap, "xy");
    EXPECT_EQ(p0.texture, 100);
    EXPECT_EQ(atlas->Pages()[1]->texture, 101);
    EXPECT_EQ(counts.created, 2);
    // The last path seen belongs to the second page, so pages are created in text order, and the
    // directory is joined to the page name with a slash.
    EXPECT_EQ(counts.lastPath, "art/skel/second.png");

    ASSERT_EQ(atlas->Regions().size(), 3u);
    const SkAtlasRegion* plain = atlas->FindRegion("plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->page, &p0);
    EXPECT_FALSE(plain->rotate);
    EXPECT_FLOAT_EQ(plain->u, 0);
    EXPECT_FLOAT_EQ(plain->v, 0);
    // Right edge over page width, (0 + 16) / 64, and for v2 bottom edge over page height, (0 + 8)
    // / 32.
    EXPECT_FLOAT_EQ(plain->u2, 0.25f);
    EXPECT_FLOAT_EQ(plain->v2, 0.25f);

    // Turned: the 8 x 4 image takes 4 x 8 pixels of the page.
    const SkAtlasRegion* turned = atlas->FindRegion("turned");
    ASSERT_TRUE(turned);
    EXPECT_TRUE(turned->rotate);
    // The word true in the text is stored as 90 degrees, the same as the number form used by the
    // second page.
    EXPECT_EQ(turned->degrees, 90);
    EXPECT_EQ(turned->x, 16);
    EXPECT_EQ(turned->width, 8);
    EXPECT_EQ(turned->height, 4);
    EXPECT_EQ(turned->originalWidth, 10);
    EXPECT_EQ(turned->originalHeight, 6);
    EXPECT_EQ(turned->offsetX, 1);
    EXPECT_EQ(turned->offsetY, 2);
    EXPECT_EQ(turned->index, 3);
    EXPECT_FLOAT_EQ(turned->u, 0.25f);
    EXPECT_FLOAT_EQ(turned->v, 0);
    // Width and height trade places on the page: u2 is (16 + 4) / 64 and v2 is (0 + 8) / 32, while
    // the width and height fields keep the unturned 8 x 4.
    EXPECT_FLOAT_EQ(turned->u2, 20.0f / 64);
    EXPECT_FLOAT_EQ(turned->v2, 8.0f / 32);

    const SkAtlasRegion* newer = atlas->FindRegion("newer");
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->page, atlas->Pages()[1].get());
    EXPECT_EQ(newer->y, 20);
    EXPECT_EQ(newer->width, 30);
    EXPECT_EQ(newer->height, 5);
    EXPECT_EQ(newer->offsetY, 3);
    EXPECT_EQ(newer->originalWidth, 40);
    EXPECT_TRUE(newer->rotate);
    // Bounds 10, 20, 30, 5 are x, y, width, height before turning, so the page area is 5 wide and
    // 30 high: u2 is (10 + 5) / 100 and v2 is (20 + 30) / 50, exactly the page's bottom edge.
    EXPECT_FLOAT_EQ(newer->u2, 15.0f / 100);
    EXPECT_FLOAT_EQ(newer->v2, 50.0f / 50);
    EXPECT_EQ(atlas->FindRegion("missing"), nullptr);

    EXPECT_EQ(counts.disposed, 0);
    // The page and region pointers taken above belong to the atlas and dangle from here on, so
    // this comes after their last use.
    atlas.reset();
    EXPECT_EQ(counts.disposed, 2);
}

// The create callback may give the page its size (a page image decoded): regions are measured on it.
TEST(SkAtlasRead, CallbackSizesThePage) {
    // There is no size line for the page, so the callback is the only source of its dimensions.
    const char text[] = "p.png\nr\n  xy: 4, 8\n  size: 4, 8\n";
    SkAtlasCallbacks cb;
    cb.createTexture = [](void*, SkAtlasPage& page, const char* path) {
        EXPECT_STREQ(path, "p.png");
        page.width = 16;
        page.height = 32;
    };
    std::string error;
    auto atlas = SkAtlas_Read(text, std::strlen(text), "", cb, &error);
    ASSERT_TRUE(atlas) << error;
    const SkAtlasRegion* r = atlas->FindRegion("r");
    // Only right if the callback ran before the coordinates were worked out: 4 / 16 for u, and (8
    // + 8) / 32 for v2.
    EXPECT_FLOAT_EQ(r->u, 0.25f);
    EXPECT_FLOAT_EQ(r->v2, 0.5f);
    EXPECT_EQ(r->originalWidth, 4);  // no orig: the image's own size
}

// Each text breaks one rule, and the expected message is looked for as a substring, so the reader
// may put more words around it. The counters are new for each case, which keeps a texture left
// over from one text from being hidden by another.
TEST(SkAtlasRead, FaultsAreRefusedWithTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "no page"},
        {"size: 2,2\n", "line 1: a value before any page"},
        {"p.png\nsize: 2\n", "line 2: a bad page size"},
        {"p.png\nsize: -4,2\n", "line 2: a bad page size"},
        {"p.png\nr\n  rotate: 45\n  size: 1,1\n", "line 3: a rotation other than 0 or 90 degrees"},
        {"p.png\nr\n  xy: 1,1\n", "a region without a size"},
        {"p.png\nr\n  size: 99999999999, 1\n", "line 3: a bad region size"},
        {"p.png\nr\n  xy: 1,x\n  size: 1,1\n", "line 3: a bad region position"},
        {"p.png\nr\n  bounds: 1,2,3\n", "line 3: bad region bounds"},
    };
    for (const auto& c : cases) {
        SkTextureCounts counts;
        std::string error;
        auto atlas = SkAtlas_Read(c.text, std::strlen(c.text), "", SkCountingCallbacks(&counts), &error);
        EXPECT_FALSE(atlas) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave " << error;
        EXPECT_EQ(counts.created, counts.disposed) << "a page made before the fault is disposed: " << c.text;
    }
    // A NUL inside the given length is a fault, not the end of the text.
    const char withNul[] = "p.png\nr\0\n  size: 1,1\n";
    // The length is sizeof less one, which drops the literal's own terminator but keeps the
    // embedded NUL; strlen would stop at that NUL and never show the reader what follows.
    std::string error;
    EXPECT_FALSE(SkAtlas_Read(withNul, sizeof withNul - 1, "", {}, &error));
    EXPECT_NE(error.find("NUL"), std::string::npos);
}

// The caller supplies texture 7 here, so the create callback is not run, yet the atlas still
// disposes the texture when it goes: created and disposed differ by one, unlike for an atlas that
// was read. The region at 32, 16 sized 16 x 32 on a 128 x 64 page gives u2 = 48 / 128 and v2 = 48
// / 64.
TEST(SkAtlasMakeSingle, OnePageOneRegion) {
    SkTextureCounts counts;
    auto atlas = SkAtlas_MakeSingle("sprite page", 128, 64, 7, "spr_hat", 32, 16, 16, 32, SkCountingCallbacks(&counts));
    ASSERT_EQ(atlas->Pages().size(), 1u);
    EXPECT_EQ(atlas->Pages()[0]->texture, 7);
    EXPECT_EQ(counts.created, 0);
    const SkAtlasRegion* r = atlas->FindRegion("spr_hat");
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->u, 0.25f);
    EXPECT_FLOAT_EQ(r->v, 0.25f);
    EXPECT_FLOAT_EQ(r->u2, 0.375f);
    EXPECT_FLOAT_EQ(r->v2, 0.75f);
    EXPECT_EQ(r->originalWidth, 16);
    EXPECT_EQ(r->originalHeight, 32);
    atlas.reset();
    EXPECT_EQ(counts.disposed, 1);
}

TEST(SkAtlasRead, FixtureAtlas) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    EXPECT_EQ(chain.counts.created, 1);
    EXPECT_EQ(chain.counts.lastPath, "page.png");
}

// Mutated atlas texts (the JSON reader's test has the JSON ones): each is read or refused, every
// page made is disposed, and every region read makes an attachment.
TEST(SkAtlasRead, MutatedTextsNeverFault) {
    // Joining both texts gives the mutator the fixture's atlas as well as both key forms.
    const std::string text = SkFixtureText("chain.atlas") + "\n" + kTwoPages;
    SkMutator m{19820412};
    int read = 0;
    for (int i = 0; i < 24000; ++i) {
        const std::string t = m.Mutate(text);
        SkTextureCounts counts;
        std::string error;
        // Data and size are passed, not a C string, so a mutated text reaches the reader at its
        // full length whatever bytes it holds.
        auto atlas = SkAtlas_Read(t.data(), t.size(), "dir", SkCountingCallbacks(&counts), &error);
        if (atlas) {
            ++read;
            for (const auto& r : atlas->Regions()) SkAttachment_NewRegion("r", r.get());
        } else {
            EXPECT_FALSE(error.empty());
        }
        // Must come before the counts are compared, since a successful read holds its textures
        // until the atlas is gone; after a refusal it does nothing.
        atlas.reset();
        EXPECT_EQ(counts.created, counts.disposed);
    }
    // Guards the loop itself: if nearly all mutations were refused, the region and attachment path
    // would hardly be exercised and the test would still pass.
    EXPECT_GT(read, 1000);
}

}  // namespace
