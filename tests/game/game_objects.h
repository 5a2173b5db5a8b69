// The built-in game's object indices, as its asset file numbers them: one list for every test of the game.
#pragma once
#include <cstdint>

namespace game_objects {
constexpr int32_t kCtrl = 0, kPlayer = 2, kCompanion = 3, kCompShield = 4, kParProjectile = 5, kCompProjectile = 6,
                  kShot = 7, kPeashooter = 9, kBouncerAmmo = 10, kMissileAmmo = 11, kFlamerAmmo = 12, kSwitch = 14,
                  kWall = 15, kNodeGenerator = 19, kGrunt = 21, kDrone = 22, kDroneProj = 23, kBossHead = 24,
                  kBossHand = 25, kShockwave = 26, kPlatformParent = 27, kElevator = 28, kDoor = 29;
}  // namespace game_objects
