#include "families/interaction.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/console.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/value_text.h"
#include "draw/text_draw.h"
#include "families/highscore.h"
#include "input/input_builtins.h"
#include "input/io_state.h"
#include "input/joystick_builtins.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/dialogs/file_dialogs.h"
#include "runner/dialogs.h"
#include "runner/gen8_header.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "runner/shell_state.h"
#include "runner/line_breaks.h"

InteractionState g_Interaction;

namespace {
constexpr int kMouseAny = -1;


const char* Caption() { return Runner_GeneralHeader().displayName ? Runner_GeneralHeader().displayName : ""; }

std::string ArgText(RValue* args, int index, int argc) {
    if (index >= argc) return "";
    return Interaction_DialogText(args[index], Runner_NewerMode());
}
std::string ArgString(RValue* args, int index, int argc) {
    const char* s = QDGetString(args, index, argc);
    return s ? s : "";
}

bool AnyKey(bool (*flag)(int)) {
    for (int k = 0; k < 256; ++k)
        if (flag(k)) return true;
    return false;
}

// 0 "no key", 1 "any key", 2-255 the key's own flag.
double KeyQuery(int key, bool (*flag)(int)) {
    if (key == 0) return AnyKey(flag) ? 0.0 : 1.0;
    if (key == 1) return AnyKey(flag) ? 1.0 : 0.0;
    if (key >= 2 && key <= 255) return flag(key) ? 1.0 : 0.0;
    return 0.0;
}

// ---- keyboard and mouse ----
QD_BUILTIN(F_KeyboardCheck) { RValue_SetReal(&result, Keyboard_Check(QDGetInt32(args, 0, argc)) ? 1.0 : 0.0); }
QD_BUILTIN(F_KeyboardCheckPressed) { RValue_SetReal(&result, KeyQuery(QDGetInt32(args, 0, argc), IO_KeyPressed)); }
QD_BUILTIN(F_KeyboardCheckReleased) { RValue_SetReal(&result, KeyQuery(QDGetInt32(args, 0, argc), IO_KeyReleased)); }
QD_BUILTIN(F_KeyboardClear) {
    const int key = QDGetInt32(args, 0, argc);
    Win32_ProcessMessages();
    IO_ClearKey(key);
}
QD_BUILTIN(F_KeyboardGetMap) { RValue_SetReal(&result, IO_GetKeyMap(QDGetInt32(args, 0, argc))); }
QD_BUILTIN(F_KeyboardSetMap) { IO_SetKeyMap(QDGetInt32(args, 0, argc), QDGetInt32(args, 1, argc)); }
QD_BUILTIN(F_KeyboardUnsetMap) { IO_ResetKeyMap(); }
QD_BUILTIN(F_MouseClear) {
    const int button = QDGetInt32(args, 0, argc);
    Win32_ProcessMessages();
    if (button == kMouseAny) {
        for (int b = 1; b <= 3; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}
QD_BUILTIN(F_MouseWheelUp) { RValue_SetReal(&result, IO_MouseWheelUp(0) ? 1.0 : 0.0); }
QD_BUILTIN(F_MouseWheelDown) { RValue_SetReal(&result, IO_MouseWheelDown(0) ? 1.0 : 0.0); }
QD_BUILTIN(F_IoClear) {
    Win32_ProcessMessages();
    IO_Clear();
}
QD_BUILTIN(F_IoHandle) { Win32_ProcessMessages(); }
QD_BUILTIN(F_DeviceMouseDbclickEnable) { g_Interaction.mouseDoubleClickEnabled = argc > 0 && QDGetBool(args, 0, argc); }

// ---- dialogs ----
QD_BUILTIN(F_ShowMessage) {
    const std::string text = ArgText(args, 0, argc);
    DialogText d;
    d.kind = DialogKind::Message;
    d.caption = Caption();
    d.prompt = text.c_str();
    DialogOutcome out;
    InputQuery_Driver()->RunModal(d, &out);
    IO_Clear();
}
QD_BUILTIN(F_ShowQuestion) {
    const std::string text = ArgText(args, 0, argc);
    RValue_SetReal(&result, InputQuery_ShowQuestion(Caption(), text.c_str()) ? 1.0 : 0.0);
    IO_Clear();
}
QD_BUILTIN(F_ShowError) {
    const std::string message = ArgString(args, 0, argc);
    Error_Report(message.c_str(), QDGetBool(args, 1, argc));
}
QD_BUILTIN(F_ShowMessageAsync) {
    const std::string text = ArgText(args, 0, argc);
    RValue_SetReal(&result, InputQuery_ShowMessageAsync(Caption(), text.c_str()));
    IO_Clear();
}
QD_BUILTIN(F_ShowQuestionAsync) {
    const std::string text = ArgText(args, 0, argc);
    RValue_SetReal(&result, InputQuery_ShowQuestionAsync(Caption(), text.c_str()));
    IO_Clear();
}
// get_integer: on Cancel the result stays undefined.
QD_BUILTIN(F_GetInteger) {
    const std::string prompt = ArgString(args, 0, argc);
    const std::string def = ArgText(args, 1, argc);
    char* answer = nullptr;
    if (InputQuery_GetString(Caption(), prompt.c_str(), def.c_str(), &answer) && answer)
        RValue_SetReal(&result, strtod(answer, nullptr));
    if (answer) QD_FREE(answer);
    IO_Clear();
}
QD_BUILTIN(F_GetString) {
    const std::string prompt = ArgString(args, 0, argc);
    const std::string def = ArgText(args, 1, argc);
    char* answer = nullptr;
    const bool ok = InputQuery_GetString(Caption(), prompt.c_str(), def.c_str(), &answer);
    RValue_SetString(&result, ok && answer ? answer : "");
    if (answer) QD_FREE(answer);
    IO_Clear();
}
QD_BUILTIN(F_GetStringAsync) {
    const std::string prompt = ArgString(args, 0, argc);
    const std::string def = ArgText(args, 1, argc);
    RValue_SetReal(&result, InputQuery_GetStringAsync(Caption(), prompt.c_str(), def.c_str()));
}
QD_BUILTIN(F_GetLoginAsync) {
    const std::string user = ArgString(args, 0, argc);
    const std::string password = ArgString(args, 1, argc);
    RValue_SetReal(&result, InputQuery_GetLoginAsync(user.c_str(), password.c_str()));
}

// File dialogs: the chosen path, or "" when cancelled or when no dialog can be shown (-headless).
using FileDialog = bool (*)(const char*, const char*, const char*, const char*, std::string*);
void FileDialogCall(RValue& result, int argc, RValue* args, FileDialog dialog, bool ext) {
    const std::string filter = ArgString(args, 0, argc), name = ArgString(args, 1, argc);
    const std::string dir = ext ? ArgString(args, 2, argc) : "", title = ext ? ArgString(args, 3, argc) : "";
    std::string path;
    if (Runner_Headless() || !dialog(filter.c_str(), name.c_str(), ext ? dir.c_str() : nullptr,
                              ext ? title.c_str() : nullptr, &path))
        path.clear();
    RValue_SetString(&result, path.c_str());
    IO_Clear();
}
QD_BUILTIN(F_GetOpenFilename) { FileDialogCall(result, argc, args, Dialog_GetOpenFileName, false); }
QD_BUILTIN(F_GetOpenFilenameExt) { FileDialogCall(result, argc, args, Dialog_GetOpenFileName, true); }
QD_BUILTIN(F_GetSaveFilename) { FileDialogCall(result, argc, args, Dialog_GetSaveFileName, false); }
QD_BUILTIN(F_GetSaveFilenameExt) { FileDialogCall(result, argc, args, Dialog_GetSaveFileName, true); }

// ---- splash settings and displays (the displays show nothing and succeed) ----
QD_BUILTIN(F_SplashSetCaption) { g_Interaction.splash.caption = ArgString(args, 0, argc); }
#define SPLASH_FLAG(fn, field) \
    QD_BUILTIN(fn) { g_Interaction.splash.field = QDGetBool(args, 0, argc); }
SPLASH_FLAG(F_SplashSetFullscreen, fullscreen)
SPLASH_FLAG(F_SplashSetBorder, border)
SPLASH_FLAG(F_SplashSetAdapt, adapt)
SPLASH_FLAG(F_SplashSetTop, top)
SPLASH_FLAG(F_SplashSetMain, main)
SPLASH_FLAG(F_SplashSetCursor, cursor)
SPLASH_FLAG(F_SplashSetInterrupt, interrupt)
SPLASH_FLAG(F_SplashSetStopKey, stopKey)
SPLASH_FLAG(F_SplashSetStopMouse, stopMouse)
QD_BUILTIN(F_SplashSetSize) {
    g_Interaction.splash.width = QDGetInt32(args, 0, argc);
    g_Interaction.splash.height = QDGetInt32(args, 1, argc);
}
QD_BUILTIN(F_SplashSetColor) { g_Interaction.splash.colour = QDGetInt32(args, 0, argc); }
QD_BUILTIN(F_SplashSetScale) { g_Interaction.splash.scale = QDGetReal(args, 0, argc); }
QD_BUILTIN(F_SplashShow) { IO_Clear(); }
void ShowSettings(RValue* args, int argc) {
    g_Interaction.splash.fullscreen = QDGetBool(args, 1, argc);
    g_Interaction.splash.main = !g_Interaction.splash.fullscreen;
}
QD_BUILTIN(F_ShowImage) {
    ShowSettings(args, argc);
    IO_Clear();
}
QD_BUILTIN(F_ShowText) {
    ShowSettings(args, argc);
    g_Interaction.splash.colour = QDGetInt32(args, 2, argc);
    IO_Clear();
}

// ---- high-score display settings ----
QD_BUILTIN(F_HighscoreShow) { IO_Clear(); }
QD_BUILTIN(F_HighscoreShowExt) {
    g_Interaction.highScore.background = QDGetInt32(args, 1, argc);
    g_Interaction.highScore.border = QDGetBool(args, 2, argc);
    g_Interaction.highScore.colourNew = QDGetInt32(args, 3, argc);
    g_Interaction.highScore.colourOther = QDGetInt32(args, 4, argc);
    g_Interaction.highScore.font = ArgString(args, 5, argc);
    g_Interaction.highScore.fontSize = QDGetInt32(args, 6, argc);
    IO_Clear();
}
QD_BUILTIN(F_HighscoreSetBackground) { g_Interaction.highScore.background = QDGetInt32(args, 0, argc); }
QD_BUILTIN(F_HighscoreSetBorder) { g_Interaction.highScore.border = QDGetBool(args, 0, argc); }
QD_BUILTIN(F_HighscoreSetColors) {
    g_Interaction.highScore.colourBack = QDGetInt32(args, 0, argc);
    g_Interaction.highScore.colourNew = QDGetInt32(args, 1, argc);
    g_Interaction.highScore.colourOther = QDGetInt32(args, 2, argc);
}
QD_BUILTIN(F_HighscoreSetFont) {
    const std::string name = ArgString(args, 0, argc);
    if (name.empty()) return;
    g_Interaction.highScore.font = name;
    g_Interaction.highScore.fontSize = QDGetInt32(args, 1, argc);
}
QD_BUILTIN(F_HighscoreSetStrings) {
    g_Interaction.highScore.caption = ArgString(args, 0, argc);
    g_Interaction.highScore.nobody = ArgString(args, 1, argc);
    g_Interaction.highScore.escape = ArgString(args, 2, argc);
}

// ---- the high-score table ----
QD_BUILTIN(F_HighscoreAdd) {
    const std::string name = ArgString(args, 0, argc);
    HighScore_Add(name.c_str(), QDGetInt32(args, 1, argc));
}
QD_BUILTIN(F_HighscoreAddCurrent) {
    HighScore_Add("DEFAULT", Run_State().score);
    IO_Clear();
}
QD_BUILTIN(F_HighscoreClear) { HighScore_Clear(); }
QD_BUILTIN(F_HighscoreName) {
    const char* name = HighScore_GetName(QDGetInt32(args, 0, argc));
    RValue_SetString(&result, name ? name : "");
}
QD_BUILTIN(F_HighscoreValue) { RValue_SetReal(&result, HighScore_GetScore(QDGetInt32(args, 0, argc))); }
// Ten rows from y1 down by a tenth of the box: the name at x1, the score ending at x2, in the current
// font, colour and alignment.
QD_BUILTIN(F_DrawHighscore) {
    const int32_t x1 = QDGetInt32(args, 0, argc), y1 = QDGetInt32(args, 1, argc);
    const int32_t x2 = QDGetInt32(args, 2, argc), y2 = QDGetInt32(args, 3, argc);
    const int32_t step = (y2 - y1) / 10;
    int32_t y = y1;
    for (int place = 1; place <= kHighScorePlaces; ++place, y += step) {
        const char* name = HighScore_GetName(place);
        std::string line = name ? name : "";  // the text drawer takes a writable line
        GR_Text_Draw(float(x1), float(y), line.data(), -1, -1);
        char score[16];
        snprintf(score, sizeof score, "%d", HighScore_GetScore(place));
        GR_Text_Draw(float(x2 - GR_Text_Width(score, -1)), float(y), score, -1, -1);
    }
}

// ---- stubs that print a line ----
#define PRINT_STUB(fn, text) \
    QD_BUILTIN(fn) { MainConsole()->Output("%s", text); }
#define PRINT_STUB_REAL(fn, text, value)   \
    QD_BUILTIN(fn) {                               \
        MainConsole()->Output("%s", text);   \
        RValue_SetReal(&result, value);    \
    }
#define PRINT_STUB_EMPTY(fn, text)         \
    QD_BUILTIN(fn) {                               \
        MainConsole()->Output("%s", text);   \
        RValue_SetString(&result, "");     \
    }
// The dialog stubs clear input as a shown dialog would.
#define PRINT_STUB_CLEAR(fn, text, set) \
    QD_BUILTIN(fn) {                            \
        MainConsole()->Output("%s", text); \
        set;                            \
        IO_Clear();                     \
    }
PRINT_STUB_CLEAR(F_GetColor, "get_color(def) is not implemented\n", RValue_SetReal(&result, 0))
PRINT_STUB_CLEAR(F_GetDirectory, "get_directory(dname) not implemented.\n", RValue_SetString(&result, ""))
PRINT_STUB_CLEAR(F_GetDirectoryAlt, "get_directory_alt(capt,root) not implemented.\n",
                 RValue_SetString(&result, ""))
PRINT_STUB_CLEAR(F_ShowMessageExt, "show_message_ext(str,but1,but2,but3) not impleneted\n",
                 RValue_SetReal(&result, 1))
PRINT_STUB_CLEAR(F_ShowMenu, "show_menu(str,default) not implemented.\n", RValue_SetReal(&result, 0))
PRINT_STUB_CLEAR(F_ShowMenuPos, "show_menu_pos(X,Y,str,default) not implemented.\n", RValue_SetReal(&result, 0))
PRINT_STUB_CLEAR(F_ShowInfo, "show_info(str) not supported\n", (void)0)
PRINT_STUB_REAL(F_LoadInfo, "load_info(str) not supported\n", 0)
PRINT_STUB(F_MessageAlpha, "message_alpha(alpha) not impleneted\n")
PRINT_STUB(F_MessageBackground, "message_background(back) not impleneted\n")
PRINT_STUB(F_MessageButton, "message_button(spr) not impleneted\n")
PRINT_STUB(F_MessageButtonFont, "message_button_font(name,size,color,style) not impleneted\n")
PRINT_STUB(F_MessageCaption, "message_caption(show,str) not impleneted\n")
PRINT_STUB(F_MessageInputColor, "message_input_color(col) not impleneted\n")
PRINT_STUB(F_MessageInputFont, "message_input_font(name,size,color,style) not impleneted\n")
PRINT_STUB(F_MessageMouseColor, "message_mouse_color(col) not impleneted\n")
PRINT_STUB(F_MessagePosition, "message_position(x,y) not impleneted\n")
PRINT_STUB(F_MessageSize, "message_size(w,h)not impleneted\n")
PRINT_STUB(F_MessageTextFont, "message_text_font(name,size,color,style) not impleneted\n")

// Silent stubs: nothing happens and the result stays undefined.
QD_BUILTIN(F_Silent) {}

inline void Add(const char* name, BuiltinHandler h, int32_t argc) { Function_Add(name, h, argc, 0); }
}  // namespace

bool Keyboard_Check(int key) { return KeyQuery(key, IO_KeyDown) != 0.0; }

std::string Interaction_DialogText(const RValue& value, bool newerMode) {
    char* text = RValue_ToNewText(&value);
    if (!text) return "";
    Support_ConvertHashToNewline(text, newerMode);
    std::string s = text;
    MemoryManager_Free(text);
    return s;
}

SplashSettings& Interaction_Splash() { return g_Interaction.splash; }
HighScoreDisplay& Interaction_HighScore() { return g_Interaction.highScore; }

void InteractionFunctions_Register() { InteractionFunctions_RegisterFor(Runner_NewerMode()); }

void InteractionFunctions_RegisterFor(bool newerMode) {
    Add("splash_set_caption", F_SplashSetCaption, 1);
    Add("splash_set_fullscreen", F_SplashSetFullscreen, 1);
    Add("splash_set_border", F_SplashSetBorder, 1);
    Add("splash_set_size", F_SplashSetSize, 2);
    Add("splash_set_adapt", F_SplashSetAdapt, 1);
    Add("splash_set_top", F_SplashSetTop, 1);
    Add("splash_set_color", F_SplashSetColor, 1);
    Add("splash_set_main", F_SplashSetMain, 1);
    Add("splash_set_scale", F_SplashSetScale, 1);
    Add("splash_set_cursor", F_SplashSetCursor, 1);
    Add("splash_set_interrupt", F_SplashSetInterrupt, 1);
    Add("splash_set_stop_key", F_SplashSetStopKey, 1);
    Add("splash_set_stop_mouse", F_SplashSetStopMouse, 1);
    Add("splash_show_video", F_SplashShow, 2);
    Add("splash_show_image", F_SplashShow, 2);
    Add("splash_show_text", F_SplashShow, 2);
    Add("show_image", F_ShowImage, 3);
    Add("show_video", F_ShowImage, 3);
    Add("show_text", F_ShowText, 4);
    Add("show_message", F_ShowMessage, 1);
    Add("show_question", F_ShowQuestion, 1);
    Add("show_message_async", F_ShowMessageAsync, 1);
    Add("show_question_async", F_ShowQuestionAsync, 1);
    Add("show_error", F_ShowError, 2);
    Add("show_info", F_ShowInfo, 0);
    Add("load_info", F_LoadInfo, 1);
    Add("highscore_add", F_HighscoreAdd, 2);
    Add("highscore_add_current", F_HighscoreAddCurrent, 0);
    Add("highscore_clear", F_HighscoreClear, 0);
    Add("highscore_name", F_HighscoreName, 1);
    Add("highscore_value", F_HighscoreValue, 1);
    Add("highscore_show", F_HighscoreShow, 1);
    Add("highscore_set_background", F_HighscoreSetBackground, 1);
    Add("highscore_set_border", F_HighscoreSetBorder, 1);
    Add("highscore_set_font", F_HighscoreSetFont, 3);
    Add("highscore_set_strings", F_HighscoreSetStrings, 3);
    Add("highscore_set_colors", F_HighscoreSetColors, 3);
    Add("highscore_show_ext", F_HighscoreShowExt, 7);
    Add("draw_highscore", F_DrawHighscore, 4);
    Add("show_message_ext", F_ShowMessageExt, 4);
    Add("message_background", F_MessageBackground, 1);
    Add("message_button", F_MessageButton, 1);
    Add("message_alpha", F_MessageAlpha, 1);
    Add("message_text_font", F_MessageTextFont, 4);
    Add("message_button_font", F_MessageButtonFont, 4);
    Add("message_input_font", F_MessageInputFont, 4);
    Add("message_mouse_color", F_MessageMouseColor, 1);
    Add("message_input_color", F_MessageInputColor, 1);
    Add("message_position", F_MessagePosition, 2);
    Add("message_size", F_MessageSize, 2);
    Add("message_caption", F_MessageCaption, 2);
    Add("show_menu", F_ShowMenu, 2);
    Add("show_menu_pos", F_ShowMenuPos, 4);
    Add("get_integer", F_GetInteger, 2);
    Add("get_string", F_GetString, 2);
    Add("get_integer_async", F_GetStringAsync, 2);
    Add("get_string_async", F_GetStringAsync, 2);
    Add("get_login_async", F_GetLoginAsync, 2);
    Add("get_color", F_GetColor, 1);
    Add("get_open_filename", F_GetOpenFilename, 2);
    Add("get_open_filename_ext", F_GetOpenFilenameExt, 4);
    Add("get_save_filename", F_GetSaveFilename, 2);
    Add("get_save_filename_ext", F_GetSaveFilenameExt, 4);
    Add("get_directory", F_GetDirectory, 1);
    Add("get_directory_alt", F_GetDirectoryAlt, 2);
    Add("keyboard_get_numlock", F_keyboard_get_numlock, 0);
    Add("keyboard_set_numlock", F_keyboard_set_numlock, 1);
    Add("keyboard_key_press", F_keyboard_key_press, 1);
    Add("keyboard_key_release", F_keyboard_key_release, 1);
    Add("keyboard_set_map", F_KeyboardSetMap, 2);
    Add("keyboard_get_map", F_KeyboardGetMap, 1);
    Add("keyboard_unset_map", F_KeyboardUnsetMap, 0);
    Add("keyboard_check", F_KeyboardCheck, 1);
    Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1);
    Add("keyboard_check_released", F_KeyboardCheckReleased, 1);
    Add("keyboard_check_direct", F_keyboard_check_direct, 1);
    Add("mouse_check_button", F_mouse_check_button, 1);
    Add("mouse_check_button_pressed", F_mouse_check_button_pressed, 1);
    Add("mouse_check_button_released", F_mouse_check_button_released, 1);
    Add("mouse_wheel_up", F_MouseWheelUp, 0);
    Add("mouse_wheel_down", F_MouseWheelDown, 0);
    if (newerMode) {
        Add("keyboard_virtual_show", F_keyboard_virtual_show, 4);
        Add("keyboard_virtual_hide", F_keyboard_virtual_hide, 0);
        Add("keyboard_virtual_status", F_keyboard_virtual_status, 0);
        Add("keyboard_virtual_height", F_keyboard_virtual_height, 0);
    } else {
        Add("joystick_exists", F_JoystickExists, 1);
        Add("joystick_direction", F_JoystickDirection, 1);
        Add("joystick_name", F_JoystickName, 1);
        Add("joystick_axes", F_JoystickAxes, 1);
        Add("joystick_buttons", F_JoystickButtons, 1);
        Add("joystick_has_pov", F_JoystickHasPov, 1);
        Add("joystick_check_button", F_JoystickCheckButton, 2);
        Add("joystick_xpos", F_JoystickXpos, 1);
        Add("joystick_ypos", F_JoystickYpos, 1);
        Add("joystick_zpos", F_JoystickZpos, 1);
        Add("joystick_rpos", F_JoystickRpos, 1);
        Add("joystick_upos", F_JoystickUpos, 1);
        Add("joystick_vpos", F_JoystickVpos, 1);
        Add("joystick_pov", F_JoystickPov, 1);
    }
    Add("keyboard_clear", F_KeyboardClear, 1);
    Add("mouse_clear", F_MouseClear, 1);
    Add("io_clear", F_IoClear, 0);
    Add("io_handle", F_IoHandle, 0);
    Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0);
    Add("keyboard_wait", F_keyboard_wait, 0);
    Add("mouse_wait", F_mouse_wait, 0);
    Add("browser_input_capture", F_Silent, 1);
    Add("gpio_set", F_Silent, 2);
    Add("gpio_clear", F_Silent, 1);
    Add("gpio_get", F_Silent, 1);
    Add("gpio_set_mode", F_Silent, 2);
    Add("F_GPIO_Set_Function", F_Silent, 2);
    if (!newerMode) return;
    Add("gesture_drag_time", F_gesture_drag_time, 1);
    Add("gesture_drag_distance", F_gesture_drag_distance, 1);
    Add("gesture_flick_speed", F_gesture_flick_speed, 1);
    Add("gesture_double_tap_time", F_gesture_double_tap_time, 1);
    Add("gesture_double_tap_distance", F_gesture_double_tap_distance, 1);
    Add("gesture_pinch_distance", F_gesture_pinch_distance, 1);
    Add("gesture_pinch_angle_towards", F_gesture_pinch_angle_towards, 1);
    Add("gesture_pinch_angle_away", F_gesture_pinch_angle_away, 1);
    Add("gesture_rotate_time", F_gesture_rotate_time, 1);
    Add("gesture_rotate_angle", F_gesture_rotate_angle, 1);
    Add("gesture_tap_count", F_gesture_tap_count, 1);
    Add("gesture_get_drag_time", F_gesture_get_drag_time, 0);
    Add("gesture_get_drag_distance", F_gesture_get_drag_distance, 0);
    Add("gesture_get_flick_speed", F_gesture_get_flick_speed, 0);
    Add("gesture_get_double_tap_time", F_gesture_get_double_tap_time, 0);
    Add("gesture_get_double_tap_distance", F_gesture_get_double_tap_distance, 0);
    Add("gesture_get_pinch_distance", F_gesture_get_pinch_distance, 0);
    Add("gesture_get_pinch_angle_towards", F_gesture_get_pinch_angle_towards, 0);
    Add("gesture_get_pinch_angle_away", F_gesture_get_pinch_angle_away, 0);
    Add("gesture_get_rotate_time", F_gesture_get_rotate_time, 0);
    Add("gesture_get_rotate_angle", F_gesture_get_rotate_angle, 0);
    Add("gesture_get_tap_count", F_gesture_get_tap_count, 0);
}
