// Skeleton sprites on the null device: the SPRT skeleton part as the packer writes it, an instance's
// animation state (frames, poses, flips), bounds and collisions, page textures, drawing read from the batch,
// and the skeleton built-ins with their results and messages.
#include "draw_road_test_util.h"
#include "draw_test_util.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/skeleton_sprite.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/console.h"
#include "draw/draw_primitives.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "draw/skeleton_draw.h"
#include "gfx/batcher.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "lib/ds_builtins.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_format.h"
#include "skeleton/skeleton_bounds.h"
#include "support/console_capture.h"
#include "world/instance.h"
#include "world/room.h"

using drawtest::NullDeviceTest;

namespace {

// Reads the whole fixture as raw bytes. Binary mode matters because the PNG must arrive unaltered.
// A file that can't be opened gives an empty vector and no error here, so a wrong name shows up
// later as a skeleton without data.
std::vector<uint8_t> SkFixtureBytes(const char* name) {
    std::ifstream in(std::string(QD_SOURCE_DIR) + "/tests/fixtures/skeleton/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies by the string's length, so embedded zero bytes survive; the scramble test depends on that
// for its two-byte case.
std::vector<uint8_t> SkBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The walker skeleton (tests/fixtures/skeleton/walker.*): a 2 s "walk" with a keyed event at 0.1 s, a 1 s
// "idle", a 16 x 16 region on bone "body" and a 20 x 20 bounding box around the root.
packer::SpriteSpec SkWalkerSpec(const char* name = "spr_walker") {
    // The defaults describe a skeleton that loads. Tests for broken input start from this spec and
    // overwrite just the texts they want to spoil, so a new field belongs here rather than in the
    // tests.
    packer::SpriteSpec s;
    s.name = name;
    s.extended = true;
    s.kind = 2;
    s.skeletonJson = SkFixtureBytes("walker.json");
    s.skeletonAtlas = SkFixtureBytes("walker.atlas");
    s.skeletonPage = SkFixtureBytes("walker.png");
    s.skeletonPageWidth = 16;
    s.skeletonPageHeight = 16;
    return s;
}

// Builds a pose in which whatever is left out is neutral: scale 1, angle 0, at the origin. The
// frame is an image index, not a time; the frame rate that turns it into seconds is passed
// separately by the callers.
SkeletonPose SkPose(int32_t frame, float x = 0, float y = 0, float xs = 1, float ys = 1, float angle = 0) {
    SkeletonPose p;
    p.frame = frame;
    p.x = x;
    p.y = y;
    p.xscale = xs;
    p.yscale = ys;
    p.angle = angle;
    return p;
}

RValue SkReal(double d) {
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}
// The value holds a string that has to be released. SkCall does this for its arguments; code that
// uses a key directly, such as SkMapNumber, releases it itself.
RValue SkStr(const char* t) {
    RValue v;
    RValue_SetString(&v, t);
    return v;
}
// Calls a built-in directly, with the same instance as self and other. The result starts as the
// real number 0, so a handler that writes no result reads as 0. The arguments are taken by value
// and released after the call, which lets tests pass temporaries. The result is not released here:
// a test that receives an array does that itself.
RValue SkCall(BuiltinHandler h, CInstance* self, std::vector<RValue> args) {
    RValue r;
    RValue_SetReal(&r, 0);
    h(r, self, self, int(args.size()), args.data());
    QDGetString_ReleaseScratch();
    for (RValue& a : args) RValue_ReleaseToUndefined(&a);
    return r;
}
// A value of another kind gives a marker text instead of being read as a string, so a wrong result
// kind fails the comparison with a readable message. The mask strips the extra bits of the kind
// before the test.
std::string SkTextOf(const RValue& v) {
    return (v.kind & KIND_MASK) == VALUE_STRING ? std::string(RValue_GetText(&v)) : std::string("<not a string>");
}

// Gives the tests a null device, a running room and a place to keep what they create. The room's
// speed of 30 is behind most of the numbers below: the 2 s "walk" counts 60 frames and the 1 s
// "idle" counts 30. Instances made through the helper belong to the fixture and live until
// TearDown.
class SkeletonSpriteTest : public NullDeviceTest {
protected:
    void SetUp() override {
        // The base class comes first here and last in TearDown, so the device exists for as long
        // as rooms, sprites and textures are being set up or taken down.
        NullDeviceTest::SetUp();
        room = Room_Get(Room_Add());
        room->speed = 30;
        Room_SetRunning(room);
        GeneralHeader_SetNewerMode(false);
    }
    void TearDown() override {
        // The drawing state must let go of the current instance before the instances are deleted,
        // or it would be left with a dangling pointer. The instances in turn go before the sprite
        // table is cleared, because their animation states are built on the sprites' skeletons.
        Draw_SetCurrentInstance(nullptr);
        for (CInstance* i : instances) delete i;
        loaded.reset();
        Sprite_ClearTable();
        // Some drawing tests switch the y direction to down. It is shared state outside the
        // fixture, so it is put back here for the tests that follow.
        Skeleton_SetYDown(false);
        NullDeviceTest::TearDown();
    }
    // Packs the sprites and reads the SPRT chunk; the sprites keep pointing into the packed file.
    void Load(std::vector<packer::SpriteSpec> sprites) {
        // Sprites get their index from their place in the vector, so the first is sprite 0. A
        // second call replaces the earlier file, and pointers to sprites from before it must not
        // be used afterwards. The function returns void because ASSERT_TRUE needs that.
        packer::AssetWriter w;
        for (const packer::SpriteSpec& s : sprites) w.AddSprite(s);
        loaded = std::make_unique<drawtest::Loaded>(drawtest::LoadAssets(w, false));
        ASSERT_TRUE(loaded->ok);
    }
    CInstance* Instance(int32_t sprite, float x = 0, float y = 0) {
        // Ids count up from 100001 with the number of instances made so far, so they stay distinct
        // within a test. A sprite index of -1 makes an instance without a skeleton state.
        auto* inst = new CInstance(x, y, 100001 + int32_t(instances.size()), -1, false);
        inst->SetSpriteIndex(sprite);
        instances.push_back(inst);
        return inst;
    }
    CRoom* room = nullptr;
    // Has to stay alive while the sprites are in use, since they point into the bytes it holds.
    std::unique_ptr<drawtest::Loaded> loaded;
    std::vector<CInstance*> instances;
};

// ---- the SPRT skeleton part -------------------------------------------------------------------------------

TEST_F(SkeletonSpriteTest, RecordTextsAreScrambledByTheWriterAndReadBack) {
    Load({SkWalkerSpec()});
    const CSprite* s = Sprite_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(s->frameCount, kSkeletonFrameCount);
    ASSERT_NE(s->skeleton, nullptr);
    ASSERT_TRUE(s->skeleton->IsValid());
    // The walker has "walk" and "idle". Finding both shows that the description was unscrambled
    // and parsed, not merely that a skeleton object was made.
    EXPECT_EQ(s->skeleton->Data()->animations.size(), 2u);
    // The file holds neither text in the clear.
    const std::string file(loaded->file->bytes.begin(), loaded->file->bytes.end());
    // The quoted key can be found only in a readable JSON description, and the page's file name
    // stands for the atlas text, so the two searches cover both texts of the record.
    EXPECT_EQ(file.find("\"animations\""), std::string::npos);
    EXPECT_EQ(file.find("walker.png"), std::string::npos);
    // The page comes from the embedded PNG at the size the record gives.
    const SkAtlasPage& page = *s->skeleton->Atlas()->Pages()[0];
    EXPECT_TRUE(GR_Texture_Exists(page.texture));
    EXPECT_EQ(page.width, 16);
}

TEST(SkeletonScramble, RoundTripsAndChangesEveryKindOfText) {
    // The cases are a length of zero, a very short text, a long run of one byte, and bytes that
    // are not text. The last one passes its length explicitly because a plain literal would end at
    // the zero byte.
    for (const std::string& plain : {std::string(""), std::string("{}"), std::string(1000, 'a'), std::string("\0\xff", 2)}) {
        std::vector<uint8_t> b = SkBytes(plain);
        asset::sprt::SkeletonScramble(b.data(), b.size());
        // An empty text has nothing to change, so for it just the round trip is checked.
        if (!plain.empty()) {
            EXPECT_NE(std::string(b.begin(), b.end()), plain);
        }
        asset::sprt::SkeletonUnscramble(b.data(), b.size());
        EXPECT_EQ(std::string(b.begin(), b.end()), plain);
    }
}

TEST_F(SkeletonSpriteTest, BrokenTextsLeaveASkeletonSpriteWithoutData) {
    struct Case {
        const char* what;
        std::string json, atlas;
    } cases[] = {
        {"description not JSON", "{\"bones\": [", ""},
        {"atlas region before a page", "{}", "region\n  xy: 0, 0\n"},
        {"empty texts", "", ""},
    };
    for (const Case& c : cases) {
        packer::SpriteSpec s = SkWalkerSpec();
        s.skeletonJson = SkBytes(c.json);
        // Decides whether the walker's good atlas stays. In the first case the atlas is empty but
        // the description is not, so the good atlas is kept and the description alone is at fault.
        // The second case brings its own atlas. In the third both are empty, and the empty
        // description makes the atlas empty too.
        if (!c.atlas.empty() || c.json.empty()) s.skeletonAtlas = SkBytes(c.atlas);
        Load({s});
        const CSprite* sp = Sprite_Get(0);
        ASSERT_NE(sp, nullptr) << c.what;
        EXPECT_EQ(sp->kind, SPRITE_KIND_SKELETON) << c.what;
        // Two outcomes are accepted: no skeleton object at all, or one that reports itself
        // invalid. Code that uses a sprite of this kind therefore has to check both the pointer
        // and IsValid.
        EXPECT_TRUE(!sp->skeleton || !sp->skeleton->IsValid()) << c.what;
        CInstance* inst = Instance(0);
        EXPECT_EQ(inst->GetSkeletonAnimation(), nullptr) << c.what;
        EXPECT_EQ(inst->GetImageNumber(), 0) << c.what;
    }
}

TEST_F(SkeletonSpriteTest, FilesComeFromTheSaveAreaBeforeTheBundle) {
    drawtest::Folders folders;
    std::vector<uint8_t> json = SkFixtureBytes("walker.json");
    folders.Write(folders.bundle / "sk" / "walker.json", json);
    folders.Write(folders.bundle / "sk" / "walker.atlas", SkFixtureBytes("walker.atlas"));
    folders.Write(folders.bundle / "sk" / "walker.png", SkFixtureBytes("walker.png"));
    // The save area's description has one animation fewer: it is the one read.
    std::string saved(json.begin(), json.end());
    const size_t idle = saved.find(",\n\t\"idle\"");
    ASSERT_NE(idle, std::string::npos);
    // Cuts out the "idle" entry with the comma before it. The search finds the three closing
    // braces that end the entry, the animations and the document; adding 2 removes the first brace
    // and its newline and leaves the other two. This needs "idle" to be the last animation and the
    // fixture to keep its line layout.
    saved.erase(idle, saved.find("}\n}\n}", idle) + 2 - idle);
    folders.Write(folders.save / "sk" / "walker.json", SkBytes(saved));
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    auto s = CSkeletonSprite::LoadFromFile("sk/walker.json");
    ASSERT_TRUE(s && s->IsValid()) << debug.Text();
    // One animation instead of two proves that the saved description won. The atlas and the page
    // image were written to the bundle alone, so their being found shows that the files are looked
    // up one by one and not as a set from one area.
    EXPECT_EQ(s->Data()->animations.size(), 1u);
    EXPECT_TRUE(GR_Texture_Exists(s->Atlas()->Pages()[0]->texture));
    EXPECT_NE(debug.Text().find("First region name: square, x: 0, y: 0\n"), std::string::npos) << debug.Text();
    EXPECT_NE(debug.Text().find("Default skin name: default\n"), std::string::npos);
    // A name without a folder is read from no folder; a missing file gives nothing.
    folders.Write(folders.bundle / "walker.json", json);
    folders.Write(folders.bundle / "walker.atlas", SkFixtureBytes("walker.atlas"));
    // No page image was written beside these two files, yet the sprite is expected to be valid.
    auto plain = CSkeletonSprite::LoadFromFile("walker.json");
    EXPECT_TRUE(plain && plain->IsValid());
    EXPECT_EQ(CSkeletonSprite::LoadFromFile("sk/none.json"), nullptr);
}

TEST_F(SkeletonSpriteTest, PageTexturesAreFreedOnlyWithTheirSkeletonSprite) {
    Load({SkWalkerSpec()});
    CSprite* sp = Sprite_Get(0);
    const int32_t page = sp->skeleton->Atlas()->Pages()[0]->texture;
    {
        // A state with an attachment borrowing the skeleton's own page (through a one-frame sprite on it).
        CSkeletonAnimation state(sp->skeleton);
        // A hand-made sprite on the stack whose one texture is the skeleton's own page. The
        // attachment made from it therefore refers to a texture that it does not own.
        CSprite frameSprite;
        frameSprite.kind = SPRITE_KIND_BITMAP;
        frameSprite.frameCount = 1;
        int32_t textures[1] = {page};
        frameSprite.textures = textures;
        frameSprite.textureCount = 1;
        ASSERT_TRUE(state.CreateAttachment("borrowed", &frameSprite, 0, 0, 0, 1, 1, 0));
        // The texture list is a local array, so it is detached before the sprite's destructor
        // runs; otherwise the destructor would find an array it must not free and a page that
        // belongs to the skeleton.
        frameSprite.textures = nullptr;
        frameSprite.textureCount = 0;
        frameSprite.frameCount = 0;
    }
    // The state and its attachment are gone at this point. The page has to outlive them, because
    // other states of the same sprite would still draw from it.
    EXPECT_TRUE(GR_Texture_Exists(page));
    delete sp->skeleton;
    // The sprite stays in the table, so the pointer is cleared to keep the table's clean-up from
    // reaching the deleted object a second time.
    sp->skeleton = nullptr;
    EXPECT_FALSE(GR_Texture_Exists(page));
}

// ---- animation state ----------------------------------------------------------------------------------

TEST_F(SkeletonSpriteTest, InstanceFramesMapToAnimationTime) {
    Load({SkWalkerSpec()});
    CInstance* inst = Instance(0);
    CSkeletonAnimation* st = inst->GetSkeletonAnimation();
    ASSERT_NE(st, nullptr);
    // 2 s of "walk" at the room speed of 30 gives 60 frames, numbered 0 to 59.
    EXPECT_EQ(inst->GetImageNumber(), 60);
    EXPECT_EQ(st->GetAnimationName(0), "walk");
    // Each move from the last posed frame to the next, and the change of track time it makes (in 1/30 s).
    struct Step {
        int32_t frame;
        int32_t thirtieths;
    } steps[] = {{0, 0}, {1, 1}, {2, 1}, {59, 57}, {0, 1}, {10, 10}, {5, -5}, {5, 0}};
    // Track time follows frame changes and is not simply frame / 30. Going from 59 to 0 counts as
    // one frame onwards round the loop, so the time rises from 59/30 to 60/30. Going from 10 to 5
    // is a real step back, and 2 to 59 is a real jump of 57. In thirtieths the time runs 0, 1, 2,
    // 59, 60, 70, 65, 65.
    for (const Step& s : steps) {
        const float before = st->GetTrackTime(0);
        st->UpdatePose(SkPose(s.frame), 30);
        EXPECT_NEAR((st->GetTrackTime(0) - before) * 30.0f, float(s.thirtieths), 1e-3f) << "to frame " << s.frame;
    }
}

TEST_F(SkeletonSpriteTest, AnUnchangedPoseIsNotWorkedOutAgainUnlessForced) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation st(Sprite_Get(0)->skeleton);
    EXPECT_TRUE(st.StartPose(SkPose(3, 10, 10), 30, false));
    st.FinishPose();
    // False tells the caller that the pose is the one already worked out, so the work after
    // StartPose can be left out.
    EXPECT_FALSE(st.StartPose(SkPose(3, 10, 10), 30, false));
    // Each pose differs from the one before it in a single value: frame, x, x scale, then angle. A
    // comparison that forgot one of these four would fail at that step.
    for (const SkeletonPose& moved : {SkPose(4, 10, 10), SkPose(4, 11, 10), SkPose(4, 11, 10, 2), SkPose(4, 11, 10, 2, 1, 30)})
        EXPECT_TRUE(st.StartPose(moved, 30, false));
    // Moves track 0 to frame 30 at 30 frames a second, which is 1 s. The same pose must now be
    // worked out again although none of its values changed, and the time must stay at 1 s instead
    // of being pulled back to frame 4.
    st.SetTrackFrame(0, 30, 30);
    EXPECT_TRUE(st.StartPose(SkPose(4, 11, 10, 2, 1, 30), 30, false));
    EXPECT_NEAR(st.GetTrackTime(0), 1.0f, 1e-4f);
    EXPECT_EQ(st.GetTrackFrame(0, 30), 30);
    // An instance pose always goes on to its pre-pose event and world transforms.
    EXPECT_TRUE(st.StartPose(SkPose(4, 11, 10, 2, 1, 30), 30, true));
}

TEST_F(SkeletonSpriteTest, NegativeScalesFlipWithPositiveRootScales) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation st(Sprite_Get(0)->skeleton);
    st.UpdatePose(SkPose(0, 50, 40, -2, 0.5f), 30);
    const SkSkeleton& sk = *st.Skeleton();
    // The sign goes into the flip flag and the bone keeps the magnitude, so a scale of -2 becomes
    // flipX with 2. The box reaches 10 to either side of the root: x runs over 50 ± 20, or 30 to
    // 70, and y over 40 ± 5, or 35 to 45.
    EXPECT_TRUE(sk.flipX);
    EXPECT_FALSE(sk.flipY);
    EXPECT_FLOAT_EQ(sk.Bones()[0].scaleX, 2.0f);
    EXPECT_FLOAT_EQ(sk.Bones()[0].scaleY, 0.5f);
    float box[4];
    ASSERT_TRUE(st.GetMinMax(box));
    EXPECT_FLOAT_EQ(box[0], 30);
    EXPECT_FLOAT_EQ(box[2], 70);
    EXPECT_FLOAT_EQ(box[1], 35);
    EXPECT_FLOAT_EQ(box[3], 45);
}

TEST_F(SkeletonSpriteTest, UnknownAnimationsWarnAndGiveZero) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation st(Sprite_Get(0)->skeleton);
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    EXPECT_EQ(st.GetAnimationFrames("run", 30), 0);
    EXPECT_EQ(st.GetAnimationDuration("run"), 0.0f);
    // The whole output is compared, so these two lines must be all that was written up to here.
    // The comparison comes before SetAnimation is tried with the same unknown name.
    EXPECT_EQ(debug.Text(), "WARNING: Could not find animation \"run\"\nWARNING: Could not find animation \"run\"\n");
    EXPECT_EQ(st.GetAnimationFrames("idle", 30), 30);
    st.SetAnimation("run");
    // An unknown name leaves the running animation in place.
    EXPECT_EQ(st.GetAnimationName(0), "walk");
}

