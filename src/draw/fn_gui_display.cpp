#include "draw/fn_gui_display.h"

#include "core/function_registry.h"
#include "core/value_convert.h"
#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "gfx/device.h"
#include "gfx/surfaces.h"

namespace {
constexpr float kOffsetUnset = 2147483648.0f;

// A setting changed while the GUI events run takes effect at once.
void ApplyDuringGuiPass() {
    if (GUI_InPass()) GUI_ApplyTransform();
}
}  // namespace

void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GUISettings s = GUI_Settings();
    s.width = QDGetInt32(args, 0, argc);
    s.height = QDGetInt32(args, 1, argc);
    s.maximise = false;
    s.xoffset = s.yoffset = kOffsetUnset;
    s.xscale = s.yscale = 1.0f;
    GR_View_SetGui(s);
    RValue_SetReal(&result, 0);
    ApplyDuringGuiPass();
}

void F_DisplayGetGuiWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(&result, GUI_Settings().width >= 0 ? GUI_Settings().width : GR_Display().targetWidth);
}

void F_DisplayGetGuiHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(&result, GUI_Settings().height >= 0 ? GUI_Settings().height : GR_Display().targetHeight);
}

void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GUISettings s = GUI_Settings();
    s.maximise = true;
    s.xoffset = s.yoffset = kOffsetUnset;
    s.xscale = s.yscale = 1.0f;
    s.width = s.height = -1;
    float* given[4] = {&s.xscale, &s.yscale, &s.xoffset, &s.yoffset};
    for (int i = 0; i < argc && i < 4; ++i) *given[i] = QDGetFloat(args, i, argc);
    GR_View_SetGui(s);
    ApplyDuringGuiPass();
}

void F_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_AppSurface_SetAutoDraw(QDGetReal(args, 0, argc) > 0.5);
}

void F_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_AppSurface_Enable(QDGetReal(args, 0, argc) > 0.5);
}

void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(&result, GR_AppSurface().enabled ? 1 : 0);
}

void PlatformDisplayFunctions_Register() {
    Function_Add("display_set_gui_size", F_DisplaySetGuiSize, 2, 0);
    Function_Add("display_get_gui_width", F_DisplayGetGuiWidth, 0, 0);
    Function_Add("display_get_gui_height", F_DisplayGetGuiHeight, 0, 0);
    Function_Add("display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, 0);
    Function_Add("display_set_gui_maximize", F_DisplaySetGuiMaximise, 2, 0);
    Function_Add("application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, 1);
    Function_Add("application_surface_enable", F_ApplicationSurfaceEnable, 1, 1);
    Function_Add("application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, 1);
}
