#include "world/world_install.h"

#include "core/code.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/instance_fwd.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/frame_loop.h"
#include "runner/load_game.h"
#include "runner/startup.h"
#include "runner/window.h"
#include "world/builtin_variables.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/collision_tree.h"
#include "world/room.h"
#include "world/step.h"
#include "world/timeline.h"
#include "core/error_report.h"
#include "runner/constants.h"

namespace {
void (*g_PreviousEmptyTables)() = nullptr;

void EmptyAssetTables() {
    if (g_PreviousEmptyTables) g_PreviousEmptyTables();
    Object_Init();
    Room_ResetTables();
    TimeLine_Init();
    Path_FreeAll();
}
}  // namespace

void WorldFunctions_Register() {
    Function_Add("instance_find", F_InstanceFind, 2, 0);
    Function_Add("instance_exists", F_InstanceExists, 1, 0);
    Function_Add("instance_number", F_InstanceNumber, 1, 0);
    Function_Add("instance_nearest", F_InstanceNearest, 3, 0);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, 0);
    Function_Add("instance_create", F_InstanceCreate, 3, 0);
    Function_Add("instance_create_depth", F_InstanceCreateDepth, 4, 0);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, 4, 0);
    Function_Add("instance_copy", F_InstanceCopy, 1, 0);
    Function_Add("instance_change", F_InstanceChange, 2, 0);
    Function_Add("instance_destroy", F_InstanceDestroy, -1, 0);
    Function_Add("instance_sprite", F_InstanceSprite, 1, 0);
    Function_Add("instance_id_get", F_InstanceIdGet, 1, 0);
    Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1, 0);
    Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, 0);
    Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0);
    Function_Add("instance_activate_all", F_InstanceActivateAll, 0, 0);
    Function_Add("instance_activate_object", F_InstanceActivateObject, 1, 0);
    Function_Add("instance_activate_region", F_InstanceActivateRegion, 5, 0);
    Function_Add("instance_deactivate_region_special", F_InstanceDeactivateRegionSpecial, 5, 0);
    Function_Add("room_goto", F_RoomGoto, 1, 0);
    Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, 0);
    Function_Add("room_goto_next", F_RoomGotoNext, 0, 0);
    Function_Add("room_previous", F_RoomPrevious, 1, 0);
    Function_Add("room_next", F_RoomNext, 1, 0);
    Function_Add("room_restart", F_RoomRestart, 0, 0);
    Function_Add("game_end", F_GameEnd, 0, 0);
    Function_Add("game_restart", F_GameRestart, 0, 0);
    // Saving and loading exist once their commands do: a game calling them before fails to load
    // rather than silently saving nothing.
    if (g_WorldCommands.gameLoad) Function_Add("game_load", F_GameLoad, 1, 0);
    if (g_WorldCommands.gameSave) Function_Add("game_save", F_GameSave, 1, 0);
    if (g_WorldCommands.gameSaveBuffer) Function_Add("game_save_buffer", F_GameSaveBuffer, 1, 0);
    if (g_WorldCommands.gameLoadBuffer) Function_Add("game_load_buffer", F_GameLoadBuffer, 1, 0);
    Function_Add("transition_define", F_TransitionDefine, 2, 1);
    Function_Add("transition_exists", F_TransitionExists, 1, 1);
    Function_Add("sleep", F_Sleep, 1, 0);
    // The resource family's room_instance_add, the way a game gives the minimal rooms their instances.
    Function_Add("room_instance_add", F_RoomInstanceAdd, 4, 0);
    Function_Add("motion_set", F_MotionSet, 2, 0);
    Function_Add("motion_add", F_MotionAdd, 2, 0);
    Function_Add("move_wrap", F_MoveWrap, 3, 0);
    Function_Add("path_start", F_PathStart, 4, 0);
    Function_Add("path_end", F_PathEnd, 0, 0);
    Function_Add("mp_linear_path", F_MpLinearPath, 5, 1);
}

void World_Install(FrameHooks* frame) {
    g_InstanceWorld = World_InstanceWorld();

    frame->doAStep = DoAStep;
    frame->switchRoom = SwitchRoom;
    frame->startGame = Run_StartGame;
    frame->endGame = World_EndGame;
    frame->roomRunning = [] { return Room_Running() != nullptr; };
    frame->roomSpeed = [] {
        const CRoom* room = Room_Running();
        return room ? int(room->speed) : 60;
    };
    frame->setRoomSpeed = [](int speed) {
        if (CRoom* room = Room_Running()) room->speed = speed;
    };

    StartupHooks& startup = Startup_Hooks();
    startup.runStartGame = Run_StartGame;
    startup.runEndGame = World_EndGame;
    startup.registerBuiltinVariables = Variable_BuiltIn_Init;

    LoadGameHooks& load = LoadGame_Hooks();
    if (load.emptyAssetTables != EmptyAssetTables) {
        g_PreviousEmptyTables = load.emptyAssetTables;
        load.emptyAssetTables = EmptyAssetTables;
    }
    load.objectPrepare = Object_Prepare;
    load.roomPrepare = [] { Room_Prepare(); };
    ChunkReader_Set(asset::kTagOBJT, Object_Load);
    ChunkReader_Set(asset::kTagROOM, Room_Load);
    ChunkReader_Set(asset::kTagTMLN, TimeLine_Load);
    load.timelinePrepare = TimeLine_Prepare;
    ReleaseStep_Set(RELEASE_TIMELINES, TimeLine_Free);
    g_ErrorHooks.timelineName = TimeLine_GetName;
    Asset_Finders().timeline = TimeLine_Find;
    Asset_Finders().room = Room_Find;
    ChunkReader_Set(asset::kTagPATH, Path_Load);

    ReleaseStep_Set(RELEASE_ROOMS, [] {
        RoomCopies_FreeAll();
        Room_FreeAll();
        Code_FreeTable();
    });
    ReleaseStep_Set(RELEASE_INSTANCE_TABLE, [] {
        CInstance_DeleteAll();
        Instance_ReleaseBlocks();
        PendingLists_Free();
    });
    ReleaseStep_Set(RELEASE_PERSISTENT, CarriedInstances_FreeAll);
    ReleaseStep_Set(RELEASE_OBJECT_LISTS, ObjectLists_Free);
    ReleaseStep_Set(RELEASE_OBJECTS, [] {
        Object_FreeAll();
        Path_FreeAll();
        RTree_Free();
    });

    Window_Hooks().pollJoysticks = Joystick_PollPresence;
    TKLFamily_Set(TKL_GAME, WorldFunctions_Register);
}
