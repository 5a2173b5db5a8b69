#include "engine/game_step.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/profiler.h"
#include "audio/engine/audio_engine.h"
#include "core/code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "core/variable_ids.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "draw/particles.h"
#include "gfx/cameras.h"
#include "gfx/frame.h"
#include "input/io_state.h"
#include "io/net_socket.h"
#include "io/steam.h"
#include "input/virtual_keys.h"
#include "gfx/render_state.h"
#include "runner/debug_overlay.h"
#include "draw/draw_state.h"
#include "input/gamepad.h"
#include "draw/window_ops.h"
#include "engine/async_phase.h"
#include "engine/frame_loop.h"
#include "engine/startup.h"
#include "io/extensions.h"
#include "runner/gen8_header.h"
#include "runner/options.h"
#include "runner/shell_state.h"
#include "core/timing.h"
#include "runner/window.h"
#include "physics/physics_builtins.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/builtin_variables.h"
#include "world/collision_pass.h"
#include "world/collision_tree.h"
#include "families/platform_register.h"
#include "families/saved_game.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/path_follow.h"
#include "world/room.h"
#include "world/world_hooks.h"
#include "draw/room_views.h"
#include "draw/room_draw.h"
#include "core/gc.h"
#include "input/input_events.h"
#include "world/run_values.h"

namespace {
// A room's start (or a loaded game) sizes the screen, then makes the application surface at that size,
// so that application_surface is valid in the first room's Create events.
void SizeScreenToRoom() {
    Room_UpdateScreenSize();
    DrawRoom_PrepareApplicationSurface();
}

bool RoomChangePending() { return Run_RoomChangeRequest() != ROOM_CHANGE_NONE; }

void RemoveMarked() {
    if (CRoom* room = Room_Running()) room->RemoveDestroyedInstances();
}

void RunCode(CInstance* self, CCode* code) {
    if (!code) return;
    RValue result;
    Code_ExecuteChecked(self, self, code, &result, 0);
    RValue_ReleaseToUndefined(&result);
}
}  // namespace


// ---------------------------------------------------------------- one step

namespace {
// AdvanceAnimation with what is the same for every instance of a step read once: the version mode, and
// whether any object has an animation-end event (none: the walk runs no code, so none can appear).
void Animate(CInstance* inst, bool newer, bool endEvents) {
    // Nothing below changes the sprite: its frame count is read once.
    const int32_t frames = inst->GetImageNumber();
    if (newer) {
        if (frames == 1) {
            inst->image_index = 0.0f;
            if (endEvents) Event_PerformAnimationEnd(inst);
            return;
        }
        const int32_t s = inst->sprite_index;
        if (const CSprite* sprite = Sprite_Get(s)) {
            const float speed = sprite->playbackSpeed;
            const int32_t type = sprite->speedType;  // 1: frames per game frame, else per second
            if (type == 1) {
                inst->image_index += inst->image_speed * speed;
            } else {
                const double fps = Run_GameSpeed();
                if (fps != 0.0) inst->image_index += float(speed / fps) * inst->image_speed;
            }
        } else {
            inst->image_index += inst->image_speed;
        }
    } else {
        inst->image_index += inst->image_speed;
    }
    const float n = float(frames);
    if (std::trunc(inst->image_index) >= n) {
        inst->image_index -= n;
        if (endEvents) Event_PerformAnimationEnd(inst);
    } else if (inst->image_index < 0.0f) {
        inst->image_index += n;
        if (endEvents) Event_PerformAnimationEnd(inst);
    }
}
}  // namespace

void AdvanceAnimation(CInstance* inst) { Animate(inst, Runner_NewerMode(), true); }

