#include "engine/startup.h"

#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/sound_table.h"
#include "core/code.h"
#include "core/profiler.h"
#include "families/debug_link.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/gc.h"
#include "core/script.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "draw/font.h"
#include "draw/particles.h"
#include "draw/text_draw.h"
#include "families/highscore.h"
#include "gfx/shader_assets.h"
#include "gfx/vertex_buffers.h"
#include "gfx/vertex_formats.h"
#include "gfx/frame.h"
#include "gfx/png_io.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "input/gestures.h"
#include "io/file_builtins.h"
#include "io/http_requests.h"
#include "io/net_socket.h"
#include "io/steam.h"
#include "lib/ds_builtins.h"
#include "runner/asset_file.h"
#include "runner/constants.h"
#include "runner/window.h"
#include "world/collision_tree.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/mp_grid.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/step.h"
#include "world/timeline.h"
#include "world/run_values.h"

// The order is fixed: the collector's last pass runs while the data structures it may reach still
// exist; the rooms and instances go before the objects and sprites they name; the textures after
// the sprites and backgrounds on their pages; the game data after everything that points into it;
// the graphics device and the window last.
void ReleaseAllSubsystems() {
    // A page still being decoded ahead reads the game data freed below.
    PNG_DropPrefetch();
    // Peers see the connections close at the end of the run.
    Network_Shutdown();
    // Steam's modules end before the library goes; no result arrives after this.
    Steam_Shutdown();
    DebugLink_ResetState();
    Profiler_Free();
    Http_ResetState();
    Gestures_Shutdown();
    GC_FinalPass();
    DS_FreeAll();
    GC_Reset();
    GC_StopThread();
    HighScore_SaveIfChanged();
    File_ReleaseAll();
    Code_Constant_Free();
    Function_FreeAll();
    MotionGrid_FreeAll();
    // rooms
    RoomCopies_FreeAll();
    Room_FreeAll();
    RunValues_ResetState();  // the captions
    Code_FreeTable();
    // the instance table
    CInstance_DeleteAll();
    Instance_ReleaseBlocks();
    PendingLists_Free();
    CarriedInstances_FreeAll();
    ObjectLists_Free();
    // objects
    Object_FreeAll();
    Path_FreeAll();
    RTree_Free();
    Particle_FreeAll();
    Sprite_FreeAll();
    Background_FreeAll();
    // shaders (their blobs lie in the game data), vertex buffers with their GPU copies, vertex formats
    Shader_FreeAll();
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    // textures: the handles to the pages go with the pages
    TextureHandle_Reset();
    GR_Texture_FreeAll();
    Script_FreeAll();
    // variables
    BuiltinVariable_FreeAll();
    Variable_FreeTables();
    Variable_FreeGlobalMarks();
    // fonts
    Font_FreeAll();
    GR_Text_Shutdown();
    TimeLine_Free();
    // game data
    UnloadGameData();
    CompiledLink_Free();
    // sounds
    Audio_Quit();
    Sound_FreeAll();
    AudioEngine_ResetState();
    Sound_EndSystem();
    GR_D3D_Close();
    Win32_DestroyMainWindow();
}
