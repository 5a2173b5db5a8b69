// The sprite_ and background_ built-ins called as the interpreter calls them: results for missing
// assets, the argument-count forms, paging messages and every error text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/ref_array.h"
#include "draw/asset_builtins.h"
#include "draw/draw_test_util.h"
#include "gfx/bitmap32.h"
#include "gfx/frame.h"
#include "gfx/surfaces.h"
#include "gfx/textures.h"
#include "support/builtin_calls.h"
#include "support/values.h"

using drawtest::Folders;
using drawtest::NullGraphics;
using drawtest::Pattern;
using drawtest::PngBytes;
using testsupport::Call;
using testsupport::ErrorsReturn;
using testsupport::Str;
using testsupport::TextOf;

namespace {
// Script numbers are doubles, so ids, counts, flags and colours all go in through here and each
// handler converts them itself.
RValue N(double v) { return RValue(v); }
// The sprite getter of one field, as the resource family's rows make it.
template <auto Field, bool Truth = false>
constexpr BuiltinHandler Get = AssetBuiltins_SpriteGet<Field, Truth>;

// A run-time bitmap sprite of `frames` frames of 4 x 4 (index returned).
int MakeSprite(int frames) {
    // The fixture's sprite table starts empty, so the first call in a test gives index 0, the next
    // 1. Several tests rely on it when they write ids and names such as "__newsprite0" out in
    // full.
    const int i = Sprite_CreateEmpty();
    for (int f = 0; f < frames; ++f) {
        // The Pattern buffer is a temporary that dies at the end of this statement, so
        // FromPixels32 has to copy the pixels. The test also deletes the bitmap after AddFrame, so
        // the frame must not depend on `b` staying alive.
        TBitmap* b = TBitmap::FromPixels32(Pattern(4, 4).data(), 4, 4);
        Sprite_Get(i)->AddFrame(b, false, false, true);
        delete b;
    }
    return i;
}

// An array value of one row.
RValue Row(std::vector<RValue> items) {
    RValue a;
    // The kind is set by hand together with the array pointer: a value tagged as an array must
    // have its pRefArray filled before Array_SetElement works on it.
    a.kind = VALUE_ARRAY;
    a.pRefArray = RefArray_New(&a);
    // Indices stay below 32000 here, which keeps every item in the first row of the legacy row *
    // 32000 + column numbering.
    for (size_t i = 0; i < items.size(); ++i) Array_SetElement(&a, &items[i], int32_t(i));
    return a;
}

// A fresh fixture is built for each test. Members are made in the order written and destroyed in
// reverse, so the error catcher goes first and the graphics last; keep that order when adding one.
struct Fixture : ::testing::Test {
    NullGraphics gfx;
    Folders folders;
    ErrorsReturn errors;
    // Gives the list itself, not a copy, so that tests can clear it. Most checks compare the whole
    // list, which means an unexpected extra line fails them too.
    std::vector<std::string>& Console() { return errors.quiet.console.calls; }
};
using SpriteBuiltins = Fixture;
using BackgroundBuiltins = Fixture;
}  // namespace

// Runs against an empty table first, then makes one sprite and repeats some of the calls, so the
// same handlers are seen with and without their sprite.
TEST_F(SpriteBuiltins, GettersOfMissingSpritesGiveMinusOne) {
    const BuiltinHandler getters[] = {Get<&CSprite::frameCount>, Get<&CSprite::width>, Get<&CSprite::height>,
                                      Get<&CSprite::xOrigin>, Get<&CSprite::yOrigin>, Get<&CSprite::bboxMode>,
                                      Get<&CSprite::bboxLeft>, Get<&CSprite::bboxRight>, Get<&CSprite::bboxTop>,
                                      Get<&CSprite::bboxBottom>, Get<&CSprite::transparent, true>,
                                      Get<&CSprite::smooth, true>, Get<&CSprite::preload, true>,
                                      Get<&CSprite::precise, true>};
    // One id below the table and one past its end. The getters of yes/no fields also give -1 here,
    // so a script that treats the result as a truth value must not mistake it for false.
    for (BuiltinHandler g : getters) {
        EXPECT_EQ(Call(g, {N(-1)}).val, -1);
        EXPECT_EQ(Call(g, {N(5)}).val, -1);
    }
    EXPECT_EQ(TextOf(Call(F_SpriteGetName, {N(3)})), "<undefined>");
    EXPECT_EQ(Call(F_SpriteExists, {N(0)}).val, 0);
    EXPECT_EQ(Call(F_SpriteGetSpeed, {N(2)}).val, -1);
    EXPECT_EQ(Call(F_SpriteGetSpeedType, {N(2)}).val, -1);
    // Exactly two lines: the speed getters report a missing sprite, while the field getters, the
    // name and the exists call before them stayed silent.
    EXPECT_EQ(Console(), (std::vector<std::string>{"Sprite id 2 not found\n", "Sprite id 2 not found\n"}));
    // This sprite takes index 0, the id for which F_SpriteExists gave 0 a few lines up.
    const int s = MakeSprite(2);
    EXPECT_EQ(Call(F_SpriteExists, {N(s)}).val, 1);
    EXPECT_EQ(Call(Get<&CSprite::frameCount>, {N(s)}).val, 2);
    EXPECT_EQ(Call(Get<&CSprite::precise, true>, {N(s)}).val, 1);
    // 30 is what a run-time sprite starts with; nothing in this test sets a speed.
    EXPECT_EQ(Call(F_SpriteGetSpeed, {N(s)}).val, 30);
    EXPECT_EQ(TextOf(Call(F_SpriteGetName, {N(s)})), "__newsprite0");
}

