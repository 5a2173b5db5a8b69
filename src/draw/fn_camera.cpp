// The camera and view built-ins (47): cameras through the camera manager, and the view variables of the
// current room (view_camera, view_visible, view_xport ...) read and written by view index through the
// built-in variable registry. A call with the wrong number of arguments shows "<name>() - wrong number of
// arguments" (not fatal) and returns -1; an id that names no camera gives -1 or does nothing.
#include <cstdio>

#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/variable_registry.h"
#include "draw/fn_camera.h"
#include "draw/room_views.h"
#include "draw/fn_graphic.h"
#include "core/builtin_handler.h"
#include "gfx/cameras.h"

namespace {
// Gives scripts access to cameras and to the room's view settings, with one small handler per
// script name. A camera handler checks the argument count, then looks the camera up by id with -1
// already stored as the result, so a getter overwrites that value and a setter leaves it standing.
// View handlers keep no state and forward to the getter or setter that the variable registry holds
// under the variable's name. A row table at the end ties script names to handlers and is handed to
// the function registry in one call.
void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

// Writes the result only on a mismatch. When the count is right the result stays as the caller
// prepared it, which is what handlers such as camera_destroy then return.
bool CountIs(RValue& r, int argc, int want, const char* name) {
    if (argc == want) return true;
    char text[128];
    // The write is bounded by the buffer, so an overlong name is cut short instead of running past
    // its 128 bytes.
    std::snprintf(text, sizeof text, "%s() - wrong number of arguments", name);
    Error_Show(text, false);
    Real(r, -1);
    return false;
}

// The camera named by argument 0, after the count check; null (result -1) when none.
CCamera* CameraArg(RValue& r, int argc, RValue* args, int want, const char* name) {
    // The count is tested before the lookup because the lookup reads argument 0, which need not
    // exist in a call with no arguments.
    if (!CountIs(r, argc, want, name)) return nullptr;
    CCamera* c = GR_Camera_Find(BuiltinArgs{args, argc}.Int());
    // Stored whether or not the camera was found. Getters replace it afterwards; setters and
    // camera_apply do not, so those return -1 even when they took effect.
    Real(r, -1);
    return c;
}

// The first row of an array argument as 16 floats; reports and gives false otherwise.
bool MatrixArg(const RValue& v, float out[16], const char* name) {
    char text[160];
    // The kind is masked before it is compared, so bits outside the mask do not matter. The
    // pointer test catches an array value that has no storage behind it.
    if ((v.kind & KIND_MASK) != VALUE_ARRAY || !v.pRefArray) {
        std::snprintf(text, sizeof text, "%s() - array invalid (has it been created properly?)", name);
        Error_Report(text, false);
        return false;
    }
    const RefArray* a = v.pRefArray;
    // The order matters: the row count and the row pointer are proved good before rows[0] is read.
    // The length must be exactly 16, so 15 or 17 entries are refused; further rows are ignored.
    if (a->rowCount < 1 || !a->rows || a->rows[0].length != 16) {
        std::snprintf(text, sizeof text, "%s() - must be 16 entries in array", name);
        Error_Report(text, false);
        return false;
    }
    // The cells are wrapped as if they were an argument list, so each one is converted to float by
    // the same rules as a script argument. The output is filled only here, after both checks, so
    // callers may use it only when the result is true.
    for (int i = 0; i < 16; ++i) out[i] = BuiltinArgs{a->rows[0].cells, 16}.At(i).Float();
    return true;
}

// Flattens the matrix row by row, the division picking the row and the remainder the column: entry
// 6 comes from m[1][2]. The array replaces the -1 that the camera lookup left in the result.
void MatrixResult(RValue& r, const SMatrix& m) {
    double v[16];
    for (int i = 0; i < 16; ++i) v[i] = m.m[i / 4][i % 4];
    MakeRealArrayResult(r, 16, v);
}

// The expression is expanded where the found camera is in scope as c, so it must use exactly that
// name. It is evaluated only when the camera exists.
#define CAMERA_GETTER(fn, name, expr)                                   \
    QD_BUILTIN(fn) { \
        if (CCamera* c = CameraArg(result, argc, args, 1, name)) Real(result, (expr)); \
    }
// The value is read as a double, and a statement that needs an integer or a float casts it itself.
#define CAMERA_SETTER2(fn, name, stmt)                                    \
    QD_BUILTIN(fn) {   \
        if (CCamera* c = CameraArg(result, argc, args, 2, name)) {              \
            const double v = BuiltinArgs{args, argc}.At(1).Real();                     \
            stmt;                                                          \
        }                                                                  \
    }
// Both values are read before the statement runs. A statement with several assignments must be
// wrapped in parentheses, since the preprocessor would otherwise take its commas as separators
// between macro arguments.
#define CAMERA_SETTER3(fn, name, stmt)                                    \
    QD_BUILTIN(fn) {   \
        if (CCamera* c = CameraArg(result, argc, args, 3, name)) {              \
            const float a = BuiltinArgs{args, argc}.At(1).Float(), b = BuiltinArgs{args, argc}.At(2).Float(); \
            stmt;                                                          \
        }                                                                  \
    }

QD_BUILTIN(F_CameraCreate) {
    if (argc != 0) {
        Error_Show("camera_create() - doesn't take any arguments", false);
        Real(result, -1);
        return;
    }
    Real(result, GR_Camera_Create()->id);
}

// Takes x, y, width and height, then optionally angle, target, speed x and y, and border x and y.
// The optional ones are positional, so a script that wants to give a border must give everything
// before it.
QD_BUILTIN(F_CameraCreateView) {
    if (argc < 4) {
        Error_Show("camera_create_view() - must have at least 4 arguments", false);
        Real(result, -1);
        return;
    }
    BuiltinArgs a{args, argc};
    // Each read advances the cursor, and the declarators are evaluated left to right, so
    // reordering them would change which argument lands in which variable.
    const float x = a.Float(), y = a.Float(), w = a.Float(), h = a.Float();
    const float angle = a.Has() ? a.Float() : 0.0f;
    const int32_t target = a.Has() ? a.Int() : -1;
    // Presence is tested before each read, so a call may stop anywhere. With five arguments only
    // the angle is taken, the target is -1, both speeds are -1 and both borders 0.
    const float sx = a.Has() ? a.Float() : -1.0f, sy = a.Has() ? a.Float() : -1.0f;
    const float bx = a.Has() ? a.Float() : 0.0f, by = a.Has() ? a.Float() : 0.0f;
    // The target comes last in this descriptor although scripts pass it before the speeds and
    // borders.
    CCamera* c = GR_Camera_CreateFromRoomView(CameraViewDesc{x, y, w, h, sx, sy, bx, by, target});
    // The descriptor has no angle, so it is stored on the new camera separately, before the build
    // call.
    c->angle = angle;
    // The build call gets the centre of the view, not its corner: x 100 with width 640 gives 420,
    // and y 50 with height 480 gives 290.
    c->BuildOrthographic(x + w * 0.5f, y + h * 0.5f);
    Real(result, c->id);
}

QD_BUILTIN(F_CameraDestroy) {
    // The id goes straight to the camera manager without a lookup here, so the result is not set
    // to -1 when the count is right.
    if (CountIs(result, argc, 1, "camera_destroy")) GR_Camera_Destroy(BuiltinArgs{args, argc}.Int());
}

QD_BUILTIN(F_CameraApply) {
    if (CCamera* c = CameraArg(result, argc, args, 1, "camera_apply")) Camera_Apply(*c);
}

QD_BUILTIN(F_CameraGetActive) {
    if (!CountIs(result, argc, 0, "camera_get_active")) return;
    // There may be no active camera, so the pointer is tested before its id is read.
    const CCamera* c = GR_Camera_GetActive();
    Real(result, c ? c->id : -1);
}

QD_BUILTIN(F_CameraGetDefault) {
    if (!CountIs(result, argc, 0, "camera_get_default")) return;
    const int32_t id = GR_Camera_Default();
    // The stored id is looked up again before it is returned, so a default that no longer names a
    // camera reads as -1.
    Real(result, GR_Camera_Find(id) ? id : -1);
}

QD_BUILTIN(F_CameraSetDefault) {
    if (!CountIs(result, argc, 1, "camera_set_default")) return;
    const int32_t id = BuiltinArgs{args, argc}.Int();
    // An id that names no camera leaves the earlier default in force.
    if (GR_Camera_Find(id)) GR_Camera_SetDefault(id);
}

QD_BUILTIN(F_CameraSetViewMat) {
    float m[16];
    // The count check inside the lookup guarantees that args[1] exists. The array is examined only
    // once the camera is found, so a bad id produces no array error, and a bad array leaves the
    // camera's matrix unchanged.
    if (CCamera* c = CameraArg(result, argc, args, 2, "camera_set_view_mat"))
        if (MatrixArg(args[1], m, "camera_set_view_mat")) c->SetViewMatrix(m);
}

QD_BUILTIN(F_CameraSetProjMat) {
    float m[16];
    if (CCamera* c = CameraArg(result, argc, args, 2, "camera_set_proj_mat"))
        if (MatrixArg(args[1], m, "camera_set_proj_mat")) c->SetProjMatrix(m);
}

// Ids arrive as doubles and lose their fraction, so 3.9 is stored as 3. In this group the
// position, size and angle setters also raise the camera's dirty flag, while scripts, speed,
// border and target are stored without it. A new setter has to choose between the two.
CAMERA_SETTER2(F_CameraSetUpdateScript, "camera_set_update_script", c->updateScript = int32_t(v))
CAMERA_SETTER2(F_CameraSetBeginScript, "camera_set_begin_script", c->beginScript = int32_t(v))
CAMERA_SETTER2(F_CameraSetEndScript, "camera_set_end_script", c->endScript = int32_t(v))
CAMERA_SETTER3(F_CameraSetViewPos, "camera_set_view_pos", (c->viewX = a, c->viewY = b, c->dirty = 1))
CAMERA_SETTER3(F_CameraSetViewSize, "camera_set_view_size", (c->viewW = a, c->viewH = b, c->dirty = 1))
CAMERA_SETTER3(F_CameraSetViewSpeed, "camera_set_view_speed", (c->speedX = a, c->speedY = b))
CAMERA_SETTER3(F_CameraSetViewBorder, "camera_set_view_border", (c->borderX = a, c->borderY = b))
CAMERA_SETTER2(F_CameraSetViewAngle, "camera_set_view_angle", (c->angle = float(v), c->dirty = 1))
CAMERA_SETTER2(F_CameraSetViewTarget, "camera_set_view_target", c->target = int32_t(v))

QD_BUILTIN(F_CameraGetViewMat) {
    if (CCamera* c = CameraArg(result, argc, args, 1, "camera_get_view_mat")) MatrixResult(result, c->view);
}
QD_BUILTIN(F_CameraGetProjMat) {
    if (CCamera* c = CameraArg(result, argc, args, 1, "camera_get_proj_mat")) MatrixResult(result, c->projection);
}

// These read the stored fields directly and widen them to a real. For a field that can itself hold
// -1, such as the target, a script cannot tell that value from a missing camera.
CAMERA_GETTER(F_CameraGetUpdateScript, "camera_get_update_script", c->updateScript)
CAMERA_GETTER(F_CameraGetBeginScript, "camera_get_begin_script", c->beginScript)
CAMERA_GETTER(F_CameraGetEndScript, "camera_get_end_script", c->endScript)
CAMERA_GETTER(F_CameraGetViewX, "camera_get_view_x", c->viewX)
CAMERA_GETTER(F_CameraGetViewY, "camera_get_view_y", c->viewY)
CAMERA_GETTER(F_CameraGetViewWidth, "camera_get_view_width", c->viewW)
CAMERA_GETTER(F_CameraGetViewHeight, "camera_get_view_height", c->viewH)
CAMERA_GETTER(F_CameraGetViewSpeedX, "camera_get_view_speed_x", c->speedX)
CAMERA_GETTER(F_CameraGetViewSpeedY, "camera_get_view_speed_y", c->speedY)
CAMERA_GETTER(F_CameraGetViewBorderX, "camera_get_view_border_x", c->borderX)
CAMERA_GETTER(F_CameraGetViewBorderY, "camera_get_view_border_y", c->borderY)
CAMERA_GETTER(F_CameraGetViewAngle, "camera_get_view_angle", c->angle)
CAMERA_GETTER(F_CameraGetViewTarget, "camera_get_view_target", c->target)

// The view variables by name, at the view index.
void ViewGet(RValue& r, CInstance* self, int argc, RValue* args, const char* name, const char* variable) {
    // The two strings have separate jobs: name is the script function shown in the error, variable
    // is the key searched for in the registry.
    if (!CountIs(r, argc, 1, name)) return;
    const int32_t id = BuiltinVariable_Find(variable);
    // The id is checked before it is used as an index. For an unknown variable, or one without a
    // getter, the result stays as the caller prepared it.
    if (id < 0 || !BuiltinVariable_Records()[id].getter) return;
    // Argument 0, the view index, becomes the array index of the variable, and the getter writes
    // the result itself.
    BuiltinVariable_Records()[id].getter(self, BuiltinArgs{args, argc}.Int(), &r);
}
void ViewSet(RValue& r, CInstance* self, int argc, RValue* args, const char* name, const char* variable) {
    if (!CountIs(r, argc, 2, name)) return;
    const int32_t id = BuiltinVariable_Find(variable);
    if (id < 0 || !BuiltinVariable_Records()[id].setter) return;
    // The value is passed on as the script gave it, without conversion, so the variable's setter
    // decides how to read it. The result is not written on this path.
    BuiltinVariable_Records()[id].setter(self, BuiltinArgs{args, argc}.Int(), &args[1]);
}

// The suffix forms both the handler's name and the script name: camera gives F_ViewGet_camera and
// "view_get_camera". Renaming a suffix therefore changes the name used in error messages, and the
// table rows must follow.
#define VIEW_PAIR(suffix, variable)                                                                   \
    QD_BUILTIN(F_ViewGet_##suffix) { ViewGet(result, self, argc, args, "view_get_" #suffix, variable); } \
    QD_BUILTIN(F_ViewSet_##suffix) {                                                                   \
        ViewSet(result, self, argc, args, "view_set_" #suffix, variable);                              \
    }
VIEW_PAIR(camera, "view_camera")
VIEW_PAIR(visible, "view_visible")
VIEW_PAIR(xport, "view_xport")
VIEW_PAIR(yport, "view_yport")
VIEW_PAIR(wport, "view_wport")
VIEW_PAIR(hport, "view_hport")
VIEW_PAIR(surface_id, "view_surface_id")

const BuiltinRow kCameraFunctions[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGet_camera, 1},
    {"view_get_visible", F_ViewGet_visible, 1},
    {"view_get_xport", F_ViewGet_xport, 1},
    {"view_get_yport", F_ViewGet_yport, 1},
    {"view_get_wport", F_ViewGet_wport, 1},
    {"view_get_hport", F_ViewGet_hport, 1},
    {"view_get_surface_id", F_ViewGet_surface_id, 1},
    {"view_set_camera", F_ViewSet_camera, 2},
    {"view_set_visible", F_ViewSet_visible, 2},
    {"view_set_xport", F_ViewSet_xport, 2},
    {"view_set_yport", F_ViewSet_yport, 2},
    {"view_set_wport", F_ViewSet_wport, 2},
    {"view_set_hport", F_ViewSet_hport, 2},
    {"view_set_surface_id", F_ViewSet_surface_id, 2},
};
// Ties the table to the constant in the header: 33 camera rows and 14 view rows make 47. Adding or
// removing a row without changing the constant stops the build.
static_assert(sizeof kCameraFunctions / sizeof kCameraFunctions[0] == kCameraFunctionCount);
}  // namespace

// The table and its handlers are local to this file, so this call is the way in for the rest of
// the program.
void CameraFunctions_Register() { Function_AddRows(kCameraFunctions); }
