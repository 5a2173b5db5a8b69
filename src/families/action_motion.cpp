// The actions that move or change the calling instance: motion, paths and steps, creating and destroying
// instances, sprite settings, alarms and time lines.
#include <cstring>

#include "core/error_report.h"
#include "core/game_random.h"
#include "families/action_functions.h"
#include "families/action_relative.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/motion_planning.h"
#include "world/object_type.h"
#include "world/path_follow.h"

namespace {
// Implements the built-in functions that move, draw, create, change or time the calling instance,
// and offers them to the rest of the program as a table of names. A handler takes its arguments in
// order through BuiltinArgs, finds the caller with Instance_Of, and then sets the instance's state
// itself or hands the work to a world command. Many of them quietly do nothing when there is no
// instance. The shared state is the relative flag: F_ActionSetRelative sets it, and later actions
// consult it through Event_RelativeOn, Action_Relative or ActionPoint, so it has to be set before
// the action it should affect.
constexpr int32_t kAllInstances = -3;
// Valid alarm numbers run from 0 to 11; F_ActionSetAlarm ignores others before they reach the
// instance.
constexpr int32_t kAlarmCount = 12;

// ---- motion ----
QD_BUILTIN(F_ActionSetRelative) { Event_SetRelative(BuiltinArgs{args, argc}.Bool()); }

// The nine keypad directions, bottom row first; position 4 is the stop key.
constexpr float kKeypadDirection[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
// Index into the nine-character key string, so "000010000" selects stop alone. The 0 stored for it
// in the direction table is only a filler, because the speed is zeroed afterwards.
constexpr int kStopKey = 4;

QD_BUILTIN(F_ActionMove) {
    BuiltinArgs a{args, argc};
    const char* keys = a.Text();
    const float speed = a.Float();
    CInstance* inst = Instance_Of(self);
    // Exactly nine characters are required because the draw below indexes both the string and the
    // direction table. This test comes before the instance test, so a bad string is reported even
    // when there is no instance.
    if (!keys || std::strlen(keys) != 9) {
        Error_Report("Wrong argument to action_move().", false);
        return;
    }
    // At least one '1' must be present, otherwise the draw loop below would never end.
    if (!inst || !std::strchr(keys, '1')) return;
    inst->SetSpeed(Action_Relative(speed, inst->speed));
    int key;
    // Redraws until a selected key comes up, which gives each selected key the same chance:
    // "100000001" yields 225 or 45 equally often. The number of random draws used therefore varies
    // from call to call.
    do key = Random_Int(9);
    while (keys[key] != '1');
    inst->SetDirection(kKeypadDirection[key]);
    // Runs last so that stop wins over the speed set above, even in relative mode, where that
    // speed had the old one added to it.
    if (key == kStopKey) inst->SetSpeed(0);
}

QD_BUILTIN(F_ActionSetMotion) {
    BuiltinArgs a{args, argc};
    const float direction = a.Float(), speed = a.Float();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    // In relative mode the pair goes to AddMotion as one motion; direction and speed are not each
    // added to the instance's own values.
    if (Event_RelativeOn()) {
        inst->AddMotion(direction, speed);
        return;
    }
    inst->SetDirection(direction);
    inst->SetSpeed(speed);
}

namespace {
// The actions that set one value of the instance through its setter (added to the value in relative mode).
template <float CInstance::*Field, void (CInstance::*Setter)(float)>
void SetRelative(CInstance* self, int argc, RValue* args) {
    // The field to read and the setter to call are fixed at compile time by the template
    // arguments. With hspeed 4 and an argument of -1, relative mode calls SetHspeed(3), and
    // otherwise SetHspeed(-1).
    const float v = BuiltinArgs{args, argc}.Float();
    if (CInstance* inst = Instance_Of(self)) (inst->*Setter)(Action_Relative(v, inst->*Field));
}
}  // namespace

QD_BUILTIN(F_ActionSetHspeed) { SetRelative<&CInstance::hspeed, &CInstance::SetHspeed>(self, argc, args); }
QD_BUILTIN(F_ActionSetVspeed) { SetRelative<&CInstance::vspeed, &CInstance::SetVspeed>(self, argc, args); }
QD_BUILTIN(F_ActionSetGravity) {
    BuiltinArgs a{args, argc};
    const float direction = a.Float(), amount = a.Float();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    // Both values follow the relative flag, each added to its own field. The angle is not wrapped
    // here: 270 plus 180 is stored as 450.
    inst->gravity_direction = Action_Relative(direction, inst->gravity_direction);
    inst->gravity = Action_Relative(amount, inst->gravity);
}
QD_BUILTIN(F_ActionSetFriction) {
    const float v = BuiltinArgs{args, argc}.Float();
    if (CInstance* inst = Instance_Of(self)) inst->friction = Action_Relative(v, inst->friction);
}
QD_BUILTIN(F_ActionMovePoint) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), speed = a.Float();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    // Only the target point follows the relative flag; the speed is passed on as given. For an
    // instance at (100, 50), the arguments (10, 0) mean (110, 50) in relative mode.
    const ActionPoint p(inst, x, y);
    Command_MoveTowardsPoint(inst, p.x, p.y, speed);
}
QD_BUILTIN(F_ActionMoveTo) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    const ActionPoint p(inst, x, y);
    inst->SetPosition(p.x, p.y);
}
QD_BUILTIN(F_ActionMoveStart) {
    // Goes back to the stored start position whatever the relative flag says.
    if (CInstance* inst = Instance_Of(self)) inst->SetPosition(inst->xstart, inst->ystart);
}
// 99 spots, one fewer than move_random tries.
QD_BUILTIN(F_ActionMoveRandom) {
    BuiltinArgs a{args, argc};
    const int32_t hsnap = a.Int(), vsnap = a.Int();
    Command_MoveRandom(Instance_Of(self), hsnap, vsnap, 99);
}
QD_BUILTIN(F_ActionSnap) {
    BuiltinArgs a{args, argc};
    const float h = a.Float(), v = a.Float();
    if (CInstance* inst = Instance_Of(self)) Command_MoveSnap(inst, h, v);
}
// 0 horizontal, 1 vertical, 2 both; any other value wraps in neither direction.
QD_BUILTIN(F_ActionWrap) {
    const int32_t direction = BuiltinArgs{args, argc}.Int();
    if (CInstance* inst = Instance_Of(self))
        Command_WrapAroundRoom(inst, direction == 0 || direction == 2, direction == 1 || direction == 2, 0.0f);
}
QD_BUILTIN(F_ActionReverseXdir) {
    if (CInstance* inst = Instance_Of(self)) inst->SetHspeed(-inst->hspeed);
}
QD_BUILTIN(F_ActionReverseYdir) {
    if (CInstance* inst = Instance_Of(self)) inst->SetVspeed(-inst->vspeed);
}
QD_BUILTIN(F_ActionMoveContact) {
    BuiltinArgs a{args, argc};
    const float direction = a.Float(), maximum = a.Float();
    const bool all = a.Bool();
    if (CInstance* inst = Instance_Of(self)) Command_MoveContact(inst, direction, maximum, all);
}
QD_BUILTIN(F_ActionBounce) {
    BuiltinArgs a{args, argc};
    const bool precise = a.Bool(), all = a.Bool();
    if (CInstance* inst = Instance_Of(self)) Command_MoveBounce(inst, precise, all);
}