TEST_F(SkeletonSpriteTest, ACloneAtTheOriginIsPosedLikeItsSource) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation src(Sprite_Get(0)->skeleton);
    src.SetAnimationOnTrack("idle", 1);
    // A null name empties the slot. The clone must carry over that emptiness and not go back to
    // the skeleton's setup attachment.
    src.SetAttachment("body", nullptr, false);
    src.drawCollision = true;
    src.UpdatePose(SkPose(0, 0, 0), 30);
    auto copy = CSkeletonAnimation::Clone(src, 30);
    EXPECT_EQ(copy->GetAnimationName(1), "idle");
    EXPECT_EQ(copy->GetSlotAttachment("body"), "");
    EXPECT_TRUE(copy->drawCollision);
    // The copy is never posed by the test, so its bounds must already be worked out when Clone
    // returns. The emptied "body" slot does not affect them, as the bounding box is not held
    // there.
    EXPECT_EQ(copy->GetNumBounds(), 1);
    float a[4], b[4];
    ASSERT_TRUE(src.GetMinMax(a));
    ASSERT_TRUE(copy->GetMinMax(b));
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a[i], b[i]);
}

TEST_F(SkeletonSpriteTest, AttachmentsWithoutASkinSearchTheDataSkins) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation st(Sprite_Get(0)->skeleton);
    st.Skeleton()->SetSkin(nullptr);
    // The slot is emptied first, so that "square" can come only from the lookup that follows and
    // not from what was there before.
    st.SetAttachment("body", nullptr, false);
    st.SetAttachment("body", "square", false);
    EXPECT_EQ(st.GetSlotAttachment("body"), "square");
    // An unknown attachment name leaves the slot as it was, unlike a null name, which empties it.
    // An unknown slot, tried last, just has to be harmless.
    st.SetAttachment("body", "nothing", false);
    EXPECT_EQ(st.GetSlotAttachment("body"), "square");
    st.SetAttachment("nowhere", "square", false);
}

