/*
 * Keeps the table of named constants, as two parallel arrays that grow together.
 * Code_Constant_Init appends the built-in names, some of them depending on the game's mode, and
 * Code_Constant_Prepare appends the names listed in the game options after checking them.
 * Additions all end in Code_Constant_Add, which copies the name and the value and does not look
 * for duplicates. The two find functions search from the end, so a later definition hides an
 * earlier one of the same name. Code_Constant_Free releases everything and leaves an empty table
 * that can be filled again.
 */
#include "runner/constants.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/script.h"
#include "core/value.h"
#include "runner/load_game.h"
#include "runner/command_line.h"
#include "runner/gen8_header.h"
#include "runner/options.h"


namespace {
// The constants' table: names and values, latest definition last.
struct ConstantTable {
    // Entry i of this array belongs to entry i of values. Each name is a private copy, released in
    // Code_Constant_Free.
    char** names = nullptr;
    // Only the first count entries are constructed objects; the rest, up to capacity, is raw
    // memory that must not be read, assigned or destroyed.
    RValue* values = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;  // entries the two arrays hold
};
ConstantTable g_Table;

struct Named {
    const char* name;
    double value;
};
// The array length is deduced from the braced list, so a caller can write the list in place and
// add a line without keeping a count.
template <size_t N>
void AddAll(const Named (&list)[N]) {
    for (const Named& n : list) Code_Constant_AddReal(n.name, n.value);
}
// Names that count up from `first` in the order given.
template <size_t N>
void AddSequence(const char* const (&names)[N], double first) {
    // The place in the list is the value, so inserting or moving a name renumbers those after it.
    // With first = 50, the fourth name gets 53.
    for (size_t i = 0; i < N; ++i) Code_Constant_AddReal(names[i], first + double(i));
}

// Folds only the ASCII letters A to Z, independent of the locale; other bytes must match exactly.
bool EqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        // This test also catches unequal lengths: for "ab" and "abc" the third step compares 0
        // with 'c' and fails. Reaching the next line with zero therefore means that both strings
        // ended together.
        if (x != y) return false;
        if (!x) return true;
    }
}

// Runs twice within Code_Constant_Init, so each of these names takes two table entries. Keeping
// the list in one function keeps both sets of values equal.
void DefineAudio() {
    AddAll({{"audio_falloff_none", 0}, {"audio_falloff_inverse_distance", 1},
            {"audio_falloff_inverse_distance_clamped", 2}, {"audio_falloff_linear_distance", 3},
            {"audio_falloff_linear_distance_clamped", 4}, {"audio_falloff_exponent_distance", 5},
            {"audio_falloff_exponent_distance_clamped", 6}, {"audio_old_system", 0}, {"audio_new_system", 1},
            {"audio_mono", 0}, {"audio_stereo", 1}, {"audio_3d", 2}});
}