// The order of calls matters: the same F_SpriteSetBBox call is made once in mode 0 and once in
// mode 2, and takes effect the second time.
TEST_F(SpriteBuiltins, BoundingBoxSettersFollowTheMode) {
    const int s = MakeSprite(1);
    CSprite* sp = Sprite_Get(s);
    // The box as the frame left it, kept so that the refused call can be compared with the real
    // earlier value and not with a guessed number.
    const SpriteRect before{sp->bboxLeft, sp->bboxTop, sp->bboxRight, sp->bboxBottom};
    Call(F_SpriteSetBBox, {N(s), N(1), N(1), N(2), N(2)});  // mode 0: nothing changes
    EXPECT_EQ(sp->bboxRight, before.right);
    Call(F_SpriteSetBBoxMode, {N(s), N(3)});  // not a mode: ignored
    EXPECT_EQ(sp->bboxMode, 0);
    // Mode 2 accepts the rectangle handed in, so the right edge becomes 2 below. It has to be set
    // before the box.
    Call(F_SpriteSetBBoxMode, {N(s), N(2)});
    Call(F_SpriteSetBBox, {N(s), N(1), N(1), N(2), N(2)});
    EXPECT_EQ(Call(Get<&CSprite::bboxRight>, {N(s)}).val, 2);
    Call(F_SpriteSetOffset, {N(s), N(2), N(3)});
    EXPECT_EQ(Call(Get<&CSprite::yOrigin>, {N(s)}).val, 3);
    // A fractional speed shows that it is not cut to an integer, and 12.5 is exact in binary, so
    // comparing with equality is sound. The type is the separate third argument.
    Call(F_SpriteSetSpeed, {N(s), N(12.5), N(1)});
    EXPECT_EQ(Call(F_SpriteGetSpeed, {N(s)}).val, 12.5);
    EXPECT_EQ(Call(F_SpriteGetSpeedType, {N(s)}).val, 1);
}

