#include "app/world_links.h"

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "input/gestures.h"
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


    Sprite_Hooks().markInstanceBoxesDirty = [](int32_t sprite) {
        CRoom* room = Room_Running();
        if (!room) return;
        MarkBoxesDirty(room->activeInstances, sprite);
        MarkBoxesDirty(room->deactivatedInstances, sprite);
    };
}
