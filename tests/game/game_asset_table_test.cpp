// The game's asset file as the runner reads it, against the fixed facts of the game: its objects, sprites,
// scripts, font, rooms with their fixed instances and creation codes, and the 87 variable slots the link
// record defines. The file is built from src/game/assets with the project's tool, as the build embeds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/code.h"
#include "core/compiled_link.h"
#include "core/script.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "draw/font.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "game/game_names.h"
#include "gameasset/lib/game_asset.h"
#include "gfx/png_io.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "support/subsystem_reset.h"
#include "support/world_fixture.h"
#include "world/event.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {

// The tests here compare hand-written fact tables with what the engine's loaders make of an asset
// file built in memory. SetUp builds the file and sets the version and link state that must be in
// place before the chunks are read. A test then passes the chunks it needs to their loaders and
// reads the results back by index. A row's position in kObjects or kSprites is its asset index.
// One numbering of code entries runs through the file: scripts take 0 to 14, object events 15 to
// 103 and instance creation codes 104 to 109.
struct ObjectFact {
    const char* name;
    // Both are indexes: parent into kObjects, sprite into kSprites, with -1 for none. oPlayer has
    // parent 1, which is oCharacter, and sprite 0, which is sprPlayer.
    int parent, sprite;
    // Names are separated by spaces and stand in the order of the code entries, not sorted by
    // event type. Swapping two names makes the code index check fail even though the same events
    // exist.
    const char* events;
};
// The row number is the object index that the parents, kFixed and the room counts refer to: parent
// 20 of oEnemyGrunt is the row of oEnemyParent. A row put in the middle therefore shifts those
// references, and its events shift the code index of every event after it.
const ObjectFact kObjects[] = {
    {"Ctrl", -1, 25, "Create_0 Step_1 Step_0 Step_2 Draw_73 Draw_64 PreCreate_0"},
    {"oCharacter", -1, -1, "PreCreate_0"},
    {"oPlayer", 1, 0, "Create_0 Step_1 Step_0 Step_2 Draw_0 PreCreate_0"},
    {"oCompanion", -1, 1, "Create_0 Step_0 Draw_0 Draw_73 PreCreate_0"},
    {"oCompShield", -1, 3, "Create_0 Other_7 PreCreate_0"},
    {"oParProjectile", -1, -1, "Create_0 Step_0 PreCreate_0"},
    {"oCompProjectile", 5, 4, "Step_0 PreCreate_0"},
    {"oPlayerProjectile", -1, -1, "Create_0 Step_0 Other_7 Draw_0 PreCreate_0"},
    {"oPickupParent", -1, -1, "Step_0 PreCreate_0"},
    {"oPeashooter", 8, 8, "Step_0 PreCreate_0"},
    {"oBouncerAmmo", 8, 11, "Step_0 PreCreate_0"},
    {"oMissileAmmo", 8, 13, "Step_0 PreCreate_0"},
    {"oFlamerAmmo", 8, 12, "Step_0 PreCreate_0"},
    {"oTriggerParent", -1, -1, "Create_0 Step_0 Draw_0 PreCreate_0"},
    {"oSwitch", 13, 32, "PreCreate_0"},
    {"oWall", -1, 27, "PreCreate_0"},
    {"oWallSlippery", 15, 29, "PreCreate_0"},
    {"oWallSlope", -1, 31, "PreCreate_0"},
    {"oBridge", -1, 28, "PreCreate_0"},
    {"oNodeGenerator", -1, 27, "PreCreate_0"},
    {"oEnemyParent", 1, -1, "Create_0 Step_0 Other_40 Other_50 PreCreate_0"},
    {"oEnemyGrunt", 20, 16, "Create_0 PreCreate_0"},
    {"oEnemyDrone", 20, 17, "Create_0 Step_0 Draw_0 CleanUp_0 PreCreate_0"},
    {"oEnemyDroneProj", 5, 18, "Step_0 PreCreate_0"},
    {"oBossHead", 20, 19, "Create_0 Step_0 Draw_0 PreCreate_0"},
    {"oBossHand", -1, 21, "Create_0 Step_0 Other_7 Draw_0 PreCreate_0"},
    {"oBossShockwave", -1, 23, "Create_0 Step_0 PreCreate_0"},
    {"oPlatformParent", -1, -1, "Create_0 Step_0 Draw_0 CleanUp_0 PreCreate_0"},
    {"oElevator", 27, 35, "Create_0 PreCreate_0"},
    {"oDoor", 15, 36, "Create_0 Step_0 Draw_0 PreCreate_0"},
};

