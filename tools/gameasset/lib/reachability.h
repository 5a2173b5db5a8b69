// Whether a level can be completed by the game's player, who walks left and right but cannot jump or
// fall: it stands on walls, bridges and elevators, stops where the ground under its whole width ends or
// a solid blocks it, and changes height only when an elevator it stands on moves. The companion presses
// a switch for it when the switch is in the player's view (320 x 180 around the player) and within 150
// pixels of grid path (16-pixel cells, walls blocked) of the player. A switch moves its elevator to the
// other point or opens its door (48 pixels upward).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gameasset {

enum class PieceKind { Wall, Bridge, Elevator, Door, Switch, Pickup, Boss, Other };

// One placed instance with its collision box in room pixels (inclusive).
struct LevelPiece {
    PieceKind kind = PieceKind::Other;
    int32_t id = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int32_t device = -1;             // a switch: the id of the elevator or door it works
    int moveX = 0, moveY = 0;        // an elevator: its second point minus its first
};

struct Reachability {
    std::vector<int32_t> unreachedPickups;   // ids
    std::vector<int32_t> unpressedSwitches;  // ids
    bool bossTouched = true;                 // true when the level has no boss
    bool doorBehindBoss = true;              // a door stands between the boss and where the player came in
    bool Complete() const {
        return unreachedPickups.empty() && unpressedSwitches.empty() && bossTouched && doorBehindBoss;
    }
    std::string Describe() const;
};

// Explores every state of the level from the player's start (x, y: the player instance's position,
// origin at its centre; its box is 16 x 24).
Reachability ExploreLevel(const std::vector<LevelPiece>& pieces, int playerX, int playerY, int roomWidth,
                          int roomHeight);

}  // namespace gameasset
