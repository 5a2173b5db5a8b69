#include "world/world_state.h"

#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/game_save.h"
#include "world/instance.h"
#include "world/mp_grid.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/step.h"
#include "world/timeline.h"
#include "world/run_values.h"

void World_ResetState() {
    Step_ResetState();
    Room_ResetTables();
    Room_SetRunning(nullptr);
    Layer_ResetState();
    CInstance_DeleteAll();
    RTree_Free();
    Path_FreeAll();
    MotionGrid_FreeAll();
    TimeLine_Free();
    GameSave_ClearQueue();
    ObjectLists_Free();
    g_EventState = EventState{};
    Object_FreeAll();
    Object_Init();
    Room_SetMaxInstanceId(100000);
    RunValues_ResetState();
}