// ---- collisions ---------------------------------------------------------------------------------------

TEST_F(SkeletonSpriteTest, CollisionsFollowTheBoundingPolygon) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation st(Sprite_Get(0)->skeleton);
    const SkeletonPose at = SkPose(0, 50, 40);  // the box covers [40, 60) x [30, 50)
    struct PointCase {
        float x, y;
        bool hit;
    } points[] = {{50, 40, true}, {40, 30, true}, {60, 40, false}, {50, 50, false}, {39.9f, 40, false}};
    // The left and top edges count as inside and the right and bottom ones do not: (40, 30) hits,
    // while x = 60 or y = 50 misses.
    for (const PointCase& p : points) EXPECT_EQ(st.CollidePoint(at, 30, p.x, p.y), p.hit) << p.x << "," << p.y;
    struct RectCase {
        float x1, y1, x2, y2;
        bool hit;
    } rects[] = {{45, 35, 55, 45, false},  // wholly inside: no edge crosses
                 {30, 35, 45, 45, true},   // across the left edge
                 {0, 0, 100, 100, true},   // around it, its diagonal through it
                 {0, 29, 100, 200, false},  // around it, its diagonal passing by
                 {0, 0, 10, 10, false},    // apart
                 {55, 45, 70, 70, true}};
    // A hit needs a line to cross the polygon's outline. In the fourth case the diagonal from (0,
    // 29) to (100, 200) is already at y = 97 when x reaches 40, well below the box, so a rectangle
    // that surrounds the polygon still misses.
    for (const RectCase& r : rects)
        EXPECT_EQ(st.CollideRectangle(at, 30, r.x1, r.y1, r.x2, r.y2), r.hit) << r.x1 << "," << r.y1;
    EXPECT_TRUE(st.CollideLine(at, 30, 0, 40, 100, 40));
    // This line runs from x = 45 to 55 inside the box and meets no edge, so it misses just as a
    // rectangle wholly inside does.
    EXPECT_FALSE(st.CollideLine(at, 30, 45, 40, 55, 40));
}

