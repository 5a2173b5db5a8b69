/*
 * Keeps the key, mouse and pointer state in two halves. The window-message handlers write to the
 * pending side at whatever moment they run, and IO_StartFrame merges it once per frame into the
 * frame side, which the accessors read, so the accessors' answers do not shift as messages arrive.
 * Held flags are copied in the merge, while presses, releases and wheel steps are gathered, handed
 * over once and then cleared. During playback the frame side is filled from the file instead.
 * Setters that must outlast the next merge write to both sides.
 */
#include "input/io_state.h"
#include "core/fresh_state.h"

#include <cstring>
#include <string>

#include "input/gamepad.h"
#include "input/io_recording.h"
#include "input/virtual_keys.h"
#include "lib/utf8.h"
#include "platform/pads/pads.h"
#include "platform/window/platform_window.h"

namespace {
// One object holds both sides, the live and the frame copy of the pointers, and the length of the
// typed string, which has to match the pending string.
IOData g_IO;

// The flags are only ever raised, so a hit adds to what a real key or button has set. With now
// true and before false, down and pressed are set; with now false and before true, released is set
// and down is left alone.
void ApplyHit(uint8_t* down, uint8_t* pressed, uint8_t* released, bool now, bool before) {
    *down |= now;
    *pressed |= now && !before;
    *released |= before && !now;
}
constexpr int kLeftShift = 160, kRightShift = 161;
// keyboard_string holds at most 1023 units before the next character cuts it back to one.
constexpr int kStringCutLength = 1023;
// The longest text a script can set. The closing zero then lands at index 1024, so the arrays need
// room for 1025 units.
constexpr int kStringMaxText = 1024;

inline bool KeyInRange(int key) { return key >= 0 && key < kIOKeyCount; }
inline bool ButtonInRange(int button) { return button >= 1 && button <= 3; }
inline bool DeviceInRange(int device) { return device >= 0 && device < kIODeviceCount; }

// The key a window message stands for after the key map; -1 when it is dropped.
int MappedKey(int key) {
    // Both ends are checked, because scripts can map a key to a number outside the table; such a
    // key is dropped, which silences it.
    if (!KeyInRange(key)) return -1;
    const int mapped = g_IO.state.keyMap[key];
    return KeyInRange(mapped) ? mapped : -1;
}

void OnCharUnit(uint16_t u) {
    SIOPendingState& p = g_IO.pending;
    // The last character is noted for control characters too, even when the string does not
    // change.
    p.keyboardLastChar = u;
    if (g_IO.stringLength >= kStringCutLength) {
        // With 1023 units stored, the last one moves to the front and the length becomes 1; a
        // typed letter then makes it 2. The test uses >= because a script may have set 1024 units.
        const uint16_t last = p.keyboardString[g_IO.stringLength - 1];
        std::memset(p.keyboardString, 0, sizeof p.keyboardString);
        p.keyboardString[0] = last;
        g_IO.stringLength = 1;
    }
    // Unit 8 is backspace and takes one unit off. The other units below 32 are not added to the
    // text.
    if (u == 8) {
        if (g_IO.stringLength > 0) --g_IO.stringLength;
    } else if (u >= 32) {
        p.keyboardString[g_IO.stringLength++] = u;
    }
    p.keyboardString[g_IO.stringLength] = 0;
}

// Shift is reported to the handlers only as the generic key; the side-specific keys are polled here.
void PollShift(int vk) {
    SIOPendingState& p = g_IO.pending;
    if (PlatformWindow_IsVirtualKeyDown(vk)) {
        p.keyDown[vk] = 1;
        p.keyReleased[vk] = 0;
        // The frame side still holds the previous frame here, so the comparison finds the change.
        // This works only while the poll runs before keyDown is copied to the frame side.
        if (!g_IO.state.keyDown[vk]) p.keyPressed[vk] = 1;
    } else {
        p.keyDown[vk] = 0;
        p.keyPressed[vk] = 0;
        if (g_IO.state.keyDown[vk]) p.keyReleased[vk] = 1;
    }
}

// The presses, releases and wheel steps gathered since the last frame copy.
void ClearPendingTransitions(SIOPendingState& p) {
    std::memset(p.keyPressed, 0, sizeof p.keyPressed);
    std::memset(p.keyReleased, 0, sizeof p.keyReleased);
    std::memset(p.mousePressed, 0, sizeof p.mousePressed);
    std::memset(p.mouseReleased, 0, sizeof p.mouseReleased);
    p.wheelUp = 0;
    p.wheelDown = 0;
}

// Held flags are kept; only what belongs to a single frame is cleared.
void ClearFrameTransitions() {
    SIOState& s = g_IO.state;
    std::memset(s.keyPressed, 0, sizeof s.keyPressed);
    std::memset(s.keyReleased, 0, sizeof s.keyReleased);
    std::memset(s.mousePressed, 0, sizeof s.mousePressed);
    std::memset(s.mouseReleased, 0, sizeof s.mouseReleased);
    std::memset(s.wheelUp, 0, sizeof s.wheelUp);
    std::memset(s.wheelDown, 0, sizeof s.wheelDown);
}
}  // namespace

