// The two legacy joysticks as the game step reads them, in the ranges of the classic joystick API: axes
// 0 to 65535 (centre 32767), the button word with bit i - 1 for button i. The back end is chosen at run
// time: SDL2 joysticks (joystick n is SDL's device n - 1), or a scripted set that tests fill.
#pragma once
#include <cstdint>

struct PadJoystickState {
    uint32_t x = 32767, y = 32767, z = 32767, r = 32767, u = 32767, v = 32767;
    uint32_t buttons = 0;
    uint32_t pov = 0xFFFF;  // centred
};

class PadDriver {
public:
    virtual ~PadDriver() = default;
    // Joystick 1 or 2 answers.
    virtual bool Present(int joystick) = 0;
    // Fills the state; false when the joystick cannot be read now.
    virtual bool Read(int joystick, PadJoystickState* out) = 0;
};

// The driver in use (the SDL one unless a test or start-up installed another).
PadDriver* Pads_Driver();
void Pads_SetDriver(PadDriver* driver);  // null: back to SDL
PadDriver* Pads_SdlDriver();
void Pads_Shutdown();  // closes SDL's joysticks (end of process)

// A scripted set for tests: joysticks are present while they have a state; a read can be made to fail.
class ScriptedPads : public PadDriver {
public:
    PadJoystickState state[2];
    bool present[2] = {false, false};
    bool failRead[2] = {false, false};
    int reads = 0;
    int presenceQueries = 0;

    bool Present(int joystick) override {
        ++presenceQueries;
        return joystick >= 1 && joystick <= 2 && present[joystick - 1];
    }
    bool Read(int joystick, PadJoystickState* out) override {
        ++reads;
        if (joystick < 1 || joystick > 2 || !present[joystick - 1] || failRead[joystick - 1]) return false;
        *out = state[joystick - 1];
        return true;
    }
};
