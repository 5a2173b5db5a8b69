// Modal message boxes and clipboard text on the platform (SDL2).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct MessageBoxButton {
    int id;
    const char* text;
    bool isDefault;  // Return key
};

enum MessageBoxKind { MESSAGEBOX_INFO = 0, MESSAGEBOX_WARNING = 1, MESSAGEBOX_ERROR = 2 };

constexpr int MESSAGEBOX_CANNOT_OPEN = -1;  // no display, or the video system would not start
constexpr int MESSAGEBOX_CLOSED = -2;       // the box was closed without a button

// Shows a modal box and returns the id of the pressed button (MESSAGEBOX_CANNOT_OPEN without a display,
// once Ctrl-C or SIGTERM arrived, or when a test asked for answering dialogs).
int MessageBox_Show(const char* title, const char* text, const MessageBoxButton* buttons, int buttonCount,
                    MessageBoxKind kind);
// True when a display can be reached at all (DISPLAY or WAYLAND_DISPLAY set).
bool MessageBox_DisplayAvailable();
// True for a test that asked for dialogs that answer themselves (QD_TEST_ANSWER_DIALOGS=1): no box
// waits for a person even with a display, as under -headless.
bool MessageBox_TestAnswers();
// Puts UTF-8 text on the clipboard; false when there is no clipboard.
bool Clipboard_SetText(const char* text);

// A test that presses the buttons itself: while a script is set, every box takes the script's next answer
// (MESSAGEBOX_CANNOT_OPEN once they run out) without showing, and the boxes and the clipboard texts are
// written down in it instead of reaching the system.
struct MessageBoxScript {
    std::vector<int> answers;
    size_t next = 0;
    std::vector<std::string> titles, texts;
    std::vector<std::vector<int>> buttons;  // the ids of each box's buttons, in order
    std::vector<std::string> clipboard;
};
void MessageBox_SetScript(MessageBoxScript* script);  // null: boxes are shown again
