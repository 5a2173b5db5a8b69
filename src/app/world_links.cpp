#include "app/world_links.h"

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "input/gestures.h"
#include "input/input_hooks.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "runner/gen8_header.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
// A sprite whose box or masks changed: the boxes of the running room's instances (active or not) that
// collide with it are out of date.

void MarkBoxesDirty(InstanceList& list, int32_t sprite) {
    for (CInstance* inst = list.first; inst; inst = inst->listNext)
        if (inst->sprite_index == sprite || inst->mask_index == sprite) inst->MarkBoxDirty();
}
}  // namespace

void App_LinkWorld() {

    // Gesture events reach the instances under a touch and the listeners of their global variants.
    InputHooks& in = Input_Hooks();
    in.takeEventStamp = EventPass_Take;
    in.forEachListener = Dispatch_ForEachListener;
    in.instanceId = [](CInstance* inst) { return inst->id; };
    in.pointInInstance = [](CInstance* inst, float x, float y) { return Geometry_CollisionPoint(inst, x, y, true); };
    in.findLive = [](int32_t id, uint64_t stamp) {
        CInstance* inst = InstanceMap_Find(id);
        return Dispatch_Reaches(inst, stamp) ? inst : nullptr;
    };
    in.hasEvent = [](CInstance* inst, int type, int subtype) {
        return inst->object && Object_HasEvent(inst->object, type, subtype);
    };
    in.performEvent = [](CInstance* inst, int type, int subtype) { Event_Perform(inst, inst, type, subtype); };
    in.setEventData = Variable_SetEventData;

    Sprite_Hooks().markInstanceBoxesDirty = [](int32_t sprite) {
        CRoom* room = Room_Running();
        if (!room) return;
        MarkBoxesDirty(room->activeInstances, sprite);
        MarkBoxesDirty(room->deactivatedInstances, sprite);
    };
}