TEST_F(SkeletonSpriteTest, EllipseUsesIntegerCentreAndRadii) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation st(Sprite_Get(0)->skeleton);
    // The polygon covers [-19, 1) x [-10, 10): of the box (0, 0, 9, 9) only column 0 lies in it. With the
    // centre (4, 4) and radii (4, 4), point (0, 4) is on the ellipse; with (4.5, 4.5) none of column 0 is.
    EXPECT_TRUE(st.CollideEllipse(SkPose(0, -9, 0), 30, 0, 0, 9, 9));
    // Moved one pixel to the right, the ellipse begins at column 1, which the polygon's open right
    // edge leaves out.
    EXPECT_FALSE(st.CollideEllipse(SkPose(0, -9, 0), 30, 1, 0, 9, 9));
    // Zero radii and zero scales divide by nothing.
    EXPECT_TRUE(st.CollideEllipse(SkPose(0, -9, 0), 30, 0, 0, 0, 9));
    // An x scale of 0 flattens the polygon to no width, so no pixel can lie in it.
    EXPECT_FALSE(st.CollideEllipse(SkPose(0, -9, 0, 0, 1), 30, 0, 0, 9, 9));
}

TEST_F(SkeletonSpriteTest, SkeletonsCollideOnlyWhenEdgesCross) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation a(Sprite_Get(0)->skeleton), b(Sprite_Get(0)->skeleton);
    EXPECT_TRUE(a.CollideSkeleton(SkPose(0, 50, 40), 30, b, SkPose(0, 55, 45)));
    // At half scale the second box covers [45, 55) x [35, 45), wholly inside the first. No edges
    // cross, so this is a miss although the areas overlap.
    EXPECT_FALSE(a.CollideSkeleton(SkPose(0, 50, 40), 30, b, SkPose(0, 50, 40, 0.5f, 0.5f)));
    EXPECT_FALSE(a.CollideSkeleton(SkPose(0, 50, 40), 30, b, SkPose(0, 90, 40)));
}

