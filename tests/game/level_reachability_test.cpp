// Both levels of the game's asset file can be completed by a player who cannot jump or fall: every pickup
// and switch is reached, and the boss head is touched from a floor with a door behind the player.
#include <gtest/gtest.h>

#include <map>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "gameasset/lib/reachability.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "support/subsystem_reset.h"
#include "support/world_fixture.h"
#include "world/object_type.h"
#include "world/room.h"

using gameasset::LevelPiece;
using gameasset::PieceKind;

namespace {
// What the rooms' instance creation codes wire up: switch -> device, elevator -> its second point.
const std::map<int32_t, int32_t> kDevices = {{100007, 100001}, {100011, 100002}, {100013, 100012}, {100055, 100054}};
const std::map<int32_t, std::pair<int, int>> kElevatorMoves = {{100001, {0, 144}}, {100002, {96, 0}}};

PieceKind KindOf(int32_t object) {
    switch (object) {
    case 15: case 16: return PieceKind::Wall;
    case 18: return PieceKind::Bridge;
    case 28: return PieceKind::Elevator;
    case 29: return PieceKind::Door;
    case 14: return PieceKind::Switch;
    case 9: case 10: case 11: case 12: return PieceKind::Pickup;
    case 24: return PieceKind::Boss;
    default: return PieceKind::Other;
    }
}

class LevelReachability : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        std::string error;
        ASSERT_TRUE(gameasset::BuildGameAsset(QD_SOURCE_DIR "/src/game/assets", &file_, &error)) << error;
        GeneralHeader_SetBytecodeVersion(file_[16 + asset::gen8::kBytecodeVersion]);
        GeneralHeader_SetNewerMode(true);
        CompiledLink_Load(Game_FillLinkRecord);
        ASSERT_TRUE(ReadChunk(file_, "SPRT", Sprite_Load));
        ASSERT_TRUE(ReadChunk(file_, "OBJT", Object_Load));
        ASSERT_TRUE(ReadChunk(file_, "ROOM", Room_Load));
    }

    gameasset::Reachability Explore(int room, int32_t unwiredSwitch = -1) {
        std::vector<LevelPiece> pieces;
        int px = -1, py = -1;
        for (const RoomInstanceDefinition& d : Room_Get(room)->definition->instances) {
            if (d.objectIndex == 2) px = d.x, py = d.y;
            const PieceKind kind = KindOf(d.objectIndex);
            if (kind == PieceKind::Other) continue;
            const CSprite* s = Sprite_Get(Object_Get(d.objectIndex)->sprite);
            LevelPiece p;
            p.kind = kind;
            p.id = d.id;
            p.left = d.x + int((s->bboxLeft - s->xOrigin) * d.xscale);
            p.right = d.x + int((s->bboxRight + 1 - s->xOrigin) * d.xscale) - 1;
            p.top = d.y + int((s->bboxTop - s->yOrigin) * d.yscale);
            p.bottom = d.y + int((s->bboxBottom + 1 - s->yOrigin) * d.yscale) - 1;
            if (kDevices.count(d.id) && d.id != unwiredSwitch) p.device = kDevices.at(d.id);
            if (kElevatorMoves.count(d.id)) p.moveX = kElevatorMoves.at(d.id).first, p.moveY = kElevatorMoves.at(d.id).second;
            pieces.push_back(p);
        }
        EXPECT_GE(px, 0) << "no player";
        return gameasset::ExploreLevel(pieces, px, py, Room_Get(room)->width, Room_Get(room)->height);
    }
    std::vector<uint8_t> file_;
};

TEST_F(LevelReachability, Room0IsCompleteWithTheBossBehindItsDoor) {
    const gameasset::Reachability r = Explore(0);
    EXPECT_TRUE(r.Complete()) << r.Describe();
    // The way through needs each switch: without the first elevator's, the rest of the level is out of
    // reach; without the door's, so is the boss.
    const gameasset::Reachability noLift = Explore(0, 100007);
    EXPECT_GE(noLift.unreachedPickups.size(), 8u) << noLift.Describe();
    const gameasset::Reachability noDoor = Explore(0, 100013);
    EXPECT_FALSE(noDoor.bossTouched);
    EXPECT_TRUE(noDoor.unreachedPickups.empty()) << noDoor.Describe();
}

TEST_F(LevelReachability, Room1IsComplete) {
    const gameasset::Reachability r = Explore(1);
    EXPECT_TRUE(r.Complete()) << r.Describe();
}

// The walker itself: a gap stops it, an elevator carries it, a closed door blocks it until its switch.
TEST(Walker, GapsDoorsAndElevators) {
    auto wall = [](int id, int l, int t, int r, int b) {
        LevelPiece p;
        p.kind = PieceKind::Wall, p.id = id, p.left = l, p.top = t, p.right = r, p.bottom = b;
        return p;
    };
    auto pickup = [](int id, int x, int y) {
        LevelPiece p;
        p.kind = PieceKind::Pickup, p.id = id, p.left = x - 4, p.top = y - 4, p.right = x + 3, p.bottom = y + 3;
        return p;
    };
    // Floor 0..95 and 160..255 at 200, a gap between; a pickup beyond the gap.
    std::vector<LevelPiece> level = {wall(1, 0, 200, 95, 215), wall(2, 160, 200, 255, 215), pickup(10, 200, 190)};
    gameasset::Reachability r = gameasset::ExploreLevel(level, 20, 188, 320, 320);
    EXPECT_EQ(r.unreachedPickups, std::vector<int32_t>{10});

    // An elevator in the gap that a switch moves is not enough while it sits at the wrong height...
    LevelPiece lift;
    lift.kind = PieceKind::Elevator, lift.id = 5, lift.left = 96, lift.top = 100, lift.right = 159, lift.bottom = 115;
    lift.moveX = 0, lift.moveY = 100;
    LevelPiece sw;
    sw.kind = PieceKind::Switch, sw.id = 6, sw.left = 120, sw.top = 160, sw.right = 127, sw.bottom = 167, sw.device = 5;
    level.push_back(lift);
    r = gameasset::ExploreLevel(level, 20, 188, 320, 320);
    EXPECT_EQ(r.unreachedPickups, std::vector<int32_t>{10});
    // ...but its switch brings it down to the floor and the player walks over it.
    level.push_back(sw);
    r = gameasset::ExploreLevel(level, 20, 188, 320, 320);
    EXPECT_TRUE(r.Complete()) << r.Describe();

    // A closed door on the far floor keeps the pickup out of reach until a switch opens it.
    LevelPiece door;
    door.kind = PieceKind::Door, door.id = 7, door.left = 176, door.top = 152, door.right = 191, door.bottom = 199;
    level.push_back(door);
    r = gameasset::ExploreLevel(level, 20, 188, 320, 320);
    EXPECT_EQ(r.unreachedPickups, std::vector<int32_t>{10});
    sw.id = 8, sw.device = 7, sw.left = 140, sw.right = 147;
    level.push_back(sw);
    r = gameasset::ExploreLevel(level, 20, 188, 320, 320);
    EXPECT_TRUE(r.Complete()) << r.Describe();
}
}  // namespace