bool HandleInstanceMovement(bool anyOnPath) {
    CRoom* room = Room_Running();
    if (!room) return false;
    // A room with a physics world moves its instances through the physics step.
    if (room->physicsWorld) {
        ProfilerScope marker(PM_PhysicsWorldUpdate);
        PhysicsWorldUpdate(Physics_StepsPerSecond(), anyOnPath);
        return true;
    }
    const uint64_t v = EventPass_Take();
    for (CInstance* inst = room->activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        // Most instances have no friction, gravity or speed: the calls would change nothing there, and
        // the walk over thousands of instances stays a read of their fields. A NaN position or a skeleton
        // still takes the call, which marks the instance as moved.
        if (inst->friction != 0.0f || inst->gravity != 0.0f) inst->ApplyFrictionGravity();
        if (inst->path_index >= 0 && Instance_AdvancePath(inst) && inst->passStamp <= v)
            Event_Perform(inst, inst, 7, 8);
        if (inst->hspeed != 0.0f || inst->vspeed != 0.0f || inst->skeleton || inst->x != inst->x || inst->y != inst->y)
            inst->SetPosition(inst->x + inst->hspeed, inst->y + inst->vspeed);
        inst = next;
    }
    return false;
}

void DoAStep() {
    const int64_t now = Timing_Time();
    Step_Begin(now);

    DebugOverlay_BeginTiming(0xFF808080u, "Garbage Collector");
    GC_Step();
    DebugOverlay_EndTiming();
    if (Game_DoQueuedLoad()) {
        // The loaded room sizes the screen, and the input starts from clear state.
        SizeScreenToRoom();
        IO_Clear();
    }

    DebugOverlay_BeginTiming(0xFF00FF00u, "IO&Quendar");
    IO_StartFrame();
    const uint8_t active = Window_Get().windowActive;
    if (Step_NoteWindowActive(active != 0) && !active) Platform_RegisterPauseEvent();
    Platform_Step();
    DebugOverlay_EndTiming();

    if (Runner_GameOptions().Bit(15) && !Window_Get().windowActive) return;

    DebugOverlay_BeginTiming(0xFF0000FFu, "Update");
    bool anyTimeline = false, anyPath = false;
    if (CRoom* room = Room_Running()) {
        const bool newer = Runner_NewerMode(), endEvents = ObjectLists_Count(7, 7) != 0;
        for (CInstance* inst = room->activeInstances.first; inst;) {
            CInstance* next = inst->listNext;
            inst->xprevious = inst->x;
            inst->yprevious = inst->y;
            inst->path_positionprevious = inst->path_position;
            Animate(inst, newer, endEvents);
            anyTimeline = anyTimeline || inst->timeline_running;
            anyPath = anyPath || inst->path_index >= 0;
            inst = next;
        }
        room->UpdateLayers();
    }

    // After each phase the pending changes are applied; a room change ends the step there.
    bool physicsMoved = false;
    // Each phase under its profiler marker (-1: none).
    auto phase = [](int32_t marker, auto&& body) {
        {
            ProfilerScope scope(marker);
            body();
        }
        {
            ProfilerScope scope(PM_UpdateActiveLists);
            UpdateActiveLists();
        }
        return !RoomChangePending();
    };
    const bool completed =
        phase(PM_HandleStep, [] { HandleStep(1); }) &&
        phase(-1, [] {
            Network_Poll();
            Steam_Process();
        }) &&
        phase(-1, [&] {
            if (anyTimeline) AdvanceTimelines();
        }) &&
        phase(PM_HandleAlarm, [] { HandleAlarm(); }) && phase(-1, [] { DispatchKeyboardEvents(); }) &&
        phase(-1, [] { HandleJoysticks(); }) && phase(PM_HandleMouse, [] {
            int32_t x = 0, y = 0;  // device 0 in the room, through the window-view table
            GR_Window_DeviceMouseToRoom(0, &x, &y);
            HandleMouse(x, y);
        }) && phase(PM_HandleStep, [] { HandleStep(0); }) &&
        phase(PM_HandleInstanceMovement, [&] { physicsMoved = HandleInstanceMovement(anyPath); }) &&
        phase(PM_HandleOther, [] { HandleOther(); }) &&
        phase(-1, [] { AsyncPhase_Run(); }) &&
        phase(PM_HandleCollision, [&] {
            if (!physicsMoved) HandleCollision();
        }) &&
        phase(PM_HandleStep, [] { HandleStep(2); });
    if (!completed) {
        DebugOverlay_EndTiming();
        return;
    }
    {
        ProfilerScope marker(PM_ParticleSystem_UpdateAll);
        ParticleSystem_UpdateAll();
    }
    DebugOverlay_EndTiming();

    DebugOverlay_BeginTiming(0xFF00FFFFu, "Draw");
    RemoveMarked();
    if (Run_DrawEventsEnabled()) {
        {
            ProfilerScope marker(PM_DrawRoom);
            DrawRoom();
        }
        UpdateActiveLists();
    }
    DebugOverlay_EndTiming();

    DebugOverlay_BeginTiming(0xFF008080u, "Scroll");
    if (CRoom* room = Room_Running()) room->ScrollBackgrounds();
    UpdateActiveLists();
    Run_SetStepCount(Run_StepCount() + 1);
    DebugOverlay_EndTiming();
}

