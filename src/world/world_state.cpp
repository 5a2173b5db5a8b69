/*
 * Puts the world back to its start values by calling each unit's own reset or free function in one
 * fixed sequence. The instances are deleted well before the object lists and object state are
 * reset, and the global variable state comes last.
 */
#include "world/world_state.h"

#include "core/fresh_state.h"
#include "world/builtin_variables.h"
#include "world/collision_pass.h"
#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/game_save.h"
#include "world/instance.h"
#include "world/motion_planning.h"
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
    Room_ResetState();
    Room_SetRunning(nullptr);
    CInstance_DeleteAll();
    Layer_ResetState();
    RTree_Free();
    Path_FreeAll();
    MotionGrid_FreeAll();
    Motion_ResetState();
    CollisionPass_ResetState();
    TimeLine_Free();
    GameSave_ClearQueue();
    ObjectLists_Free();
    Event_ResetState();
    Object_ResetState();
    // With the instances deleted above, the highest instance id goes back to 100000.
    Room_SetMaxInstanceId(100000);
    RunValues_ResetState();
    Variable_ResetGlobalState();
}