TEST_F(SpriteBuiltins, ArgumentCountsChooseTheForm) {
    // One 8 x 4 image serves every call below; the frame count argument decides into how many
    // frames it is cut.
    folders.Write(folders.save / "a.png", PngBytes(Pattern(8, 4), 8, 4));
    // Six arguments: never precise, whatever the flags.
    const int a = int(Call(F_SpriteAdd, {Str("a.png"), N(1), N(1), N(1), N(0), N(0)}).val);
    // Stops the test here when the load failed, since the next line goes through the sprite
    // pointer.
    ASSERT_GE(a, 0);
    EXPECT_EQ(Sprite_Get(a)->precise, 0);
    // Eight (legacy): the flags as given.
    const int b = int(Call(F_SpriteAdd, {Str("a.png"), N(2), N(1), N(0), N(0), N(1), N(3), N(1)}).val);
    // The third argument is the precise flag in this form: 1 here gives a precise sprite, where
    // the same 1 was ignored with six arguments. The 3 in seventh place arrives as the x origin.
    EXPECT_EQ(Sprite_Get(b)->precise, 1);
    EXPECT_EQ(Sprite_Get(b)->frameCount, 2);
    EXPECT_EQ(Sprite_Get(b)->xOrigin, 3);
    // Seven-argument replace: always precise; nine (legacy): as given.
    EXPECT_EQ(Call(F_SpriteReplace, {N(a), Str("a.png"), N(1), N(0), N(0), N(0), N(0)}).val, 1);
    EXPECT_EQ(Sprite_Get(a)->precise, 1);
    // Its flags are all 0, so precise falls back from the 1 that the seven-argument call just
    // left. Swapping the two calls would weaken the check.
    EXPECT_EQ(Call(F_SpriteReplace, {N(a), Str("a.png"), N(1), N(0), N(0), N(0), N(0), N(0), N(0)}).val, 1);
    EXPECT_EQ(Sprite_Get(a)->precise, 0);
    // Three outcomes to keep apart: 1 for a replacement that worked, -1 when the sprite is
    // missing, and 0 when the sprite exists but the image cannot be loaded.
    EXPECT_EQ(Call(F_SpriteReplace, {N(40), Str("a.png"), N(1), N(0), N(0), N(0), N(0)}).val, -1);
    EXPECT_EQ(Call(F_SpriteReplace, {N(a), Str("none.png"), N(1), N(0), N(0), N(0), N(0)}).val, 0);
    // Replacing with an alpha image answers -1 even when it worked.
    EXPECT_EQ(Call(F_SpriteReplaceAlpha, {N(a), Str("a.png"), N(4), N(0), N(1), N(0), N(0)}).val, -1);
    // Four frames where there was one: the proof that the replacement happened in spite of the -1.
    EXPECT_EQ(Sprite_Get(a)->frameCount, 4);
    // Index 2 follows `a` at 0 and `b` at 1, so none of the replace calls, failed ones included,
    // used up a table entry. One flag goes in as a boolean value instead of a number.
    EXPECT_EQ(Call(F_SpriteAddAlpha, {Str("a.png"), N(1), N(0), testsupport::Bool(true), N(0), N(0)}).val, 2);
}

TEST_F(SpriteBuiltins, GrabsReadOnlyTheArgumentsGiven) {
    // Sets the visible area the grabs read from; the largest one below is 8 x 8 at the corner and
    // fits inside it.
    GR_D3D_SetVisibleEdges(0, 0, 64, 48);
    const int s = MakeSprite(1);
    // The legacy five-argument form has no flags: they count as absent, and nothing is fatal.
    Call(F_SpriteAddFromScreen, {N(s), N(0), N(0), N(8), N(8)});
    // No error was raised although the handler was given fewer arguments than the full form has.
    // Reading a flag past the fifth argument would go beyond the array.
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Sprite_Get(s)->frameCount, 2);
    EXPECT_EQ(Sprite_Get(s)->bitmaps[1]->GetWidth(), 4);  // resized to the sprite
    const int made = int(Call(F_SpriteCreateFromScreen, {N(0), N(0), N(6), N(5), N(0), N(0), N(1), N(1)}).val);
    EXPECT_EQ(Sprite_Get(made)->width, 6);
    EXPECT_EQ(Sprite_Get(made)->precise, 1);
    // The legacy six-argument surface form likewise.
    const int32_t surface = GR_Surface_Create(4, 4, -1);
    ASSERT_GE(surface, 0);
    Call(F_SpriteAddFromSurface, {N(s), N(surface), N(0), N(0), N(4), N(4)});
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Sprite_Get(s)->frameCount, 3);
    // A surface that does not exist gives a new, empty sprite.
    const int none = int(Call(F_SpriteCreateFromSurface, {N(99), N(0), N(0), N(4), N(4), N(0), N(0), N(0), N(0)}).val);
    // The index looks like any valid one, so a script can notice the failed grab by the frame
    // count of 0 but not by the result.
    EXPECT_TRUE(Sprite_Exists(none));
    EXPECT_EQ(Sprite_Get(none)->frameCount, 0);
    GR_Surface_Free(surface, true);
}

