/*
 * Lets scripts size, scale and place the GUI space and switch the application surface, and
 * registers the handlers by script name. The two GUI setters copy the current settings, change the
 * copy and hand it back whole through GR_View_SetGui, then reapply the transform if the GUI pass
 * is running. The size getters read the stored settings and fall back on the display's target
 * size.
 */
#include "draw/fn_gui_display.h"

#include "core/function_registry.h"
#include "core/value_convert.h"
#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "gfx/device.h"
#include "gfx/surfaces.h"

namespace {
// Marks an offset the script has not given. It is 2 to the power 31, which a float holds exactly.
constexpr float kOffsetUnset = 2147483648.0f;

// A setting changed while the GUI events run takes effect at once.
void ApplyDuringGuiPass() {
    if (GUI_InPass()) GUI_ApplyTransform();
}
}  // namespace

QD_BUILTIN(F_DisplaySetGuiSize) {
    GUISettings s = GUI_Settings();
    s.width = BuiltinArgs{args, argc}.Int();
    s.height = BuiltinArgs{args, argc}.At(1).Int();
    s.maximise = false;
    s.xoffset = s.yoffset = kOffsetUnset;
    s.xscale = s.yscale = 1.0f;
    GR_View_SetGui(s);
    RValue_SetReal(&result, 0);
    ApplyDuringGuiPass();
}

QD_BUILTIN(F_DisplayGetGuiWidth) {
    // A negative width, such as the -1 stored by the maximise built-in, means no fixed size, so
    // the target width is returned. A stored 0 counts as a size.
    RValue_SetReal(&result, GUI_Settings().width >= 0 ? GUI_Settings().width : GR_Display().targetWidth);
}

QD_BUILTIN(F_DisplayGetGuiHeight) {
    RValue_SetReal(&result, GUI_Settings().height >= 0 ? GUI_Settings().height : GR_Display().targetHeight);
}

QD_BUILTIN(F_DisplaySetGuiMaximise) {
    GUISettings s = GUI_Settings();
    s.maximise = true;
    s.xoffset = s.yoffset = kOffsetUnset;
    s.xscale = s.yscale = 1.0f;
    s.width = s.height = -1;
    float* given[4] = {&s.xscale, &s.yscale, &s.xoffset, &s.yoffset};
    // Arguments not given keep the defaults set above: a call with two arguments sets the scales
    // and leaves both offsets unset.
    for (int i = 0; i < argc && i < 4; ++i) *given[i] = BuiltinArgs{args, argc}.At(i).Float();
    GR_View_SetGui(s);
    ApplyDuringGuiPass();
}

QD_BUILTIN(F_ApplicationSurfaceDrawEnable) {
    GR_AppSurface_SetAutoDraw(BuiltinArgs{args, argc}.Real() > 0.5);
}

QD_BUILTIN(F_ApplicationSurfaceEnable) {
    GR_AppSurface_Enable(BuiltinArgs{args, argc}.Real() > 0.5);
}

QD_BUILTIN(F_ApplicationSurfaceIsEnabled) {
    RValue_SetReal(&result, GR_AppSurface().enabled ? 1 : 0);
}

namespace {
const BuiltinRow kPlatformDisplayFunctions[] = {
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, 2},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, 1},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, 1},
};
}  // namespace

void PlatformDisplayFunctions_Register() { Function_AddRows(kPlatformDisplayFunctions); }
