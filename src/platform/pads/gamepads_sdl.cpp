// SDL2 behind the gamepad slots: every joystick SDL reports, opened as a game controller when SDL knows
// it as an Xbox-type pad, else as a raw joystick. The subsystems start on first use.
#include <SDL.h>

#include <cstdio>
#include <map>

#include "platform/pads/pads.h"

namespace {
// SDL_GAMECONTROLLERCONFIG belongs to the runner's own mapping database, which reads it as one line;
// SDL must not take it in as well.
void KeepOwnMappingVariable() { SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLERCONFIG, "", SDL_HINT_OVERRIDE); }

// One opened device. When `controller` is set, `joystick` is borrowed from it and must not be
// closed separately.
struct Open {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
    PadDevice info;
};

// Takes a device index, not an instance id, so the kind is known before the device is opened.
bool IsXboxType(int index) {
    if (!SDL_IsGameController(index)) return false;
    const SDL_GameControllerType t = SDL_GameControllerTypeForIndex(index);
    return t == SDL_CONTROLLER_TYPE_XBOX360 || t == SDL_CONTROLLER_TYPE_XBOXONE;
}

// Refresh keeps the map of open devices in step with what SDL reports and publishes their
// descriptions; Read and Rumble look devices up in that map by instance id, so a device is unknown
// to them until a Refresh has opened it.
class SdlGamepads : public GamepadDriver {
public:
    // True means that `out` was rewritten. `always` forces this even when no device came or went;
    // without SDL the list is emptied and `always` itself is returned.
    bool Refresh(std::vector<PadDevice>* out, bool always) override {
        if (!Start()) {
            out->clear();
            return always;
        }
        SDL_JoystickUpdate();  // the controllers read the joysticks' state
        bool changed = always;
        // Closed devices go; newly attached ones are opened (SDL's instance ids are stable while attached).
        for (auto it = open_.begin(); it != open_.end();) {
            if (!SDL_JoystickGetAttached(it->second.joystick)) {
                Close(it->second);
                // erase gives the next valid iterator, as the erased one can no longer be
                // advanced.
                it = open_.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            // Indices shift as devices come and go, so the instance id is the key. A negative id
            // means there is no device at this index, and a known id is already open.
            if (id < 0 || open_.count(id)) continue;
            Open o;
            if (IsXboxType(i)) {
                o.controller = SDL_GameControllerOpen(i);
                o.joystick = o.controller ? SDL_GameControllerGetJoystick(o.controller) : nullptr;
            } else {
                o.joystick = SDL_JoystickOpen(i);
            }
            // A device that fails to open is not stored, so the next Refresh tries it again.
            if (!o.joystick) continue;
            o.info.id = id;
            o.info.xboxLayout = o.controller != nullptr;
            const char* name = SDL_JoystickName(o.joystick);
            o.info.name = name ? name : "";
            // 32 hexadecimal digits and the terminating zero.
            char guid[33];
            SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(o.joystick), guid, sizeof guid);
            o.info.guid = guid;
            o.info.buttons = SDL_JoystickNumButtons(o.joystick);
            o.info.axes = SDL_JoystickNumAxes(o.joystick);
            o.info.hats = SDL_JoystickNumHats(o.joystick);
            open_[id] = o;
            changed = true;
        }
        if (!changed) return false;
        out->clear();
        // The map is ordered, so devices are listed by rising instance id.
        for (auto& [id, o] : open_) out->push_back(o.info);
        return true;
    }

    // False for an id that is not open or a device that was detached since the last Refresh, with
    // `out` left as it was.
    bool Read(int id, PadReading* out) override {
        auto it = open_.find(id);
        if (it == open_.end() || !SDL_JoystickGetAttached(it->second.joystick)) return false;
        const Open& o = it->second;
        if (o.controller) {
            ReadController(o.controller, out);
            return true;
        }
        SDL_Joystick* j = o.joystick;
        out->buttons.resize(size_t(o.info.buttons));
        for (int b = 0; b < o.info.buttons; ++b) out->buttons[size_t(b)] = SDL_JoystickGetButton(j, b) ? 1.0f : 0.0f;
        out->axes.resize(size_t(o.info.axes));
        // Raw axes run from -32768 to 32767, which gives -1 up to just below 1.
        for (int a = 0; a < o.info.axes; ++a) out->axes[size_t(a)] = SDL_JoystickGetAxis(j, a) / 32768.0f;
        out->hats.resize(size_t(o.info.hats));
        for (int h = 0; h < o.info.hats; ++h) out->hats[size_t(h)] = SDL_JoystickGetHat(j, h);
        return true;
    }

    void Rumble(int id, uint16_t low, uint16_t high) override {
        auto it = open_.find(id);
        // The effect lasts 1000 ms unless a later call replaces it, so a longer rumble has to be
        // renewed.
        if (it != open_.end()) SDL_JoystickRumble(it->second.joystick, low, high, 1000);
    }

