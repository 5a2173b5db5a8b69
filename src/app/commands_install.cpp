/*
 * Fills the world's rectangle hook with a drawing call that uses one colour for all four corners.
 */
#include "app/commands_install.h"

#include "draw/draw_primitives.h"
#include "world/world_hooks.h"

void App_InstallCommands() {
    World_Hooks().drawFilledRectangle = [](float x1, float y1, float x2, float y2, uint32_t c) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, false);
    };
}
