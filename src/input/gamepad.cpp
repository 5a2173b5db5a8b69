/*
 * Keeps a list of gamepad slots filled from the devices the pad driver reports. Gamepad_Init makes
 * the slots and looks for devices; Gamepad_Poll refreshes the assignments, reads the devices and
 * stores their values in the slots directly, through a mapping or raw. A CGamepad holds the
 * current and the previous values, and presses and releases come from comparing them, so polling
 * twice in a step would lose one. Changes of connection queue script maps until
 * Gamepad_TakeSystemEvents collects them. The built-ins turn script constants into slot indices
 * before they look anything up.
 */
#include "input/gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "core/fresh_state.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "input/gamepad_mapping.h"
#include "lib/ds_map.h"
#include "platform/os/os_env.h"
#include "platform/pads/pads.h"
#include "runner/command_line.h"

namespace {
// Flags in a control index. kHalfAxis in a button index reads an axis as a button, and in an axis
// index a button as an axis; kNegativeHalf picks the axis's negative side.
constexpr int kHalfAxis = 0x1000, kNegativeHalf = 0x2000, kHalfMaskBits = 0x1000 | 0x2000 | 0x4000;
// The same bit as kConstantBase, so an index from Gamepad_MapAxis must not be mapped a second
// time.
constexpr int kInvertAxis = 0x8000;
constexpr int kConstantBase = 32768;

// Devices by the slot they hold.
struct Assigned {
    PadDevice device;
    // -1 when no slot was free: the device is known but not read.
    int slot = -1;
    // Not owned. Null for Xbox-type devices and for those the database doesn't know.
    const SGamepadMapping* mapping = nullptr;
};

// The mapping database is read when something first needs it (a pad that connects, a mapping built-in),
// not at start: most runs never meet a pad. The order is the one of start-up: the mappings stored in the
// program, then the gamecontrollerdb.txt file, then SDL_GAMECONTROLLERCONFIG, then what the game adds.
// Before the built-ins are registered there is no database yet, as when it was read at registration.
enum class MappingState { Unregistered, Unread, Read };

// The slots, their devices and the events waiting for the asynchronous phase.
struct GamepadState {
    std::vector<std::unique_ptr<CGamepad>> pads;  // owned here: a run that ends early frees them at exit
    std::vector<int32_t> events;
    bool directInput = true;
    std::map<int, Assigned> devices;  // by device id
    MappingState mappings = MappingState::Unregistered;
};
GamepadState g_Pads;

void ReadMappings() {
    if (g_Pads.mappings != MappingState::Unread) return;
    // Set first, so the sources are read once per registration, whatever they yield.
    g_Pads.mappings = MappingState::Read;
    Mapping_ParseText(kBuiltinMappingText, strlen(kBuiltinMappingText));
    Mapping_LoadFile("gamecontrollerdb.txt");
    if (const char* env = getenv("SDL_GAMECONTROLLERCONFIG")) Mapping_ParseString(env);
}

int SlotIndex(const CGamepad* pad) {
    for (size_t i = 0; i < g_Pads.pads.size(); ++i)
        if (g_Pads.pads[i].get() == pad) return int(i);
    return -1;
}

void PostSystemEvent(const char* type, int padIndex) {
    const DsMapPair pairs[2] = {{"event_type", 0, type}, {"pad_index", double(padIndex), nullptr}};
    g_Pads.events.push_back(DsMap_CreateFromPairs(2, pairs));
}
}  // namespace

// ---------------------------------------------------------------- the slot

CGamepad::CGamepad(int buttonCount, int axisCount)
    : buttons(size_t(buttonCount)), buttonsPrevious(size_t(buttonCount)), axes(size_t(axisCount)),
      axesPrevious(size_t(axisCount)) {}