    // Devices are closed before their subsystem quits. Clearing both flags lets a later Refresh
    // start SDL again.
    void Shutdown() {
        for (auto& [id, o] : open_) Close(o);
        open_.clear();
        // SDL counts the starts of a subsystem, so only a start that succeeded is undone.
        if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        started_ = tried_ = false;
    }

private:
    // The XInput button word's order: d-pad up, down, left, right, start, back, left stick, right
    // stick, left and right shoulder, the two triggers (0..1), A, B, X, Y; y axes grow upward.
    static void ReadController(SDL_GameController* c, PadReading* out) {
        // Slots 10 and 11 have no SDL button: the loop skips them and the trigger axes fill them.
        static const SDL_GameControllerButton kOrder[16] = {
            SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_DOWN,
            SDL_CONTROLLER_BUTTON_DPAD_LEFT,    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
            SDL_CONTROLLER_BUTTON_START,        SDL_CONTROLLER_BUTTON_BACK,
            SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
            SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
            SDL_CONTROLLER_BUTTON_INVALID,      SDL_CONTROLLER_BUTTON_INVALID,
            SDL_CONTROLLER_BUTTON_A,            SDL_CONTROLLER_BUTTON_B,
            SDL_CONTROLLER_BUTTON_X,            SDL_CONTROLLER_BUTTON_Y};
        out->buttons.assign(16, 0.0f);
        for (int b = 0; b < 16; ++b)
            if (kOrder[b] != SDL_CONTROLLER_BUTTON_INVALID)
                out->buttons[size_t(b)] = SDL_GameControllerGetButton(c, kOrder[b]) ? 1.0f : 0.0f;
        // Triggers run from 0 to 32767, so this divisor makes a full pull exactly 1.
        out->buttons[10] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) / 32767.0f;
        out->buttons[11] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) / 32767.0f;
        // SDL's y axes grow downward. Adding 1 before the negation keeps the range that x has:
        // fully up, -32768 becomes 32767 / 32768, and fully down, 32767 becomes -1.
        out->axes = {SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX) / 32768.0f,
                     -(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY) + 1) / 32768.0f,
                     SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX) / 32768.0f,
                     -(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY) + 1) / 32768.0f};
        out->hats.clear();
    }
    static void Close(Open& o) {
        if (o.controller)
            SDL_GameControllerClose(o.controller);
        else if (o.joystick)
            SDL_JoystickClose(o.joystick);
        // The reset leaves no stale pointers, so closing the same entry again does nothing.
        o = Open{};
    }
    // Tries the start once and remembers the outcome: after a failure each call returns false at
    // once, until Shutdown clears `tried_`.
    bool Start() {
        if (!tried_) {
            tried_ = true;
            // SDL reads this hint as the controller subsystem starts, so it is set before that.
            KeepOwnMappingVariable();
            // Refresh updates the joysticks once a frame; SDL's own update in every event pump would
            // ask the device watchers again each time the window's messages are drained.
            SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
            started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        }
        return started_;
    }
    bool tried_ = false, started_ = false;
    std::map<SDL_JoystickID, Open> open_;
};

// A null `driver` selects the built-in SDL one.
struct GamepadState {
    SdlGamepads sdl;
    GamepadDriver* driver = nullptr;
};
GamepadState s_gamepads;
}  // namespace

GamepadDriver* Gamepads_Driver() { return s_gamepads.driver ? s_gamepads.driver : &s_gamepads.sdl; }
void Gamepads_SetDriver(GamepadDriver* driver) { s_gamepads.driver = driver; }
// Reaches only the built-in driver; one given to Gamepads_SetDriver is not shut down here.
void Gamepads_Shutdown() { s_gamepads.sdl.Shutdown(); }

// Reads three counts, then the starting state: "2 4 1 b0=1 a1=-32768 h0=1" makes a pad with 2
// axes, 4 buttons and 1 hat, with button 0 held, axis 1 at its lowest and the hat up.
bool Gamepads_AttachVirtual(const char* spec) {
    if (!spec) return false;
    int axes = 0, buttons = 0, hats = 0, used = 0;
    // %n stores how many characters were read and is not counted in the result, hence 3 for four
    // conversions.
    if (sscanf(spec, "%d %d %d%n", &axes, &buttons, &hats, &used) != 3) return false;
    KeepOwnMappingVariable();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
    SDL_Joystick* j = device < 0 ? nullptr : SDL_JoystickOpen(device);  // stays open for the run
    if (!j) return false;
    const char* p = spec + used;
    char kind = 0;
    int index = 0, value = 0, n = 0;
    // Stops at the end of the text or at the first piece not of the form letter, index, '=',
    // value; `n` then moves `p` past each piece that was read.
    while (sscanf(p, " %c%d=%d%n", &kind, &index, &value, &n) == 3) {
        if (kind == 'b') SDL_JoystickSetVirtualButton(j, index, Uint8(value));
        else if (kind == 'a') SDL_JoystickSetVirtualAxis(j, index, Sint16(value));
        else if (kind == 'h') SDL_JoystickSetVirtualHat(j, index, Uint8(value));
        else return false;
        p += n;
    }
    return true;
}