// ---- window messages ----

void IO_OnKeyDown(int key, bool repeat) {
    const int k = MappedKey(key);
    if (k < 0) return;
    SIOPendingState& p = g_IO.pending;
    p.keyboardLastKey = k;
    // Remembers the key that was current, so that IO_OnKeyUp can go back to it when this one is
    // released.
    p.previousKey = p.keyboardKey;
    p.keyboardKey = k;
    // An auto-repeat is no new press, and neither is a second key-down for a key already held. The
    // test must come before keyDown is set.
    if (!p.keyDown[k] && !repeat) p.keyPressed[k] = 1;
    p.keyDown[k] = 1;
}

void IO_OnKeyUp(int key) {
    const int k = MappedKey(key);
    if (k < 0) return;
    SIOPendingState& p = g_IO.pending;
    if (k == p.keyboardKey) {
        const int prev = p.previousKey;
        // With 37 held and 39 pressed after it, releasing 39 makes 37 current again. If 37 has
        // been released meanwhile the result is 0. After an auto-repeat the previous key is the
        // key itself, which the last test rules out.
        p.keyboardKey = (KeyInRange(prev) && p.keyDown[prev] && prev != k) ? prev : 0;
    }
    p.keyDown[k] = 0;
    // The press is not withdrawn, so a key struck between two frames reports both its press and
    // its release.
    p.keyReleased[k] = 1;
}

void IO_OnChar(uint32_t ch) {
    if (ch > 0x10FFFF) return;
    if (ch > 0xFFFF) {
        // Characters above 0xFFFF are stored as two UTF-16 units: 0x1F600 leaves 0xF600, which
        // gives 0xD83D and 0xDE00.
        ch -= 0x10000;
        OnCharUnit(uint16_t(0xD800 + (ch >> 10)));
        OnCharUnit(uint16_t(0xDC00 + (ch & 0x3FF)));
        return;
    }
    OnCharUnit(uint16_t(ch));
}

void IO_OnMouseDown(int button, int x, int y) {
    if (!ButtonInRange(button)) return;
    SIOPendingState& p = g_IO.pending;
    p.mouseLastButton = button;
    p.mouseButton = button;
    // Only the change from up to down is a press, so the old held flag is read before it is set.
    if (!p.mouseDown[button - 1]) p.mousePressed[button - 1] = 1;
    p.mouseDown[button - 1] = 1;
    // Only the left button drives pointer 0. The position stored here lasts until the next live
    // merge, which replaces it with that of the last mouse move.
    if (button == 1) {
        SPointerEvent& e = g_IO.pointers[0];
        e.flags = 0x80000003u;
        e.x = x;
        e.y = y;
        e.unused1 = 0;
    }
}

void IO_OnMouseUp(int button, int x, int y) {
    SIOPendingState& p = g_IO.pending;
    // The current button becomes 0 even for a button outside 1-3, since this precedes the range
    // check.
    p.mouseButton = 0;
    if (!ButtonInRange(button)) return;
    p.mouseDown[button - 1] = 0;
    // A press not yet merged is withdrawn: a button that goes down and up between two frames
    // reports only its release.
    p.mousePressed[button - 1] = 0;
    p.mouseReleased[button - 1] = 1;
    if (button == 1) {
        SPointerEvent& e = g_IO.pointers[0];
        e.flags = 0;
        e.x = x;
        e.y = y;
        e.unused1 = 0;
    }
}