// Outside the dead zone the rest of the range is stretched, so the value starts from 0 at the
// zone's edge and still reaches 1: with a dead zone of 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. A
// missing axis reads 0.
double CGamepad::AxisValue(int a) const {
    if (a < 0) return 0;
    if (a & kHalfAxis) {
        const int b = a & ~kHalfAxis;
        return b < int(buttons.size()) ? buttons[size_t(b)] : 0.0;
    }
    double sign = 1;
    if (a & kInvertAxis) {
        sign = -1;
        a &= ~kInvertAxis;
    }
    if (a >= int(axes.size())) return 0;
    const double v = axes[size_t(a)], d = deadZone;
    if (d <= 0) return sign * v;
    if (std::fabs(v) < d) return 0;
    // A dead zone of 1 would divide by zero below; an axis at full deflection counts as 1 or -1.
    if (d >= 1) return sign * (v >= 0 ? 1 : -1);
    const double stretched = (std::fabs(v) - d) / (1 - d);
    return sign * (v < 0 ? -stretched : stretched);
}

double CGamepad::HalfAxis(int button, bool previous) const {
    const int n = button & ~kHalfMaskBits;
    const std::vector<float>& values = previous ? axesPrevious : axes;
    if (n < 0 || n >= int(values.size())) return 0;
    const double v = values[size_t(n)], d = deadZone;
    if (button & kNegativeHalf) return v < -d ? std::fabs(v) : 0.0;
    return v > d ? v : 0.0;
}

// False means there is no such button, which makes the down, pressed and released tests all false.
// A half axis counts as present and reads 0 if its axis is missing.
bool CGamepad::Read(int button, bool previous, double* value) const {
    if (button < 0) return false;
    if (button & kHalfAxis) {
        *value = HalfAxis(button, previous);
        return true;
    }
    if (button >= int(buttons.size())) return false;
    *value = previous ? buttonsPrevious[size_t(button)] : buttons[size_t(button)];
    return true;
}

bool CGamepad::ButtonDown(int b) const {
    double c = 0;
    return Read(b, false, &c) && c >= threshold;
}
// Down now and not at the update before: with a threshold of 0.5, 0.2 followed by 0.8 is a press,
// and 0.8 followed by 0.9 is not.
bool CGamepad::ButtonPressed(int b) const {
    double c = 0, p = 0;
    return Read(b, false, &c) && Read(b, true, &p) && c >= threshold && p < threshold;
}
bool CGamepad::ButtonReleased(int b) const {
    double c = 0, p = 0;
    return Read(b, false, &c) && Read(b, true, &p) && c < threshold && p >= threshold;
}
double CGamepad::ButtonValue(int b) const {
    double c = 0;
    return Read(b, false, &c) ? c : 0.0;
}

void CGamepad::ClearValues() {
    for (auto* v : {&buttons, &buttonsPrevious, &axes, &axesPrevious}) std::fill(v->begin(), v->end(), 0.0f);
}

// Does nothing unless the state changes, so calling it at every poll posts one event per change. A
// loss zeroes the previous values as well, so a button held at that moment gives no release.
void CGamepad::SetConnected(bool state) {
    if (state == connected) return;
    connected = state;
    PostSystemEvent(state ? "gamepad discovered" : "gamepad lost", SlotIndex(this));
    if (!state) ClearValues();
}

void CGamepad::SetDescription(const char* text) {
    // Null keeps the old description; longer text is cut to 511 bytes.
    if (text && description != text) description.assign(text, std::min<size_t>(strlen(text), 511));
}

// The strengths are just stored here; Gamepad_Poll sends them, to Xbox-type devices.
void CGamepad::SetVibration(double left, double right) {
    vibrationLeft = float(std::clamp(left, 0.0, 1.0));
    vibrationRight = float(std::clamp(right, 0.0, 1.0));
}

// The current values become the previous ones first. The slot's sizes decide how much is taken:
// missing inputs read 0 and extra ones are dropped, so a change of layout needs Resize before
// this.
void CGamepad::Update(const std::vector<float>& newButtons, const std::vector<float>& newAxes) {
    buttonsPrevious = buttons;
    axesPrevious = axes;
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i] = i < newButtons.size() ? newButtons[i] : 0.0f;
    for (size_t i = 0; i < axes.size(); ++i) axes[i] = i < newAxes.size() ? newAxes[i] : 0.0f;
}

// A changed count zeroes both sets of values, since the old ones belong to another layout. An
// unchanged count keeps them, and with them the comparison for presses and releases.
void CGamepad::Resize(int buttonCount, int axisCount) {
    if (int(buttons.size()) != buttonCount) {
        buttons.assign(size_t(buttonCount), 0.0f);
        buttonsPrevious.assign(size_t(buttonCount), 0.0f);
    }
    if (int(axes.size()) != axisCount) {
        axes.assign(size_t(axisCount), 0.0f);
        axesPrevious.assign(size_t(axisCount), 0.0f);
    }
}