struct SpriteFact {
    const char* name;
    // The box edges are inclusive pixel positions, so a sprite 16 pixels wide that is filled to
    // both sides has left 0 and right 15.
    int w, h, ox, oy, left, top, right, bottom, frames;
    float speed;
};
// The rows stand in sprite index order, and several objects may share one: oWall and
// oNodeGenerator both use 27, sprWall. Go by the index and not by a similar name: oSwitch has
// sprite 32, which is the row Triggers, while sprSwitch is 33.
const SpriteFact kSprites[] = {
    {"sprPlayer", 16, 24, 8, 12, 0, 0, 15, 23, 1, 15},
    {"sprCompanion", 16, 16, 8, 8, 2, 2, 13, 13, 4, 15},
    {"sprCompShield", 32, 32, 0, 16, 4, 0, 12, 31, 1, 15},
    {"sprCompShieldAnim", 32, 32, 0, 16, 0, 0, 12, 31, 4, 15},
    {"sprCompProjectile", 8, 8, 4, 4, 0, 2, 7, 5, 1, 15},
    {"sprCompIcons", 96, 96, 48, 48, 0, 0, 95, 95, 4, 15},
    {"sprCompTarget", 5, 5, 2, 2, 0, 0, 4, 4, 10, 15},
    {"sprCompSonar", 96, 96, 48, 48, 0, 0, 95, 95, 5, 15},
    {"sprPeashooter", 24, 16, 12, 8, 1, 2, 21, 14, 1, 15},
    {"sprPeashooterClip", 16, 16, 8, 8, 4, 3, 10, 12, 1, 15},
    {"sprPlayerProjectile", 8, 8, 4, 4, 0, 2, 7, 5, 1, 15},
    {"sprPlayerProjectileBouncy", 8, 8, 4, 4, 1, 1, 6, 6, 1, 15},
    {"sprPlayerProjectileFlame", 12, 12, 6, 6, 1, 0, 9, 11, 1, 15},
    {"sprPlayerProjectileHoming", 8, 8, 4, 4, 0, 2, 7, 5, 1, 15},
    {"sprPlayerProjectileExpl", 32, 32, 16, 16, 1, 0, 30, 31, 5, 15},
    {"sprPlayerProjectileCrossh", 7, 7, 3, 3, 0, 0, 6, 6, 1, 15},
    {"sprEnemyGrunt", 16, 24, 8, 12, 0, 0, 15, 23, 1, 15},
    {"sprEnemyDrone", 24, 16, 12, 8, 0, 2, 23, 14, 1, 15},
    {"sprEnemyDroneProj", 8, 8, 4, 4, 0, 0, 7, 7, 1, 15},
    {"sprBossHead", 128, 128, 64, 64, 51, 20, 73, 127, 2, 15},
    {"sprBossHeadDed", 128, 128, 64, 64, 21, 2, 103, 127, 2, 15},
    {"sprBossArmSpawn", 128, 128, 64, 64, 13, 14, 113, 127, 3, 6},
    {"sprBossArmPunch", 128, 128, 64, 64, 13, 74, 53, 127, 2, 8},
    {"sprBossArmShockwave", 16, 16, 8, 15, 0, 6, 15, 15, 1, 8},
    {"sprite35", 64, 64, 0, 0, 0, 0, 0, 0, 1, 15},
    {"sprController", 16, 16, 0, 0, 1, 1, 14, 14, 1, 15},
    {"sprPixel", 1, 1, 0, 0, 0, 0, 0, 0, 1, 15},
    {"sprWall", 16, 16, 0, 0, 0, 0, 15, 15, 1, 15},
    {"sprWallBridge", 16, 16, 0, 0, 0, 0, 15, 15, 1, 15},
    {"sprWallSlippery", 16, 16, 0, 0, 0, 0, 15, 15, 1, 15},
    {"sprChequers", 64, 64, 0, 0, 0, 0, 63, 63, 1, 15},
    {"sprSlope", 32, 16, 0, 0, 0, 0, 31, 15, 1, 15},
    {"Triggers", 16, 16, 8, 8, 3, 5, 12, 10, 3, 15},
    {"sprSwitch", 64, 64, 0, 0, 0, 0, 0, 0, 1, 15},
    {"sprPathNode", 16, 16, 8, 8, 5, 5, 10, 10, 1, 15},
    {"sprElevator", 64, 24, 0, 8, 0, 8, 63, 23, 4, 15},
    {"sprDoor", 16, 48, 0, 0, 0, 0, 15, 47, 1, 15},
};