// ---- paths and steps ----
QD_BUILTIN(F_ActionPath) {
    BuiltinArgs a{args, argc};
    const int32_t path = a.Int();
    const float speed = a.Float();
    const int32_t endAction = a.Int();
    const bool absolute = a.Bool();
    // The script's last argument means absolute, while this parameter takes the opposite sense,
    // hence the negation. The relative flag set by action_set_relative plays no part here.
    if (CInstance* inst = Instance_Of(self)) Instance_StartPath(inst, path, speed, 1.0f, 0.0f, !absolute, endAction);
}
QD_BUILTIN(F_ActionPathEnd) {
    // Ending a path uses the same call as starting one, with path -1 and speed 0.
    if (CInstance* inst = Instance_Of(self)) Instance_StartPath(inst, -1, 0.0f, 1.0f, 0.0f, false, 0);
}
QD_BUILTIN(F_ActionPathPosition) {
    SetRelative<&CInstance::path_position, &CInstance::SetPathPosition>(self, argc, args);
}
QD_BUILTIN(F_ActionPathSpeed) { SetRelative<&CInstance::path_speed, &CInstance::SetPathSpeed>(self, argc, args); }
namespace {
// The step actions: x, y, the step and whether every instance blocks. The two read that fourth argument
// differently: the linear step as a boolean (above 0.5), the potential step as an integer above 0.
void StepAction(CInstance* self, int argc, RValue* args, bool potential) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), step = a.Float();
    // The conditional reads the fourth argument exactly once, by one rule or the other.
    const bool all = potential ? a.Int() > 0 : a.Bool();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    const ActionPoint p(inst, x, y);
    // The same -3 target is passed in both modes, so only the flag after it tells which instances
    // block. The step length is not changed by the relative flag.
    if (potential) Motion_PotentialStep(inst, p.x, p.y, step, kAllInstances, all);
    else Motion_LinearStep(inst, p.x, p.y, step, kAllInstances, all);
}
}  // namespace