// Follows the device textures through prefetch and flush, then checks what is reported for a wrong
// argument, a missing id and a vector sprite.
TEST_F(SpriteBuiltins, FlushMultiReportsEntriesAndFlushesTheRest) {
    // The second sprite has two frames so that its last texture can be watched: flushing just the
    // first frame would be caught.
    const int s0 = MakeSprite(1), s1 = MakeSprite(2);
    for (int s : {s0, s1}) EXPECT_EQ(Call(F_SpritePrefetch, {N(s)}).val, 0);
    // The texture objects are fetched before the flush and read after it, so a flush may clear
    // `device` but must leave the CTexture itself in place.
    CTexture* t0 = GR_Texture_GetD3DTexture(Sprite_Get(s0)->textures[0]);
    CTexture* t1 = GR_Texture_GetD3DTexture(Sprite_Get(s1)->textures[1]);
    // Without this the null checks after the flush would pass even if the prefetch had loaded
    // nothing.
    ASSERT_NE(t0->device, nullptr);
    // The two bad entries stand between the good ids 0 and 1. Sprite 1 is flushed as well, so a
    // bad entry is skipped and does not end the loop, and the result is still 0.
    EXPECT_EQ(Call(F_SpriteFlushMulti, {Row({N(0), Str("a"), N(99), N(1)})}).val, 0);
    EXPECT_EQ(Console(), (std::vector<std::string>{"sprite_flush_multi: array entry 1 has wrong type\n",
                                                   "sprite_flush_multi: Sprite id 99 not found\n"}));
    EXPECT_EQ(t0->device, nullptr);
    EXPECT_EQ(t1->device, nullptr);
    Console().clear();
    EXPECT_EQ(Call(F_SpritePrefetchMulti, {N(3)}).val, -1);
    RValue twoRows = Row({N(0)});
    RValue one(1.0);
    // Index 32000 is row 1, column 0 in the legacy numbering (32000 / 32000 = 1, remainder 0), so
    // this makes the array two-dimensional, which the call refuses with -1.
    Array_SetElement(&twoRows, &one, 32000);
    EXPECT_EQ(Call(F_SpritePrefetchMulti, {twoRows}).val, -1);
    // A missing sprite gives 0 with a message, unlike the vector sprite further down, which gives
    // -1.
    EXPECT_EQ(Call(F_SpriteFlush, {N(7)}).val, 0);
    EXPECT_EQ(Console(), (std::vector<std::string>{"sprite_prefetch_multi: parameter should be array of sprite indices\n",
                                                   "sprite_prefetch_multi: array parameter invalid\n",
                                                   "sprite_flush: Sprite id 7 not found\n"}));
    // Only the kind is changed; the frames are still bitmaps. That is enough because the handlers
    // decide by this field.
    Sprite_Get(s1)->kind = SPRITE_KIND_VECTOR;
    Console().clear();
    EXPECT_EQ(Call(F_SpriteFlush, {N(s1)}).val, -1);
    // The vector sprite comes first, and the call gives -1 even though the second id is an
    // ordinary bitmap sprite.
    EXPECT_EQ(Call(F_SpritePrefetchMulti, {Row({N(s1), N(s0)})}).val, -1);
    EXPECT_EQ(Console(), (std::vector<std::string>{"sprite_flush: not supported for vector sprites (sprite id 1)\n",
                                                   "sprite_prefetch_multi: not supported for vector sprites (sprite id 1)\n"}));
    Sprite_Get(s1)->kind = SPRITE_KIND_BITMAP;
}