// The instances that carry creation code, in room order, with the code entry they run.
struct FixedInstance {
    // The object is a row of kObjects, so 14 is oSwitch and 28 is oElevator. The code is the
    // number of a code entry.
    int room, id, x, y, object, code;
};
// The order is that of the instances in the room, which is not the order of their ids: 100007
// comes before 100001. The code numbers rise by one per row and carry on where the object events
// end.
const FixedInstance kFixed[] = {
    {0, 100007, 528, 272, 14, 104}, {0, 100001, 496, 192, 28, 105}, {0, 100002, 672, 336, 28, 106},
    {0, 100011, 748, 296, 14, 107}, {0, 100013, 336, 160, 14, 108}, {1, 100055, 352, 192, 14, 109},
};

// Splits an event name at its underscore and gives the event type with its subtype: "Draw_73"
// becomes {8, 73}. An unknown prefix makes at() throw and a missing number makes stoi throw, so a
// typing error in the table ends the test instead of looking up a wrong event.
std::pair<int, int> EventOf(const std::string& name) {
    static const std::map<std::string, int> types = {{"Create", 0}, {"Step", 3}, {"Other", 7},
                                                     {"Draw", 8},   {"CleanUp", 12}, {"PreCreate", 14}};
    const size_t cut = name.find('_');
    return {types.at(name.substr(0, cut)), std::stoi(name.substr(cut + 1))};
}

// The fixture builds the file anew for each test and leaves it to the test to load chunks, so no
// test relies on what another one loaded.
class GameAssetTable : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so the bodies may take for
        // granted that file_ holds a built file.
        ASSERT_TRUE(gameasset::BuildGameAsset(QD_SOURCE_DIR "/src/game/assets", &file_, &error)) << error;
        // The loader's order: the header, the link record, the variables before the chunks.
        GeneralHeader_SetBytecodeVersion(file_[16 + asset::gen8::kBytecodeVersion]);
        GeneralHeader_SetNewerMode(true);  // major version 2
        CompiledLink_Load(Game_FillLinkRecord);
        CompiledLink_PrepareVariables();
    }
    // The whole file has to stay in memory while chunks are read, because the records inside them
    // are found by offsets counted from the start of the file, not of the chunk.
    std::vector<uint8_t> file_;
};

