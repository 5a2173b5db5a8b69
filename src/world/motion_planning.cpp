/*
 * Moves an instance one step towards a goal, either straight or by trying headings around the
 * goal's direction, and builds whole routes by repeating those same steps. The built-ins funnel
 * into Step and PlanPath, which read the arguments and choose the linear or the potential variant.
 * Route planning really moves the instance from spot to spot, records each one in the path and
 * relies on Restore to undo the movement on every way out. The potential variant reads its limits
 * from g_Potential, which is shared by all instances, so a change of settings affects every later
 * step and plan.
 */
#include "world/motion_planning.h"

#include "core/fresh_state.h"

#include <cfloat>
#include <cmath>

#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/path.h"

namespace {
// A stalled step is no failure at once: a blocked instance may turn on the spot, which adds no
// length, and get away on a later step. The planner gives up at the 101st repeat in a row.
constexpr int kMaxStalledIterations = 100;
PotentialSettings g_Potential;

// In double: far positions (an x of -2.1e38) would overflow a float's squares and make a step NaN.
double Distance(const CInstance* inst, float x, float y) {
    const double dx = double(x) - inst->x, dy = double(y) - inst->y;
    return std::sqrt(dx * dx + dy * dy);
}

// An angle into [0, 360) in one step; NaN and infinities give 0.
float Normalise(float a) {
    if (!std::isfinite(a)) return 0;
    // The remainder keeps the sign of the angle, so -90 stays -90 here and becomes 270 on the next
    // line.
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 rounds to exactly 360 in float, which has to become 0 to stay
    // in range.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

// The planners put the instance back where it was, position first, then direction.
struct Restore {
    CInstance* inst;
    float x, y, direction;
    // The instance must not be null. Position and direction are enough to save, because the step
    // functions set nothing else.
    explicit Restore(CInstance* i) : inst(i), x(i->x), y(i->y), direction(i->direction) {}
    ~Restore() {
        inst->SetPosition(x, y);
        inst->SetDirection(direction);
    }
};

// A path the planner starts afresh: straight and open, no points.
void StartPath(CPath* path) {
    // The fields are written directly, so Compute has to follow to bring the path in line with its
    // empty point list.
    path->control.clear();
    path->kind = 0;
    path->closed = false;
    path->Compute();
}

bool Usable(float v) { return std::isfinite(v); }
}  // namespace

const PotentialSettings& Motion_GetPotentialSettings() { return g_Potential; }
void Motion_ResetState() { State_MakeFresh(&g_Potential); }

// Room y grows downwards, so the angle from atan2 is mirrored. From (0,0) to (10,-10) it is -45
// and the result 45; to (10,10) it is 45 and the result 315. Equal x is settled without
// trigonometry, and two equal points give 0.
float Motion_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    const float a = float(std::atan2(double(dy), double(dx)) * 180.0 / M_PI);
    return a <= 0 ? -a : 360.0f - a;
}

// The flag counts only for target -3; for other targets it is ignored, so the object forms can
// pass any value.
bool Motion_IsFree(CInstance* inst, float x, float y, int32_t target, bool flag) {
    if (target == -3) return flag ? Command_PlaceEmpty(inst, x, y) : Command_PlaceFree(inst, x, y);
    return !Command_PlaceMeeting(inst, target, x, y);
}

// Nothing on the instance changes until every test has passed, so after false the caller can try
// the next heading from the same place.
bool Motion_TryDirection(float direction, CInstance* inst, float step, int32_t target, bool flag) {
    float e = std::fabs(Normalise(direction) - Normalise(inst->direction));
    // Takes the shorter way round: headings 350 and 10 differ by 340, which becomes 20.
    if (e > 180.0f) e = 360.0f - e;
    if (e > g_Potential.maxTurn) return false;
    const float r = direction * kPiSingle / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    // With the default look-ahead of 3 and a step of 4, the spots 12 and 4 units along the heading
    // must both be free. The sine is subtracted because y grows downwards.
    const float ahead = g_Potential.lookAhead * step;
    if (!Motion_IsFree(inst, inst->x + c * ahead, inst->y - s * ahead, target, flag)) return false;
    const float nx = inst->x + c * step, ny = inst->y - s * step;
    if (!Motion_IsFree(inst, nx, ny, target, flag)) return false;
    inst->SetDirection(direction);
    inst->SetPosition(nx, ny);
    return true;
}