// Adds several families of event numbers that overlap: ev_create, ev_step_normal and
// ev_left_button are all 0. A number has meaning only together with its family.
void DefineEvents(bool newer) {
    AddAll({{"ev_create", 0}, {"ev_destroy", 1}, {"ev_alarm", 2}, {"ev_step", 3}, {"ev_collision", 4},
            {"ev_keyboard", 5}, {"ev_mouse", 6}, {"ev_other", 7}, {"ev_draw", 8}, {"ev_keypress", 9},
            {"ev_keyrelease", 10}, {"ev_trigger", 11}, {"ev_clean_up", 12}});
    // With newer set, ev_cleanup joins ev_clean_up as a second name for 12.
    if (newer) AddAll({{"ev_cleanup", 12}, {"ev_gesture", 13}, {"ev_pre_create", 14}});
    AddAll({{"ev_step_normal", 0}, {"ev_step_begin", 1}, {"ev_step_end", 2}});
    static const char* const kMouse[] = {"ev_left_button",  "ev_right_button",  "ev_middle_button",
                                         "ev_no_button",    "ev_left_press",    "ev_right_press",
                                         "ev_middle_press", "ev_left_release",  "ev_right_release",
                                         "ev_middle_release", "ev_mouse_enter", "ev_mouse_leave",
                                         "ev_global_press", "ev_global_release"};
    // Gives 0 for ev_left_button up to 13 for ev_global_release.
    AddSequence(kMouse, 0);
    for (int pad = 1; pad <= 2; ++pad) {
        // The first pad's names start at 16 and the second's at 31; directions take the first four
        // numbers, in the order of kDir.
        const int base = pad == 1 ? 16 : 31;
        // One buffer serves all the names in turn, which works because Code_Constant_Add
        // duplicates each string.
        char name[48];
        static const char* const kDir[] = {"left", "right", "up", "down"};
        for (int d = 0; d < 4; ++d) {
            snprintf(name, sizeof name, "ev_joystick%d_%s", pad, kDir[d]);
            Code_Constant_AddReal(name, base + d);
        }
        for (int b = 1; b <= 8; ++b) {
            snprintf(name, sizeof name, "ev_joystick%d_button%d", pad, b);
            // b starts at 1, so base + 4 has no name here. Pad 1 has directions 16 to 19 and
            // buttons 21 to 28; pad 2 has 31 to 34 and 36 to 43.
            Code_Constant_AddReal(name, base + 4 + b);
        }
    }
    static const char* const kGlobalMouse[] = {
        "ev_global_left_button",  "ev_global_right_button",  "ev_global_middle_button",
        "ev_global_left_press",   "ev_global_right_press",   "ev_global_middle_press",
        "ev_global_left_release", "ev_global_right_release", "ev_global_middle_release"};
    // Nine names, 50 to 58; the wheel names below go on at 60.
    AddSequence(kGlobalMouse, 50);
    AddAll({{"ev_mouse_wheel_up", 60}, {"ev_mouse_wheel_down", 61}});
    static const char* const kOther[] = {"ev_outside",      "ev_boundary",     "ev_game_start",
                                         "ev_game_end",     "ev_room_start",   "ev_room_end",
                                         "ev_no_more_lives", "ev_animation_end", "ev_end_of_path",
                                         "ev_no_more_health"};
    AddSequence(kOther, 0);
    char name[32];
    for (int u = 0; u < 16; ++u) {
        snprintf(name, sizeof name, "ev_user%d", u);
        // Continues directly after the ten names of kOther, which end at 9: ev_user0 is 10 and
        // ev_user15 is 25.
        Code_Constant_AddReal(name, 10 + u);
    }
    AddAll({{"ev_close_button", 30}, {"ev_async", 62}, {"ev_dialog", 63}, {"ev_gui", 64}, {"ev_cloud", 67},
            {"ev_networking", 68}, {"ev_steam", 69}, {"ev_social", 70}, {"ev_push_notification", 71},
            {"ev_save_load", 72}, {"ev_audio_recording", 73}, {"ev_audio_playback", 74},
            {"ev_system_event", 75}});
    // The same thirteen suffixes make two sets, the plain one from 0 and the global one from 64.
    // The loop bounds are written out, so a new suffix needs both of them raised.
    if (newer) {
        static const char* const kGesture[] = {
            "tap",         "double_tap",   "drag_start",   "dragging",     "drag_end",
            "flick",       "pinch_start",  "pinch_in",     "pinch_out",    "pinch_end",
            "rotate_start", "rotating",    "rotate_end"};
        char g[48];
        for (int i = 0; i < 13; ++i) {
            snprintf(g, sizeof g, "ev_gesture_%s", kGesture[i]);
            Code_Constant_AddReal(g, i);
        }
        for (int i = 0; i < 13; ++i) {
            snprintf(g, sizeof g, "ev_global_gesture_%s", kGesture[i]);
            // For example, pinch_in is at index 7: ev_gesture_pinch_in is 7 and
            // ev_global_gesture_pinch_in is 71.
            Code_Constant_AddReal(g, 64 + i);
        }
    }
}