TEST_F(GameAssetTable, TheHeaderAndChunksAreThoseOfTheGame) {
    std::vector<std::string> tags;
    // Walks the chunks one after another. The first 8 bytes are the outer tag and length; after
    // them each chunk has a 4-byte tag, a 4-byte length and its body, so the next one begins 8 +
    // length further on. The loop condition keeps the reading of tag and length inside the file.
    for (size_t at = 8; at + 8 <= file_.size();) {
        uint32_t length = 0;
        memcpy(&length, file_.data() + at + 4, 4);
        // The tag has no terminating zero, so its length is given explicitly.
        tags.emplace_back(reinterpret_cast<const char*>(file_.data() + at), 4);
        at += 8 + length;
    }
    // The file carries no code or variable chunks: the bodies are compiled in, and SetUp gets the
    // variables from the link record.
    for (const char* absent : {"CODE", "VARI", "FUNC"})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), absent), 0) << absent;
    for (const char* present : {"GEN8", "OPTN", "SCPT", "SPRT", "FONT", "OBJT", "ROOM", "AGRP", "SHDR", "EMBI"})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), present), 1) << present;
    // The audio groups: the default group alone, by its name.
    for (size_t at = 8; at + 8 <= file_.size();) {
        uint32_t length = 0, count = 0, record = 0, name = 0;
        memcpy(&length, file_.data() + at + 4, 4);
        if (memcmp(file_.data() + at, "AGRP", 4) == 0) {
            // The count and the first record offset take 8 bytes, so a shorter body is refused
            // before the two are read.
            ASSERT_GE(length, 8u);
            memcpy(&count, file_.data() + at + 8, 4);
            // This is an offset from the start of the file. The record found there begins with
            // another such offset, which leads straight to the characters of the name, so two
            // steps are needed to reach the text. Both offsets are checked against the file size
            // before they are followed.
            memcpy(&record, file_.data() + at + 12, 4);
            EXPECT_EQ(count, 1u);
            ASSERT_LT(size_t(record) + 4, file_.size());
            memcpy(&name, file_.data() + record, 4);
            ASSERT_LT(size_t(name), file_.size());
            EXPECT_STREQ(reinterpret_cast<const char*>(file_.data() + name), "audiogroup_default");
        }
        at += 8 + length;
    }

    // The header's body starts at 16: 8 bytes of outer header and 8 of the chunk's own tag and
    // length. This holds only while GEN8 is the first chunk, and SetUp reads the bytecode version
    // on the same assumption.
    const uint8_t* gen8 = file_.data() + 16;
    // Takes an offset within the header's body. It copies the bytes instead of casting the
    // pointer, so the field need not be aligned.
    auto u32 = [&](uint32_t at) {
        uint32_t v;
        memcpy(&v, gen8 + at, 4);
        return v;
    };
    EXPECT_EQ(gen8[asset::gen8::kBytecodeVersion], 16);
    EXPECT_GE(int32_t(u32(asset::gen8::kMajorVersion)), 2);
    EXPECT_EQ(u32(asset::gen8::kWindowWidth), 960u);
    EXPECT_EQ(u32(asset::gen8::kWindowHeight), 540u);
    EXPECT_EQ(u32(asset::gen8::kInfoFlags), 0x30u);
    EXPECT_EQ(u32(asset::gen8::kSteamAppId), 0u);
    // The two rooms hold 49 + 11 = 60 instances; counted from 100000, the sixtieth id is 100059.
    EXPECT_GE(u32(asset::gen8::kLastInstanceId), 100059u);
}

