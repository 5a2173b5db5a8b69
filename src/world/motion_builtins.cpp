// Motion built-ins that act on the calling instance: setting its motion, wrapping it round the room,
// and starting and ending paths. Movement and motion planning are in movement.cpp and
// motion_planning.cpp.
#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/path.h"
#include "world/path_follow.h"
#include "world/room.h"

QD_BUILTIN(F_MotionSet) {
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    inst->SetDirection(BuiltinArgs{args, argc}.Float());
    inst->SetSpeed(BuiltinArgs{args, argc}.At(1).Float());
}

QD_BUILTIN(F_MotionAdd) {
    if (CInstance* inst = Instance_Of(self)) inst->AddMotion(BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float());
}

// Each chosen axis is shifted by the room size plus two margins, so an instance lost beyond one
// edge comes back near the opposite one. The position is set only when a coordinate changed, and
// without an instance or a running room nothing happens.
void Command_WrapAroundRoom(CInstance* inst, bool hor, bool vert, float margin) {
    const CRoom* room = Room_Running();
    if (!inst || !room) return;
    auto wrap = [margin](float v, float size) {
        // With a size of 640 and a margin of 10, -15 becomes 645. That is still inside the far
        // limit of 650, so the next test does not send it back.
        if (v < -margin) v = size + v + 2 * margin;
        if (v > size + margin) v = v - size - 2 * margin;
        return v;
    };
    const float x = hor ? wrap(inst->x, float(room->width)) : inst->x;
    const float y = vert ? wrap(inst->y, float(room->height)) : inst->y;
    if (x != inst->x || y != inst->y) inst->SetPosition(x, y);
}

QD_BUILTIN(F_MoveWrap) {
    CInstance* inst = Instance_Of(self);
    if (!inst || !Room_Running()) return;
    const bool hor = BuiltinArgs{args, argc}.Bool(), vert = BuiltinArgs{args, argc}.At(1).Bool();
    const float margin = BuiltinArgs{args, argc}.At(2).Float();
    Command_WrapAroundRoom(inst, hor, vert, margin);
}

QD_BUILTIN(F_PathStart) {
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    // Counting from 0, arguments 2 and 3 change places in this call, and argument 3 is inverted:
    // true from the script arrives as false.
    Instance_StartPath(inst, BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Float(), 1.0f, 0.0f,
                       !BuiltinArgs{args, argc}.At(3).Bool(), BuiltinArgs{args, argc}.At(2).Int());
}

QD_BUILTIN(F_PathEnd) {
    // Ending goes through the starting routine, with -1 in place of a path index.
    if (CInstance* inst = Instance_Of(self)) Instance_StartPath(inst, -1, 0, 1, 0, false, 0);
}
