// SDL2 behind the legacy joystick reads. The joystick subsystem starts on first use, so games without
// joystick events never touch it.
#include <SDL.h>

#include "platform/pads/pads.h"

namespace {
// Handles are opened on first need and kept in open_, so repeated reads do not reopen the device.
// Caps and Read go through Start and then Open; Present starts the subsystem but opens nothing.
class SdlPads : public PadDriver {
public:
    bool Present(int joystick) override {
        if (!Start()) return false;
        // Lets SDL notice devices plugged in or pulled out before they are counted.
        SDL_JoystickUpdate();
        return joystick >= 1 && joystick <= 2 && SDL_NumJoysticks() >= joystick;
    }
    bool Caps(int joystick, PadJoystickCaps* out) override {
        if (joystick < 1 || joystick > 2 || !Start()) return false;
        SDL_Joystick* j = Open(joystick);
        if (!j) return false;
        const char* name = SDL_JoystickName(j);
        out->name = name ? name : "";
        out->axes = SDL_JoystickNumAxes(j);
        out->buttons = SDL_JoystickNumButtons(j);
        out->hasPov = SDL_JoystickNumHats(j) > 0;
        return true;
    }
    bool Read(int joystick, PadJoystickState* out) override {
        if (joystick < 1 || joystick > 2 || !Start()) return false;
        SDL_Joystick* j = Open(joystick);
        if (!j) return false;
        SDL_JoystickUpdate();
        // The state is built apart and copied at the end, so a failed read leaves the caller's
        // values alone. Axes the device lacks keep the centre value 32767.
        PadJoystickState s;
        uint32_t* axes[6] = {&s.x, &s.y, &s.z, &s.r, &s.u, &s.v};
        const int axisCount = SDL_JoystickNumAxes(j);
        for (int a = 0; a < 6 && a < axisCount; ++a) *axes[a] = Pads_AxisFromSdl(SDL_JoystickGetAxis(j, a));
        const int buttons = SDL_JoystickNumButtons(j);
        // The button word has 32 bits and a shift by 32 would be undefined, so further buttons are
        // dropped.
        for (int b = 0; b < 32 && b < buttons; ++b)
            if (SDL_JoystickGetButton(j, b)) s.buttons |= 1u << b;
        if (SDL_JoystickNumHats(j) > 0) s.pov = HatToPov(SDL_JoystickGetHat(j, 0));
        *out = s;
        return true;
    }
    // Handles are closed before the subsystem they belong to ends. Clearing tried_ lets a later
    // call start SDL again.
    void Shutdown() {
        for (SDL_Joystick*& j : open_)
            if (j) {
                SDL_JoystickClose(j);
                j = nullptr;
            }
        if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        started_ = tried_ = false;
    }

private:
    bool Start() {
        if (!tried_) {
            // Set before the attempt, so a failed start is remembered and not repeated at every
            // read.
            tried_ = true;
            started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        }
        return started_;
    }
    SDL_Joystick* Open(int joystick) {
        SDL_Joystick*& j = open_[joystick - 1];
        // A handle outlives its unplugged device. The stale one is closed so that the slot can
        // take whichever device now has that index.
        if (j && !SDL_JoystickGetAttached(j)) {
            SDL_JoystickClose(j);
            j = nullptr;
        }
        if (!j && SDL_NumJoysticks() >= joystick) j = SDL_JoystickOpen(joystick - 1);
        return j;
    }
    // Hundredths of a degree clockwise from up, 0xFFFF centred.
    static uint32_t HatToPov(uint8_t hat) {
        // A mask that is none of the eight directions, such as left and right together, counts as
        // centred.
        switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return 0xFFFF;
        }
    }
    bool tried_ = false;
    bool started_ = false;
    SDL_Joystick* open_[2] = {nullptr, nullptr};
};

struct PadState {
    SdlPads sdl;
    PadDriver* driver = nullptr;
};
PadState s_pads;
}  // namespace

PadDriver* Pads_SdlDriver() { return &s_pads.sdl; }
PadDriver* Pads_Driver() { return s_pads.driver ? s_pads.driver : &s_pads.sdl; }
void Pads_SetDriver(PadDriver* driver) { s_pads.driver = driver; }
void Pads_Shutdown() { s_pads.sdl.Shutdown(); }