void IO_OnMouseMove(int x, int y) {
    // Only the low 16 bits count, read as a signed number, so 65535 becomes -1. Positions left of
    // or above the window thus stay negative.
    g_IO.pending.windowX = int16_t(x);
    g_IO.pending.windowY = int16_t(y);
}

void IO_OnWheelUp(uint32_t, int, int, bool* handled) {
    // A flag and not a count: several wheel steps within one frame are reported as one.
    g_IO.pending.wheelUp = 1;
    if (handled) *handled = true;
}

void IO_OnWheelDown(uint32_t, int, int, bool* handled) {
    g_IO.pending.wheelDown = 1;
    if (handled) *handled = true;
}

// ---- life cycle ----

void IO_ResetState() {
    State_MakeFresh(&g_IO);
    // As IO_Init leaves them: the next merge adopts the frame side, and every key maps to itself.
    g_IO.pending.firstUpdate = true;
    IO_ResetKeyMap();
}

bool IO_Init() {
    std::memset(g_IO.pointersFrame, 0, sizeof g_IO.pointersFrame);
    std::memset(&g_IO.state, 0, sizeof g_IO.state);
    std::memset(&g_IO.pending, 0, sizeof g_IO.pending);
    // Makes the first merge start from the frame side, so what the handlers gathered before it is
    // dropped.
    g_IO.pending.firstUpdate = true;
    IO_Clear();
    // Needed after the memset, which has left every key mapped to key 0.
    IO_ResetKeyMap();
    // The virtual-key table exists for the whole process: the keys options.ini gave while the game was
    // loading, before this start-up step, stay in it.
    return IO_OpenRecording();
}

void IO_StartFrame() {
    // The merge adds presses and releases to those already there, so the old ones must go first.
    // In playback this also keeps the last step's presses from repeating once the file has ended.
    ClearFrameTransitions();
    if (IO_IsPlayingBack()) {
        IO_ReadSnapshot();
        // The snapshot carries the cursor's window position but not the per-device positions that
        // mouse_x and mouse_y read: device 0 follows it as in the live update, so the replay moves them.
        g_IO.state.deviceX[0] = g_IO.state.windowX;
        g_IO.state.deviceY[0] = g_IO.state.windowY;
    } else {
        // The merge comes first because it overwrites the held flags; a virtual hit applied before
        // it would be lost.
        UpdateInputState();
        Gamepad_Poll();
        IO_UpdateVirtualKeys();
    }
    // Written last, so that the snapshot holds everything the step's accessors will see.
    if (IO_IsRecording()) IO_WriteSnapshot();
}

