#include "world/world_install.h"

#include "core/code.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/instance_fwd.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "core/run_state.h"
#include "runner/load_game.h"
#include "runner/shell_state.h"
#include "world/builtin_variables.h"
#include "runner/window.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/mp_grid.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/collision_tree.h"
#include "world/room.h"
#include "world/step.h"
#include "world/timeline.h"
#include "core/error_report.h"
#include "runner/constants.h"

void World_Install() {
    Instance_SetWorld(World_InstanceWorld());

    ChunkReader_Set(asset::kTagOBJT, Object_Load);
    ChunkReader_Set(asset::kTagROOM, Room_Load);
    ChunkReader_Set(asset::kTagTMLN, TimeLine_Load);
    ChunkReader_Set(asset::kTagPATH, Path_Load);

    TKLFamily_Set(TKL_GAME, GameFunctions_Register);
}
