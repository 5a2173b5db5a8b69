/*
 * Gives scripts the keyboard, mouse, dialog, splash and high-score built-ins, and C++ callers a
 * key query, a message box and the score drawing. A handler reads its arguments through
 * BuiltinArgs, acts on the input state, a dialog or the score table, and leaves any answer in
 * `result`. The splash and high-score settings live in one static object that setters write and
 * accessors lend by const reference. Blocking dialogs clear input once closed, while async ones
 * pass on a callback and give the script a number. Registration adds the row tables in a fixed
 * order, choosing some by mode.
 */
#include "families/interaction.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/console.h"
#include "core/debug_collect.h"
#include "core/error_report.h"
#include "core/fresh_state.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/value_text.h"
#include "draw/draw_hooks.h"
#include "draw/text_draw.h"
#include "families/debug_link.h"
#include "families/highscore.h"
#include "input/input_builtins.h"
#include "input/io_state.h"
#include "input/joystick_builtins.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/dialogs/file_dialogs.h"
#include "io/async_events.h"
#include "runner/dialogs.h"
#include "runner/gen8_header.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "runner/shell_state.h"
#include "runner/line_breaks.h"
#include "world/run_values.h"

namespace {
// The family's state: the splash and high-score settings and device_mouse_dbclick_enable's flag.
struct InteractionState {
    SplashSettings splash;
    HighScoreDisplay highScore;
    bool mouseDoubleClickEnabled = false;
};
InteractionState g_Interaction;
}  // namespace