// ---------------------------------------------------------------- the list

int Gamepad_Count() { return int(g_Pads.pads.size()); }
CGamepad* Gamepad_Get(int pad) { return pad >= 0 && pad < int(g_Pads.pads.size()) ? g_Pads.pads[size_t(pad)].get() : nullptr; }

void Gamepad_SetCount(int count) {
    MainConsole()->Output("Attempting to set gamepadcount to %d\n", count);
    if (count < 0) count = 0;
    // New entries are null until Gamepad_Init fills them; entries cut off are destroyed.
    g_Pads.pads.resize(size_t(count));
}

namespace {
// The lowest free slot of a kind: 0-3 for Xbox-type pads, 4-11 for the rest; -1 when all are taken.
int FreeSlot(bool xbox) {
    const int first = xbox ? 0 : kXInputSlots;
    // With directInput off the second range is empty, so a device that isn't Xbox-type gets no
    // slot.
    const int last = xbox ? kXInputSlots : (g_Pads.directInput ? kXInputSlots + kDirectSlots : kXInputSlots);
    for (int s = first; s < last && s < Gamepad_Count(); ++s) {
        bool taken = false;
        for (const auto& [id, a] : g_Pads.devices) taken |= a.slot == s;
        if (!taken) return s;
    }
    return -1;
}

float BindingValue(const SGamepadBinding& b, const PadReading& r, bool forButton, std::vector<bool>* usedB,
                   std::vector<bool>* usedA) {
    switch (b.kind) {
        case BINDING_AXIS:
            if (b.index < 0 || b.index >= int(r.axes.size())) return 0;
            // A control is marked used when it is read as its own kind, so an axis that serves as
            // a button still appears among the extra axes.
            if (!forButton) (*usedA)[size_t(b.index)] = true;
            // For a button, -1..1 becomes 0..1: an axis at -1 gives 0 and one at its centre 0.5.
            return forButton ? (r.axes[size_t(b.index)] + 1) / 2 : r.axes[size_t(b.index)];
        case BINDING_BUTTON:
            if (b.index < 0 || b.index >= int(r.buttons.size())) return 0;
            if (forButton) (*usedB)[size_t(b.index)] = true;
            return r.buttons[size_t(b.index)];
        case BINDING_HAT:
            if (b.index < 0 || b.index >= int(r.hats.size())) return 0;
            return (r.hats[size_t(b.index)] & b.hatMask) ? 1.0f : 0.0f;
        default: return 0;
    }
}

// The standard layout: buttons 0-15 the controls 0-15, button 16 back; axes the four stick controls;
// raw controls the mapping leaves unused follow in their order.
void ApplyMapping(const SGamepadMapping& m, const PadReading& r, CGamepad* pad) {
    static std::vector<bool> usedB, usedA;  // main thread only; their room is kept between steps
    static std::vector<float> b, a;
    usedB.assign(r.buttons.size(), false);
    usedA.assign(r.axes.size(), false);
    b.clear();
    a.clear();
    for (int c = 0; c < 16; ++c) b.push_back(BindingValue(m.bindings[c], r, true, &usedB, &usedA));
    b.push_back(BindingValue(m.bindings[20], r, true, &usedB, &usedA));
    for (int c = 16; c < 20; ++c) a.push_back(BindingValue(m.bindings[c], r, false, &usedB, &usedA));
    // The mapped part is 17 buttons and 4 axes, so the extras start at button 17 and axis 4.
    for (size_t i = 0; i < r.buttons.size(); ++i)
        if (!usedB[i]) b.push_back(r.buttons[i]);
    for (size_t i = 0; i < r.axes.size(); ++i)
        if (!usedA[i]) a.push_back(r.axes[i]);
    // Resize comes first because Update fills just what the slot has room for.
    pad->Resize(int(b.size()), int(a.size()));
    pad->Update(b, a);
}

// Raw: the buttons, then up, right, down, left of each hat.
void ApplyRaw(const PadReading& r, CGamepad* pad) {
    static std::vector<float> b;  // main thread only; its room is kept between steps
    b.assign(r.buttons.begin(), r.buttons.end());
    // A device with 10 buttons and one hat gets 14 buttons: up is 10, right 11, down 12 and left
    // 13.
    for (int hat : r.hats)
        for (int bit : {1, 2, 4, 8}) b.push_back((hat & bit) ? 1.0f : 0.0f);
    pad->Resize(int(b.size()), int(r.axes.size()));
    pad->Update(b, r.axes);
}

// Matches the assignments against the driver's list: vanished devices give up their slot, new ones
// look for the lowest free one, and known ones keep theirs. When the driver returns false, the
// assignments stay as they are.
void Refresh(bool always) {
    std::vector<PadDevice> now;
    if (!Gamepads_Driver()->Refresh(&now, always)) return;
    // Devices that went away give their slot back.
    for (auto it = g_Pads.devices.begin(); it != g_Pads.devices.end();) {
        const bool still = std::any_of(now.begin(), now.end(), [&](const PadDevice& d) { return d.id == it->first; });
        if (still) {
            ++it;
            continue;
        }
        if (CGamepad* pad = Gamepad_Get(it->second.slot)) {
            pad->description.clear();
            pad->SetConnected(false);
        }
        it = g_Pads.devices.erase(it);
    }
    for (const PadDevice& d : now) {
        if (g_Pads.devices.count(d.id)) continue;
        Assigned a;
        a.device = d;
        // The device is entered at the end of the pass, so the next new one sees this slot as
        // taken.
        a.slot = FreeSlot(d.xboxLayout);
        if (!d.xboxLayout) {
            ReadMappings();
            // Looked up once, when the device is assigned; Xbox-type devices skip it and don't
            // cause the database to be read.
            a.mapping = Mapping_FindText(d.guid.c_str());
        }
        if (CGamepad* pad = Gamepad_Get(a.slot)) pad->SetDescription(a.mapping ? a.mapping->name.c_str() : d.name.c_str());
        g_Pads.devices[d.id] = a;
    }
}
}  // namespace