TEST_F(GameAssetTable, ObjectsSpritesScriptsAndTheFont) {
    ASSERT_TRUE(ReadChunk(file_, "OBJT", Object_Load));
    ASSERT_EQ(Object_Count(), 30);
    // The first 15 code entries belong to scripts, so object events start at 15. The counter is
    // not reset between objects: Ctrl's seven events take 15 to 21, oCharacter's one takes 22 and
    // oPlayer's begin at 23.
    int code = 15;
    for (int i = 0; i < 30; ++i) {
        const ObjectFact& f = kObjects[i];
        const CObjectType* o = Object_Get(i);
        ASSERT_NE(o, nullptr) << i;
        EXPECT_STREQ(o->name, f.name);
        EXPECT_EQ(o->parentIndex, f.parent) << f.name;
        EXPECT_EQ(o->sprite, f.sprite) << f.name;
        EXPECT_EQ(o->mask, -1) << f.name;  // its sprite
        EXPECT_EQ(o->depth, 0);
        // Masks out three flags and expects just the visible one to remain, so an object that
        // became solid or persistent fails here. Other flag bits are not looked at.
        EXPECT_EQ(o->flags & (OBJECT_FLAG_VISIBLE | OBJECT_FLAG_SOLID | OBJECT_FLAG_PERSISTENT), OBJECT_FLAG_VISIBLE);
        EXPECT_FALSE(o->usesPhysics);
        std::istringstream events(f.events);
        int own = 0;
        for (std::string e; events >> e; ++code, ++own) {
            const auto [type, subtype] = EventOf(e);
            const CEvent* ev = o->FindOwnEvent(type, subtype);
            ASSERT_NE(ev, nullptr) << f.name << " " << e;
            ASSERT_NE(ev->code, nullptr) << f.name << " " << e;
            EXPECT_EQ(ev->code->codeIndex, code) << f.name << " " << e;
            EXPECT_EQ(std::string(kGameEntries[code].name), std::string("tkl_Object_") + f.name + "_" + e);
        }
        // Counts the events present in all the object's tables. The loop above finds a listed
        // event that is missing; this total finds one that exists without being listed.
        int total = 0;
        for (const ObjectEventTable& t : o->events)
            t.ForEach([&](int32_t, CEvent* e) { total += e->Present(); });
        EXPECT_EQ(total, own) << f.name;
    }
    // The table lists 89 events, and 15 + 89 = 104, which is the first creation code in kFixed. An
    // event added or dropped moves that number too.
    EXPECT_EQ(code, 104);

    ASSERT_TRUE(ReadChunk(file_, "SPRT", Sprite_Load));
    ASSERT_EQ(Sprite_Count(), 37);
    for (int i = 0; i < 37; ++i) {
        const SpriteFact& f = kSprites[i];
        const CSprite* s = Sprite_Get(i);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_STREQ(s->name, f.name);
        EXPECT_EQ(s->width, f.w) << f.name;
        EXPECT_EQ(s->height, f.h) << f.name;
        EXPECT_EQ(s->xOrigin, f.ox) << f.name;
        EXPECT_EQ(s->yOrigin, f.oy) << f.name;
        EXPECT_EQ(s->bboxLeft, f.left) << f.name;
        EXPECT_EQ(s->bboxTop, f.top) << f.name;
        EXPECT_EQ(s->bboxRight, f.right) << f.name;
        EXPECT_EQ(s->bboxBottom, f.bottom) << f.name;
        EXPECT_EQ(s->frameCount, f.frames) << f.name;
        EXPECT_EQ(s->playbackSpeed, f.speed) << f.name;
        EXPECT_EQ(s->speedType, 0) << f.name;
    }

    // Script_Load takes the parts of the chunk as separate arguments, so a lambda stands between
    // it and ReadChunk.
    ASSERT_TRUE(ReadChunk(file_, "SCPT", [](const ChunkContext& c) {
        return Script_Load(c.body, c.length, c.file, c.fileSize);
    }));
    const char* const scripts[] = {"___definitions", "sumthing", "debugDrawText", "drawRectangle", "isBetween",
                                   "round_n", "wrap", "approach", "ease", "kbGetKeyName", "arrayChain",
                                   "projectileCreate", "gpAnyButton", "pathGenerateNodes",
                                   "pathCheckForDuplicateNodes", "compChangeState", "projectileCreatePlayer"};
    ASSERT_EQ(Script_GetCount(), 17);
    for (int i = 0; i < 17; ++i) {
        const CScript* s = Script_Get(i);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_STREQ(s->name, scripts[i]);
        // Scripts 1 and 16 have no code entry. As script 1 takes no number, those after it lie one
        // lower than their own index: script 2 has entry 1 and script 15 has entry 14.
        const int expected = i == 0 ? 0 : (i == 1 || i == 16) ? -1 : i - 1;
        EXPECT_EQ(s->codeIndex, expected) << scripts[i];
        if (expected >= 0) {
            EXPECT_EQ(std::string(kGameEntries[expected].name), std::string("tkl_Script_") + scripts[i]);
        }
    }

    ASSERT_TRUE(ReadChunk(file_, "FONT", Font_Load));
    ASSERT_EQ(Font_Count(), 1);
    EXPECT_STREQ(Font_GetName(0), "fntDebug");
    CFontTK* font = Font_Get(0);
    EXPECT_EQ(font->size, 10);
    const FontGlyph* infinity = font->FindGlyph(0x221E);
    ASSERT_NE(infinity, nullptr);
    EXPECT_GT(infinity->width, 1);
    // Monospace: every printable glyph advances the same.
    for (uint32_t c : {'0', 'W', 'i', '.'}) EXPECT_EQ(font->GetAdvance(c), font->GetAdvance('M')) << char(c);
}