// ---------------------------------------------------------------- rooms and the game


bool Run_ExtensionPass(bool init) {
    // A temporary instance (not in any list) is self and other of the functions.
    auto* temporary = new CInstance(0, 0, 0, 0, false);
    const bool ok = init ? Extension_Init(temporary) : Extension_Final(temporary);
    delete temporary;
    return ok;
}

void Run_StartGame() {
    if (Runner_NewerMode()) GR_Draw_SetPackedColour(Runner_GameOptions().drawColour);
    ObjectLists_Rebuild();
    Run_SetScore(0);
    Run_SetLives(-1);
    Run_SetCursorSprite(-1);
    Run_SetTransitionKind(0);
    Run_SetStepCount(0);
    Step_SetPreviousStepTime(Timing_Time());
    // The extensions' initialisation functions; a failure has shown its fatal error and no room runs.
    if (!Run_ExtensionPass(true)) return;
    RoomCopies_FreeAll();
    CarriedInstances_FreeAll();

    const int32_t first = Room_First();
    if (first < 0) {
        // An empty room order has no room to start: the game ends at the end of its first frame.
        Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
        return;
    }
    Run_RequestRoomChange(first);
    Step_SetCurrentRoom(first);
    Run_StartRoom(first, true);
    if (Run_RoomChangeRequest() >= 0) SwitchRoom(Run_RoomChangeRequest());
}

void SwitchRoom(int32_t room) {
    Run_EndRoom(false);
    Run_StartRoom(room, false);
}

void Run_StartRoom(int32_t index, bool firstRoom) {
    Run_RequestRoomChange(ROOM_CHANGE_NONE);
    if (firstRoom) IO_Clear();
    Effect_ClearAll();

    const CRoom* resource = Room_Get(index);
    if (!resource) {
        // The frame loop hands over only room indices; one that names no room ends the game.
        Error_Report(("Unexisting room number: " + std::to_string(index)).c_str(), true);
        Run_RequestRoomChange(ROOM_CHANGE_QUIT);
        return;
    }
    Step_SetCurrentRoom(index);
    CRoom* room = RoomCopy_Get(index);
    const bool fresh = room == nullptr;
    if (fresh) {
        room = CRoom::CreateFromResource(resource);
        RoomCopy_Set(index, room);
        // A room whose physics setting is on starts with its own world, stepped against the game's speed.
        if (resource->physicsWorldEnabled) {
            const int32_t speed = Physics_StepsPerSecondOf(room);
            room->physicsWorld = PhysicsWorld_CreateForRoom(resource->pixelsToMetres, speed, float(resource->gravityX),
                                                            float(resource->gravityY));
            // The room's own instances were made before its world: their bodies come now.
            for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext)
                PhysicsObject_CreateBody(room, inst);
        }
    } else {
        for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) {
            Object_AddInstance(inst->object, inst);
            InstanceMap_Add(inst);
        }
        RTree_Rebuild();
    }
    Room_SetRunning(room);

    if (Runner_NewerMode()) Cameras_RoomStart();
    Layer_StartRoom(room);
    ParticleSystem_RoomStart();
    SizeScreenToRoom();

    for (CInstance* c : CarriedInstances()) {
        CInstance* inst = InstanceMap_Find(c->id);
        if (inst) {
            if (Runner_NewerMode()) {
                Layer_RemoveInstance(room, inst);
                inst->depth = c->depth;
            }
            inst->CopyFrom(c, true);
            inst->onLayer = 0;
            Layer_AddInstance(room, inst);
        } else {
            inst = new CInstance(c->x, c->y, c->id, c->object_index, false);
            inst->CopyFrom(c, true);
            room->activeInstances.InsertByDepth(inst);
            InstanceMap_Add(inst);
            Layer_AddInstance(room, inst);
        }
        // A body stays in the world it was made in: a carried instance gets a new one in this room's.
        if (inst->object && inst->object->usesPhysics) PhysicsObject_RecreateBody(room, inst);
        inst->carriedOver = 1;
        delete c;
    }
    CarriedInstances_Forget();

    if (fresh) {
        const std::vector<int32_t> ids = std::move(room->createdIds);
        room->createdIds.clear();
        for (int32_t id : ids) {
            CInstance* inst = InstanceMap_Find(id);
            if (!inst) continue;
            if (inst->carriedOver) {
                inst->carriedOver = 0;
                continue;
            }
            if (inst->marked) continue;
            Event_Perform(inst, inst, 14, 0);
            RunCode(inst, inst->preCreateCode);
            Event_Perform(inst, inst, 0, 0);
            RunCode(inst, inst->creationCode);
            inst->created = 1;
        }
    }
    RemoveMarked();

    if (firstRoom) {
        Event_PerformAll(7, 2);
        RemoveMarked();
    }
    if (fresh && room->creationCode) {
        RValue result;
        if (Runner_GeneralHeader().infoFlags & 0x8000) {
            Code_ExecuteChecked(reinterpret_cast<CInstance*>(Variable_GlobalObject()), reinterpret_cast<CInstance*>(Variable_GlobalObject()),
                                room->creationCode, &result, 0);
        } else {
            auto* host = new CInstance(0, 0, 0, 0, false);
            Code_ExecuteChecked(host, host, room->creationCode, &result, 0);
            delete host;
        }
        RValue_ReleaseToUndefined(&result);
        if (Runner_Headless()) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
    }
    Event_PerformAll(7, 4);
    RemoveMarked();
}

