// Gamepad slots as scripts see them: slots 0-3 read Xbox-type pads in the XInput layout, slots 4-11
// every other joystick, translated to the standard layout when the mapping database knows its GUID.
// Each slot keeps the current and previous value of every button and axis, so a button can be read as
// held, newly pressed or newly released against the slot's threshold, and an axis through its dead zone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kXInputSlots = 4;
constexpr int kDirectSlots = 8;
constexpr int kSystemAsyncEvent = 75;

class CGamepad {
public:
    CGamepad(int buttons, int axes);
    int GetButtonCount() const { return connected ? int(buttons.size()) : 0; }
    int GetAxisCount() const { return connected ? int(axes.size()) : 0; }
    double AxisValue(int axis) const;
    bool ButtonDown(int button) const;
    bool ButtonPressed(int button) const;
    bool ButtonReleased(int button) const;
    double ButtonValue(int button) const;
    void ClearValues();
    void SetConnected(bool state);
    void SetDescription(const char* text);
    void SetVibration(double left, double right);
    void Update(const std::vector<float>& newButtons, const std::vector<float>& newAxes);
    void Resize(int buttonCount, int axisCount);

    bool connected = false;
    std::vector<float> buttons, buttonsPrevious, axes, axesPrevious;
    float threshold = 0.5f, deadZone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f;
    std::string description;

private:
    double HalfAxis(int button, bool previous) const;
    bool Read(int button, bool previous, double* value) const;
};

// The list: the index is the pad number scripts use.
int Gamepad_Count();
CGamepad* Gamepad_Get(int pad);  // null out of range
void Gamepad_SetCount(int count);

// Builds the list (4 slots, or 12 unless directInput is off) and takes in the devices attached now.
void Gamepad_Init(bool directInput);
// The pad slots of a run, as the options ask (-nodinput); QD_TEST_VIRTUAL_PAD (tests of the whole
// program) attaches a virtual pad first.
void Gamepad_MakeSlots();
// Reads every device into its slot and follows attach and detach; once per live step.
void Gamepad_Poll();
void Gamepad_Shutdown();
// The slots shut down and every gamepad variable back to its start value (waiting events dropped).
void Gamepad_ResetState();
// Posts "gamepad discovered" for every connected slot, in slot order (a game restart).
void Gamepad_AnnounceConnected();

// The System event maps ("event_type", "pad_index") waiting for the asynchronous phase, oldest first;
// the caller owns them.
std::vector<int32_t> Gamepad_TakeSystemEvents();

// Script constants to slot indices (a value below 32768 is a raw index).
int Gamepad_MapButton(int pad, int button);
int Gamepad_MapAxis(int pad, int axis);

void GamepadFunctions_Register();
