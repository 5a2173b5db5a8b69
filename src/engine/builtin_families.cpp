#include "engine/builtin_families.h"

#include "core/console.h"
#include "draw/fn_graphic.h"
#include "draw/fn_gui_display.h"
#include "draw/particles.h"
#include "draw/world_draw_builtins.h"
#include "families/array_literal.h"
#include "families/highscore.h"
#include "families/interaction.h"
#include "families/misc_register.h"
#include "families/resource_builtins.h"
#include "families/game_register.h"
#include "input/gamepad.h"
#include "lib/ds_builtins.h"
#include "lib/fn_math.h"
#include "world/tile_builtins.h"

namespace {
// The high-score table: the saved one is read when the built-ins are registered (the end of a run writes
// it when it changed); draw_highscore draws through the text drawing.
void RegisterHighScore() {
    HighScore_Clear();
    HighScore_LoadDefault();
}


void RegisterGraphic() {
    GraphicFunctions_Register();
    TileFunctions_Register();
}

// The platform family: the rows of its table that are built, in order, then the special built-ins of the
// script-object runtime.
void RegisterQuendar() {
    PlatformDisplayFunctions_Register();
    ScriptObject_RegisterSpecials();
}


struct FamilyGroup {
    const char* label;
    void (*families[3])();  // in order; null past the last
};

// The families in registration order, as linit.c lists its libraries.
const FamilyGroup kFamilies[] = {
    {"HighScore..", {RegisterHighScore}},
    {"Game..", {GameFunctions_Register}},
    {"Math..", {MathFunctions_Register}},
    {"Graphic..", {RegisterGraphic}},
    {"Action..", {}},
    {"File..", {}},
    {"Resource..", {ResourceFunctions_Register}},
    {"Interaction..", {InteractionFunctions_Register}},
    {"3D..", {}},
    {"Particle..", {ParticleFunctions_Register}},
    {"Misc..", {MiscFunctions_Register}},
    {"DS..", {DSFunctions_Register}},
    {"Sound..", {}},
    {"Physics..", {}},
    {"Gamepad..", {GamepadFunctions_Register}},
    {"Buffers..", {}},  // buffers and vertex buffers
    {"Networking..", {}},
    {"Shaders..", {}},  // shaders, vertex formats, Steam, push notifications
    {"Quendar..", {RegisterQuendar, LayerFunctions_Register}},  // the platform family, Windows 8, layers
};
}  // namespace

void InitTKLFunctions() {
    for (const FamilyGroup& g : kFamilies) {
        QuietConsole()->Output("%s", g.label);
        for (void (*family)() : g.families)
            if (family) family();
    }
    QuietConsole()->Output("Fini\n");
}