QD_BUILTIN(F_ActionLinearStep) { StepAction(self, argc, args, false); }
QD_BUILTIN(F_ActionPotentialStep) { StepAction(self, argc, args, true); }

// ---- instances ----
QD_BUILTIN(F_ActionCreateObject) {
    BuiltinArgs a{args, argc};
    const int32_t object = a.Int();
    const float x = a.Float(), y = a.Float();
    // Without a calling instance the point stays as given, so creation still works and only the
    // relative offset is lost.
    const ActionPoint p(Instance_Of(self), x, y);
    Command_InstanceCreate(object, p.x, p.y);
}
QD_BUILTIN(F_ActionCreateObjectMotion) {
    BuiltinArgs a{args, argc};
    const int32_t object = a.Int();
    const float x = a.Float(), y = a.Float(), speed = a.Float(), direction = a.Float();
    // Speed comes before direction in the arguments, and neither is made relative; only the
    // position is.
    const ActionPoint p(Instance_Of(self), x, y);
    Command_InstanceCreateMoving(object, p.x, p.y, speed, direction);
}
// One of four objects, drawn until an existing one comes up (one given twice is twice as likely).
QD_BUILTIN(F_ActionCreateObjectRandom) {
    BuiltinArgs a{args, argc};
    int32_t objects[4];
    // All four object arguments must be consumed before x and y, since the reader moves forward
    // one argument at a time.
    for (int32_t& o : objects) o = a.Int();
    const float x = a.Float(), y = a.Float();
    bool any = false;
    for (int32_t o : objects) any = any || Object_Exists(o);
    // With no existing object among the four, the loop below could never finish, so nothing is
    // created.
    if (!any) return;
    int32_t pick;
    // Missing objects are redrawn, which shares their chance among the rest: for 5, 5, 7 and a
    // missing one, object 5 comes up two times in three and 7 one time in three.
    do pick = objects[Random_Int(4)];
    while (!Object_Exists(pick));
    const ActionPoint p(Instance_Of(self), x, y);
    Command_InstanceCreate(pick, p.x, p.y);
}
QD_BUILTIN(F_ActionChangeObject) {
    BuiltinArgs a{args, argc};
    const int32_t object = a.Int();
    const bool perform = a.Bool();
    if (CInstance* inst = Instance_Of(self)) Command_InstanceChange(inst, object, perform);
}
QD_BUILTIN(F_ActionKillObject) { Command_InstanceDestroy(Instance_Of(self)); }
QD_BUILTIN(F_ActionKillPosition) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    // Needs no calling instance: the point is then used without an offset.
    const ActionPoint p(Instance_Of(self), x, y);
    Command_PositionDestroy(p.x, p.y);
}