// Each row of the table makes one handler fail in one way and compares the full text, so rewording
// a message in the handlers means changing it here.
TEST_F(SpriteBuiltins, EveryErrorText) {
    // All three begin as bitmap sprites; two are relabelled by kind below, and `bmp` stays as the
    // valid partner in calls that take two sprites.
    const int bmp = MakeSprite(1), vec = MakeSprite(1), skel = MakeSprite(1);
    Sprite_Get(vec)->kind = SPRITE_KIND_VECTOR;
    // Frames give a sprite masks, and the sprite_set_precise error is raised only for a vector
    // sprite that has none.
    Sprite_Get(vec)->FreeMasks();
    Sprite_Get(skel)->kind = SPRITE_KIND_SKELETON;
    // Builds a small game file in memory with one 8 x 8 sprite, because the "to have been
    // duplicated" errors need a sprite loaded from a file and not one made at run time.
    packer::AssetWriter w;
    packer::SpriteSpec asset;
    asset.name = "spr_asset";
    asset.width = asset.height = 8;
    asset.frames = {w.AddTexturePageItem({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0})};
    w.AddSprite(asset);
    drawtest::GameFile file(w);
    const int fileSprite = Sprite_CreateEmpty();
    ASSERT_TRUE(Sprite_Get(fileSprite)->LoadFromChunk({file.bytes.data(), uint32_t(file.bytes.size()),
                                                       file.Record(asset::kTagSPRT, 0), uint32_t(file.bytes.size()), true}));
    // In the two-sprite calls the first argument is the destination. Most rows make one side wrong
    // at a time; the row with `vec` and `skel` has both wrong and shows that the vector
    // destination is reported first.
    struct Case {
        BuiltinHandler h;
        std::vector<RValue> args;
        const char* text;
    } cases[] = {
        {F_SpriteAssign, {N(bmp), N(77)}, "Cannot assign to or from non-existing sprite"},
        {F_SpriteAssign, {N(vec), N(skel)}, "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite"},
        {F_SpriteAssign, {N(bmp), N(vec)}, "sprite_assign: not supported for vector sprites - source sprite is a vector sprite"},
        {F_SpriteAssign, {N(skel), N(bmp)}, "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {F_SpriteAssign, {N(bmp), N(skel)}, "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {F_SpriteMerge, {N(77), N(bmp)}, "Cannot merge to or from non-existing sprite"},
        {F_SpriteMerge, {N(vec), N(bmp)}, "sprite_merge: not supported for vector sprites - destination sprite is a vector sprite"},
        {F_SpriteMerge, {N(bmp), N(vec)}, "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
        {F_SpriteMerge, {N(skel), N(bmp)}, "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {F_SpriteMerge, {N(bmp), N(skel)}, "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {F_SpriteMerge, {N(fileSprite), N(bmp)}, "sprite_merge() requires the destination sprite to have been duplicated"},
        {F_SpriteMerge, {N(bmp), N(fileSprite)}, "sprite_merge() requires the source sprite to have been duplicated"},
        {F_SpriteDuplicate, {N(vec)}, "sprite_duplicate: not supported for vector sprites"},
        {F_SpriteDuplicate, {N(skel)}, "sprite_duplicate: not supported for skeleton based sprites"},
        {F_SpriteCollisionMask, {N(vec), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0)}, "sprite_collision_mask: not supported for vector sprites"},
        {F_SpriteSetPrecise, {N(vec), N(1)}, "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated"},
        {F_SpriteSetAlphaFromSprite, {N(vec), N(bmp)}, "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite"},
        {F_SpriteSetAlphaFromSprite, {N(bmp), N(vec)}, "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a vector sprite"},
        {F_SpriteSetAlphaFromSprite, {N(fileSprite), N(bmp)}, "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"},
        {F_SpriteSetAlphaFromSprite, {N(bmp), N(fileSprite)}, "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated"},
        {F_SpriteAddFromScreen, {N(vec), N(0), N(0), N(4), N(4), N(0), N(0)}, "sprite_add_from_screen: not supported with vector sprites"},
        {F_SpriteAddFromScreen, {N(fileSprite), N(0), N(0), N(4), N(4), N(0), N(0)}, "sprite_add_from_screen() requires the destination sprite to have been duplicated"},
        {F_SpriteAddFromSurface, {N(vec), N(0), N(0), N(0), N(4), N(4), N(0), N(0)}, "sprite_add_from_surface: not supported with vector sprites"},
        {F_SpriteAddFromSurface, {N(fileSprite), N(0), N(0), N(0), N(4), N(4), N(0), N(0)}, "sprite_add_from_surface() requires the destination sprite to have been duplicated"},
        {F_SpriteSave, {N(vec), N(0), Str("x.png")}, "sprite_save: not supported for vector sprites"},
        {F_SpriteSaveStrip, {N(vec), Str("x.png")}, "sprite_save_strip: not supported for vector sprites"},
    };
    for (const Case& c : cases) {
        // Last() keeps the previous text until cleared, so a handler that reported nothing would
        // otherwise be compared with the message of the row before.
        errors.Clear();
        Call(c.h, c.args);
        EXPECT_EQ(errors.Last(), c.text);
    }
    // Setting precise off on a vector sprite without masks is accepted.
    errors.Clear();
    // Set by hand so that the 0 read afterwards is the call's doing. Turning precision off needs
    // no masks, hence no error.
    Sprite_Get(vec)->precise = 1;
    Call(F_SpriteSetPrecise, {N(vec), N(0)});
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Sprite_Get(vec)->precise, 0);
    // An asset sprite that was not duplicated has nothing to save.
    Console().clear();
    // These failures go to the console and raise no error, and the strip call leaves no file
    // behind.
    Call(F_SpriteSaveStrip, {N(fileSprite), Str("strip.png")});
    Call(F_SpriteSave, {N(fileSprite), N(0), Str("one.png")});
    EXPECT_EQ(Console(), (std::vector<std::string>{"sprite_save_strip() failed - Missing bitmap data\n",
                                                   "sprite_save() failed - no bitmap data available\n"}));
    EXPECT_FALSE(std::filesystem::exists(folders.save / "strip.png"));
    EXPECT_EQ(Call(F_SpriteAddSprite, {Str("x")}).val, -1);
    EXPECT_EQ(Console().back(), "unsupported function\n");
    // A missing sprite gives -1 here, whereas F_BackgroundDelete gives 0 and raises an error.
    EXPECT_EQ(Call(F_SpriteDelete, {N(77)}).val, -1);
    EXPECT_EQ(Call(F_SpriteDelete, {N(bmp)}).val, 1);
}

TEST_F(BackgroundBuiltins, CreationGetterAndErrorTexts) {
    // The new index is checked against this count: a created background goes at the end of the
    // table.
    const int before = Background_Count();
    const int g = int(Call(F_BackgroundCreateGradient, {N(8), N(4), N(0xFF), N(0xFF0000), N(0)}).val);
    EXPECT_EQ(Background_Count(), before + 1);
    EXPECT_EQ(g, before);
    EXPECT_NE(Background_Get(g)->bitmap, nullptr);
    // A size of 0 x 0 is kept as the reported size, while the bitmap behind it is 1 x 1, so there
    // is a pixel to look at.
    const int c = int(Call(F_BackgroundCreateColour, {N(0), N(0), N(0x00FF00)}).val);
    EXPECT_EQ(Call(F_BackgroundGetWidth, {N(c)}).val, 0);
    EXPECT_EQ(Call(F_BackgroundGetHeight, {N(c)}).val, 0);
    EXPECT_EQ(Background_Get(c)->bitmap->GetWidth(), 1);
    // Green 0x00FF00 with full alpha added on top: 0xFF000000 + 0x00FF00 = 0xFF00FF00. Green sits
    // in the middle byte, so this does not test the order of red and blue.
    EXPECT_EQ(Background_Get(c)->bitmap->Pixels()[0], 0xFF00FF00u);
    EXPECT_EQ(Call(F_BackgroundGetPreload, {N(c)}).val, 1);
    EXPECT_EQ(Call(F_BackgroundGetSmooth, {N(55)}).val, -1);
    // The second background made in this test carries the number 1, which holds only when the
    // table was empty at the start.
    EXPECT_EQ(TextOf(Call(F_BackgroundGetName, {N(c)})), "__newbackground1");
    EXPECT_EQ(Call(F_BackgroundFlush, {N(55)}).val, 0);
    EXPECT_EQ(Console().back(), "background_flush: Background id 55 not found\n");
    // The result is listed beside the text because it differs: duplicating a missing background
    // gives -1, the other calls 0.
    struct Case {
        BuiltinHandler h;
        std::vector<RValue> args;
        double result;
        const char* text;
    } cases[] = {
        {F_BackgroundReplace, {N(55), Str("x.png"), testsupport::Bool(false), testsupport::Bool(false)}, 0, "Trying to replace non-existing background."},
        {F_BackgroundDelete, {N(55)}, 0, "Trying to delete non-existing background."},
        {F_BackgroundDuplicate, {N(55)}, -1, "Trying to duplicate non-existing background."},
        {F_BackgroundAssign, {N(c), N(55)}, 0, "Error assigning a background."},
        {F_BackgroundSave, {N(55), Str("x.png")}, 0, "Trying to save non-existing background bitmap."},
    };
    for (const Case& k : cases) {
        errors.Clear();
        EXPECT_EQ(Call(k.h, k.args).val, k.result);
        EXPECT_EQ(errors.Last(), k.text);
    }
    // Saving and copying a run-time background.
    Call(F_BackgroundSave, {N(g), Str("bg/g.png")});
    // The test never makes the "bg" folder, so saving has to create it.
    EXPECT_TRUE(std::filesystem::exists(folders.save / "bg/g.png"));
    const int d = int(Call(F_BackgroundDuplicate, {N(g)}).val);
    // The copy has the gradient's width of 8. Deleting it then frees its index, and
    // F_BackgroundDelete answers 1.
    EXPECT_EQ(Background_Get(d)->GetWidth(), 8);
    EXPECT_EQ(Call(F_BackgroundDelete, {N(d)}).val, 1);
    EXPECT_FALSE(Background_Exists(d));
}
