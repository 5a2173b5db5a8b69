/*
 * Changes an instance's position or velocity on request: sliding in unit steps up to or out of a
 * collision, bouncing, heading for a point, snapping, wrapping and jumping to a random free spot.
 * The built-ins look up the calling instance, convert the arguments and call a Command function,
 * and most of those hand on to a Do helper. A null instance is dropped there, so most built-ins
 * pass it on unchecked. Nothing is kept between calls: the helpers read the instance's fields and
 * write through its setters. Wrapping and random placement also need a running room and do nothing
 * without one.
 */
#include "world/movement.h"

#include <climits>
#include <cmath>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/game_random.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/room.h"

namespace {
struct Unit {
    float dx, dy;
};
// 0 degrees points right, 90 up (room y grows downwards).
Unit UnitOf(float degrees) {
    const float r = degrees * kPiSingle / 180.0f;
    return Unit{float(std::cos(double(r))), float(-std::sin(double(r)))};
}

bool Free(CInstance* inst, float x, float y, bool all) {
    return all ? Command_PlaceEmpty(inst, x, y) : Command_PlaceFree(inst, x, y);
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
float RoundEven(float v) { return float(std::nearbyint(double(v))); }

// Each spot is tested before it is taken, so the instance ends on the last free one, short of the
// contact. One that already collides at the start is not moved.
void DoMoveContact(CInstance* inst, float direction, float maxDistance, bool all) {
    if (!inst) return;
    const int32_t n = Movement_StepCount(maxDistance);
    const Unit u = UnitOf(direction);
    if (!Free(inst, inst->x, inst->y, all)) return;
    for (int32_t i = 0; i < n; ++i) {
        const float nx = inst->x + u.dx, ny = inst->y + u.dy;
        // Where a step no longer moves a float (far out), every later step would test the same place.
        if ((nx == inst->x && ny == inst->y) || !Free(inst, nx, ny, all)) break;
        inst->SetPosition(nx, ny);
    }
}

// The reverse of DoMoveContact: it starts only from a collision and moves before it tests. If the
// steps run out first, the instance stays where the last one left it.
void DoMoveOutside(CInstance* inst, float direction, float maxDistance, bool all) {
    if (!inst) return;
    const int32_t n = Movement_StepCount(maxDistance);
    const Unit u = UnitOf(direction);
    if (Free(inst, inst->x, inst->y, all)) return;
    for (int32_t i = 0; i < n; ++i) {
        const float nx = inst->x + u.dx, ny = inst->y + u.dy;
        if (nx == inst->x && ny == inst->y) break;  // the step no longer moves a float
        inst->SetPosition(nx, ny);
        if (Free(inst, inst->x, inst->y, all)) break;
    }
}

// The simple form reverses velocity components; the advanced form estimates the surface's slope
// from the free headings around the instance and mirrors the direction on it.
void DoMoveBounce(CInstance* inst, bool advanced, bool all) {
    if (!inst) return;
    bool movedBack = false;
    if (!Free(inst, inst->x, inst->y, all)) {
        // An instance that already overlaps goes back to its previous position, and the tests
        // below run from there.
        inst->SetPosition(inst->xprevious, inst->yprevious);
        movedBack = true;
    }
    const float x0 = inst->x, y0 = inst->y;
    if (!advanced) {
        // The axes are tested apart to find which side is blocked. If both are free but the
        // diagonal is not, a corner was hit and both components reverse; if all three are free,
        // the velocity stays.
        const bool h = Free(inst, x0 + inst->hspeed, y0, all);
        const bool v = Free(inst, x0, y0 + inst->vspeed, all);
        const bool d = Free(inst, x0 + inst->hspeed, y0 + inst->vspeed, all);
        if (!h && v) {
            inst->SetHspeed(-inst->hspeed);
        } else if (!h && !v) {
            inst->SetHspeed(-inst->hspeed);
            inst->SetVspeed(-inst->vspeed);
        } else if (h && !v) {
            inst->SetVspeed(-inst->vspeed);
        } else if (!d) {
            inst->SetHspeed(-inst->hspeed);
            inst->SetVspeed(-inst->vspeed);
        }
        return;
    }
    // The base angle is a multiple of 10: 47 becomes 50, while 45 becomes 40 because 4.5 rounds to
    // 4.
    const float d0 = RoundEven(inst->direction / 10.0f) * 10.0f;
    const float speed = inst->speed;
    bool failed = false;
    // Probes 10 degrees apart on one side of the base angle; the last angle tried, and whether a free
    // one was found.
    auto probe = [&](float sign, float* last) {
        // 35 probes reach 350 degrees round, every multiple but the base angle itself.
        for (int k = 1; k <= 35; ++k) {
            const float a = d0 + sign * 10.0f * float(k);
            *last = a;
            const Unit u = UnitOf(a);
            if (Free(inst, x0 + u.dx * speed, y0 + u.dy * speed, all)) return true;
            // Shared by both sides, so one blocked probe on either is enough to cause a bounce.
            failed = true;
        }
        return false;
    };
    float down = d0, up = d0;
    probe(-1.0f, &down);
    const bool upFree = probe(1.0f, &up);
    // Both neighbouring headings were free and the instance was not moved back, so there is
    // nothing to bounce off.
    if (upFree && !failed && !movedBack) return;
    // Heading 30 into an upright wall, with 90 and -90 as the first free angles, gives 90 - 90 +
    // 180 - 30 = 150, the mirrored heading. With no free angle the two ends cancel out and the
    // result is the base angle turned by 180.
    inst->SetDirection(up + down + 180.0f - d0);
}

// The offset to the point serves as a velocity for the sake of its direction. The speed has to be
// set last, since an offset of 30 and 40 would by itself mean a speed of 50.
void DoMoveTowardsPoint(CInstance* inst, float x, float y, float speed) {
    if (!inst) return;
    inst->SetHspeed(x - inst->x);
    inst->SetVspeed(y - inst->y);
    inst->SetSpeed(speed);
}

// A snap that is not above 0 leaves its axis alone, which also avoids a division by zero. With a
// snap of 16, 47 goes to 48 and 40 goes to 32, as 2.5 rounds to 2. No collision test is made.
void DoMoveSnap(CInstance* inst, float hsnap, float vsnap) {
    if (!inst) return;
    const float x = hsnap > 0 ? RoundEven(inst->x / hsnap) * hsnap : inst->x;
    const float y = vsnap > 0 ? RoundEven(inst->y / vsnap) * vsnap : inst->y;
    inst->SetPosition(x, y);
}
}  // namespace

int32_t Movement_StepCount(float maxDistance) {
    // NaN has to be caught first: it fails both later comparisons and would reach the integer
    // conversion.
    if (maxDistance != maxDistance) return 0;
    // Only 0 and below mean 1000 steps; a small positive distance such as 0.4 rounds to no step at
    // all.
    if (maxDistance <= 0) return 1000;
    const double r = std::nearbyint(double(maxDistance));
    return r >= double(INT32_MAX) ? INT32_MAX : int32_t(r);
}

void Command_WrapAroundRoom(CInstance* inst, bool horizontal, bool vertical) {
    const CRoom* room = Room_Running();
    if (!inst || !room) return;
    int32_t sw = 0, sh = 0;
    if (const CSprite* s = Sprite_Get(inst->sprite_index)) {
        sw = s->width;
        sh = s->height;
    }
    const float w = float(sw) * inst->image_xscale, h = float(sh) * inst->image_yscale;
    const float W = float(room->width), H = float(room->height);
    float x = inst->x, y = inst->y;
    if (horizontal) {
        // In a room 640 wide, a sprite 32 wide moving left at -5 goes to 667, beyond the right
        // edge. It is not wrapped back on the next call, because the right-hand test asks for
        // movement to the right.
        if (inst->hspeed < 0 && x < 0) x = W + x + w;
        else if (inst->hspeed > 0 && x >= W) x = x - W - w;
    }
    if (vertical) {
        if (inst->vspeed < 0 && y < 0) y = H + y + h;
        else if (inst->vspeed > 0 && y >= H) y = y - H - h;
    }
    if (x != inst->x || y != inst->y) inst->SetPosition(x, y);
}

void Command_MoveContact(CInstance* inst, float dir, float maxdist, bool all) { DoMoveContact(inst, dir, maxdist, all); }
void Command_MoveOutside(CInstance* inst, float dir, float maxdist, bool all) { DoMoveOutside(inst, dir, maxdist, all); }
void Command_MoveBounce(CInstance* inst, bool advanced, bool all) { DoMoveBounce(inst, advanced, all); }
void Command_MoveSnap(CInstance* inst, float h, float v) { DoMoveSnap(inst, h, v); }
void Command_MoveTowardsPoint(CInstance* inst, float x, float y, float speed) { DoMoveTowardsPoint(inst, x, y, speed); }

// ---------------------------------------------------------------- built-ins
namespace {
}  // namespace

QD_BUILTIN(F_MoveTowardsPoint) {
    Command_MoveTowardsPoint(Instance_Of(self), BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Float());
}
QD_BUILTIN(F_MoveSnap) {
    Command_MoveSnap(Instance_Of(self), BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float());
}
// Whether the start spot is free decides between sliding to a contact and sliding out of one. The
// distance of -1 stands for 1000 steps. The null check is needed here because the position is read
// before any command runs.
QD_BUILTIN(F_MoveContact) {
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    const float dir = BuiltinArgs{args, argc}.Float();
    if (Command_PlaceFree(inst, inst->x, inst->y))
        Command_MoveContact(inst, dir, -1, false);
    else
        Command_MoveOutside(inst, dir, -1, false);
}
QD_BUILTIN(F_MoveContactSolid) {
    Command_MoveContact(Instance_Of(self), BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), false);
}
QD_BUILTIN(F_MoveContactAll) {
    Command_MoveContact(Instance_Of(self), BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), true);
}
QD_BUILTIN(F_MoveOutsideSolid) {
    Command_MoveOutside(Instance_Of(self), BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), false);
}
QD_BUILTIN(F_MoveOutsideAll) {
    Command_MoveOutside(Instance_Of(self), BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), true);
}
QD_BUILTIN(F_MoveBounceSolid) {
    Command_MoveBounce(Instance_Of(self), BuiltinArgs{args, argc}.Bool(), false);
}
QD_BUILTIN(F_MoveBounceAll) {
    Command_MoveBounce(Instance_Of(self), BuiltinArgs{args, argc}.Bool(), true);
}