void Run_EndRoom(bool gameEnding) {
    if (Runner_NewerMode()) Cameras_RoomEnd();
    CRoom* room = Room_Running();
    if (!room) return;
    room->RemoveDestroyedInstances();
    const int32_t savedCode = Run_RoomChangeRequest();
    Run_RequestRoomChange(ROOM_CHANGE_NONE);
    Event_PerformAll(7, 5);
    room->RemoveDestroyedInstances();
    if (gameEnding) {
        room->PerformCleanUpForPersistent();
        Event_PerformAll(7, 3);
        room->RemoveDestroyedInstances();
    }
    Run_RequestRoomChange(savedCode);
    ParticleSystem_RoomEnd();
    IO_ClearVirtualKeys();

    CarriedInstances_FreeAll();
    for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) {
        if (!inst->persistent || inst->marked || inst->deactivated) continue;
        auto* copy = new CInstance(inst->x, inst->y, inst->id, inst->object_index, false);
        copy->CopyFrom(inst, false);
        CarriedInstances_Add(copy);
        inst->marked = 1;
    }
    room->RemoveDestroyedInstances();

    const int32_t index = Step_State().currentRoom;
    if (room->persistent) {
        for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) {
            if (inst->marked || inst->deactivated || inst->persistent) continue;
            Object_RemoveInstance(inst->object, inst);
            Layer_RemoveInstance(room, inst);
            InstanceMap_Remove(inst);
        }
        Layer_ReleaseRoomElements(room);
        RTree_Reset();
    } else {
        Layer_ReleaseRoomElements(room);
        if (RoomCopy_Get(index) == room) RoomCopy_Set(index, nullptr);
        delete room;
        Room_SetRunning(nullptr);
    }
    Step_ClearPendingActivation();
}

void World_EndGame() {
    // The game's end silences every voice at once (a room change leaves them playing).
    Audio_StopAll(true);
    Run_EndRoom(true);
    RoomCopies_FreeAll();
    Room_SetRunning(nullptr);
    Step_SetCurrentRoom(-1);
    // The extensions' finalisation functions; when one fails the rest of the ending is left as it is.
    if (!Run_ExtensionPass(false)) return;
    // The next game starts from the default cursor and draw state, and from the render states this one
    // started with (the defaults with the game's texture-interpolation option applied).
    GR_Window_SetCursor(0);
    GR_Text_ResetDrawState();
    GR_D3D_StartRenderStates();
    RTree_Reset();
    GC_FullCollect();
}