// The page holds every item, no two items touch (one clear pixel between them, so that filtering never
// blends a neighbour in), and the page is not much larger than its items: it costs its whole area in
// memory wherever it is loaded.
TEST_F(GameAssetTable, TheTexturePageHoldsEveryItemApartOnAPageNotMuchLargerThanThem) {
    // The game's one page image.
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto png = std::search(file_.begin(), file_.end(), std::begin(signature), std::end(signature));
    ASSERT_NE(png, file_.end());
    int pageW = 0, pageH = 0;
    // The length of the image is not known here, so the rest of the file is given as its size.
    ASSERT_TRUE(PNG_GetSize(&*png, size_t(file_.end() - png), &pageW, &pageH, false));
    struct Box {
        int x, y, w, h;
    };
    // Being static, the list can be used by the lambda below without a capture. It also outlives
    // the test, so it is cleared first in case the test runs more than once in a process.
    static std::vector<Box> items;
    items.clear();
    // The body is a count followed by that many file offsets. Each offset leads to a record of
    // eleven 16-bit numbers: the first four are the item's place and size on the page, the last is
    // the page index.
    ASSERT_TRUE(ReadChunk(file_, "TPAG", [](const ChunkContext& c) {
        uint32_t count;
        std::memcpy(&count, c.body, 4);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t at;
            std::memcpy(&at, c.body + 4 + 4 * i, 4);
            int16_t f[11];
            std::memcpy(f, c.file + at, sizeof f);
            if (f[10] != 0) return false;  // one page
            items.push_back({f[0], f[1], f[2], f[3]});
        }
        return true;
    }));
    // This is a loose lower bound: the frame counts in kSprites add up to 73.
    ASSERT_GT(items.size(), 37u);  // every sprite frame and the font
    long area = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const Box& a = items[i];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.w > 0 && a.h > 0 && a.x + a.w <= pageW && a.y + a.h <= pageH) << i;
        for (size_t j = i + 1; j < items.size(); ++j) {
            const Box& b = items[j];
            // The comparison is strict, which is what demands the clear pixel: an item at 0 with
            // width 16 ends before column 16, so a neighbour starting at 16 fails and one starting
            // at 17 passes. Being apart along one axis is enough.
            const bool apart = a.x + a.w < b.x || b.x + b.w < a.x || a.y + a.h < b.y || b.y + b.h < a.y;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
        // Each item is counted with one pixel of gap to its right and below, so 16 x 24 counts as
        // 17 x 25 = 425.
        area += long(a.w + 1) * (a.h + 1);
    }
    // The page may be at most a fifth larger than that sum. Multiplying before dividing keeps the
    // integer division from losing more than a fraction of one pixel.
    EXPECT_LE(long(pageW) * pageH, area * 6 / 5) << pageW << " x " << pageH;
}