TEST_F(SkeletonSpriteTest, ASkeletonMeetsASpriteWhereItsPolygonCoversAPixelOfTheMask) {
    // A precise 20 x 20 sprite whose mask holds only its left half.
    packer::SpriteSpec half;
    half.name = "spr_half";
    half.width = half.height = 20;
    half.bboxRight = half.bboxBottom = 19;
    half.collision = 1;
    half.extended = false;
    std::vector<uint8_t> pixels(20 * 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) pixels[size_t(y * 20 + x)] = 1;
    half.masks = {packer::PackMask(20, 20, pixels)};
    // The sprite's frame is an index handed out by this writer, so the file is packed here and not
    // through Load. The walker is added first to stay sprite 0, which makes the masked sprite
    // number 1.
    packer::AssetWriter w;
    w.AddSprite(SkWalkerSpec());
    half.frames = {w.AddTexturePageItem({0, 0, 20, 20, 0, 0, 20, 20, 20, 20, 0})};
    w.AddSprite(half);
    loaded = std::make_unique<drawtest::Loaded>(drawtest::LoadAssets(w, false));
    ASSERT_TRUE(loaded->ok);
    CSkeletonAnimation st(Sprite_Get(0)->skeleton);
    CSprite* sprite = Sprite_Get(1);
    ASSERT_NE(sprite, nullptr);
    // The polygon covers [40, 60) x [30, 50); the sprite at x has its mask over [x, x + 10).
    struct Case {
        int32_t x;
        bool hit;
    } cases[] = {{30, false},  // boxes overlap, the mask stops at 39
                 {31, true},   // the mask's last column is 40
                 {45, true},
                 {59, true},
                 {60, false}};
    for (const Case& c : cases) {
        const SpriteRect box{c.x, 30, c.x + 19, 49};
        // The rectangles include their right and bottom edges, so the polygon's [40, 60) is
        // written as 40 to 59. At x = 30 the overlap is 40 to 49 and the mask ends at 39, a miss;
        // at x = 31 column 40 is shared. At x = 60 the left side is 60 and the right 59, an empty
        // area.
        const SpriteRect area{std::max(40, c.x), 30, std::min(59, c.x + 19), 49};
        EXPECT_EQ(st.CollideSprite(SkPose(0, 50, 40), 30, sprite, 0, box, c.x, 30, 1, 1, 0, area), c.hit) << c.x;
    }
}

// ---- drawing ------------------------------------------------------------------------------------------

TEST_F(SkeletonSpriteTest, SlotAlphaTimesDrawAlphaReachesTheVertices) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation st(Sprite_Get(0)->skeleton);
    Skeleton_SetYDown(true);
    st.UpdatePose(SkPose(0, 20, 20), 30);
    st.Skeleton()->Slots()[0].a = 0.5f;
    // Sends off whatever is waiting in the batch, so that the vertices read below come from this
    // draw alone.
    GR_Batch_Flush();
    SkeletonDraw_Slots(*st.Skeleton(), 0x0080FF, 0.5f);
    const auto v = Verts<SVertexTCP>();
    // One region makes two triangles of three vertices. The bounding box slot adds none.
    ASSERT_EQ(v.size(), 6u);
    for (const SVertexTCP& x : v) EXPECT_EQ(x.colour, 0x3F0080FFu);  // 0xAABBGGRR: alpha trunc(0.5 x 0.5 x 255) = 63
    // The region's corners: 16 x 16 centred on the body bone at (20, 20).
    float minX = 1e9f, maxX = -1e9f;
    for (const SVertexTCP& x : v) {
        minX = std::fmin(minX, x.x);
        maxX = std::fmax(maxX, x.x);
    }
    EXPECT_FLOAT_EQ(minX, 12);
    EXPECT_FLOAT_EQ(maxX, 28);
}