// ---- sprites ----
QD_BUILTIN(F_ActionSetSprite) {
    BuiltinArgs a{args, argc};
    const int32_t sprite = a.Int();
    const float scale = a.Float();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    Command_SetSprite(inst, sprite);
    // A scale of zero or below leaves both image scales as they were, while the sprite is still
    // changed.
    if (scale > 0.0f) {
        inst->SetImageXscale(scale);
        inst->SetImageYscale(scale);
    }
}
QD_BUILTIN(F_ActionSpriteSet) {
    BuiltinArgs a{args, argc};
    const int32_t sprite = a.Int();
    const float subimage = a.Float(), speed = a.Float();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    Command_SetSprite(inst, sprite);
    // A negative subimage, such as -1, keeps the current image_index. The speed has no such
    // exception and is always stored.
    if (subimage >= 0.0f) inst->image_index = subimage;
    inst->image_speed = speed;
}
// Mirror 1 flips horizontally, 2 vertically, 3 both.
QD_BUILTIN(F_ActionSpriteTransform) {
    BuiltinArgs a{args, argc};
    const float xscale = a.Float(), yscale = a.Float(), angle = a.Float();
    const int32_t mirror = a.Int();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    inst->SetImageXscale(xscale);
    inst->SetImageYscale(yscale);
    inst->SetImageAngle(angle);
    // Mirroring negates the argument, not the instance's current scale, and replaces the value set
    // above. An xscale of 2 with mirror 3 ends as -2, while an xscale of -2 ends as 2. Mirror
    // values outside 1 to 3 keep the scales as given.
    if (mirror == 1 || mirror == 3) inst->SetImageXscale(-xscale);
    if (mirror == 2 || mirror == 3) inst->SetImageYscale(-yscale);
}
QD_BUILTIN(F_ActionSpriteColour) {
    BuiltinArgs a{args, argc};
    const int32_t colour = a.Int();
    const float alpha = a.Float();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    // The cast keeps the bit pattern, so a negative colour becomes a large unsigned value.
    inst->image_blend = uint32_t(colour);
    inst->image_alpha = alpha;
}

// ---- alarms and time lines ----
// Relative adds to the alarm only while it is counting (0 or more).
QD_BUILTIN(F_ActionSetAlarm) {
    BuiltinArgs a{args, argc};
    int32_t value = a.Int();
    const int32_t alarm = a.Int();
    CInstance* inst = Instance_Of(self);
    if (!inst || alarm < 0 || alarm >= kAlarmCount) return;
    const int32_t current = inst->GetAlarm(alarm);
    // With 10 steps left, a relative 30 gives 40; an idle alarm at -1 gets 30, not 29. The sum is
    // made in 64 bits because signed 32-bit overflow is undefined; narrowing it afterwards wraps.
    if (Event_RelativeOn() && current >= 0) value = int32_t(int64_t(value) + current);
    inst->SetAlarm(alarm, value);
}
QD_BUILTIN(F_ActionSetTimeline) {
    BuiltinArgs a{args, argc};
    const int32_t timeline = a.Int();
    const float position = a.Float();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    inst->timeline_index = timeline;
    inst->timeline_position = position;
    // Starts the time line at once, leaving its speed and loop settings as they were.
    inst->timeline_running = 1;
}
QD_BUILTIN(F_ActionTimelineSet) {
    BuiltinArgs a{args, argc};
    const int32_t timeline = a.Int();
    const float position = a.Float();
    const int32_t hold = a.Int(), loop = a.Int();
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    inst->timeline_index = timeline;
    // The two switches are read differently: any nonzero hold keeps the time line stopped, whereas
    // only a loop of exactly 1 turns looping on.
    inst->timeline_running = hold == 0 ? 1 : 0;
    inst->timeline_position = position;
    inst->timeline_loop = loop == 1 ? 1 : 0;
}
QD_BUILTIN(F_ActionSetTimelinePosition) {
    const float v = BuiltinArgs{args, argc}.Float();
    // In relative mode this moves from the current position, and a negative argument moves back.
    // The result is not limited here.
    if (CInstance* inst = Instance_Of(self)) inst->timeline_position = Action_Relative(v, inst->timeline_position);
}
QD_BUILTIN(F_ActionSetTimelineSpeed) {
    const float v = BuiltinArgs{args, argc}.Float();
    if (CInstance* inst = Instance_Of(self)) inst->timeline_speed = Action_Relative(v, inst->timeline_speed);
}
QD_BUILTIN(F_ActionTimelineStart) {
    if (CInstance* inst = Instance_Of(self)) inst->timeline_running = 1;
}
QD_BUILTIN(F_ActionTimelinePause) {
    // Keeps the position, so F_ActionTimelineStart carries on from the same place.
    if (CInstance* inst = Instance_Of(self)) inst->timeline_running = 0;
}
QD_BUILTIN(F_ActionTimelineStop) {
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    // Rewinds as well as halting, which is what sets stop apart from pause. The time line index
    // stays, so a later start plays the same one from the beginning.
    inst->timeline_position = 0.0f;
    inst->timeline_running = 0;
}