// The result says that the goal lay within one step, not that the instance moved: a blocked spot
// leaves it in place and the return value is the same.
bool Motion_LinearStep(CInstance* inst, float x, float y, float step, int32_t target, bool flag) {
    if (inst->x == x && inst->y == y) return true;
    const double d = Distance(inst, x, y);
    float cx = x, cy = y;
    const bool reached = step >= d;
    if (!reached) {
        // From (0,0) towards (30,40) with a step of 10 the distance is 50, so the spot is (6,8).
        cx = float(inst->x + (double(x) - inst->x) * step / d);
        cy = float(inst->y + (double(y) - inst->y) * step / d);
    }
    if (Motion_IsFree(inst, cx, cy, target, flag)) {
        // The direction comes first because it is worked out from the old position; after the move
        // both points would be the same.
        inst->SetDirection(Motion_PointDirection(inst->x, inst->y, cx, cy));
        inst->SetPosition(cx, cy);
    }
    return reached;
}

// Returns true once the goal is within one step, even if its spot is taken. Otherwise it makes at
// most one move and returns false.
bool Motion_PotentialStep(CInstance* inst, float x, float y, float step, int32_t target, bool flag) {
    if (inst->x == x && inst->y == y) return true;
    if (step >= Distance(inst, x, y)) {
        if (Motion_IsFree(inst, x, y, target, flag)) {
            inst->SetDirection(Motion_PointDirection(inst->x, inst->y, x, y));
            inst->SetPosition(x, y);
        }
        return true;
    }
    const float g = Motion_PointDirection(inst->x, inst->y, x, y);
    // Headings fan out from the goal's direction, so the first that passes is the one nearest to
    // it, with the smaller angle tried first. Facing 0 with the goal at 180 and the default
    // settings, 30 is the first within the turn limit, at s = 150, so the instance curves round.
    for (float s = 0; s < 180.0f; s += g_Potential.turnStep) {
        if (Motion_TryDirection(g - s, inst, step, target, flag)) return false;
        if (Motion_TryDirection(g + s, inst, step, target, flag)) return false;
    }
    // No heading passed. Turning by the full limit gives the next call a different range of
    // headings to test.
    if (g_Potential.turnOnSpot) inst->SetDirection(inst->direction + g_Potential.maxTurn);
    return false;
}

bool Motion_LinearPath(CInstance* inst, int32_t pathIndex, float x, float y, float step, int32_t target, bool flag) {
    CPath* path = Path_Get(pathIndex);
    // A step that is not a positive finite number, or a goal that is not finite, would never arrive.
    if (!path || !(step > 0) || !Usable(step) || !Usable(x) || !Usable(y)) return false;
    // Declared after the checks, so a refused call touches neither the instance nor the path.
    Restore restore(inst);
    StartPath(path);
    for (;;) {
        // From x 0 to 25 with a step of 10 the points are 0, 10, 20 and then the goal, 25.
        path->AddPoint(inst->x, inst->y, 100);
        const float px = inst->x, py = inst->y;
        if (Motion_LinearStep(inst, x, y, step, target, flag)) {
            path->AddPoint(x, y, 100);
            return true;
        }
        // A straight step that did not move would fail the same way again, so planning stops. The
        // points so far stay in the path.
        if (inst->x == px && inst->y == py) return false;
    }
}

bool Motion_PotentialPath(CInstance* inst, int32_t pathIndex, float x, float y, float step, float factor,
                          int32_t target, bool flag) {
    CPath* path = Path_Get(pathIndex);
    // The comparisons are negated so that NaN is refused too.
    if (!path || !(factor >= 1) || !(step > 0) || !Usable(step) || !Usable(factor) || !Usable(x) || !Usable(y))
        return false;
    Restore restore(inst);
    // The factor bounds the detour: a goal 200 away with a factor of 4 allows a route of 800.
    const double far = Distance(inst, x, y) * factor;
    // Capped, because a double beyond the float range cannot be converted to a meaningful float.
    const float limit = far < double(FLT_MAX) ? float(far) : FLT_MAX;
    StartPath(path);
    path->AddPoint(inst->x, inst->y, 100);
    // No path length equals -1, so the first pass never counts as stalled.
    float previous = -1;
    int stalled = 0;
    while (!Motion_PotentialStep(inst, x, y, step, target, flag)) {
        path->AddPoint(inst->x, inst->y, 100);
        const float length = path->length;
        if (length > limit) return false;
        stalled = length == previous ? stalled + 1 : 0;
        if (stalled > kMaxStalledIterations) return false;
        previous = length;
    }
    path->AddPoint(x, y, 100);
    return true;
}