// Each region slot becomes two triangles over its corners 1 2 3 and 3 0 1: every vertex has exactly the
// corner's world position, its texture coordinates, the slot colour and the depth, at any pose.
TEST_F(SkeletonSpriteTest, RegionSlotsWriteTheirWorldCornersInTriangleOrder) {
    Load({SkWalkerSpec()});
    CSkeletonAnimation st(Sprite_Get(0)->skeleton);
    Skeleton_SetYDown(true);
    struct Pose {
        int32_t frame;
        float x, y, xscale, yscale, angle;
    };
    // The poses cover the plain case, uneven scales with a turn, and a flip on each axis, since a
    // flip or a turn is where corners could be swapped.
    for (const Pose& p : {Pose{0, 20, 20, 1, 1, 0}, Pose{3, -7.5f, 40, 2, 0.5f, 37}, Pose{5, 100, 3, -1.5f, 1, 200},
                          Pose{2, 0.25f, -9, 1, -3, -90}}) {
        st.UpdatePose(SkPose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle), 30);
        GR_Batch_Flush();
        SkeletonDraw_Slots(*st.Skeleton(), 0xFFFFFF, 1.0f);
        const auto v = Verts<SVertexTCP>();
        const SkSkeleton& sk = *st.Skeleton();
        size_t at = 0;
        // Follows the draw order, as the batch has to hold the regions in the order they are
        // painted. `at` is the first vertex of the next region.
        for (int32_t index : sk.DrawOrder()) {
            const SkSlot& slot = sk.Slots()[size_t(index)];
            if (!slot.attachment || slot.attachment->type != SkAttachmentType::Region) continue;
            float corners[8];
            SkRegion_WorldVertices(*slot.attachment, sk.Bones()[size_t(slot.bone)], corners);
            ASSERT_LE(at + 6, v.size()) << "angle " << p.angle;
            static constexpr int kCorner[6] = {1, 2, 3, 3, 0, 1};
            for (int k = 0; k < 6; ++k) {
                const int c = kCorner[k];
                const SVertexTCP& got = v[at + size_t(k)];
                // The comparison is exact on purpose: the drawing code must arrive at the very
                // same floats as SkRegion_WorldVertices, not at nearby ones.
                EXPECT_EQ(got.x, corners[2 * c]) << "angle " << p.angle << ", vertex " << k;
                EXPECT_EQ(got.y, corners[2 * c + 1]) << "angle " << p.angle << ", vertex " << k;
                EXPECT_EQ(got.u, slot.attachment->uvs[2 * c]) << "angle " << p.angle << ", vertex " << k;
                EXPECT_EQ(got.v, slot.attachment->uvs[2 * c + 1]) << "angle " << p.angle << ", vertex " << k;
                EXPECT_EQ(got.z, GR_Quad_Depth());
                EXPECT_EQ(got.colour, 0xFFFFFFFFu);
            }
            at += 6;
        }
        // Without this check a skeleton with no region slots would pass with nothing compared. The
        // next check catches vertices beyond those of the regions.
        EXPECT_GT(at, 0u);
        EXPECT_EQ(at, v.size()) << "angle " << p.angle;
    }
}

