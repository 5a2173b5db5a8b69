#include "app/surfaces_install.h"

#include "core/script.h"
#include "core/value.h"
#include "draw/fn_camera.h"
#include "draw/draw_hooks.h"
#include "draw/window_ops.h"
#include "gfx/cameras.h"
#include "gfx/device.h"
#include "gfx/surfaces.h"
#include "gfx/view_mapping.h"
#include "input/io_state.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "engine/startup.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
// The hidden instance camera scripts run as (self and other), alive from room start to room end.
CInstance* g_CameraScriptInstance = nullptr;

bool RoomSize(int32_t* w, int32_t* h) {
    const CRoom* room = Room_Running();
    if (!room) return false;
    *w = room->width;
    *h = room->height;
    return true;
}

// The instance a camera follows: an instance id, or the first live instance of an object (with its
// descendants).
bool TargetPosition(int32_t target, float* x, float* y) {
    if (target < 0) return false;
    InstanceIterator it(target, nullptr, nullptr);
    while (CInstance* inst = it.Get()) {
        it.Next();
        if (!inst->Live()) continue;
        *x = inst->x;
        *y = inst->y;
        return true;
    }
    return false;
}

int32_t ViewCamera(int view) {
    const CRoom* room = Room_Running();
    return room && view >= 0 && view < 8 ? room->views[view].cameraId : -1;
}

void RunCameraScript(int32_t script) {
    if (!g_CameraScriptInstance) return;
    RValue result;
    Script_Perform(script, g_CameraScriptInstance, g_CameraScriptInstance, 0, &result, nullptr);
    RValue_ReleaseToUndefined(&result);
}

// The room-space corners of the clip-space corners (-1, 1), (1, 1), (1, -1), (-1, -1).
}  // namespace

void App_InstallSurfaces() {
    CameraHooks& c = Camera_Hooks();
    c.roomSize = RoomSize;
    c.targetPosition = TargetPosition;
    c.viewCamera = ViewCamera;
    c.runScript = RunCameraScript;
    c.roomStart = [] {
        if (!g_CameraScriptInstance) g_CameraScriptInstance = new CInstance(0, 0, 0, -1, false);
    };
    c.roomEnd = [] {
        delete g_CameraScriptInstance;
        g_CameraScriptInstance = nullptr;
    };
    // The mouse in window coordinates is the input services' (recordings included); in room coordinates
    // (mouse_x, mouse_y) it goes through the window-view table. The overlay keys use the letterbox.
    Draw_InputHooks().deviceWindowPosition = [](int device, int32_t* x, int32_t* y) {
        *x = IO_GetDeviceWindowX(device);
        *y = IO_GetDeviceWindowY(device);
    };
    GR_View_InitTable();
}
