// The names the game hands to the runner at load: its variables (the 2 globals and 85 instance variables,
// whose position is their slot), the built-in variables and locals it names, and the built-ins it calls.
// At load the runner writes its own id into each record (a built-in variable's index, 100000 + slot for a
// game variable) and each built-in's registry index into its function record; bodies read them at every
// access through gamevar:: and gamefn:: indices into the two tables.
#pragma once
#include <cstdint>

#include "core/compiled_link.h"

// X(name): globals first (slots 0 and 1), then the instance variables (slots 2 to 86).
#define GAME_VARIABLES(X)                                                                                  \
    X(collList) X(mpGrid) X(acceleration) X(activate) X(activateTimer) X(active) X(ammo) X(ammoStats)      \
    X(ammoType) X(bAction) X(bControl) X(bDown) X(bLeft) X(bottomY) X(bRight) X(bSelect0) X(bSelect1)     \
    X(bSelect2) X(bSelect3) X(bSend) X(bShoot) X(bSwapWeapon) X(bTargetN) X(bTargetP) X(bUp) X(canMove)    \
    X(charList) X(crossHairPulse) X(ctrlType) X(damaged) X(device) X(dir) X(dmg) X(drawMP) X(floatPos)    \
    X(floatTimer) X(fraction) X(genTimer) X(gpad) X(grav) X(hideInst) X(hp) X(hspd) X(lArm) X(lifetime)    \
    X(maxHspd) X(maxSpd) X(menuEase) X(menuSelection) X(menuSelectionEase) X(move) X(nodeList) X(path)    \
    X(pathCurr) X(pathDir) X(pathNeutral) X(pathsGrid) X(pause) X(rArm) X(refreshPath) X(refreshTargets)   \
    X(refreshTimer) X(returnTimer) X(selectState) X(shakeXOffset) X(shakeYOffset) X(shieldStrength)        \
    X(shieldTimer) X(shootTimer) X(shutDown) X(sonarPulse) X(spd) X(state) X(stateStr) X(target)           \
    X(targetList) X(targetNode) X(targetTimer) X(targetY) X(timer) X(type) X(useState) X(weapon)           \
    X(weaponNames) X(weaponPowerLvl) X(viewRounding) X(vspd)

// X(name): built-in variables the game reads or writes, then the names of its locals.
#define GAME_OTHER_NAMES(X)                                                                                \
    X(depth) X(image_angle) X(image_xscale) X(image_yscale) X(x) X(bbox_top) X(y) X(bbox_bottom)           \
    X(bbox_right) X(bbox_left) X(application_surface) X(room_width) X(room_height) X(view_camera)          \
    X(sprite_index) X(image_speed) X(mouse_x) X(mouse_y) X(object_index) X(image_number) X(image_index)    \
    X(id) X(ystart) X(xstart) X(_a) X(_listNode) X(_node) X(_viewCentre) X(_xy) X(_ic) X(_tc) X(_target)   \
    X(_ammo) X(_pc) X(_node2) X(_targetCentre)

// X(name): the built-ins in list order; S(name) one the runner keeps under the name "@@name@@".
#define GAME_FUNCTIONS(X, S)                                                                               \
    X(draw_set_colour) X(string_width) X(string_height) X(draw_text) X(round) X(floor) X(chr)              \
    X(instance_create_depth) X(gamepad_button_check_pressed) X(gamepad_axis_value) X(ds_list_create)       \
    X(instance_find) X(place_meeting) S(NewTKLArray) X(ds_list_add) X(string) X(ds_list_size)              \
    X(ds_list_find_value) X(surface_resize) X(mp_grid_create) X(mp_grid_add_instances)                     \
    X(gamepad_button_check) X(keyboard_check_pressed) X(mouse_check_button) X(mouse_wheel_up)              \
    X(mouse_wheel_down) X(camera_get_view_width) X(camera_get_view_height) X(lerp) X(camera_get_view_x)    \
    X(camera_get_view_y) X(camera_set_view_pos) X(mp_grid_draw) X(show_message) X(collision_point) X(ceil) \
    X(clamp) X(ds_grid_set_region) X(path_add) X(sin) X(point_distance) X(mouse_check_button_pressed)      \
    X(game_get_speed) X(ds_list_clear) X(collision_rectangle_list) X(collision_circle_list)                \
    X(object_is_ancestor) X(ds_list_delete) X(ds_grid_value_y) X(collision_rectangle) X(mp_grid_path)      \
    X(path_get_length) X(ds_grid_sort) X(path_delete) X(path_duplicate) X(path_get_number)                 \
    X(path_get_point_x) X(path_get_point_y) X(distance_to_object) X(collision_line) X(draw_circle) X(frac) \
    X(instance_place) X(ds_list_destroy) X(angle_difference) X(instance_place_list) X(ds_list_find_index)  \
    X(mp_grid_clear_cell)

// Positions in the variable-name list; for a game variable the position is also its slot.
namespace gamevar {
enum : int {
#define GAME_X(n) n,
    GAME_VARIABLES(GAME_X) GAME_OTHER_NAMES(GAME_X)
#undef GAME_X
    kCount
};
constexpr int kGlobalCount = 2;
constexpr int kGameVariableCount = 87;  // globals and instance variables
}  // namespace gamevar
static_assert(gamevar::vspd == 86 && gamevar::kCount == 123, "the variable-name list");

// Positions in the built-in name list.
namespace gamefn {
enum : int {
#define GAME_X(id) id,
    GAME_FUNCTIONS(GAME_X, GAME_X)
#undef GAME_X
    kCount
};
}  // namespace gamefn
static_assert(gamefn::kCount == 68, "the built-in name list");

struct CompiledLinkRecord;

// The name tables the runner resolves: records it writes into (their initial ids are the game's own:
// slot for game variables, -1 for the names the runner looks up), handed to it as null-ended lists
// (gamevar::kCount and gamefn::kCount records each) by GameNames_FillLink.
// The runner's id of a name (after load) and the registry index of a built-in.
int32_t GameVar_Id(int position);
int32_t GameFn_Index(int position);
// The name of a record.
const char* GameVar_Name(int position);
const char* GameFn_Name(int position);
// What the runner's resolution writes, for a test that resolves names itself.
void GameVar_SetId(int position, int32_t id);
void GameFn_SetIndex(int position, int32_t index);
// The link record's two name lists (the runner resolves ids into their records).
void GameNames_FillLink(CompiledLinkRecord* record);
// Puts every record back to its load-time value (ids -1 for names the runner resolves); a new run
// resolves them again.
void GameNames_Reset();
// Every record and list back to its value at process start (empty); the link fills them again.
void GameNames_Clear();