// From 8 upwards the numbers are the Windows virtual-key codes; 0 and 1 stand for no key and any
// key. vk_enter and vk_return are two names for 13.
void DefineKeys() {
    AddAll({{"vk_nokey", 0}, {"vk_anykey", 1}, {"vk_enter", 13}, {"vk_return", 13}, {"vk_shift", 16},
            {"vk_control", 17}, {"vk_alt", 18}, {"vk_escape", 27}, {"vk_space", 32}, {"vk_backspace", 8},
            {"vk_tab", 9}, {"vk_pause", 19}, {"vk_printscreen", 44}, {"vk_left", 37}, {"vk_right", 39},
            {"vk_up", 38}, {"vk_down", 40}, {"vk_home", 36}, {"vk_end", 35}, {"vk_delete", 46},
            {"vk_insert", 45}, {"vk_pageup", 33}, {"vk_pagedown", 34}});
    char name[24];
    for (int i = 1; i <= 12; ++i) {
        snprintf(name, sizeof name, "vk_f%d", i);
        // i starts at 1, so vk_f1 is 112 and vk_f12 is 123, right after vk_divide at 111.
        Code_Constant_AddReal(name, 111 + i);
    }
    for (int i = 0; i <= 9; ++i) {
        snprintf(name, sizeof name, "vk_numpad%d", i);
        // The digit keys of the number pad run from 96 to 105, and the operator keys below start
        // at 106.
        Code_Constant_AddReal(name, 96 + i);
    }
    // Left and right forms of a modifier are neighbours: shift 160 and 161, control 162 and 163,
    // alt 164 and 165.
    AddAll({{"vk_divide", 111}, {"vk_multiply", 106}, {"vk_subtract", 109}, {"vk_add", 107},
            {"vk_decimal", 110}, {"vk_lshift", 160}, {"vk_lcontrol", 162}, {"vk_lalt", 164},
            {"vk_rshift", 161}, {"vk_rcontrol", 163}, {"vk_ralt", 165}});
}
}  // namespace

// Appends without looking for the name, so duplicates are kept and the newest is found first. A
// null name is stored as "". The value must not be null, and must not point into this table,
// because growing can move the array before the copy is made.
void Code_Constant_Add(const char* name, const RValue* value) {
    // The arrays double: growing them by one entry copied the whole table for each of the start's
    // constants, which number in the thousands.
    if (g_Table.count == g_Table.capacity) {
        // Capacity goes 256, 512, 1024 and so on; both arrays get the same size so that one
        // capacity covers them.
        const size_t n = g_Table.capacity ? size_t(g_Table.capacity) * 2 : 256;
        g_Table.names = static_cast<char**>(QD_REALLOC(g_Table.names, n * sizeof(char*)));
        // Existing values are moved as plain bytes, without constructors or destructors, so an
        // RValue must not hold a pointer into itself.
        g_Table.values = static_cast<RValue*>(QD_REALLOC(g_Table.values, n * sizeof(RValue)));
        g_Table.capacity = int32_t(n);
    }
    // The copy lets callers pass a temporary buffer, as the numbered event and key names do.
    g_Table.names[g_Table.count] = String_Duplicate(name ? name : "");
    // Constructed in place because the slot is raw memory; an assignment would first treat the
    // leftover bytes as an old value.
    new (&g_Table.values[g_Table.count]) RValue(*value);  // a value copy: strings and arrays gain a reference
    ++g_Table.count;
}

// The way in for every constant that this code defines itself; they all have the kind VALUE_REAL,
// including truth values and negative numbers.
void Code_Constant_AddReal(const char* name, double value) {
    RValue v;
    v.kind = VALUE_REAL;
    v.val = value;
    Code_Constant_Add(name, &v);
}

