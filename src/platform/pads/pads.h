// The two legacy joysticks as the game step reads them, in the ranges of the classic joystick API: axes
// 0 to 65535 (centre 32767), the button word with bit i - 1 for button i. The back end is chosen at run
// time: SDL2 joysticks (joystick n is SDL's device n - 1), or a scripted set that tests fill.
#pragma once
#include <cstdint>
#include <string>

struct PadJoystickState {
    uint32_t x = 32767, y = 32767, z = 32767, r = 32767, u = 32767, v = 32767;
    uint32_t buttons = 0;
    uint32_t pov = 0xFFFF;  // centred
};

struct PadJoystickCaps {
    std::string name;
    int axes = 0, buttons = 0;
    bool hasPov = false;
};

class PadDriver {
public:
    virtual ~PadDriver() = default;
    // The device's name and its numbers of axes and buttons; false when it does not answer.
    virtual bool Caps(int joystick, PadJoystickCaps* out) = 0;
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

// SDL's axis value (-32768 .. 32767, centre 0) in the classic range: the ends stay the ends and SDL's
// centre is the classic centre 32767, so a resting stick reads 0 exactly.
constexpr uint32_t Pads_AxisFromSdl(int16_t v) {
    return v < 0 ? uint32_t((int32_t(v) + 32768) * 32767 / 32768) : uint32_t(32767 + int32_t(v) * 32768 / 32767);
}

// A scripted set for tests: joysticks are present while they have a state; a read can be made to fail.
class ScriptedPads : public PadDriver {
public:
    PadJoystickState state[2];
    bool present[2] = {false, false};
    bool failRead[2] = {false, false};
    PadJoystickCaps caps[2];
    int reads = 0;
    int presenceQueries = 0;

    bool Caps(int joystick, PadJoystickCaps* out) override {
        if (joystick < 1 || joystick > 2 || !present[joystick - 1]) return false;
        *out = caps[joystick - 1];
        return true;
    }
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

// ---- Gamepads: every attached joystick, by a stable device id ----

#include <string>
#include <vector>

struct PadDevice {
    int id = 0;                // stable while attached
    bool xboxLayout = false;   // an SDL game controller of the Xbox type: read in the controller layout
    std::string name;
    std::string guid;          // SDL's joystick GUID text (32 hex digits)
    int buttons = 0, axes = 0, hats = 0;
};

// Raw values of one device: buttons 0/1, axes -1..1, hats as masks (1 up, 2 right, 4 down, 8 left).
// For an Xbox-layout device: 16 buttons in the XInput bit order (triggers 0..1 at 10 and 11) and the
// four stick axes, y growing upward.
struct PadReading {
    std::vector<float> buttons, axes;
    std::vector<int> hats;
};

class GamepadDriver {
public:
    virtual ~GamepadDriver() = default;
    // Takes in attach and detach events. When the attached set changed since the last call, or when
    // `always`, fills the devices attached now and returns true; else leaves them and returns false.
    virtual bool Refresh(std::vector<PadDevice>* devices, bool always) = 0;
    // False when the device cannot be read now.
    virtual bool Read(int id, PadReading* out) = 0;
    // Motor speeds 0..65535.
    virtual void Rumble(int id, uint16_t low, uint16_t high) = 0;
};

GamepadDriver* Gamepads_Driver();  // the SDL one unless a test installed another
void Gamepads_SetDriver(GamepadDriver* driver);  // null: back to SDL
void Gamepads_Shutdown();

// A scripted set for tests: devices are attached while listed; readings are given per id.
class ScriptedGamepads : public GamepadDriver {
public:
    std::vector<PadDevice> devices;
    std::vector<std::pair<int, PadReading>> readings;
    std::vector<std::pair<int, std::pair<uint16_t, uint16_t>>> rumbles;
    std::vector<int> reported;
    bool Refresh(std::vector<PadDevice>* out, bool always) override {
        std::vector<int> ids;
        for (const PadDevice& d : devices) ids.push_back(d.id);
        if (!always && ids == reported) return false;
        reported = ids;
        *out = devices;
        return true;
    }
    bool Read(int id, PadReading* out) override {
        for (auto& r : readings)
            if (r.first == id) {
                *out = r.second;
                return true;
            }
        return false;
    }
    void Rumble(int id, uint16_t low, uint16_t high) override { rumbles.push_back({id, {low, high}}); }
};

// For tests of the whole program: attaches an SDL virtual joystick described as
// "AXES BUTTONS HATS [bN=0|1] [aN=VALUE] [hN=MASK]..." (values in SDL's ranges) and holds those
// values. False when the text or SDL refuses.
bool Gamepads_AttachVirtual(const char* spec);