// An image wider than the widths the packing tries gets a page of its own width, not a page of none.
TEST_F(GameAssetTable, AnImageWiderThanTheUsualPageGetsAPageItsOwnWidth) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::string dir = testing::TempDir() + "gameasset_wide_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so it is closed and its text written out at the end of this
    // statement, before the build reads the directory.
    std::ofstream(dir + "/game.txt") << "[GEN8]\nbytecode_version = 16\nmajor_version = 2\ngame_name = Wide\n"
                                        "window_width = 64\nwindow_height = 64\n\n[SPRT sprWide]\nsize = 4200 2\n";
    std::ofstream(dir + "/art.txt") << "[sprWide]\nframe\nrect 0 0 4200 2 ff0000\n";
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(gameasset::BuildGameAsset(dir, &file, &error)) << error;
    std::filesystem::remove_all(dir);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto png = std::search(file.begin(), file.end(), std::begin(signature), std::end(signature));
    ASSERT_NE(png, file.end());
    int pageW = 0, pageH = 0;
    ASSERT_TRUE(PNG_GetSize(&*png, size_t(file.end() - png), &pageW, &pageH, false));
    // The page is 24 pixels wider than the image: 4224 = 66 x 64 is the first multiple of 64 above
    // 4200.
    EXPECT_EQ(pageW, 4224);
    EXPECT_GE(pageH, 2);
}