// Only appends, so a second call without Code_Constant_Free in between adds the whole set again.
// The modes are read once at the top and must be settled before the call, including the -steam
// option.
void Code_Constant_Init() {
    const bool newer = Runner_NewerMode();
    // Either the game's own mode or the command-line switch is enough; the result decides whether
    // the dll_ names exist.
    const bool steam = Runner_SteamMode() || Runner_StartupSettings().steam;
    // 1-2: instance targets, truth values, pi at single precision.
    AddAll({{"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7},
            {"true", 1}, {"false", 0}, {"pi", double(3.14159265358979323846f)}});
    AddAll({{"pr_pointlist", 1}, {"pr_linelist", 2}, {"pr_linestrip", 3}, {"pr_trianglelist", 4},
            {"pr_trianglestrip", 5}, {"pr_trianglefan", 6}});
    // Colours hold red in the lowest byte, then green, then blue. c_red is 255 and c_blue is 255 *
    // 65536 = 16711680; c_orange is 255 + 160 * 256 + 64 * 65536 = 4235519. c_ltgray and c_silver
    // are the same colour.
    AddAll({{"c_aqua", 16776960}, {"c_black", 0}, {"c_blue", 16711680}, {"c_dkgray", 4210752},
            {"c_fuchsia", 16711935}, {"c_gray", 8421504}, {"c_green", 32768}, {"c_lime", 65280},
            {"c_ltgray", 12632256}, {"c_maroon", 128}, {"c_navy", 8388608}, {"c_olive", 32896},
            {"c_purple", 8388736}, {"c_red", 255}, {"c_silver", 12632256}, {"c_teal", 8421376},
            {"c_white", 16777215}, {"c_yellow", 65535}, {"c_orange", 4235519}});
    // Two families share the prefix and some numbers: the whole modes bm_normal to bm_subtract are
    // 0 to 3, and the blend factors from bm_zero on start at 1. So bm_add and bm_zero are both 1.
    AddAll({{"bm_normal", 0}, {"bm_add", 1}, {"bm_max", 2}, {"bm_subtract", 3}, {"bm_zero", 1}, {"bm_one", 2},
            {"bm_src_color", 3}, {"bm_src_colour", 3}, {"bm_inv_src_color", 4}, {"bm_inv_src_colour", 4},
            {"bm_src_alpha", 5}, {"bm_inv_src_alpha", 6}, {"bm_dest_alpha", 7}, {"bm_inv_dest_alpha", 8},
            {"bm_dest_color", 9}, {"bm_dest_colour", 9}, {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11}});
    // These names exist only in newer mode; otherwise a lookup of them returns nullptr, unless the
    // game defines them itself.
    if (newer)
        AddAll({{"tf_point", 0}, {"tf_linear", 1}, {"tf_anisotropic", 2}, {"mip_off", 0}, {"mip_on", 1},
                {"mip_markedonly", 2}});
    DefineAudio();
    // Horizontal and vertical alignment each count from 0, so fa_left and fa_top are equal. The
    // file attributes further down use the same prefix for other values.
    AddAll({{"fa_left", 0}, {"fa_center", 1}, {"fa_right", 2}, {"fa_top", 0}, {"fa_middle", 1}, {"fa_bottom", 2}});
    AddAll({{"mb_any", -1}, {"mb_none", 0}, {"mb_left", 1}, {"mb_right", 2}, {"mb_middle", 3}});
    DefineKeys();
    static const char* const kPad[] = {"gp_face1",     "gp_face2",      "gp_face3",      "gp_face4",
                                       "gp_shoulderl", "gp_shoulderr",  "gp_shoulderlb", "gp_shoulderrb",
                                       "gp_select",    "gp_start",      "gp_stickl",     "gp_stickr",
                                       "gp_padu",      "gp_padd",       "gp_padl",       "gp_padr",
                                       "gp_axislh",    "gp_axislv",     "gp_axisrh",     "gp_axisrv"};
    // Twenty names from 32769 to 32788, well away from the small numbers of the other input names.
    // gp_padu, at index 12, is 32781.
    AddSequence(kPad, 32769);
    DefineEvents(newer);
    AddAll({{"ty_real", 0}, {"ty_string", 1}});
    // Left out in Steam mode, so there the two names are free for the game to define without
    // hiding anything.
    if (!steam) AddAll({{"dll_cdecl", 0}, {"dll_stdcall", 1}});
    // File attributes are single bits that can be combined: fa_readonly with fa_hidden is 3.
    AddAll({{"fa_readonly", 1}, {"fa_hidden", 2}, {"fa_sysfile", 4}, {"fa_volumeid", 8}, {"fa_directory", 16},
            {"fa_archive", 32}});
    // Cursor numbers go down from 0, and -5 has no name in this list.
    AddAll({{"cr_default", 0}, {"cr_none", -1}, {"cr_arrow", -2}, {"cr_cross", -3}, {"cr_beam", -4},
            {"cr_size_nesw", -6}, {"cr_size_ns", -7}, {"cr_size_nwse", -8}, {"cr_size_we", -9},
            {"cr_uparrow", -10}, {"cr_hourglass", -11}, {"cr_drag", -12}, {"cr_nodrop", -13}, {"cr_hsplit", -14},
            {"cr_vsplit", -15}, {"cr_multidrag", -16}, {"cr_sqlwait", -17}, {"cr_no", -18}, {"cr_appstart", -19},
            {"cr_help", -20}, {"cr_handpoint", -21}, {"cr_size_all", -22}});
    static const char* const kShapes[] = {"pt_shape_pixel", "pt_shape_disk",  "pt_shape_square", "pt_shape_line",
                                          "pt_shape_star",  "pt_shape_circle", "pt_shape_ring",  "pt_shape_sphere",
                                          "pt_shape_flare", "pt_shape_spark", "pt_shape_explosion",
                                          "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"};
    // Fourteen names, 0 to 13. The effect names below have their own order: pt_shape_smoke is 12,
    // but ef_smoke is 4.
    AddSequence(kShapes, 0);
    // Five separate groups, each starting again at 0: distribution, region shape, force,
    // deflection and change.
    AddAll({{"ps_distr_linear", 0}, {"ps_distr_gaussian", 1}, {"ps_distr_invgaussian", 2},
            {"ps_shape_rectangle", 0}, {"ps_shape_ellipse", 1}, {"ps_shape_diamond", 2}, {"ps_shape_line", 3},
            {"ps_force_constant", 0}, {"ps_force_linear", 1}, {"ps_force_quadratic", 2},
            {"ps_deflect_vertical", 0}, {"ps_deflect_horizontal", 1}, {"ps_change_all", 0},
            {"ps_change_shape", 1}, {"ps_change_motion", 2}});
    static const char* const kEffects[] = {"ef_explosion", "ef_ring",  "ef_ellipse", "ef_firework",
                                           "ef_smoke",     "ef_smokeup", "ef_star",  "ef_spark",
                                           "ef_flare",     "ef_cloud", "ef_rain",    "ef_snow"};
    AddSequence(kEffects, 0);
    AddAll({{"display_landscape", 0}, {"display_portrait", 1}, {"display_landscape_flipped", 2},
            {"display_portrait_flipped", 3}});
    // os_win32 and os_windows are two names for 0.
    AddAll({{"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}});
    // Present only outside newer mode; in newer mode 2 has no plain os_ name, and the numbers
    // after it do not move up.
    if (!newer) Code_Constant_AddReal("os_psp", 2);
    // Each os_llvm_ number is 65536 plus the plain number of the same system: os_linux is 6, so
    // os_llvm_linux is 65542. os_llvm_psp is added in both modes.
    AddAll({{"os_ios", 3}, {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6}, {"os_winphone", 7},
            {"os_tizen", 8}, {"os_win8native", 9}, {"os_wiiu", 10}, {"os_3ds", 11}, {"os_psvita", 12},
            {"os_bb10", 13}, {"os_ps4", 14}, {"os_xboxone", 15}, {"os_ps3", 16}, {"os_xbox360", 17},
            {"os_uwp", 18}, {"os_amazon", 19}, {"os_tvos", 20}, {"os_llvm_win32", 65536}, {"os_llvm_macosx", 65537},
            {"os_llvm_psp", 65538}, {"os_llvm_ios", 65539}, {"os_llvm_android", 65540}, {"os_llvm_symbian", 65541},
            {"os_llvm_linux", 65542}, {"os_llvm_winphone", 65543}});
    // device_tablet and device_ios_ipad share the value 2.
    AddAll({{"device_ios_unknown", -1}, {"device_ios_iphone", 0}, {"device_ios_iphone_retina", 1},
            {"device_ios_ipad", 2}, {"device_ios_ipad_retina", 3}, {"device_ios_iphone5", 4}, {"device_emulator", 256},
            {"device_tablet", 2}});
    AddAll({{"browser_not_a_browser", -1}, {"browser_unknown", 0}, {"browser_ie", 1}, {"browser_firefox", 2},
            {"browser_chrome", 3}, {"browser_safari", 4}, {"browser_safari_mobile", 5}, {"browser_opera", 6},
            {"browser_android_default", 7}, {"browser_windows_store", 8}, {"browser_tizen", 9},
            {"browser_ie_mobile", 10}});
    AddAll({{"of_challenge_win", 0}, {"of_challenge_lose", 1}, {"of_challenge_tie", 2},
            {"leaderboard_type_number", 0}, {"leaderboard_type_time_mins_secs", 1}});
    // Three groups in one list: the numbers from 1002 up, with 1012 to 1014 unnamed, then the
    // filters and the types, which both start at 0.
    AddAll({{"achievement_our_info", 1002}, {"achievement_friends_info", 1003},
            {"achievement_leaderboard_info", 1004}, {"achievement_achievement_info", 1005},
            {"achievement_pic_loaded", 1006}, {"achievement_challenge_completed", 1007},
            {"achievement_challenge_completed_by_remote", 1008}, {"achievement_challenge_received", 1009},
            {"achievement_challenge_list_received", 1010}, {"achievement_challenge_launched", 1011},
            {"achievement_stat_event", 1015}, {"achievement_filter_all_players", 0},
            {"achievement_filter_friends_only", 1}, {"achievement_filter_favorites_only", 2},
            {"achievement_filter_friends_alt", 3}, {"achievement_type_achievement_challenge", 0},
            {"achievement_type_achievement_score", 1}});
    // -1 marks an unknown kind because 0 is already taken by asset_object.
    AddAll({{"asset_unknown", -1}, {"asset_object", 0}, {"asset_sprite", 1}, {"asset_sound", 2}, {"asset_room", 3},
            {"asset_background", 4}, {"asset_path", 5}, {"asset_script", 6}, {"asset_font", 7},
            {"asset_timeline", 8}});
    // These count from 1, so 0 is not the number of any structure type.
    AddAll({{"ds_type_map", 1}, {"ds_type_list", 2}, {"ds_type_stack", 3}, {"ds_type_queue", 4}, {"ds_type_grid", 5},
            {"ds_type_priority", 6}});
    AddAll({{"fb_login_default", 0}, {"fb_login_fallback_to_webview", 1}, {"fb_login_no_fallback_to_webview", 2},
            {"fb_login_forcing_webview", 3}, {"fb_login_use_system_account", 4}, {"fb_login_forcing_safari", 5}});
    if (newer) {
        AddAll({{"kbv_type_default", 0}, {"kbv_type_ascii", 1}, {"kbv_type_url", 2}, {"kbv_type_email", 3},
                {"kbv_type_numbers", 4}, {"kbv_type_phone", 5}, {"kbv_type_phone_name", 6}});
        static const char* const kReturnKeys[] = {
            "kbv_returnkey_default", "kbv_returnkey_go",   "kbv_returnkey_google", "kbv_returnkey_join",
            "kbv_returnkey_next",    "kbv_returnkey_route", "kbv_returnkey_search", "kbv_returnkey_send",
            "kbv_returnkey_yahoo",   "kbv_returnkey_done", "kbv_returnkey_continue", "kbv_returnkey_emergency"};
        // Gives 0 for the default key up to 11 for the emergency key. The list must keep its
        // order, since the position is the value.
        AddSequence(kReturnKeys, 0);
        AddAll({{"kbv_autocapitalize_none", 0}, {"kbv_autocapitalize_words", 1}, {"kbv_autocapitalize_sentences", 2},
                {"kbv_autocapitalize_characters", 3}});
    }
    // The phy_joint_ names are plain numbers, with phy_joint_angle as 8 listed ahead of
    // phy_joint_motor_speed as 7. The phy_debug_render_ names are bits to be added: shapes and
    // joints together are 3, and all seven make 127.
    AddAll({{"phy_joint_anchor_1_x", 0}, {"phy_joint_anchor_1_y", 1}, {"phy_joint_anchor_2_x", 2},
            {"phy_joint_anchor_2_y", 3}, {"phy_joint_reaction_force_x", 4}, {"phy_joint_reaction_force_y", 5},
            {"phy_joint_reaction_torque", 6}, {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7},
            {"phy_joint_motor_torque", 9}, {"phy_joint_max_motor_torque", 10}, {"phy_joint_translation", 11},
            {"phy_joint_speed", 12}, {"phy_joint_motor_force", 13}, {"phy_joint_max_motor_force", 14},
            {"phy_joint_length_1", 15}, {"phy_joint_length_2", 16}, {"phy_joint_damping_ratio", 17},
            {"phy_joint_frequency", 18}, {"phy_debug_render_shapes", 1}, {"phy_debug_render_joints", 2},
            {"phy_debug_render_coms", 4}, {"phy_debug_render_aabb", 8}, {"phy_debug_render_obb", 16},
            {"phy_debug_render_core_shapes", 32}, {"phy_debug_render_collision_pairs", 64}});
    DefineAudio();  // the audio family is defined a second time here, with the same values
    AddAll({{"matrix_view", 0}, {"matrix_projection", 1}, {"matrix_world", 2}});
    // Three groups share this list; ov_, lb_sort_ and lb_disp_ each count from 0.
    AddAll({{"ov_friends", 0}, {"ov_community", 1}, {"ov_players", 2}, {"ov_settings", 3}, {"ov_gamegroup", 4},
            {"ov_achievements", 5}, {"lb_sort_none", 0}, {"lb_sort_ascending", 1}, {"lb_sort_descending", 2},
            {"lb_disp_none", 0}, {"lb_disp_numeric", 1}, {"lb_disp_time_sec", 2}, {"lb_disp_time_ms", 3}});
    AddAll({{"ugc_result_success", 1}, {"ugc_filetype_community", 0}, {"ugc_filetype_microtrans", 1},
            {"ugc_visibility_public", 0}, {"ugc_visibility_friends_only", 1}, {"ugc_visibility_private", 2}});
    static const char* const kQuery[] = {"ugc_query_RankedByVote",
                                         "ugc_query_RankedByPublicationDate",
                                         "ugc_query_AcceptedForGameRankedByAcceptanceDate",
                                         "ugc_query_RankedByTrend",
                                         "ugc_query_FavoritedByFriendsRankedByPublicationDate",
                                         "ugc_query_CreatedByFriendsRankedByPublicationDate",
                                         "ugc_query_RankedByNumTimesReported",
                                         "ugc_query_CreatedByFollowedUsersRankedByPublicationDate",
                                         "ugc_query_NotYetRated",
                                         "ugc_query_RankedByTotalVotesAsc",
                                         "ugc_query_RankedByVotesUp",
                                         "ugc_query_RankedByTextSearch"};
    // The ugc_ names mix upper and lower case, so Code_Constant_FindExact needs them spelled
    // exactly so, while Code_Constant_Find accepts any case.
    AddSequence(kQuery, 0);
    static const char* const kSort[] = {"ugc_sortorder_CreationOrderDesc", "ugc_sortorder_CreationOrderAsc",
                                        "ugc_sortorder_TitleAsc",          "ugc_sortorder_LastUpdatedDesc",
                                        "ugc_sortorder_SubscriptionDateDesc", "ugc_sortorder_VoteScoreDesc",
                                        "ugc_sortorder_ForModeration"};
    AddSequence(kSort, 0);
    static const char* const kList[] = {"ugc_list_Published",   "ugc_list_VotedOn",   "ugc_list_VotedUp",
                                        "ugc_list_VotedDown",   "ugc_list_WillVoteLater", "ugc_list_Favorited",
                                        "ugc_list_Subscribed",  "ugc_list_UsedOrPlayed", "ugc_list_Followed"};
    AddSequence(kList, 0);
    static const char* const kMatch[] = {"ugc_match_Items",          "ugc_match_Items_Mtx",
                                         "ugc_match_Items_ReadyToUse", "ugc_match_Collections",
                                         "ugc_match_Artwork",        "ugc_match_Videos",
                                         "ugc_match_Screenshots",    "ugc_match_AllGuides",
                                         "ugc_match_WebGuides",      "ugc_match_IntegratedGuides",
                                         "ugc_match_UsableInGame",   "ugc_match_ControllerBindings"};
    // Twelve names, 0 to 11, in a count of its own like the sort and list names above.
    AddSequence(kMatch, 0);
    AddAll({{"timezone_local", 0}, {"timezone_utc", 1}});
    AddAll({{"buffer_fixed", 0}, {"buffer_grow", 1}, {"buffer_wrap", 2}, {"buffer_fast", 3}, {"buffer_vbuffer", 4},
            {"buffer_network", 5}});
    static const char* const kBufferTypes[] = {"buffer_u8",  "buffer_s8",  "buffer_u16",  "buffer_s16", "buffer_u32",
                                               "buffer_s32", "buffer_f16", "buffer_f32",  "buffer_f64", "buffer_bool",
                                               "buffer_string", "buffer_u64", "buffer_text"};
    // Starts at 1, unlike the buffer kinds above, which start at 0: buffer_u8 is 1 and buffer_text
    // is 13. The numbers follow the list order, not the size of the type: buffer_u64 is 12.
    AddSequence(kBufferTypes, 1);
    AddAll({{"buffer_seek_start", 0}, {"buffer_seek_relative", 1}, {"buffer_seek_end", 2},
            {"buffer_surface_copy", 0}});
}

// Accepts an ASCII letter or underscore followed by letters, digits or underscores: "_a1" passes,
// "1a" and "a b" do not. Null, empty text and bytes above 127 are refused.
bool Code_Constant_IsValidName(const char* text) {
    if (!text || !*text) return false;
    auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(static_cast<unsigned char>(text[0]))) return false;
    for (const char* p = text + 1; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Checks one name of the game and adds it; on a bad name it tells the user, adds nothing and
// returns false.
bool Code_Constant_Define(const char* name, const char* /*valueText*/) {
    std::string trimmed = name ? name : "";
    const char* blanks = " \t\r\n\v\f";
    // Blanks are trimmed at both ends before the check. For " ab " first is 1 and the last
    // non-blank is 2, so 2 - 1 + 1 = 2 characters remain. A name of blanks alone becomes empty and
    // is then refused.
    const size_t first = trimmed.find_first_not_of(blanks);
    if (first == std::string::npos) trimmed.clear();
    else trimmed = trimmed.substr(first, trimmed.find_last_not_of(blanks) - first + 1);
    if (!Code_Constant_IsValidName(trimmed.c_str())) {
        char message[1024];
        // The message is cut to fit the buffer, so a very long name cannot overrun it.
        snprintf(message, sizeof message, "Constant name %s  is not valid.", trimmed.c_str());
        Runner_MessageBox(message);  // a modal message box; the main console under -headless
        return false;
    }
    Code_Constant_AddReal(trimmed.c_str(), 0.0);
    return true;
}

bool Code_Constant_Prepare() {
    const GameOptions& o = Runner_GameOptions();
    // Stops at the first name that is refused; the names before it stay in the table. With no
    // constants in the options the loop does nothing and the result is true.
    for (int i = 0; i < o.constantCount; ++i)
        if (!Code_Constant_Define(o.constantNames[i], o.constantValues ? o.constantValues[i] : "")) return false;
    return true;
}

// Ignores ASCII case and returns the newest match, or nullptr for a null or unknown name. The
// pointer leads into the values array: the next addition may move that array, and
// Code_Constant_Free ends it, so copy the value if it must last.
const RValue* Code_Constant_Find(const char* name) {
    if (!name) return nullptr;
    // Running backwards is what lets a game's constant override a built-in one that was added
    // earlier. The search is linear, so an unknown name costs a pass over the whole table.
    for (int32_t i = g_Table.count - 1; i >= 0; --i)
        if (EqualNoCase(g_Table.names[i], name)) return &g_Table.values[i];
    return nullptr;
}

// Like Code_Constant_Find but case-sensitive. If "Lives" was added and then "lives", this finds
// the first by its exact spelling, while the other function returns the second for either.
const RValue* Code_Constant_FindExact(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = g_Table.count - 1; i >= 0; --i)
        if (std::strcmp(g_Table.names[i], name) == 0) return &g_Table.values[i];
    return nullptr;
}

void Code_Constant_Free() {
    for (int32_t i = 0; i < g_Table.count; ++i) {
        QD_FREE(g_Table.names[i]);
        // The destructor is called by hand because the values were constructed in raw memory; it
        // must run before the array is released below, or what the values hold would not be given
        // back.
        g_Table.values[i].~RValue();
    }
    QD_FREE(g_Table.names);
    QD_FREE(g_Table.values);
    g_Table.names = nullptr;
    g_Table.values = nullptr;
    g_Table.count = 0;
    // Capacity has to go to 0 along with the pointers: Code_Constant_Add allocates only when count
    // equals capacity, and would otherwise write through a null array. After this, a second call
    // is harmless to the empty table.
    g_Table.capacity = 0;
}

// Counts entries, not distinct names, so duplicates such as the audio names are included.
int32_t Code_Constant_Count() { return g_Table.count; }
// Indexes follow the order of addition. The string belongs to the table and lasts until
// Code_Constant_Free; an index out of range gives nullptr.
const char* Code_Constant_Name(int32_t index) { return index >= 0 && index < g_Table.count ? g_Table.names[index] : nullptr; }