void UpdateInputState() {
    SIOState& s = g_IO.state;
    SIOPendingState& p = g_IO.pending;
    // Runs once after a start or reset: the pending side takes over the frame side, with the mouse
    // values of device 0 only.
    if (p.firstUpdate) {
        p.keyboardLastChar = s.keyboardLastChar;
        std::memcpy(p.keyboardString, s.keyboardString, sizeof p.keyboardString);
        p.keyboardLastKey = s.keyboardLastKey;
        p.keyboardKey = s.keyboardKey;
        std::memcpy(p.keyDown, s.keyDown, sizeof p.keyDown);
        std::memcpy(p.keyReleased, s.keyReleased, sizeof p.keyReleased);
        std::memcpy(p.keyPressed, s.keyPressed, sizeof p.keyPressed);
        p.mouseLastButton = s.mouseLastButton[0];
        p.mouseButton = s.mouseButton[0];
        std::memcpy(p.mouseDown, s.mouseDown, 3);
        std::memcpy(p.mouseReleased, s.mouseReleased, 3);
        std::memcpy(p.mousePressed, s.mousePressed, 3);
        p.wheelUp = s.wheelUp[0];
        p.wheelDown = s.wheelDown[0];
        p.firstUpdate = false;
    }

    // Only a recording reads the desktop position back (display_mouse_get_x asks the system itself), and
    // asking is a round trip to the display server: it is asked for only while a recording is written.
    if (IO_IsRecording()) PlatformWindow_GetCursorScreenPosition(&s.cursorScreenX, &s.cursorScreenY);
    s.windowX = p.windowX;
    s.windowY = p.windowY;
    s.deviceX[0] = p.windowX;
    s.deviceY[0] = p.windowY;
    g_IO.pointers[0].x = p.windowX;
    g_IO.pointers[0].y = p.windowY;
    g_IO.pointers[0].unused1 = 0;

    // Must stay ahead of the keyDown copy below, since the poll compares with the previous frame.
    PollShift(kLeftShift);
    PollShift(kRightShift);

    s.keyboardLastChar = p.keyboardLastChar;
    std::memcpy(s.keyboardString, p.keyboardString, sizeof s.keyboardString);
    s.keyboardLastKey = p.keyboardLastKey;
    s.keyboardKey = p.keyboardKey;
    std::memcpy(s.keyDown, p.keyDown, sizeof s.keyDown);
    // Added rather than copied, so presses already on the frame side survive; after IO_StartFrame
    // has cleared them the result equals the pending side.
    for (int k = 0; k < kIOKeyCount; ++k) {
        s.keyPressed[k] |= p.keyPressed[k];
        s.keyReleased[k] |= p.keyReleased[k];
    }

    s.mouseLastButton[0] = p.mouseLastButton;
    s.mouseButton[0] = p.mouseButton;
    for (int b = 0; b < 3; ++b) {
        s.mouseDown[b] = p.mouseDown[b];
        s.mousePressed[b] |= p.mousePressed[b];
        s.mouseReleased[b] |= p.mouseReleased[b];
    }
    s.wheelUp[0] = p.wheelUp;
    s.wheelDown[0] = p.wheelDown;
    // Each press, release and wheel step is thereby handed to one frame only, while held flags
    // remain on the pending side until the key or button goes up.
    ClearPendingTransitions(p);
}

void IO_Clear() {
    // Both sides are cleared, or the next merge would bring the old values back. Of the mouse only
    // device 0 is touched; the key map and the positions stay.
    SIOState& s = g_IO.state;
    SIOPendingState& p = g_IO.pending;
    std::memset(s.keyboardString, 0, sizeof s.keyboardString);
    std::memcpy(p.keyboardString, s.keyboardString, sizeof p.keyboardString);
    // The length has to follow the string, or the next character would be stored behind the zeros.
    g_IO.stringLength = 0;
    s.keyboardLastKey = p.keyboardLastKey = 0;
    s.keyboardKey = p.keyboardKey = 0;
    s.keyboardLastChar = p.keyboardLastChar = 0;
    std::memset(s.keyDown, 0, sizeof s.keyDown);
    std::memset(s.keyPressed, 0, sizeof s.keyPressed);
    std::memset(s.keyReleased, 0, sizeof s.keyReleased);
    std::memset(p.keyDown, 0, sizeof p.keyDown);
    std::memset(p.mouseDown, 0, sizeof p.mouseDown);
    ClearPendingTransitions(p);
    s.mouseLastButton[0] = p.mouseLastButton = 0;
    s.mouseButton[0] = p.mouseButton = 0;
    for (int b = 0; b < 3; ++b) s.mouseDown[b] = s.mousePressed[b] = s.mouseReleased[b] = 0;
    s.wheelUp[0] = s.wheelDown[0] = 0;
    // A pointer held down is let go with the buttons: otherwise a virtual key under it would stay held
    // while the mouse says no button is.
    for (SPointerEvent& e : g_IO.pointers) e.flags = 0;
}

void IO_Shutdown() {
    Gamepad_Shutdown();
    Gamepads_Shutdown();
    IO_CloseRecording();
    IO_FreeVirtualKeys();
}

// Gives the step a fixed copy of the pointers, which later messages do not change.
void IO_CopyPointerEvents() { std::memcpy(g_IO.pointersFrame, g_IO.pointers, sizeof g_IO.pointers); }
void IO_ClearPointerEvents() { std::memset(g_IO.pointers, 0, sizeof g_IO.pointers); }

// ---- frame-side accessors ----

bool IO_KeyDown(int key) { return KeyInRange(key) && g_IO.state.keyDown[key]; }
bool IO_KeyPressed(int key) { return KeyInRange(key) && g_IO.state.keyPressed[key]; }
bool IO_KeyReleased(int key) { return KeyInRange(key) && g_IO.state.keyReleased[key]; }