TEST_F(GameAssetTable, RoomsAndTheirFixedInstances) {
    ASSERT_TRUE(ReadChunk(file_, "OBJT", Object_Load));
    ASSERT_TRUE(ReadChunk(file_, "ROOM", Room_Load));
    ASSERT_EQ(Room_Count(), 2);
    const int counts[2] = {49, 11};
    for (int r = 0; r < 2; ++r) {
        const CRoom* room = Room_Get(r);
        ASSERT_NE(room, nullptr);
        EXPECT_STREQ(room->name, r == 0 ? "room0" : "room1");
        EXPECT_EQ(room->width, 1024);
        EXPECT_EQ(room->height, 768);
        EXPECT_EQ(room->creationCode, nullptr);
        EXPECT_TRUE(room->enableViews);
        const RoomView& v = room->views[0];
        EXPECT_TRUE(v.visible);
        EXPECT_EQ(v.xview, 0);
        // The first room's view starts 360 down and is 180 high, so it ends at 540, inside the
        // room's 768.
        EXPECT_EQ(v.yview, r == 0 ? 360 : 0);
        // The view of 320 x 180 fills a port of 960 x 540, so one room pixel covers 3 x 3 pixels
        // of the port.
        EXPECT_EQ(v.wview, 320);
        EXPECT_EQ(v.hview, 180);
        EXPECT_EQ(v.wport, 960);
        EXPECT_EQ(v.hport, 540);
        EXPECT_EQ(v.hborder, 32);
        EXPECT_EQ(v.vborder, 32);
        EXPECT_EQ(v.object, -1);
        EXPECT_NE(room->layerListOffset, 0u);  // its layers: the instances and the backdrop
        ASSERT_TRUE(room->definition);
        ASSERT_EQ(int(room->definition->instances.size()), counts[r]);
    }

    // room0: how many of each object, and ids from 100000 to 100048.
    std::map<int, int> perObject;
    for (const RoomInstanceDefinition& d : Room_Get(0)->definition->instances) {
        ++perObject[d.objectIndex];
        EXPECT_GE(d.id, 100000);
        EXPECT_LE(d.id, 100048);
    }
    // The counts add up to the 49 instances of the room. The maps are compared whole, so an object
    // that is not listed here fails as well as a wrong count.
    const std::map<int, int> room0 = {{0, 1},  {2, 1},  {15, 21}, {18, 1}, {28, 2}, {14, 3}, {29, 1}, {9, 3},
                                      {10, 4}, {12, 3}, {11, 3},  {21, 2}, {22, 3}, {24, 1}};
    EXPECT_EQ(perObject, room0);
    perObject.clear();
    for (const RoomInstanceDefinition& d : Room_Get(1)->definition->instances) ++perObject[d.objectIndex];
    // Indexing the map adds a zero for an object that the room does not have, so absence can be
    // tested like a count.
    EXPECT_EQ(perObject[0], 0);  // no controller: nothing moves the player there
    EXPECT_EQ(perObject[2], 1);
    EXPECT_EQ(perObject[29], 1);
    EXPECT_EQ(perObject[14], 1);
    // Objects 9 to 12 are the four whose parent is oPickupParent. Their sum is fixed here, not the
    // mix.
    EXPECT_EQ(perObject[9] + perObject[10] + perObject[11] + perObject[12], 4);
    EXPECT_GT(perObject[15], 0);

    // The instances with creation code, in room order, and the door the last switches open.
    size_t next = 0;
    for (int r = 0; r < 2; ++r)
        for (const RoomInstanceDefinition& d : Room_Get(r)->definition->instances) {
            const CCode* code = Code_GetCode(d.creationCode);  // every definition has a slot; most hold none
            if (!code) continue;
            // Stops before kFixed is read past its end if more instances carry code than the table
            // lists. The check after the loops finds the opposite case, too few.
            ASSERT_LT(next, std::size(kFixed));
            const FixedInstance& f = kFixed[next++];
            EXPECT_EQ(r, f.room);
            EXPECT_EQ(d.id, f.id);
            EXPECT_EQ(d.x, f.x);
            EXPECT_EQ(d.y, f.y);
            EXPECT_EQ(d.objectIndex, f.object);
            EXPECT_EQ(code->codeIndex, f.code) << d.id;
        }
    EXPECT_EQ(next, std::size(kFixed));
    // Returns a pointer into the loaded room, or null for an id that is not there; both results
    // are checked before use. The doors need this search because they have no creation code and so
    // are not in kFixed.
    auto find = [](int room, int id) -> const RoomInstanceDefinition* {
        for (const RoomInstanceDefinition& d : Room_Get(room)->definition->instances)
            if (d.id == id) return &d;
        return nullptr;
    };
    const RoomInstanceDefinition* door0 = find(0, 100012);
    const RoomInstanceDefinition* door1 = find(1, 100054);
    ASSERT_TRUE(door0 && door1);
    EXPECT_EQ(door0->objectIndex, 29);
    EXPECT_EQ(door0->x, 288);
    EXPECT_EQ(door0->y, 144);
    EXPECT_EQ(door1->objectIndex, 29);
    EXPECT_EQ(door1->x, 400);
    EXPECT_EQ(door1->y, 208);
}

TEST_F(GameAssetTable, TheLinkRecordDefinesTheVariableSlots) {
    // Both counts are the same 87, for names used as globals, such as collList, and names used on
    // instances, such as pause, share one numbering.
    EXPECT_EQ(Variable_GlobalCount(), 87);
    EXPECT_EQ(Variable_InstanceCount(), 87);
    for (int k = 0; k < gamevar::kGameVariableCount; ++k)
        EXPECT_EQ(Variable_LookupSlotByName(GameVar_Name(k)), k) << GameVar_Name(k);
    // The loop above proves that names and slots agree with each other, which would still hold if
    // both were renumbered together. These fixed pairs pin the numbers themselves, from slot 0 to
    // the last one, 86.
    EXPECT_EQ(Variable_FindGlobalName("collList"), 0);
    EXPECT_EQ(Variable_FindGlobalName("mpGrid"), 1);
    EXPECT_EQ(Variable_LookupSlotByName("pause"), 57);
    EXPECT_EQ(Variable_LookupSlotByName("vspd"), 86);
}
}  // namespace
