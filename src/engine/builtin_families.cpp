#include "engine/builtin_families.h"

#include "audio/audio_builtins.h"
#include "core/console.h"
#include "draw/fn_graphic.h"
#include "draw/fn_gui_display.h"
#include "draw/particles.h"
#include "draw/world_draw_builtins.h"
#include "families/action_functions.h"
#include "families/array_literal.h"
#include "families/buffer_register.h"
#include "families/d3d_register.h"
#include "families/highscore.h"
#include "families/interaction.h"
#include "families/misc_register.h"
#include "families/physics_register.h"
#include "families/platform_register.h"
#include "families/resource_builtins.h"
#include "families/game_register.h"
#include "gfx/shader_assets.h"
#include "gfx/vertex_buffers.h"
#include "gfx/vertex_formats.h"
#include "input/gamepad.h"
#include "io/file_register.h"
#include "io/net_builtins.h"
#include "io/secure_map.h"
#include "io/steam.h"
#include "lib/ds_builtins.h"
#include "lib/fn_math.h"
#include "runner/gen8_header.h"
#include "world/tile_builtins.h"

namespace {
// The high-score table: the saved one is read when the built-ins are registered (the end of a run writes
// it when it changed); draw_highscore draws through the text drawing.
void RegisterHighScore() {
    HighScore_Clear();
    HighScore_LoadDefault();
}
}  // namespace

// Each group's label, then its families in order; a group with no family built yet logs its label alone.
void InitTKLFunctions() {
    auto group = [](const char* label) { QuietConsole()->Output("%s", label); };
    group("HighScore..");
    RegisterHighScore();
    group("Game..");
    GameFunctions_Register();
    group("Math..");
    MathFunctions_Register();
    group("Graphic..");
    GraphicFunctions_Register();
    TileFunctions_Register();
    group("Action..");
    ActionFunctions_Register();
    group("File..");
    FunctionFile_Register();
    group("Resource..");
    ResourceFunctions_Register();
    group("Interaction..");
    InteractionFunctions_Register();
    group("3D..");
    D3DFunctions_Register(Runner_NewerMode());
    group("Particle..");
    ParticleFunctions_Register();
    group("Misc..");
    MiscFunctions_Register();
    group("DS..");
    DSFunctions_Register(SecureMap_Rows());
    group("Sound..");
    SoundFunctions_Register();
    group("Physics..");
    PhysicsFunctions_Register();
    group("Gamepad..");
    GamepadFunctions_Register();
    group("Buffers..");  // buffers and vertex buffers
    FunctionBuffer_Register();
    VertexFunctions_Register();
    group("Networking..");
    Network_Register();
    group("Shaders..");  // shaders, vertex formats, Steam, push notifications
    ShaderFunctions_Register();
    VertexFormatFunctions_Register();
    SteamFunctions_Register();
    InitPushFunctions();
    group("Quendar..");  // the platform family, Windows 8, layers
    QuendarFunctions_Register();
    Win8Functions_Register();
    LayerFunctions_Register();
    QuietConsole()->Output("Fini\n");
}