void IO_ClearKey(int key) {
    if (!KeyInRange(key)) return;
    g_IO.state.keyDown[key] = g_IO.state.keyPressed[key] = g_IO.state.keyReleased[key] = 0;
    // Without the pending side the next merge would set a held key again. If the key is still
    // held, an auto-repeat message marks it as down once more, but without a press.
    g_IO.pending.keyDown[key] = g_IO.pending.keyPressed[key] = g_IO.pending.keyReleased[key] = 0;
}

int IO_GetKeyMap(int key) { return KeyInRange(key) ? g_IO.state.keyMap[key] : key; }
void IO_SetKeyMap(int key, int mapped) {
    // The target is not checked here; MappedKey drops keys whose target lies outside the table.
    if (KeyInRange(key)) g_IO.state.keyMap[key] = mapped;
}
void IO_ResetKeyMap() {
    for (int k = 0; k < kIOKeyCount; ++k) g_IO.state.keyMap[k] = k;
}

int IO_GetKeyboardKey() { return g_IO.state.keyboardKey; }
void IO_SetKeyboardKey(int key) {
    // Changes the frame side only, so the next live merge replaces it with the handlers' value.
    if (key <= 255) g_IO.state.keyboardKey = key;
}
int IO_GetKeyboardLastKey() { return g_IO.state.keyboardLastKey; }
void IO_SetKeyboardLastKey(int key) {
    g_IO.state.keyboardLastKey = key;
    g_IO.pending.keyboardLastKey = key;
    // Only the pending key is cleared; the frame side keeps its current key until the next merge.
    g_IO.pending.keyboardKey = 0;
}
int IO_GetKeyboardLastChar() { return g_IO.state.keyboardLastChar; }
void IO_SetKeyboardLastChar(char ch) {
    // Widened with its sign: the byte 0xE9 is stored as 0xFFE9.
    const uint16_t u = uint16_t(int16_t(static_cast<signed char>(ch)));
    g_IO.state.keyboardLastChar = u;
    g_IO.pending.keyboardLastChar = u;
}

const char* IO_GetKeyboardString() {
    // The buffer is shared by all calls, so the returned text is valid only until the next one.
    static std::string text;
    text.clear();
    const uint16_t* units = g_IO.state.keyboardString;
    for (int i = 0; i < kIOStringUnits && units[i]; ++i) {
        uint32_t c = units[i];
        // A surrogate pair (a character above 0xFFFF typed as two units) becomes its one character.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < kIOStringUnits && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            // The units 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit
            // is skipped so that it is not encoded on its own.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        char bytes[4];
        char* cursor = bytes;
        UTF8_EncodeChar(&cursor, c);
        text.append(bytes, size_t(cursor - bytes));
    }
    return text.c_str();
}

void IO_SetKeyboardString(const char* utf8) {
    uint16_t* units = g_IO.state.keyboardString;
    int n = 0;
    if (utf8) {
        const char* cursor = utf8;
        while (*cursor && n < kStringMaxText) {
            uint32_t c = UTF8_DecodeChar(&cursor);
            if (c > 0xFFFF && c <= 0x10FFFF) {
                // A pair that no longer fits is left out whole: with 1023 units stored, only one
                // place is free.
                if (n + 2 > kStringMaxText) break;
                c -= 0x10000;
                units[n++] = uint16_t(0xD800 + (c >> 10));
                units[n++] = uint16_t(0xDC00 + (c & 0x3FF));
            } else {
                units[n++] = uint16_t(c);
            }
        }
    }
    // The handlers append at this length, so typing continues after the text that was set; the
    // copy to the pending side keeps the next merge from undoing it.
    g_IO.stringLength = n;
    units[n] = 0;
    std::memcpy(g_IO.pending.keyboardString, units, sizeof g_IO.pending.keyboardString);
}

bool IO_MouseButtonDown(int button, int device) {
    // Each device has three flags in a row: button 3 of device 2 is at 3 * 2 + 3 - 1 = 8.
    return ButtonInRange(button) && DeviceInRange(device) && g_IO.state.mouseDown[3 * device + button - 1];
}
bool IO_MouseButtonPressed(int button, int device) {
    return ButtonInRange(button) && DeviceInRange(device) && g_IO.state.mousePressed[3 * device + button - 1];
}
bool IO_MouseButtonReleased(int button, int device) {
    return ButtonInRange(button) && DeviceInRange(device) && g_IO.state.mouseReleased[3 * device + button - 1];
}