void Gamepad_MakeSlots() {
    // Attached before Gamepad_Init, whose first refresh can then find the virtual pad.
    if (const char* spec = OS_GetEnv("QD_TEST_VIRTUAL_PAD")) Gamepads_AttachVirtual(spec);
    Gamepad_Init(!Runner_StartupSettings().noDirectInput);
}

void Gamepad_Init(bool directInput) {
    Gamepad_Shutdown();
    g_Pads.directInput = directInput;
    Gamepad_SetCount(directInput ? kXInputSlots + kDirectSlots : kXInputSlots);
    // Starting sizes: 16 buttons and 4 axes for the Xbox slots, 128 and 40 for the rest, which
    // ApplyMapping and ApplyRaw later resize to fit their device.
    for (int s = 0; s < Gamepad_Count(); ++s)
        g_Pads.pads[size_t(s)].reset(s < kXInputSlots ? new CGamepad(16, 4) : new CGamepad(128, 40));
    // Comes last because assignment writes descriptions into the slots.
    Refresh(true);
}

void Gamepad_Poll() {
    if (g_Pads.pads.empty()) return;
    Refresh(false);
    GamepadDriver* driver = Gamepads_Driver();
    static PadReading r;  // its arrays keep their room from step to step
    for (auto& [id, a] : g_Pads.devices) {
        CGamepad* pad = Gamepad_Get(a.slot);
        if (!pad) continue;  // a ninth device has no slot
        // A failed read marks the slot lost but keeps the assignment, so the device can come back
        // in the same slot.
        if (!driver->Read(id, &r)) {
            pad->SetConnected(false);
            continue;
        }
        if (a.device.xboxLayout) {
            pad->Update(r.buttons, r.axes);
            // 0..1 is scaled to 16 bits and truncated: 0.5 gives 32767.
            driver->Rumble(id, uint16_t(pad->vibrationLeft * 65535), uint16_t(pad->vibrationRight * 65535));
        } else if (a.mapping) {
            ApplyMapping(*a.mapping, r, pad);
        } else {
            ApplyRaw(r, pad);
        }
        // Done after the values are stored, so a new pad already has its readings when its event
        // is posted.
        pad->SetConnected(true);
    }
}

