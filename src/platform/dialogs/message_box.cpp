/*
 * Shows SDL message boxes and sets clipboard text, borrowing the video system for the length of a
 * call if it is not already running. A script set by a test takes precedence over both: it is
 * consulted before the display and environment checks, so scripted runs need no display. Without a
 * script, each obstacle to showing a box gives the same cannot-open code, which lets a caller fall
 * back to another way of asking.
 */
#include "platform/dialogs/message_box.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/os_signals.h"

// Unset, empty and exactly "0" mean off; other values mean on.
bool MessageBox_TestAnswers() {
    const char* v = getenv("QD_TEST_ANSWER_DIALOGS");
    return v && *v && strcmp(v, "0") != 0;
}

bool MessageBox_DisplayAvailable() {
    const char* x = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

namespace {
// Borrowed, not owned: the script must outlive its use here or be cleared with null first.
MessageBoxScript* g_script = nullptr;

// Starts the video system for the call when nobody else has; stops it again afterwards.
struct VideoScope {
    bool ok = false;
    bool started = false;
    VideoScope() {
        // Leaving started false keeps the destructor from shutting down video that the game is
        // using.
        if (SDL_WasInit(SDL_INIT_VIDEO)) { ok = true; return; }
        // This has to precede the init call, because SDL installs its handlers during
        // initialisation.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // signals stay the runner's own
        started = ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~VideoScope() { if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
}  // namespace

void MessageBox_SetScript(MessageBoxScript* script) { g_script = script; }

int MessageBox_Show(const char* title, const char* text, const MessageBoxButton* buttons, int buttonCount,
                    MessageBoxKind kind) {
    if (g_script) {
        g_script->titles.emplace_back(title ? title : "");
        g_script->texts.emplace_back(text ? text : "");
        std::vector<int> ids;
        for (int i = 0; i < buttonCount; ++i) ids.push_back(buttons[i].id);
        g_script->buttons.push_back(ids);
        // The box is recorded even when the answers have run out, so a test can still see what was
        // asked.
        return g_script->next < g_script->answers.size() ? g_script->answers[g_script->next++] : MESSAGEBOX_CANNOT_OPEN;
    }
    // Once the process was asked to end, no dialog waits for a person.
    if (!MessageBox_DisplayAvailable() || MessageBox_TestAnswers() || OS_TerminationSignal())
        return MESSAGEBOX_CANNOT_OPEN;
    VideoScope video;
    if (!video.ok) return MESSAGEBOX_CANNOT_OPEN;

    std::vector<SDL_MessageBoxButtonData> sdlButtons;
    // SDL lays buttons out in the reverse of the given order on X11; give them right to left.
    for (int i = buttonCount - 1; i >= 0; --i) {
        SDL_MessageBoxButtonData b{};
        b.flags = buttons[i].isDefault ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        b.buttonid = buttons[i].id;
        b.text = buttons[i].text;
        sdlButtons.push_back(b);
    }
    SDL_MessageBoxData data{};
    data.flags = kind == MESSAGEBOX_ERROR ? SDL_MESSAGEBOX_ERROR
               : kind == MESSAGEBOX_WARNING ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    data.title = title ? title : "";
    data.message = text ? text : "";
    data.numbuttons = static_cast<int>(sdlButtons.size());
    data.buttons = sdlButtons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return MESSAGEBOX_CANNOT_OPEN;
    // SDL leaves a negative id when no button was pressed, so button ids must be 0 or more to be
    // told apart from a closed box.
    return pressed < 0 ? MESSAGEBOX_CLOSED : pressed;
}

bool Clipboard_SetText(const char* text) {
    if (g_script) {
        g_script->clipboard.emplace_back(text ? text : "");
        return true;
    }
    if (!MessageBox_DisplayAvailable()) return false;
    VideoScope video;
    if (!video.ok) return false;
    return SDL_SetClipboardText(text ? text : "") == 0;
}