namespace {
// A modal dialog blocks the main thread: a connected debugger is served by the link's poll thread
// while it is open, and told of the dialog by a tag.
struct ModalDialogScope {
    // `polled` is fixed here and reused by the destructor, so the thread is stopped exactly when
    // this object started it, even if the debugger connects or drops while the dialog is open.
    ModalDialogScope() : polled(Debug_IsConnected()) {
        if (!polled) return;
        Debug_AddTag(1, "Show modal dialog");
        Debug_StartPollThread();
    }
    ~ModalDialogScope() {
        if (polled) Debug_StopPollThread();
    }
    // A copy would stop the poll thread a second time when it is destroyed.
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;
    const bool polled;
};
constexpr int kMouseAny = -1;


// Title for the dialogs: the game's display name, or an empty string when the header has none, so
// callers need no null check.
const char* Caption() { return Runner_GeneralHeader().displayName ? Runner_GeneralHeader().displayName : ""; }

// An argument the script left out reads as empty text, with no access past the end of `args`.
// Unlike TextOrEmpty, this path also turns hash marks into line breaks by the rules of the running
// mode.
std::string ArgText(RValue* args, int index, int argc) {
    if (index >= argc) return "";
    return Interaction_DialogText(args[index], Runner_NewerMode());
}

// The modal text question of get_integer and get_string: the prompt and the default text from the first two
// arguments; `take` gets the answer, or null on Cancel.
template <class Take>
void AskText(RValue* args, int argc, Take take) {
    // Declared first so that it is destroyed last, after the dialog has closed and input has been
    // cleared.
    ModalDialogScope scope;
    const std::string prompt = BuiltinArgs{args, argc}.TextOrEmpty();
    const std::string def = ArgText(args, 1, argc);
    char* answer = nullptr;
    const bool ok = InputQuery_GetString(Caption(), prompt.c_str(), def.c_str(), &answer);
    // `take` must finish with the text before it returns, because the buffer is freed right after.
    // It also runs on Cancel, where the null pointer lets each caller choose its own result.
    take(ok ? answer : nullptr);
    if (answer) QD_FREE(answer);
    // Drops key and button states gathered while the dialog was up, so the game doesn't react to
    // the Enter or click that closed it.
    IO_Clear();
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
    // Negative codes and those from 256 up answer 0.0 without reaching `flag`, which is asked just
    // for 0 to 255.
    return 0.0;
}

// ---- keyboard and mouse ----
QD_BUILTIN(F_KeyboardCheck) { RValue_SetReal(&result, Keyboard_Check(BuiltinArgs{args, argc}.Int()) ? 1.0 : 0.0); }
QD_BUILTIN(F_KeyboardCheckPressed) { RValue_SetReal(&result, KeyQuery(BuiltinArgs{args, argc}.Int(), IO_KeyPressed)); }
QD_BUILTIN(F_KeyboardCheckReleased) { RValue_SetReal(&result, KeyQuery(BuiltinArgs{args, argc}.Int(), IO_KeyReleased)); }
QD_BUILTIN(F_KeyboardClear) {
    const int key = BuiltinArgs{args, argc}.Int();
    // Queued window messages are handled before the clear; a key press still waiting in the queue
    // would otherwise set the key again afterwards.
    Win32_ProcessMessages();
    IO_ClearKey(key);
}
QD_BUILTIN(F_KeyboardGetMap) { RValue_SetReal(&result, IO_GetKeyMap(BuiltinArgs{args, argc}.Int())); }
QD_BUILTIN(F_KeyboardSetMap) { IO_SetKeyMap(BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int()); }
QD_BUILTIN(F_KeyboardUnsetMap) { IO_ResetKeyMap(); }
QD_BUILTIN(F_MouseClear) {
    const int button = BuiltinArgs{args, argc}.Int();
    Win32_ProcessMessages();
    // Button -1 stands for all three: 1, 2 and 3 are cleared in turn, while another value goes to
    // IO_ClearMouseButton as it is.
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
QD_BUILTIN(F_DeviceMouseDbclickEnable) { g_Interaction.mouseDoubleClickEnabled = argc > 0 && BuiltinArgs{args, argc}.Bool(); }

// ---- dialogs ----
QD_BUILTIN(F_ShowMessage) { Interaction_ShowMessage(ArgText(args, 0, argc).c_str()); }
QD_BUILTIN(F_ShowQuestion) {
    ModalDialogScope scope;
    const std::string text = ArgText(args, 0, argc);
    RValue_SetReal(&result, InputQuery_ShowQuestion(Caption(), text.c_str()) ? 1.0 : 0.0);
    IO_Clear();
}
QD_BUILTIN(F_ShowError) {
    const std::string message = BuiltinArgs{args, argc}.TextOrEmpty();
    // The message goes out as written, without the line-break conversion, and the second argument
    // becomes the flag that Error_Report takes after its text.
    Error_Report(message.c_str(), BuiltinArgs{args, argc}.At(1).Bool());
}
QD_BUILTIN(F_ShowMessageAsync) {
    const std::string text = ArgText(args, 0, argc);
    // No ModalDialogScope here: the answer comes later through Async_DialogResult, and `result`
    // holds the number that the call hands back.
    RValue_SetReal(&result, InputQuery_ShowMessageAsync(Async_DialogResult, Caption(), text.c_str()));
    IO_Clear();
}
QD_BUILTIN(F_ShowQuestionAsync) {
    const std::string text = ArgText(args, 0, argc);
    RValue_SetReal(&result, InputQuery_ShowQuestionAsync(Async_DialogResult, Caption(), text.c_str()));
    IO_Clear();
}
// get_integer: on Cancel the result stays undefined.
QD_BUILTIN(F_GetInteger) {
    AskText(args, argc, [&](const char* answer) {
        // strtod reads the leading number, so "12abc" gives 12 and text without a number gives 0.
        if (answer) RValue_SetReal(&result, strtod(answer, nullptr));
    });
}
QD_BUILTIN(F_GetString) {
    // Cancel and an empty answer both become "", so a script cannot tell them apart.
    AskText(args, argc, [&](const char* answer) { RValue_SetString(&result, answer ? answer : ""); });
}
QD_BUILTIN(F_GetStringAsync) {
    const std::string prompt = BuiltinArgs{args, argc}.TextOrEmpty();
    const std::string def = ArgText(args, 1, argc);
    RValue_SetReal(&result, InputQuery_GetStringAsync(Async_DialogResult, Caption(), prompt.c_str(), def.c_str()));
}
QD_BUILTIN(F_GetLoginAsync) {
    const std::string user = BuiltinArgs{args, argc}.TextOrEmpty();
    const std::string password = BuiltinArgs{args, argc}.At(1).TextOrEmpty();
    RValue_SetReal(&result, InputQuery_GetLoginAsync(Async_DialogResult, user.c_str(), password.c_str()));
}

// File dialogs: the chosen path, or "" when cancelled or when no dialog can be shown (-headless).
using FileDialog = bool (*)(const char*, const char*, const char*, const char*, std::string*);
// Shared by the four file built-ins: `dialog` selects open or save, and `ext` says whether the
// script also gave a folder and a title. Without `ext` those two go down as null, not as empty
// strings, and arguments 2 and 3 are not read.
void FileDialogCall(RValue& result, int argc, RValue* args, FileDialog dialog, bool ext) {
    const std::string filter = BuiltinArgs{args, argc}.TextOrEmpty(), name = BuiltinArgs{args, argc}.At(1).TextOrEmpty();
    const std::string dir = ext ? BuiltinArgs{args, argc}.At(2).TextOrEmpty() : "", title = ext ? BuiltinArgs{args, argc}.At(3).TextOrEmpty() : "";
    std::string path;
    // Headless runs are tested first, so the dialog function isn't called at all. On failure the
    // path is cleared, which drops anything the dialog wrote before it gave up.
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
QD_BUILTIN(F_SplashSetCaption) { g_Interaction.splash.caption = BuiltinArgs{args, argc}.TextOrEmpty(); }
// Each use makes one handler; `field` is pasted behind `splash.`, so it must be the exact name of
// a SplashSettings member that accepts a boolean.
#define SPLASH_FLAG(fn, field) \
    QD_BUILTIN(fn) { g_Interaction.splash.field = BuiltinArgs{args, argc}.Bool(); }
// Sets its own field alone and leaves `main` untouched, while Interaction_SetSplashFullscreen
// changes the two together.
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
    g_Interaction.splash.width = BuiltinArgs{args, argc}.Int();
    g_Interaction.splash.height = BuiltinArgs{args, argc}.At(1).Int();
}
QD_BUILTIN(F_SplashSetColor) { g_Interaction.splash.colour = BuiltinArgs{args, argc}.Int(); }
QD_BUILTIN(F_SplashSetScale) { g_Interaction.splash.scale = BuiltinArgs{args, argc}.Real(); }
// Shared by splash_show_video, splash_show_image and splash_show_text; both arguments go unread,
// and input is cleared as after a real display.
QD_BUILTIN(F_SplashShow) { IO_Clear(); }
// The second script argument is the fullscreen switch. Passing it through
// Interaction_SetSplashFullscreen also gives `main` the opposite value, so show_image with true
// leaves fullscreen true and main false.
void ShowSettings(RValue* args, int argc) {
    Interaction_SetSplashFullscreen(BuiltinArgs{args, argc}.At(1).Bool());
}
QD_BUILTIN(F_ShowImage) {
    ShowSettings(args, argc);
    IO_Clear();
}
QD_BUILTIN(F_ShowText) {
    ShowSettings(args, argc);
    g_Interaction.splash.colour = BuiltinArgs{args, argc}.At(2).Int();
    IO_Clear();
}

// ---- high-score display settings ----
QD_BUILTIN(F_HighscoreShow) { IO_Clear(); }
// Reads from the second argument on; the first has no use here. The font is stored even when its
// name is empty, unlike in highscore_set_font, and colourBack keeps its value because this call
// carries only the other two colours.
QD_BUILTIN(F_HighscoreShowExt) {
    g_Interaction.highScore.background = BuiltinArgs{args, argc}.At(1).Int();
    g_Interaction.highScore.border = BuiltinArgs{args, argc}.At(2).Bool();
    g_Interaction.highScore.colourNew = BuiltinArgs{args, argc}.At(3).Int();
    g_Interaction.highScore.colourOther = BuiltinArgs{args, argc}.At(4).Int();
    g_Interaction.highScore.font = BuiltinArgs{args, argc}.At(5).TextOrEmpty();
    g_Interaction.highScore.fontSize = BuiltinArgs{args, argc}.At(6).Int();
    IO_Clear();
}
QD_BUILTIN(F_HighscoreSetBackground) { g_Interaction.highScore.background = BuiltinArgs{args, argc}.Int(); }
QD_BUILTIN(F_HighscoreSetBorder) { g_Interaction.highScore.border = BuiltinArgs{args, argc}.Bool(); }
QD_BUILTIN(F_HighscoreSetColors) {
    g_Interaction.highScore.colourBack = BuiltinArgs{args, argc}.Int();
    g_Interaction.highScore.colourNew = BuiltinArgs{args, argc}.At(1).Int();
    g_Interaction.highScore.colourOther = BuiltinArgs{args, argc}.At(2).Int();
}
QD_BUILTIN(F_HighscoreSetFont) {
    const std::string name = BuiltinArgs{args, argc}.TextOrEmpty();
    // An empty name leaves font and size both as they were, so the pair stays matched.
    if (name.empty()) return;
    g_Interaction.highScore.font = name;
    g_Interaction.highScore.fontSize = BuiltinArgs{args, argc}.At(1).Int();
}
QD_BUILTIN(F_HighscoreSetStrings) {
    g_Interaction.highScore.caption = BuiltinArgs{args, argc}.TextOrEmpty();
    // Used by HighScore_Clear for the places it fills; entries already in the table keep their old
    // name.
    g_Interaction.highScore.nobody = BuiltinArgs{args, argc}.At(1).TextOrEmpty();
    g_Interaction.highScore.escape = BuiltinArgs{args, argc}.At(2).TextOrEmpty();
}

// ---- the high-score table ----
QD_BUILTIN(F_HighscoreAdd) {
    const std::string name = BuiltinArgs{args, argc}.TextOrEmpty();
    HighScore_Add(name.c_str(), BuiltinArgs{args, argc}.At(1).Int());
}
QD_BUILTIN(F_HighscoreAddCurrent) {
    HighScore_Add("DEFAULT", Run_Score());
    IO_Clear();
}
QD_BUILTIN(F_HighscoreClear) { HighScore_Clear(); }
QD_BUILTIN(F_HighscoreName) {
    const char* name = HighScore_GetName(BuiltinArgs{args, argc}.Int());
    // Places outside 1 to 10 and places without a name both read as an empty string.
    RValue_SetString(&result, name ? name : "");
}
QD_BUILTIN(F_HighscoreValue) { RValue_SetReal(&result, HighScore_GetScore(BuiltinArgs{args, argc}.Int())); }
QD_BUILTIN(F_DrawHighscore) {
    const int32_t x1 = BuiltinArgs{args, argc}.Int(), y1 = BuiltinArgs{args, argc}.At(1).Int();
    const int32_t x2 = BuiltinArgs{args, argc}.At(2).Int(), y2 = BuiltinArgs{args, argc}.At(3).Int();
    HighScore_DrawTable(x1, y1, x2, y2);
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
// The third macro argument is a whole statement pasted before IO_Clear, which lets each stub
// choose its result: get_color sets 0, get_directory an empty string and show_message_ext 1, while
// show_info passes (void)0 and leaves `result` alone.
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

// Added first and the same in both modes, so these rows hold the same positions within the family
// whichever mode runs. Handlers may repeat, as F_ShowImage does for show_image and show_video, but
// each name needs its own row.
const BuiltinRow kDialogsAndInput[] = {
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashSetFullscreen, 1},
    {"splash_set_border", F_SplashSetBorder, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_adapt", F_SplashSetAdapt, 1},
    {"splash_set_top", F_SplashSetTop, 1},
    {"splash_set_color", F_SplashSetColor, 1},
    {"splash_set_main", F_SplashSetMain, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"splash_set_cursor", F_SplashSetCursor, 1},
    {"splash_set_interrupt", F_SplashSetInterrupt, 1},
    {"splash_set_stop_key", F_SplashSetStopKey, 1},
    {"splash_set_stop_mouse", F_SplashSetStopMouse, 1},
    {"splash_show_video", F_SplashShow, 2},
    {"splash_show_image", F_SplashShow, 2},
    {"splash_show_text", F_SplashShow, 2},
    {"show_image", F_ShowImage, 3},
    {"show_video", F_ShowImage, 3},
    {"show_text", F_ShowText, 4},
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_name", F_HighscoreName, 1},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"draw_highscore", F_DrawHighscore, 4},
    {"show_message_ext", F_ShowMessageExt, 4},
    {"message_background", F_MessageBackground, 1},
    {"message_button", F_MessageButton, 1},
    {"message_alpha", F_MessageAlpha, 1},
    {"message_text_font", F_MessageTextFont, 4},
    {"message_button_font", F_MessageButtonFont, 4},
    {"message_input_font", F_MessageInputFont, 4},
    {"message_mouse_color", F_MessageMouseColor, 1},
    {"message_input_color", F_MessageInputColor, 1},
    {"message_position", F_MessagePosition, 2},
    {"message_size", F_MessageSize, 2},
    {"message_caption", F_MessageCaption, 2},
    {"show_menu", F_ShowMenu, 2},
    {"show_menu_pos", F_ShowMenuPos, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_string", F_GetString, 2},
    {"get_integer_async", F_GetStringAsync, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_color", F_GetColor, 1},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
    {"get_directory", F_GetDirectory, 1},
    {"get_directory_alt", F_GetDirectoryAlt, 2},
    {"keyboard_get_numlock", F_keyboard_get_numlock, 0},
    {"keyboard_set_numlock", F_keyboard_set_numlock, 1},
    {"keyboard_key_press", F_keyboard_key_press, 1},
    {"keyboard_key_release", F_keyboard_key_release, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_keyboard_check_direct, 1},
    {"mouse_check_button", F_mouse_check_button, 1},
    {"mouse_check_button_pressed", F_mouse_check_button_pressed, 1},
    {"mouse_check_button_released", F_mouse_check_button_released, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
};
// Newer games' on-screen keyboard, where older games have the joystick built-ins.
const BuiltinRow kVirtualKeyboard[] = {
    {"keyboard_virtual_show", F_keyboard_virtual_show, 4},
    {"keyboard_virtual_hide", F_keyboard_virtual_hide, 0},
    {"keyboard_virtual_status", F_keyboard_virtual_status, 0},
    {"keyboard_virtual_height", F_keyboard_virtual_height, 0},
};
// Older games' joysticks, where newer games have the on-screen keyboard.
const BuiltinRow kLegacyJoystick[] = {
    {"joystick_exists", F_JoystickExists, 1},
    {"joystick_direction", F_JoystickDirection, 1},
    {"joystick_name", F_JoystickName, 1},
    {"joystick_axes", F_JoystickAxes, 1},
    {"joystick_buttons", F_JoystickButtons, 1},
    {"joystick_has_pov", F_JoystickHasPov, 1},
    {"joystick_check_button", F_JoystickCheckButton, 2},
    {"joystick_xpos", F_JoystickXpos, 1},
    {"joystick_ypos", F_JoystickYpos, 1},
    {"joystick_zpos", F_JoystickZpos, 1},
    {"joystick_rpos", F_JoystickRpos, 1},
    {"joystick_upos", F_JoystickUpos, 1},
    {"joystick_vpos", F_JoystickVpos, 1},
    {"joystick_pov", F_JoystickPov, 1},
};
// These rows follow a table that differs by mode: 4 rows of on-screen keyboard or 14 of joystick.
// keyboard_clear therefore sits ten places further on in older games, and a row added to just one
// of those tables would change that distance. The browser and gpio names point to F_Silent, so a
// script that calls them carries on with an undefined result.
const BuiltinRow kClearsWaitsAndPins[] = {
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
    {"keyboard_wait", F_keyboard_wait, 0},
    {"mouse_wait", F_mouse_wait, 0},
    {"browser_input_capture", F_Silent, 1},
    {"gpio_set", F_Silent, 2},
    {"gpio_clear", F_Silent, 1},
    {"gpio_get", F_Silent, 1},
    {"gpio_set_mode", F_Silent, 2},
    {"F_GPIO_Set_Function", F_Silent, 2},
};
// Eleven setters with one argument, then the eleven getters in the same order with none. They are
// added last and only in the newer mode, so leaving them out moves no other row of this family.
const BuiltinRow kGestures[] = {
    {"gesture_drag_time", F_gesture_drag_time, 1},
    {"gesture_drag_distance", F_gesture_drag_distance, 1},
    {"gesture_flick_speed", F_gesture_flick_speed, 1},
    {"gesture_double_tap_time", F_gesture_double_tap_time, 1},
    {"gesture_double_tap_distance", F_gesture_double_tap_distance, 1},
    {"gesture_pinch_distance", F_gesture_pinch_distance, 1},
    {"gesture_pinch_angle_towards", F_gesture_pinch_angle_towards, 1},
    {"gesture_pinch_angle_away", F_gesture_pinch_angle_away, 1},
    {"gesture_rotate_time", F_gesture_rotate_time, 1},
    {"gesture_rotate_angle", F_gesture_rotate_angle, 1},
    {"gesture_tap_count", F_gesture_tap_count, 1},
    {"gesture_get_drag_time", F_gesture_get_drag_time, 0},
    {"gesture_get_drag_distance", F_gesture_get_drag_distance, 0},
    {"gesture_get_flick_speed", F_gesture_get_flick_speed, 0},
    {"gesture_get_double_tap_time", F_gesture_get_double_tap_time, 0},
    {"gesture_get_double_tap_distance", F_gesture_get_double_tap_distance, 0},
    {"gesture_get_pinch_distance", F_gesture_get_pinch_distance, 0},
    {"gesture_get_pinch_angle_towards", F_gesture_get_pinch_angle_towards, 0},
    {"gesture_get_pinch_angle_away", F_gesture_get_pinch_angle_away, 0},
    {"gesture_get_rotate_time", F_gesture_get_rotate_time, 0},
    {"gesture_get_rotate_angle", F_gesture_get_rotate_angle, 0},
    {"gesture_get_tap_count", F_gesture_get_tap_count, 0},
};
}  // namespace

// Turns the 1.0 or 0.0 of KeyQuery into a bool, so key 0 is true while nothing is held and key 1
// while something is.
bool Keyboard_Check(int key) { return KeyQuery(key, IO_KeyDown) != 0.0; }

// Ten rows from y1 down by a tenth of the box: the name at x1, the score ending at x2, in the current
// font, colour and alignment.
void HighScore_DrawTable(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Whole-number division: a box from 100 to 355 gives a step of 25 and rows at 100, 125 and so
    // on to 325, with the odd 5 units left free at the bottom. A box less than 10 high gives step
    // 0 and draws the rows on top of one another. The 10 has to match kHighScorePlaces for the
    // rows to fill the box.
    const int32_t step = (y2 - y1) / 10;
    int32_t y = y1;
    for (int place = 1; place <= kHighScorePlaces; ++place, y += step) {
        const char* name = HighScore_GetName(place);
        std::string line = name ? name : "";  // the text drawer takes a writable line
        GR_Text_Draw(float(x1), float(y), line.data(), -1, -1);
        // 16 bytes are enough: the longest 32-bit value, -2147483648, needs 11 characters and the
        // terminator.
        char score[16];
        snprintf(score, sizeof score, "%d", HighScore_GetScore(place));
        // Measured first so the score ends at x2 whatever its length: with x2 at 300 and a width
        // of 40 it starts at 260.
        GR_Text_Draw(float(x2 - GR_Text_Width(score, -1)), float(y), score, -1, -1);
    }
}

void Interaction_ShowMessage(const char* text) {
    ModalDialogScope scope;
    DialogText d;
    d.kind = DialogKind::Message;
    d.caption = Caption();
    d.prompt = text;
    DialogOutcome out;
    InputQuery_Driver()->RunModal(d, &out);
    IO_Clear();
}

std::string Interaction_DialogText(const RValue& value, bool newerMode) {
    // Gives a new buffer that this function owns and must free; no text at all becomes an empty
    // string.
    char* text = RValue_ToNewText(&value);
    if (!text) return "";
    Support_ConvertHashToNewline(text, newerMode);
    std::string s = text;
    MemoryManager_Free(text);
    return s;
}

// Lends the live object, so a caller that keeps the reference sees later changes by scripts.
const SplashSettings& Interaction_Splash() { return g_Interaction.splash; }
const HighScoreDisplay& Interaction_HighScore() { return g_Interaction.highScore; }
void Interaction_SetSplashFullscreen(bool fullscreen) {
    // Keeps the two fields opposite, which the separate splash setters don't do.
    g_Interaction.splash.fullscreen = fullscreen;
    g_Interaction.splash.main = !fullscreen;
}
void Interaction_ResetState() { State_MakeFresh(&g_Interaction); }

void InteractionFunctions_Register() { InteractionFunctions_RegisterFor(Runner_NewerMode()); }

// Call order sets the index order: the common rows, then one of two tables that replace each
// other, then the clears and waits, and the gestures for newer games only. Moving a call shifts
// the rows behind it, and scripts built against the old order would then reach the wrong
// functions.
void InteractionFunctions_RegisterFor(bool newerMode) {
    Function_AddRows(kDialogsAndInput);
    if (newerMode)
        Function_AddRows(kVirtualKeyboard);
    else
        Function_AddRows(kLegacyJoystick);
    Function_AddRows(kClearsWaitsAndPins);
    if (newerMode) Function_AddRows(kGestures);
}