TEST_F(SkeletonSpriteTest, AnInstanceBeingDrawnUsesItsOwnStateForAnySkeletonSprite) {
    Load({SkWalkerSpec(), SkWalkerSpec("spr_other")});
    CInstance* inst = Instance(0);
    CSkeletonAnimation* own = inst->GetSkeletonAnimation();
    own->SetAnimation("idle");
    Draw_SetCurrentInstance(inst);
    Sprite_Get(1)->SpriteDraw(3, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    // Frame 3 at 30 frames a second is 0.1 s. The time shows up in the instance's own state even
    // though the sprite drawn is sprite 1 and the instance has sprite 0.
    EXPECT_NEAR(own->GetTrackTime(0), 0.1f, 1e-4f);
    EXPECT_EQ(own->GetAnimationName(0), "idle");
    // draw_skeleton without a name goes back to the first animation, even for the instance's own state.
    SkCall(F_DrawSkeleton, inst, {SkReal(1), SkReal(-1), SkReal(-1), SkReal(0), SkReal(10), SkReal(10), SkReal(1), SkReal(1), SkReal(0),
                                  SkReal(0xFFFFFF), SkReal(1)});
    EXPECT_EQ(own->GetAnimationName(0), "walk");
    // With no instance being drawn a fresh state is drawn and nothing of the instance changes.
    Draw_SetCurrentInstance(nullptr);
    // Frame 20 would put the time at about 0.67 s, so an unchanged value shows that the instance's
    // state was not used.
    const float t = own->GetTrackTime(0);
    Sprite_Get(0)->SpriteDraw(20, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(own->GetTrackTime(0), t);
}

TEST_F(SkeletonSpriteTest, CollisionDrawingUsesTheDrawColour) {
    Load({SkWalkerSpec()});
    GR_Draw_SetColour(0x00FF00);
    GR_Batch_Flush();
    GR_Draw_Line(0, 0, 10, 0);
    // Measures how many vertices one line takes, so that the test does not depend on how the line
    // is built.
    const size_t perLine = Verts<SVertexPC>().size();
    GR_Batch_Flush();
    SkCall(F_DrawSkeletonCollision, nullptr,
           {SkReal(0), SkStr("walk"), SkReal(0), SkReal(50), SkReal(40), SkReal(1), SkReal(1), SkReal(0), SkReal(0xFF)});
    const auto v = Verts<SVertexPC>();
    ASSERT_EQ(v.size(), perLine * 8);  // the box and the polygon's four edges
    // The call passes the colour 0xFF, but the lines must have the draw colour set above. The mask
    // leaves the alpha out of the comparison.
    for (const SVertexPC& x : v) EXPECT_EQ(x.colour & 0xFFFFFF, 0x00FF00u);
}

// ---- built-ins ----------------------------------------------------------------------------------------

TEST_F(SkeletonSpriteTest, BuiltinsWithoutASkeletonStateGiveTheirStartingValues) {
    Load({SkWalkerSpec()});
    CInstance* plain = Instance(-1);
    // SkCall also starts its result at 0, so this line does not tell a written 0 from an untouched
    // result; the checks for -1 and for an empty text do require a written one.
    EXPECT_EQ(SkCall(F_SkeletonAnimationSet, plain, {SkStr("walk")}).val, 0);
    EXPECT_EQ(SkCall(F_SkeletonAnimationSetExt, plain, {SkStr("walk"), SkReal(0)}).val, -1);
    EXPECT_EQ(SkTextOf(SkCall(F_SkeletonAnimationGet, plain, {})), "");
    EXPECT_EQ(SkCall(F_SkeletonGetNumBounds, plain, {}).val, 0);
    EXPECT_EQ(SkCall(F_SkeletonAnimationGetFrame, plain, {SkReal(0)}).val, -1);
}

TEST_F(SkeletonSpriteTest, TrackBuiltinsReadTheTrackTheyAreGiven) {
    Load({SkWalkerSpec()});
    CInstance* inst = Instance(0);
    // A value other than 0, so that a reset can be seen. Setting an animation on track 2 must
    // leave it alone, while setting one on track 0 restarts it at 0 and changes the image count to
    // the 30 frames of "idle".
    inst->image_index = 7;
    EXPECT_EQ(SkCall(F_SkeletonAnimationSetExt, inst, {SkStr("idle"), SkReal(2)}).val, 1);
    EXPECT_EQ(inst->image_index, 7);
    EXPECT_EQ(SkTextOf(SkCall(F_SkeletonAnimationGet, inst, {})), "walk");
    EXPECT_EQ(SkTextOf(SkCall(F_SkeletonAnimationGet, inst, {SkReal(0)})), "walk");
    EXPECT_EQ(SkTextOf(SkCall(F_SkeletonAnimationGet, inst, {SkReal(2)})), "idle");
    EXPECT_EQ(SkCall(F_SkeletonAnimationSetExt, inst, {SkStr("idle"), SkReal(0)}).val, 1);
    EXPECT_EQ(inst->image_index, 0);
    EXPECT_EQ(inst->GetImageNumber(), 30);
    // Registered with 1, the attachment maker reads only what it is given.
    EXPECT_EQ(SkCall(F_SkeletonAttachmentCreate, inst, {SkStr("x")}).val, 1);
}

TEST_F(SkeletonSpriteTest, AttachmentsFromSpritesAreMadeOnceAndAMissingSpriteEmptiesTheSlot) {
    Load({SkWalkerSpec()});
    // An ordinary sprite of one 8 x 8 frame made at run time.
    const int32_t index = Sprite_CreateEmpty();
    CSprite* frame = Sprite_Get(index);
    std::vector<uint8_t> px(8 * 8 * 4, 255);
    ASSERT_TRUE(frame->LoadFromPixels(px.data(), 8, 8, 1, false, false, false, 4, 4, false));
    CInstance* inst = Instance(0);
    CSkeletonAnimation* st = inst->GetSkeletonAnimation();
    // The attachment takes the name of its sprite, and that name may be null.
    const std::string name = frame->name ? frame->name : "";
    EXPECT_FALSE(st->FindAttachment("body", name.c_str()));
    EXPECT_EQ(SkCall(F_SkeletonAttachmentSet, inst, {SkStr("body"), SkReal(index)}).val, 1);
    EXPECT_EQ(SkTextOf(SkCall(F_SkeletonAttachmentGet, inst, {SkStr("body")})), name);
    const SkAttachment* made = st->Skeleton()->Slots()[0].attachment;
    SkCall(F_SkeletonAttachmentSet, inst, {SkStr("body"), SkStr("square")});
    SkCall(F_SkeletonAttachmentSet, inst, {SkStr("body"), SkReal(index)});
    // The slot went to "square" and back. The same pointer shows that the attachment was found
    // again and not made a second time.
    EXPECT_EQ(st->Skeleton()->Slots()[0].attachment, made);
    SkCall(F_SkeletonAttachmentSet, inst, {SkStr("body"), SkReal(999)});
    EXPECT_EQ(SkTextOf(SkCall(F_SkeletonAttachmentGet, inst, {SkStr("body")})), "");
}

TEST_F(SkeletonSpriteTest, BoundsBuiltinsAndListReports) {
    Load({SkWalkerSpec()});
    CInstance* inst = Instance(0, 50, 40);
    inst->GetSkeletonAnimation()->UpdatePose(SkPose(0, 50, 40), 30);
    RValue none = SkCall(F_SkeletonGetBounds, inst, {SkReal(99)});
    ASSERT_EQ(none.kind & KIND_MASK, VALUE_ARRAY);
    // An index out of range still gives an array, with a vertex count of 0 and an empty name, so
    // callers can read the first two cells without checking.
    ASSERT_EQ(none.pRefArray->rows[0].length, 2);
    EXPECT_EQ(none.pRefArray->rows[0].cells[0].val, 0);
    EXPECT_EQ(SkTextOf(none.pRefArray->rows[0].cells[1]), "");
    RValue_ReleaseToUndefined(&none);
    RValue box = SkCall(F_SkeletonGetBounds, inst, {SkReal(0)});
    // The count and the name come first, then an x and a y for each vertex: 2 + 4 x 2 = 10.
    ASSERT_EQ(box.pRefArray->rows[0].length, 10);
    EXPECT_EQ(box.pRefArray->rows[0].cells[0].val, 4);
    EXPECT_EQ(SkTextOf(box.pRefArray->rows[0].cells[1]), "hitbox");
    RValue_ReleaseToUndefined(&box);
    // Lists: a sprite that is not a skeleton, then a list that does not exist.
    EXPECT_EQ(SkCall(F_SkeletonAnimationList, inst, {SkReal(5), SkReal(0)}).val, -1);
    EXPECT_EQ(errors.Last(), "skeleton_animation_list: Sprite is not a Skeleton");
    EXPECT_EQ(SkCall(F_SkeletonSlotData, inst, {SkReal(5), SkReal(0)}).val, -1);
    // The message names skeleton_slot_map, which differs from the handler's own name.
    EXPECT_EQ(errors.Last(), "skeleton_slot_map: Sprite is not a Skeleton");
    // Sprite 0 is a skeleton, so the sprite check passes and the missing list 77 is what gets
    // reported.
    EXPECT_EQ(SkCall(F_SkeletonSkinList, inst, {SkReal(0), SkReal(77)}).val, -1);
    EXPECT_EQ(errors.Last(), "Data structure with index does not exist.");
}

// The number a map holds under `key`; NaN when the key is missing.
double SkMapNumber(int32_t map, const char* key) {
    RValue k = SkStr(key);
    const DsMapEntry* e = DsMap_Lookup(map)->Find(k);
    // The key can be released before the entry is read, because the entry belongs to the map. The
    // map itself must exist, as the lookup is not checked. NaN fails the comparisons made on it,
    // so a missing key cannot pass for a number.
    RValue_ReleaseToUndefined(&k);
    return e ? e->value.val : std::nan("");
}

TEST_F(SkeletonSpriteTest, BoneStateMapsReadAndWriteTheLocalValuesAndShowTheWorldOnes) {
    Load({SkWalkerSpec()});
    CInstance* inst = Instance(0, 50, 40);
    CSkeletonAnimation* st = inst->GetSkeletonAnimation();
    st->UpdatePose(SkPose(0, 50, 40), 30);
    const int32_t map = DsMap_CreateFromPairs(0, nullptr);
    // Bone "body" hangs from the root at its origin, unturned; y runs down, so the y axis points to -90.
    ASSERT_EQ(SkCall(F_SkeletonBoneStateGet, inst, {SkStr("body"), SkReal(map)}).val, 1);
    const struct {
        const char* key;
        double before, after;
    } rows[] = {
        // After x 10, y 5, angle 90, xscale 2, yscale 3 are set: the bone's origin moves by (10, -5) on the
        // screen, its x axis (length 2) turns to -90 and its y axis (length 3) to -180.
        {"x", 0, 10},           {"y", 0, 5},           {"angle", 0, 90},        {"xscale", 1, 2},
        {"yscale", 1, 3},       {"worldX", 50, 60},    {"worldY", 40, 35},      {"worldAngleX", 0, -90},
        {"worldAngleY", -90, -180}, {"worldScaleX", 1, 2}, {"worldScaleY", 1, 3}, {"appliedAngle", 0, 90},
        {"worldSignX", 1, 1},   {"worldSignY", 1, 1},
    };
    for (const auto& r : rows) EXPECT_NEAR(SkMapNumber(map, r.key), r.before, 1e-4) << r.key;
    {
        RValue k = SkStr("parent");
        const DsMapEntry* parent = DsMap_Lookup(map)->Find(k);
        RValue_ReleaseToUndefined(&k);
        ASSERT_TRUE(parent);
        EXPECT_EQ(SkTextOf(parent->value), "root");
    }
    const int32_t set = DsMap_CreateFromPairs(
        5, std::vector<DsMapPair>{{"x", 10, nullptr}, {"y", 5, nullptr}, {"angle", 90, nullptr},
                                  {"xscale", 2, nullptr}, {"yscale", 3, nullptr}}.data());
    ASSERT_EQ(SkCall(F_SkeletonBoneStateSet, inst, {SkStr("body"), SkReal(set)}).val, 1);
    // Setting the state writes the local values alone. The world rows change only once the
    // transforms are worked out again, so without this call they would still show the old
    // position.
    st->Skeleton()->UpdateWorldTransform();
    ASSERT_EQ(SkCall(F_SkeletonBoneStateGet, inst, {SkStr("body"), SkReal(map)}).val, 1);
    for (const auto& r : rows) {
        double got = SkMapNumber(map, r.key);
        // World angles are directions: 180 and -180 are one (a right angle's exact zero cosine or sine
        // picks the side by the sign of the zero).
        if (std::string_view(r.key).starts_with("worldAngle")) got = r.after + std::remainder(got - r.after, 360.0);
        EXPECT_NEAR(got, r.after, 1e-4) << r.key;
    }
    // A map without a key leaves that value; the world ones stay as worked out.
    const int32_t onlyX = DsMap_CreateFromPairs(1, std::vector<DsMapPair>{{"x", -4, nullptr}}.data());
    SkCall(F_SkeletonBoneStateSet, inst, {SkStr("body"), SkReal(onlyX)});
    SkCall(F_SkeletonBoneStateGet, inst, {SkStr("body"), SkReal(map)});
    EXPECT_EQ(SkMapNumber(map, "x"), -4);
    EXPECT_EQ(SkMapNumber(map, "y"), 5);
    // No transform update follows the new x of -4, so the world position is still the 60 worked
    // out before.
    EXPECT_NEAR(SkMapNumber(map, "worldX"), 60, 1e-4);
    // The root has no "parent" row; an unknown bone or map gives 0, an instance without a skeleton -1.
    const int32_t rootMap = DsMap_CreateFromPairs(0, nullptr);
    ASSERT_EQ(SkCall(F_SkeletonBoneStateGet, inst, {SkStr("root"), SkReal(rootMap)}).val, 1);
    RValue parentKey = SkStr("parent");
    EXPECT_FALSE(DsMap_Lookup(rootMap)->Exists(parentKey));
    RValue_ReleaseToUndefined(&parentKey);
    EXPECT_EQ(SkCall(F_SkeletonBoneStateGet, inst, {SkStr("tail"), SkReal(map)}).val, 0);
    EXPECT_EQ(SkCall(F_SkeletonBoneStateSet, inst, {SkStr("body"), SkReal(9999)}).val, 0);
    EXPECT_EQ(SkCall(F_SkeletonBoneStateGet, Instance(-1), {SkStr("body"), SkReal(map)}).val, -1);
    for (int32_t m : {map, set, onlyX, rootMap}) DsMap_Destroy(m);
}

TEST_F(SkeletonSpriteTest, DrawingAMissingInstanceSaysSoAndDrawsNothing) {
    Load({SkWalkerSpec()});
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    GR_Batch_Flush();
    // Taken after the flush, so that a draw left over from earlier cannot be counted against the
    // call.
    const uint64_t draws = GR_Batch_DrawCount();
    SkCall(F_DrawSkeletonInstance, nullptr, {SkReal(12345), SkStr("walk"), SkStr("default"), SkReal(0)});
    EXPECT_EQ(debug.Text(), "skeleton_draw_instance: could not find specified instance 12345\n");
    // Nothing waits in the batch and the draw count has not moved, which rules out both pending
    // and already submitted drawing.
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(GR_Batch_DrawCount(), draws);
}

}  // namespace
