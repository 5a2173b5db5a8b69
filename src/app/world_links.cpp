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
    WorldHooks& h = g_WorldHooks;
    // Input: the step starts by merging (or replaying) the frame's input; gestures run first in the mouse
    // phase, only in new-version mode; the first room starts from clear state; room ends clear the
    // on-screen keys.
    h.keyHeld = IO_KeyDown;
    h.keyPressed = IO_KeyPressed;
    h.keyReleased = IO_KeyReleased;
    h.mouseHeld = [](int button) { return IO_MouseButtonDown(button, 0); };
    h.mousePressed = [](int button) { return IO_MouseButtonPressed(button, 0); };
    h.mouseReleased = [](int button) { return IO_MouseButtonReleased(button, 0); };
    h.mouseWheelUp = [] { return IO_MouseWheelUp(0); };
    h.mouseWheelDown = [] { return IO_MouseWheelDown(0); };
    h.gestureFrame = [] {
        if (g_NewerMode) ProcessGestures();
    };

    // event_data: the map of the gesture event being performed.
    g_BuiltinVariableHooks.eventData = Gestures_EventData;

    Sprite_Hooks().markInstanceBoxesDirty = [](int32_t sprite) {
        CRoom* room = Room_Running();
        if (!room) return;
        MarkBoxesDirty(room->activeInstances, sprite);
        MarkBoxesDirty(room->deactivatedInstances, sprite);
    };
}