// Raising low values to 1 also keeps the loop in Motion_PotentialStep finite, since a turnStep of
// 0 would never advance it.
void Motion_PotentialSettings(float maxTurn, float turnStep, float lookAhead, bool turnOnSpot) {
    auto atLeastOne = [](float v) { return v >= 1.0f ? v : 1.0f; };  // NaN gives 1 too
    g_Potential.maxTurn = atLeastOne(maxTurn);
    g_Potential.turnStep = atLeastOne(turnStep);
    g_Potential.lookAhead = atLeastOne(lookAhead);
    g_Potential.turnOnSpot = turnOnSpot;
}


// ---------------------------------------------------------------- built-ins
namespace {

// Without a calling instance the result is still set, to 0.
void Step(RValue& result, CInstance* self, int argc, RValue* args, bool potential, bool object) {
    CInstance* inst = Instance_Of(self);
    const float x = BuiltinArgs{args, argc}.Float(), y = BuiltinArgs{args, argc}.At(1).Float(), step = BuiltinArgs{args, argc}.At(2).Float();
    const int32_t target = object ? BuiltinArgs{args, argc}.At(3).Int() : -3;
    const bool flag = object ? true : BuiltinArgs{args, argc}.At(3).Bool();
    bool reached = false;
    if (inst)
        reached = potential ? Motion_PotentialStep(inst, x, y, step, target, flag)
                            : Motion_LinearStep(inst, x, y, step, target, flag);
    RValue_SetReal(&result, reached ? 1 : 0);
}

// The path-writing planners check the path first and leave the result unset when it is missing.
bool PathChecked(int32_t path) {
    if (Path_Exists(path)) return true;
    Error_Report("Trying to assign to a non-existing path.", false);
    return false;
}

// The linear planner takes the goal and the step (arguments 1 to 3), the potential one a factor besides;
// the object form's last argument is the object to avoid, the other form's whether to avoid any.
void PlanPath(RValue& result, CInstance* self, int argc, RValue* args, bool potential, bool object) {
    const int32_t path = BuiltinArgs{args, argc}.Int();
    if (!PathChecked(path)) return;
    CInstance* inst = Instance_Of(self);
    // The potential form has its factor at index 4, which pushes the last argument to 5.
    const int last = potential ? 5 : 4;
    const int32_t target = object ? BuiltinArgs{args, argc}.At(last).Int() : -3;
    const bool flag = object ? true : BuiltinArgs{args, argc}.At(last).Bool();
    bool ok = false;
    if (inst) {
        const float x = BuiltinArgs{args, argc}.At(1).Float(), y = BuiltinArgs{args, argc}.At(2).Float();
        const float step = BuiltinArgs{args, argc}.At(3).Float();
        ok = potential ? Motion_PotentialPath(inst, path, x, y, step, BuiltinArgs{args, argc}.At(4).Float(), target, flag)
                       : Motion_LinearPath(inst, path, x, y, step, target, flag);
    }
    RValue_SetReal(&result, ok ? 1 : 0);
}
}  // namespace

// In these wrappers the first flag picks the potential variant and the second the object form.
QD_BUILTIN(F_MpLinearStep) { Step(result, self, argc, args, false, false); }
QD_BUILTIN(F_MpLinearStepObject) {
    Step(result, self, argc, args, false, true);
}
QD_BUILTIN(F_MpPotentialStep) {
    Step(result, self, argc, args, true, false);
}
QD_BUILTIN(F_MpPotentialStepObject) {
    Step(result, self, argc, args, true, true);
}
QD_BUILTIN(F_MpLinearPath) { PlanPath(result, self, argc, args, false, false); }
QD_BUILTIN(F_MpLinearPathObject) {
    PlanPath(result, self, argc, args, false, true);
}
QD_BUILTIN(F_MpPotentialPath) {
    PlanPath(result, self, argc, args, true, false);
}
QD_BUILTIN(F_MpPotentialPathObject) {
    PlanPath(result, self, argc, args, true, true);
}
QD_BUILTIN(F_MpPotentialSettings) {
    Motion_PotentialSettings(BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Float(), BuiltinArgs{args, argc}.At(3).Bool());
}
