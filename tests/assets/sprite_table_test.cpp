// The sprite table and the SPRT chunk: record layouts in new-version and legacy mode, packed masks, the
// name map, and broken chunks that must fail the load without reading outside the file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/skeleton_sprite.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "assets/vector_shape.h"
#include "core/hash_map.h"
#include "draw/draw_test_util.h"
#include "packer/lib/vector_writer.h"

using drawtest::LoadAssets;

namespace {
packer::SpriteSpec Bitmap(const char* name, int w, int h, std::vector<int> frames) {
    packer::SpriteSpec s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.bboxRight = w - 1;
    s.bboxBottom = h - 1;
    s.frames = std::move(frames);
    return s;
}

// One TPAG item per call, all on page 0.
int Item(packer::AssetWriter& w, int16_t x = 0) {
    return w.AddTexturePageItem({x, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
}

std::vector<uint8_t> Pixels(int w, int h, std::initializer_list<std::pair<int, int>> set) {
    std::vector<uint8_t> p(size_t(w) * h, 0);
    for (auto [x, y] : set) p[size_t(y) * w + x] = 1;
    return p;
}
}  // namespace

TEST(SpriteChunk, ExtendedRecordReadsSpeedAndFrameCountOnlyInNewVersionMode) {
    for (const bool newMode : {true, false}) {
        packer::AssetWriter w;
        const int a = Item(w), b = Item(w, 8);
        packer::SpriteSpec s = Bitmap("spr_player", 16, 8, {a, b});
        s.speed = 12.5f;
        s.speedType = 1;
        s.xOrigin = 3;
        s.yOrigin = 4;
        s.collision = 2;
        w.AddSprite(s);
        auto l = LoadAssets(w, newMode);
        ASSERT_TRUE(l.ok);
        const CSprite* sp = Sprite_Get(0);
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(sp->width, 16);
        EXPECT_EQ(sp->xOrigin, 3);
        EXPECT_EQ(sp->rotatedRect, 1);
        EXPECT_EQ(sp->precise, 0);
        if (newMode) {
            EXPECT_EQ(sp->frameCount, 2);
            EXPECT_FLOAT_EQ(sp->playbackSpeed, 12.5f);
            EXPECT_EQ(sp->speedType, 1);
            EXPECT_TRUE(sp->UsesFilePageItems());
            // Frame 3 wraps to 1: the second item, used in place inside the file.
            EXPECT_EQ(sp->GetFrameTexture(3).item->x, 8);
        } else {
            // No speed fields; the word after the kind is not a frame count.
            EXPECT_EQ(sp->frameCount, 0);
            EXPECT_FLOAT_EQ(sp->playbackSpeed, 30.0f);
            EXPECT_EQ(sp->speedType, 0);
        }
        Sprite_ClearTable();
    }
}

TEST(SpriteChunk, PlainLegacyRecordAndEmptySlots) {
    packer::AssetWriter w;
    const int a = Item(w);
    packer::SpriteSpec s = Bitmap("spr_wall", 64, 32, {a, -1});
    s.extended = false;
    s.xOrigin = 32;
    s.yOrigin = 16;
    s.collision = 1;
    w.AddSprite(s);
    packer::SpriteSpec gap;
    gap.present = false;
    w.AddSprite(gap);
    auto l = LoadAssets(w, false);
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(Sprite_Count(), 2);
    const CSprite* sp = Sprite_Get(0);
    EXPECT_EQ(sp->frameCount, 2);
    EXPECT_EQ(sp->precise, 1);
    EXPECT_EQ(sp->GetFrameTexture(1).item, nullptr);  // a frame without an image
    EXPECT_EQ(sp->cullRadius, 36);                    // ceil(sqrt(32^2 + 16^2))
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_STREQ(Sprite_GetName(-1), "<undefined>");
    EXPECT_STREQ(Sprite_GetName(2), "<undefined>");
    EXPECT_STREQ(Sprite_GetName(0), "spr_wall");
    EXPECT_EQ(sp->name, Sprite_GetName(0));
    Sprite_ClearTable();
}

// Skeleton texts that do not read still load the record: its kind and the largest frame count, with no
// usable skeleton.
TEST(SpriteChunk, SkeletonRecordLoadsWithMaxFrames) {
    packer::AssetWriter w;
    packer::SpriteSpec s = Bitmap("spr_boss", 10, 10, {});
    s.kind = 2;
    s.skeletonJson = {'{', '}'};
    s.skeletonAtlas = {'a', 't', 'l'};
    s.skeletonPage = {1, 2, 3, 4};
    w.AddSprite(s);
    auto l = LoadAssets(w, true);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Sprite_Get(0)->kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(Sprite_Get(0)->frameCount, 2147483647);
    EXPECT_TRUE(!Sprite_Get(0)->skeleton || !Sprite_Get(0)->skeleton->IsValid());
    Sprite_ClearTable();
}

TEST(SpriteChunk, VectorRecordsListTheirPageItemsForBitmapFills) {
    for (const int pageIndex : {0, 1}) {
        packer::AssetWriter w;
        packer::SpriteSpec s = Bitmap("spr_vec", 0, 0, {});
        s.kind = 1;
        s.collision = 1;
        s.vectorItems = {Item(w)};
        packer::VectorDataSpec v;
        packer::VectorItemSpec fill;
        fill.type = 2;
        fill.id = 9;
        fill.pageItem = pageIndex;
        v.items.push_back(fill);
        v.bounds = {0, 240, 0, 120};  // twips: 12 x 6 pixels
        v.frames.push_back({{0, 240, 0, 120}, 0});
        v.maskWidth = 12;
        v.maskHeight = 6;
        v.masks.push_back(packer::MaskRuns(std::vector<uint8_t>(72, 1)));
        s.vectorData = packer::BuildVectorData(v);
        w.AddSprite(s);
        auto l = LoadAssets(w, true);
        // The list holds one item: a fill that names a second one is refused with the whole chunk.
        EXPECT_EQ(l.ok, pageIndex == 0);
        if (l.ok) {
            const CSprite* sp = Sprite_Get(0);
            EXPECT_EQ(sp->kind, SPRITE_KIND_VECTOR);
            EXPECT_EQ(sp->pageItemCount, 1);
            EXPECT_EQ(sp->FindVectorItem(9)->bitmap.pageItem, 0);
            EXPECT_EQ(sp->width, 12);
            EXPECT_EQ(sp->maskCount, 1);  // precise: the run-length masks are built at load
            EXPECT_EQ(sp->GetFrameTexture(0).texture, -1);
        }
        Sprite_ClearTable();
    }
}

TEST(SpriteChunk, PackedMasksUnpackRowByRowAndTellMasksPerFrame) {
    // A 10-pixel row takes 2 bytes: column 8 is bit 7 of the second byte.
    const std::vector<uint8_t> packed = packer::PackMask(10, 2, Pixels(10, 2, {{8, 0}, {0, 1}}));
    ASSERT_EQ(packed.size(), 4u);
    EXPECT_EQ(packed[0], 0x00);
    EXPECT_EQ(packed[1], 0x80);
    EXPECT_EQ(packed[2], 0x80);

    struct Case {
        int masks;
        bool perFrame;
    } cases[] = {{1, false}, {3, true}};
    for (const Case& c : cases) {
        packer::AssetWriter w;
        const int a = Item(w);
        packer::SpriteSpec s = Bitmap("spr_m", 10, 2, {a, a, a});
        for (int m = 0; m < c.masks; ++m) s.masks.push_back(m == 0 ? packed : packer::PackMask(10, 2, Pixels(10, 2, {{m, 1}})));
        w.AddSprite(s);
        auto l = LoadAssets(w, true);
        ASSERT_TRUE(l.ok);
        CSprite* sp = Sprite_Get(0);
        EXPECT_EQ(sp->masksPerFrame, c.perFrame);
        EXPECT_EQ(sp->masksUnpacked, 0);  // packed until the first collision test
        sp->UnpackMasks(2);
        ASSERT_EQ(sp->maskCount, c.masks);
        const uint8_t* m0 = sp->masks[0].bytes;
        EXPECT_EQ(m0[8], 1);
        EXPECT_EQ(m0[7], 0);
        EXPECT_EQ(m0[9], 0);
        EXPECT_EQ(m0[10], 1);  // row 1, column 0
        // Frame 2 of one shared mask uses mask 0; with three masks its own.
        const SpriteRect box{0, 0, 9, 1};
        EXPECT_EQ(sp->CollidePoint(2, box, 0, 0, 1, 1, 0, 8, 0), c.masks == 1);
        Sprite_ClearTable();
    }
}

TEST(SpriteChunk, DuplicateNamesFindTheLaterSprite) {
    packer::AssetWriter w;
    const int a = Item(w);
    w.AddSprite(Bitmap("spr_same", 8, 8, {a}));
    w.AddSprite(Bitmap("spr_other", 8, 8, {a}));
    w.AddSprite(Bitmap("spr_same", 8, 8, {a}));
    auto l = LoadAssets(w, true);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Sprite_FindByName("spr_same"), 2);
    EXPECT_EQ(Sprite_FindByName("spr_other"), 1);
    EXPECT_EQ(Sprite_FindByName("spr_none"), -1);
    // Deleting the earlier one keeps the later one found (its entry's key text moves to the later copy).
    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_EQ(Sprite_FindByName("spr_same"), 2);
    EXPECT_STREQ(Sprite_GetName(0), "<undefined>");
    EXPECT_TRUE(Sprite_Delete(2));
    EXPECT_EQ(Sprite_FindByName("spr_same"), -1);
    EXPECT_EQ(Sprite_Count(), 3);
    Sprite_ClearTable();
}

// Every count and offset of the chunk is checked against the file: a broken chunk fails the load.
TEST(SpriteChunk, BrokenChunksFailTheLoad) {
    struct Case {
        const char* what;
        void (*edit)(packer::SpriteSpec&);
    } cases[] = {
        {"page-item offset past the end", [](packer::SpriteSpec& s) { s.rawFrameOffset = 0x7FFFFFF0u; }},
        {"odd page-item offset", [](packer::SpriteSpec& s) { s.rawFrameOffset = 9u; }},
        {"frame count past the chunk", [](packer::SpriteSpec& s) { s.frameCountWord = 0x10000000u; }},
        {"mask count past the chunk", [](packer::SpriteSpec& s) { s.maskCountWord = 1000u; }},
        {"unknown kind", [](packer::SpriteSpec& s) { s.kind = 7; }},
        {"negative width", [](packer::SpriteSpec& s) { s.width = -4; }},
        {"skeleton blocks past the chunk", [](packer::SpriteSpec& s) {
             s.kind = 2;
             s.skeletonJson.assign(4, 'x');
             s.skeletonPageWidth = 1;
         }},
    };
    for (const Case& c : cases) {
        packer::AssetWriter w;
        const int a = Item(w);
        packer::SpriteSpec s = Bitmap("spr_bad", 8, 8, {a});
        s.masks.push_back(std::vector<uint8_t>(8, 0xFF));
        c.edit(s);
        w.AddSprite(s);
        auto l = LoadAssets(w, true);
        if (std::string(c.what) == "skeleton blocks past the chunk") {
            // Cut the skeleton's page-image length word to claim more than the chunk holds.
            drawtest::GameFile& f = *l.file;
            const uint32_t rec = f.Record(asset::kTagSPRT, 0);
            asset::StoreU32(&f.bytes[rec + asset::sprt::kExtendedNewKindData + 12], 0x00FFFFFFu);
            Sprite_ClearTable();
            l.ok = Sprite_Load(f.Chunk(asset::kTagSPRT));
        }
        EXPECT_FALSE(l.ok) << c.what;
        Sprite_ClearTable();
    }
    // A count larger than the offsets the body holds, and a record outside the chunk.
    packer::AssetWriter w;
    w.AddSprite(Bitmap("spr_x", 8, 8, {Item(w)}));
    drawtest::GameFile f(w);
    ChunkContext c = f.Chunk(asset::kTagSPRT);
    asset::StoreU32(c.body, 5000);
    EXPECT_FALSE(Sprite_Load(c));
    asset::StoreU32(c.body, 1);
    asset::StoreU32(c.body + 4, uint32_t(f.bytes.size() - 8));
    EXPECT_FALSE(Sprite_Load(c));
    Sprite_ClearTable();
}

TEST(NameHash, MurmurHash3OfKnownTexts) {
    EXPECT_EQ(MurmurHash3_String(""), 0u);
    EXPECT_EQ(MurmurHash3_String("hello"), 0x248BFA47u);
}

// Removal keeps every other name findable: a random run of inserts and removals checked against a
// standard map, with a small table so that displaced runs are long.
TEST(NameHash, RemovalAgreesWithAStandardMap) {
    std::mt19937 rng(1234);
    std::vector<std::string> pool;
    for (int i = 0; i < 300; ++i) pool.push_back("name_" + std::to_string(i * 7919 % 1000));
    StringIntHashMap map(8);
    std::unordered_map<std::string, int> ref;
    std::unordered_map<std::string, std::string*> keys;  // stable key texts for the map
    std::vector<std::unique_ptr<std::string>> owned;
    for (int step = 0; step < 20000; ++step) {
        const std::string& k = pool[rng() % pool.size()];
        if (rng() % 3) {
            if (!keys.count(k)) {
                owned.push_back(std::make_unique<std::string>(k));
                keys[k] = owned.back().get();
            }
            map.Insert(keys[k]->c_str(), step);
            ref[k] = step;
        } else {
            const int at = map.Find(k.c_str());
            ASSERT_EQ(at >= 0, ref.count(k) == 1) << k;
            if (at >= 0) map.RemoveAt(at);
            ref.erase(k);
        }
        if (step % 97 == 0) {
            ASSERT_EQ(map.Count(), int(ref.size()));
            for (const std::string& p : pool) {
                const int32_t* v = map.FindValue(p.c_str());
                auto it = ref.find(p);
                ASSERT_EQ(v != nullptr, it != ref.end()) << p << " at step " << step;
                if (v) { ASSERT_EQ(*v, it->second); }
            }
        }
    }
}
