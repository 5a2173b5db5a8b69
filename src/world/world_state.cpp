#include "world/world_state.h"

#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/step.h"

void World_ResetState() {
    Step_ResetState();
    Room_ResetTables();
    Room_SetRunning(nullptr);
    CInstance_DeleteAll();
    RTree_Free();
    Path_FreeAll();
    ObjectLists_Free();
    g_EventState = EventState{};
    Object_FreeAll();
    Object_Init();
    Room_SetMaxInstanceId(100000);
}