void IO_ClearMouseButton(int button, int device) {
    if (!ButtonInRange(button) || !DeviceInRange(device)) return;
    const int i = 3 * device + button - 1;
    g_IO.state.mouseDown[i] = g_IO.state.mousePressed[i] = g_IO.state.mouseReleased[i] = 0;
    // The pending side knows only device 0; the other devices exist on the frame side alone.
    if (device == 0) g_IO.pending.mouseDown[i] = g_IO.pending.mousePressed[i] = g_IO.pending.mouseReleased[i] = 0;
}

int IO_GetMouseButton(int device) { return DeviceInRange(device) ? g_IO.state.mouseButton[device] : 0; }
void IO_SetMouseButton(int button, int device) {
    // Accepts 1-3 only, so this call cannot set the current button to 0.
    if (ButtonInRange(button) && DeviceInRange(device)) g_IO.state.mouseButton[device] = button;
}
int IO_GetMouseLastButton(int device) { return DeviceInRange(device) ? g_IO.state.mouseLastButton[device] : 0; }
void IO_SetMouseLastButton(int button, int device) {
    if (ButtonInRange(button) && DeviceInRange(device)) g_IO.state.mouseLastButton[device] = button;
}
bool IO_MouseWheelUp(int device) { return DeviceInRange(device) && g_IO.state.wheelUp[device]; }
bool IO_MouseWheelDown(int device) { return DeviceInRange(device) && g_IO.state.wheelDown[device]; }

int IO_GetDeviceWindowX(int device) { return DeviceInRange(device) ? g_IO.state.deviceX[device] : 0; }
int IO_GetDeviceWindowY(int device) { return DeviceInRange(device) ? g_IO.state.deviceY[device] : 0; }

const IOData& IO_Data() { return g_IO; }
void IO_LoadFrameSnapshot(const uint8_t* bytes, size_t n) { IO_DecodeSnapshot(bytes, n, &g_IO.state); }
void IO_ClearMouseLastButton() {
    g_IO.state.mouseLastButton[0] = 0;
    g_IO.pending.mouseLastButton = 0;
}
void IO_SetDeviceLeftDown(int device, bool down) {
    // The left button is the first of the device's three flags. No press or release is recorded,
    // and for device 0 the next live merge overwrites the value.
    if (DeviceInRange(device)) g_IO.state.mouseDown[3 * device] = down ? 1 : 0;
}
void IO_SetDevicePosition(int device, int32_t x, int32_t y) {
    if (!DeviceInRange(device)) return;
    g_IO.state.deviceX[device] = x;
    g_IO.state.deviceY[device] = y;
}
const SPointerEvent* IO_FramePointers() { return g_IO.pointersFrame; }
// Clears the frame copy only. A live pointer that is still down returns with the next
// IO_CopyPointerEvents.
void IO_TakeFramePointersDown() {
    for (SPointerEvent& e : g_IO.pointersFrame)
        if (e.flags & kPointerDown) e.flags = 0;
}
void IO_ApplyVirtualKeyHit(int key, bool now, bool before) {
    // Key 0 is refused as well, unlike in the accessors, where it is a valid index.
    if (key <= 0 || key >= kIOKeyCount) return;
    SIOState& s = g_IO.state;
    ApplyHit(&s.keyDown[key], &s.keyPressed[key], &s.keyReleased[key], now, before);
}
void IO_ApplyVirtualButtonHit(int button, bool now, bool before) {
    if (button < 1 || button > 3) return;
    SIOState& s = g_IO.state;
    const int b = button - 1;
    // Index b without a device offset means that virtual buttons act on device 0.
    ApplyHit(&s.mouseDown[b], &s.mousePressed[b], &s.mouseReleased[b], now, before);
}

void IO_PointerFramePosition(int index, int32_t* x, int32_t* y) {
    // An index outside the table yields the position 0, 0, so the caller's variables are set in
    // either case.
    if (index < 0 || index >= kIOPointerCount) {
        *x = *y = 0;
        return;
    }
    *x = g_IO.pointersFrame[index].x;
    *y = g_IO.pointersFrame[index].y;
}
