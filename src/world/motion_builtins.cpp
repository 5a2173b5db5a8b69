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

void F_MotionSet(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    inst->SetDirection(QDGetFloat(args, 0, argc));
    inst->SetSpeed(QDGetFloat(args, 1, argc));
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (CInstance* inst = Instance_Of(self)) inst->AddMotion(QDGetFloat(args, 0, argc), QDGetFloat(args, 1, argc));
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    CInstance* inst = Instance_Of(self);
    const CRoom* room = Room_Running();
    if (!inst || !room) return;
    const bool hor = QDGetBool(args, 0, argc), vert = QDGetBool(args, 1, argc);
    const float margin = QDGetFloat(args, 2, argc);
    auto wrap = [margin](float v, float size) {
        if (v < -margin) v = size + v + 2 * margin;
        if (v > size + margin) v = v - size - 2 * margin;
        return v;
    };
    const float x = hor ? wrap(inst->x, float(room->width)) : inst->x;
    const float y = vert ? wrap(inst->y, float(room->height)) : inst->y;
    if (x != inst->x || y != inst->y) inst->SetPosition(x, y);
}

void F_PathStart(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    CInstance* inst = Instance_Of(self);
    if (!inst) return;
    Instance_StartPath(inst, QDGetInt32(args, 0, argc), QDGetFloat(args, 1, argc), 1.0f, 0.0f,
                       !QDGetBool(args, 3, argc), QDGetInt32(args, 2, argc));
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (CInstance* inst = Instance_Of(self)) Instance_StartPath(inst, -1, 0, 1, 0, false, 0);
}