// Each row holds the script name, its handler and the number of arguments that handler takes, so
// the number must change along with the handler's reads. The handlers are local to this source
// file, and this table is how other code reaches them. Both spellings of colour share one handler.
const BuiltinRow kMotionRows[] = {
    {"action_set_relative", F_ActionSetRelative, 1},
    {"action_move", F_ActionMove, 2},
    {"action_set_motion", F_ActionSetMotion, 2},
    {"action_set_hspeed", F_ActionSetHspeed, 1},
    {"action_set_vspeed", F_ActionSetVspeed, 1},
    {"action_set_gravity", F_ActionSetGravity, 2},
    {"action_set_friction", F_ActionSetFriction, 1},
    {"action_move_point", F_ActionMovePoint, 3},
    {"action_move_to", F_ActionMoveTo, 2},
    {"action_move_start", F_ActionMoveStart, 0},
    {"action_move_random", F_ActionMoveRandom, 2},
    {"action_snap", F_ActionSnap, 2},
    {"action_wrap", F_ActionWrap, 1},
    {"action_reverse_xdir", F_ActionReverseXdir, 0},
    {"action_reverse_ydir", F_ActionReverseYdir, 0},
    {"action_move_contact", F_ActionMoveContact, 3},
    {"action_bounce", F_ActionBounce, 2},
    {"action_path", F_ActionPath, 4},
    {"action_path_end", F_ActionPathEnd, 0},
    {"action_path_position", F_ActionPathPosition, 1},
    {"action_path_speed", F_ActionPathSpeed, 1},
    {"action_linear_step", F_ActionLinearStep, 4},
    {"action_potential_step", F_ActionPotentialStep, 4},
    {"action_create_object", F_ActionCreateObject, 3},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6},
    {"action_change_object", F_ActionChangeObject, 2},
    {"action_kill_object", F_ActionKillObject, 0},
    {"action_kill_position", F_ActionKillPosition, 2},
    {"action_set_sprite", F_ActionSetSprite, 2},
    {"action_sprite_set", F_ActionSpriteSet, 3},
    {"action_sprite_transform", F_ActionSpriteTransform, 4},
    {"action_sprite_color", F_ActionSpriteColour, 2},
    {"action_sprite_colour", F_ActionSpriteColour, 2},
    {"action_set_alarm", F_ActionSetAlarm, 2},
    {"action_set_timeline", F_ActionSetTimeline, 2},
    {"action_timeline_set", F_ActionTimelineSet, 4},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
    {"action_timeline_start", F_ActionTimelineStart, 0},
    {"action_timeline_pause", F_ActionTimelinePause, 0},
    {"action_timeline_stop", F_ActionTimelineStop, 0},
};
}  // namespace

// The span views a static array, so it stays valid for the whole run and nothing is copied.
std::span<const BuiltinRow> ActionMotion_Rows() { return kMotionRows; }