// Connected pads go without a lost event; queued events and the mapping state stay.
void Gamepad_Shutdown() {
    g_Pads.pads.clear();
    g_Pads.devices.clear();
}

// Posts the event again for pads that are already connected, without a change of state.
void Gamepad_AnnounceConnected() {
    for (size_t i = 0; i < g_Pads.pads.size(); ++i)
        if (g_Pads.pads[i] && g_Pads.pads[i]->connected) PostSystemEvent("gamepad discovered", int(i));
}

std::vector<int32_t> Gamepad_TakeSystemEvents() {
    std::vector<int32_t> out;
    // The swap empties the queue, so a second call returns nothing until new events are posted.
    out.swap(g_Pads.events);
    return out;
}

int Gamepad_MapButton(int pad, int button) {
    if (button < kConstantBase) return button;
    // Slot buttons for the constants from 32769 up: on pad 0 gp_face1 gives c = 0 and so button
    // 12, while on pad 4, outside the Xbox slots, it gives button 0.
    static const int kXInput[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    const int c = button - (kConstantBase + 1);  // gp_face1 is 32769
    if (pad < kXInputSlots) return c >= 0 && c < 16 ? kXInput[c] : 0;
    return c >= 0 && c < 16 ? c : button;
}

int Gamepad_MapAxis(int pad, int axis) {
    if (axis < kConstantBase) return axis;
    const int c = axis - 32785;  // gp_axislh
    if (pad < kXInputSlots) {
        // Axes 1 and 3 change sign on Xbox slots: 32786 on pad 0 gives 1 with kInvertAxis, which
        // AxisValue strips off and answers with the negated value.
        static const int kXInput[4] = {0, 1 | kInvertAxis, 2, 3 | kInvertAxis};
        return c >= 0 && c < 4 ? kXInput[c] : 0;
    }
    return c >= 0 && c < 4 ? c : axis;
}

// ---------------------------------------------------------------- built-ins

namespace {

// Null for a pad number outside the list; the built-ins then give 0 or an empty text, or do
// nothing.
CGamepad* PadArg(RValue* args, int argc) { return Gamepad_Get(BuiltinArgs{args, argc}.Int()); }

QD_BUILTIN(F_GamepadIsSupported) { RValue_SetReal(&result, 1); }
QD_BUILTIN(F_GamepadGetDeviceCount) { RValue_SetReal(&result, Gamepad_Count()); }
QD_BUILTIN(F_GamepadIsConnected) {
    CGamepad* p = PadArg(args, argc);
    RValue_SetReal(&result, p && p->connected ? 1 : 0);
}
QD_BUILTIN(F_GamepadGetDescription) {
    CGamepad* p = PadArg(args, argc);
    RValue_SetString(&result, p ? p->description.c_str() : "");
}
QD_BUILTIN(F_GamepadGetButtonThreshold) {
    CGamepad* p = PadArg(args, argc);
    RValue_SetReal(&result, p ? p->threshold : 0);
}
namespace {
// The pad settings that are a fraction from 0 to 1; a value outside that range is refused with `refusal`.
void SetFraction(RValue* args, int argc, float CGamepad::*setting, const char* refusal) {
    // A missing pad returns before the value is looked at, so it gives no message.
    CGamepad* p = PadArg(args, argc);
    if (!p) return;
    const double v = BuiltinArgs{args, argc}.At(1).Real();
    if (v < 0 || v > 1) {
        Error_Show(refusal, false);
        return;
    }
    p->*setting = float(v);
}
}  // namespace

QD_BUILTIN(F_GamepadSetButtonThreshold) {
    SetFraction(args, argc, &CGamepad::threshold, "Button threshold is outside the accepted range");
}
QD_BUILTIN(F_GamepadGetAxisDeadzone) {
    CGamepad* p = PadArg(args, argc);
    RValue_SetReal(&result, p ? p->deadZone : 0);
}
QD_BUILTIN(F_GamepadSetAxisDeadzone) {
    SetFraction(args, argc, &CGamepad::deadZone, "Axis dead zone is outside the accepted range");
}
QD_BUILTIN(F_GamepadButtonCount) {
    CGamepad* p = PadArg(args, argc);
    RValue_SetReal(&result, p ? p->GetButtonCount() : 0);
}
QD_BUILTIN(F_GamepadAxisCount) {
    CGamepad* p = PadArg(args, argc);
    RValue_SetReal(&result, p ? p->GetAxisCount() : 0);
}
// One body for the three button tests, chosen at compile time. The pad number serves the mapping
// as well as the slot, because the same constant is another index on an Xbox slot.
template <bool (CGamepad::*Test)(int) const>
QD_BUILTIN(ButtonTest) {
    CGamepad* p = PadArg(args, argc);
    RValue_SetReal(&result, 0);
    if (!p) return;
    const int b = Gamepad_MapButton(BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int());
    RValue_SetReal(&result, (p->*Test)(b) ? 1 : 0);
}
QD_BUILTIN(F_GamepadButtonValue) {
    CGamepad* p = PadArg(args, argc);
    RValue_SetReal(&result, 0);
    if (p) RValue_SetReal(&result, p->ButtonValue(Gamepad_MapButton(BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int())));
}
QD_BUILTIN(F_GamepadAxisValue) {
    CGamepad* p = PadArg(args, argc);
    RValue_SetReal(&result, 0);
    if (p) RValue_SetReal(&result, p->AxisValue(Gamepad_MapAxis(BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int())));
}
QD_BUILTIN(F_GamepadSetVibration) {
    if (CGamepad* p = PadArg(args, argc)) p->SetVibration(BuiltinArgs{args, argc}.At(1).Real(), BuiltinArgs{args, argc}.At(2).Real());
}
QD_BUILTIN(F_GamepadSetColour) {
    if (!PadArg(args, argc)) return;
    const uint32_t colour = uint32_t(BuiltinArgs{args, argc}.At(1).Int());
    DebugConsole()->Output("setting pad color to 0x%x\n", (colour & 0xffffffu) | 0x1000000u);
}
QD_BUILTIN(F_GamepadAddMappingFromString) {
    const char* line = BuiltinArgs{args, argc}.Text();
    // The database is read first, so the script's line is added after the stored mappings and not
    // before them.
    ReadMappings();
    if (!Mapping_ParseString(line)) MainConsole()->Output("Unable to parse mapping string - %s\n", line ? line : "");
}
QD_BUILTIN(F_GamepadAddMappingFromFile) {
    ReadMappings();
    RValue_SetReal(&result, Mapping_LoadFile(BuiltinArgs{args, argc}.Text()));
}
QD_BUILTIN(F_GamepadGetHardwareMappings) {
    ReadMappings();
    RValue_SetString(&result, Mapping_List().c_str());
}

const BuiltinRow kGamepadFunctions[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0, 1},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0, 1},
    {"gamepad_is_connected", F_GamepadIsConnected, 1, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, 1},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, 1},
    {"gamepad_button_count", F_GamepadButtonCount, 1, 1},
    {"gamepad_button_check", ButtonTest<&CGamepad::ButtonDown>, 2, 1},
    {"gamepad_button_check_pressed", ButtonTest<&CGamepad::ButtonPressed>, 2, 1},
    {"gamepad_button_check_released", ButtonTest<&CGamepad::ButtonReleased>, 2, 1},
    {"gamepad_button_value", F_GamepadButtonValue, 2, 1},
    {"gamepad_axis_count", F_GamepadAxisCount, 1, 1},
    {"gamepad_axis_value", F_GamepadAxisValue, 2, 1},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3, 1},
    {"gamepad_add_hardware_mapping_from_string", F_GamepadAddMappingFromString, 1, 1},
    {"gamepad_add_hardware_mapping_from_file", F_GamepadAddMappingFromFile, 1, 1},
    {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, 1},
    {"gamepad_set_color", F_GamepadSetColour, 2, 1},
    {"gamepad_set_colour", F_GamepadSetColour, 2, 1},
};
}  // namespace

void GamepadFunctions_Register() {
    Function_AddRows(kGamepadFunctions);
    // A new registration (a new run) reads the database again at its first need.
    g_Pads.mappings = MappingState::Unread;
}

// Goes further than Gamepad_Shutdown: pending events are dropped and the mapping state is
// Unregistered again, so ReadMappings does nothing until the next registration.
void Gamepad_ResetState() {
    Gamepad_Shutdown();
    State_MakeFresh(&g_Pads);
}
