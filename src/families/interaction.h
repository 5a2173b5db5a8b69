// The interaction family: keyboard and mouse queries, message and input dialogs, the splash and
// high-score display settings, and the stubs that only print a line. Registration also binds the
// keyboard, mouse, virtual-keyboard and gesture handlers of the input services.
#pragma once
#include <cstdint>
#include <string>

// Key 0 "no key", key 1 "any key", 2-255 the key's flag, anything else false.
bool Keyboard_Check(int key);

// The text a dialog shows for a value: printed, then '#' as a line break outside new-version mode.
std::string Interaction_DialogText(const struct RValue& value, bool newerMode);

// The modal message box with the game's caption, then the keyboard and mouse state cleared (the click
// that closed it does not reach the game).
void Interaction_ShowMessage(const char* text);
// The high-score table drawn in the box (x1, y1)-(x2, y2), as draw_highscore draws it.
void HighScore_DrawTable(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Settings that no part of the runner reads (the splash and high-score displays show nothing).
struct SplashSettings {
    std::string caption;
    bool fullscreen = false, border = true, adapt = true, top = false, main = true, cursor = true,
         interrupt = false, stopKey = true, stopMouse = true;
    int width = 640, height = 480;
    int32_t colour = 0;
    double scale = 1.0;
};
struct HighScoreDisplay {
    int32_t background = -1;
    bool border = true;
    int32_t colourBack = 0, colourNew = 0, colourOther = 0;
    std::string font = "Times New Roman";
    int fontSize = 10;
    std::string caption = "Top Ten Players", nobody = "<nobody>", escape = "press <Escape> to close";
};
const SplashSettings& Interaction_Splash();
const HighScoreDisplay& Interaction_HighScore();
// A splash shown full screen or in the main window (action_show_video keeps the choice as the splash
// built-ins do).
void Interaction_SetSplashFullscreen(bool fullscreen);
// The family's settings and device_mouse_dbclick_enable's flag back to their start values.
void Interaction_ResetState();

// Registers the family in its fixed order; newerMode picks the virtual keyboard and the gestures
// over the legacy joysticks.
void InteractionFunctions_Register();
void InteractionFunctions_RegisterFor(bool newerMode);