void Command_MoveRandom(CInstance* inst, int32_t hsnap, int32_t vsnap, int attempts) {
    const CRoom* room = Room_Running();
    if (!inst || !room) return;
    auto near = [](float v) { return int32_t(std::lrint(double(v))); };
    int32_t x1 = 0, x2 = room->width, y1 = 0, y2 = room->height;
    if (inst->sprite_index >= 0 || inst->mask_index >= 0) {
        const InstanceBox& b = Instance_Box(inst);
        // These bounds keep the whole box in the room. With x at 100, a box from 84 to 115 and a
        // room 640 wide, x may run from 16 to 625.
        x1 = near(inst->x - float(b.left));
        x2 = near(float(room->width) + inst->x - float(b.right));
        y1 = near(inst->y - float(b.top));
        y2 = near(float(room->height) + inst->y - float(b.bottom));
    }
    // An empty range (a box as wide as the room) takes its bound: there is nothing to draw from.
    auto pick = [](int32_t from, int32_t to, int32_t snap) {
        // Taken in 64 bits, since the difference of two int32 values can overflow.
        const int64_t span = std::llabs(int64_t(to) - from);
        const int32_t draw = span == 0 ? 0 : Random_Int(int32_t(span > INT32_MAX ? INT32_MAX : span));
        float g = float(int64_t(from) + draw);
        // Rounds down to the snap grid: 47 with a snap of 16 gives 32.
        if (snap > 0) g = float(snap) * std::floor(g / float(snap));
        return g;
    };
    // Each try draws x and then y, so changing that order changes the places a given random
    // sequence produces. If every try meets a solid, the instance stays where it was.
    for (int tries = 0; tries < attempts; ++tries) {
        const float gx = pick(x1, x2, hsnap), gy = pick(y1, y2, vsnap);
        if (Command_PlaceFree(inst, gx, gy)) {
            inst->SetPosition(gx, gy);
            return;
        }
    }
}

QD_BUILTIN(F_MoveRandom) {
    const int32_t hsnap = BuiltinArgs{args, argc}.Int(), vsnap = BuiltinArgs{args, argc}.At(1).Int();
    Command_MoveRandom(Instance_Of(self), hsnap, vsnap, 100);
}
