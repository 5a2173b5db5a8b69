// The keyboard and mouse state that scripts see, double-buffered. The window procedure calls the IO_On*
// handlers, which write only the window side (SIOPendingState); once per game step IO_StartFrame clears
// the frame's transitions and merges the window side into the frame side (SIOState), which every reader
// of the step uses. A key or button that went down or up between two steps is thus pressed or released
// for exactly one step, and every reader in a step sees the same state.
//
// Keys are Windows virtual-key codes 0-255; mouse buttons 1 left, 2 right, 3 middle. Mouse state is held
// for devices 0-9; only device 0 is fed (by the window's mouse messages and by virtual keys).
// Everything here runs on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kIOKeyCount = 256;
constexpr int kIODeviceCount = 10;
constexpr int kIOStringUnits = 1025;  // 1024 units of text and the terminating 0
constexpr int kIOPointerCount = 128;

// The frame side, in the order of a recording snapshot (the snapshot's widths are these).
struct SIOState {
    uint16_t keyboardLastChar;
    uint16_t keyboardString[kIOStringUnits];
    int32_t keyboardLastKey;
    int32_t keyboardKey;
    uint8_t keyDown[kIOKeyCount];
    uint8_t keyReleased[kIOKeyCount];
    uint8_t keyPressed[kIOKeyCount];
    int32_t mouseLastButton[kIODeviceCount];
    int32_t mouseButton[kIODeviceCount];
    uint8_t mouseDown[kIODeviceCount * 3];  // entry 3 x device + button - 1
    uint8_t mouseReleased[kIODeviceCount * 3];
    uint8_t mousePressed[kIODeviceCount * 3];
    uint8_t wheelUp[kIODeviceCount];
    uint8_t wheelDown[kIODeviceCount];
    int32_t cursorScreenX, cursorScreenY;  // the cursor on the desktop at the last update
    int32_t windowX, windowY;              // the cursor in window client pixels
    // Not part of a snapshot:
    int32_t deviceX[kIODeviceCount], deviceY[kIODeviceCount];  // per-device window positions
    int32_t keyMap[kIOKeyCount];
};

// The window side, written by the message handlers.
struct SIOPendingState {
    uint8_t wheelUp, wheelDown;
    uint16_t keyboardLastChar;
    uint16_t keyboardString[kIOStringUnits];
    int32_t previousKey;  // keyboard_key before the last key-down
    int32_t keyboardLastKey;
    int32_t keyboardKey;
    uint8_t keyDown[kIOKeyCount];
    uint8_t keyReleased[kIOKeyCount];
    uint8_t keyPressed[kIOKeyCount];
    int32_t mouseLastButton, mouseButton;  // device 0
    uint8_t mouseDown[3], mouseReleased[3], mousePressed[3];
    int32_t windowX, windowY;
    bool firstUpdate;
};

// One pointer record. Only record 0 (the mouse) is ever written.
struct SPointerEvent {
    uint32_t flags;  // bit 31 while the pointer is down
    int32_t x, y;    // window client pixels
    int32_t unused0, unused1;
};
constexpr uint32_t kPointerDown = 0x80000000u;

// Both sides of the key and mouse state and the pointer tables.
struct IOData {
    SIOState state;           // the frame side: what the step reads
    SIOPendingState pending;  // the window side: what the messages wrote since the last merge
    int32_t stringLength;     // units of keyboard_string, shared by both sides
    // The window-side table (mouse handlers and the merge write it) and the frame copy (virtual keys
    // read it).
    SPointerEvent pointers[kIOPointerCount];
    SPointerEvent pointersFrame[kIOPointerCount];
};
// Both sides as they stand (the recording writes the frame side; tests read what a message wrote).
const IOData& IO_Data();
// A recording's snapshot of `n` bytes replaces the frame side.
void IO_LoadFrameSnapshot(const uint8_t* bytes, size_t n);
// mouse_wait's start: device 0's last button cleared on both sides.
void IO_ClearMouseLastButton();
// Devices 1-9 are fed by no window: a touch screen (or a test standing in for one) writes their frame
// side, the left button and the position.
void IO_SetDeviceLeftDown(int device, bool down);
void IO_SetDevicePosition(int device, int32_t x, int32_t y);
// The frame copy of the pointer table (kIOPointerCount records), and the down pointers of it taken: their
// records cleared once the virtual keys have seen them.
const SPointerEvent* IO_FramePointers();
void IO_TakeFramePointersDown();
// A virtual key's hit on the frame side: `now` and `before` the hit in this update and the last one.
void IO_ApplyVirtualKeyHit(int key, bool now, bool before);
void IO_ApplyVirtualButtonHit(int button, bool now, bool before);  // device 0, buttons 1-3
// Where pointer `index` was at the last copy of the pointer table (window client pixels).
void IO_PointerFramePosition(int index, int32_t* x, int32_t* y);

// ---- window messages (window side only) ----
void IO_OnKeyDown(int key, bool repeat);
void IO_OnKeyUp(int key);
// A character message. A code point above 0xFFFF arrives as its two UTF-16 units, as on the system the
// state was made for.
void IO_OnChar(uint32_t ch);
void IO_OnMouseDown(int button, int x, int y);
void IO_OnMouseUp(int button, int x, int y);
void IO_OnMouseMove(int x, int y);  // signed 16-bit client coordinates
void IO_OnWheelUp(uint32_t modifiers, int x, int y, bool* handled);
void IO_OnWheelDown(uint32_t modifiers, int x, int y, bool* handled);

// ---- life cycle ----
// Start-up: clears the frame copy of the pointer table and all state, identity key map, opens the
// recording or playback file the command line asked for.
bool IO_Init();
// Every key, mouse and pointer variable back to its start value and the identity key map, with no
// file opened.
void IO_ResetState();
// Once per game step, before any event phase.
void IO_StartFrame();
// The merge of the window side into the frame side (the live part of IO_StartFrame).
void UpdateInputState();
// Clears keyboard state and device 0's buttons and wheel on both sides.
void IO_Clear();
// End of a run: gamepads, the recording or playback file, the virtual-key table.
void IO_Shutdown();
// The main loop's copy of the window-side pointer table into the frame copy, at the top of every turn.
void IO_CopyPointerEvents();
// The start-up's clearing of the window-side pointer table.
void IO_ClearPointerEvents();

// ---- frame-side accessors ----
bool IO_KeyDown(int key);
bool IO_KeyPressed(int key);
bool IO_KeyReleased(int key);
void IO_ClearKey(int key);
int IO_GetKeyMap(int key);
void IO_SetKeyMap(int key, int mapped);
void IO_ResetKeyMap();
int IO_GetKeyboardKey();
void IO_SetKeyboardKey(int key);
int IO_GetKeyboardLastKey();
void IO_SetKeyboardLastKey(int key);
int IO_GetKeyboardLastChar();
void IO_SetKeyboardLastChar(char ch);
// keyboard_string as UTF-8, in a buffer of this unit valid until the next call.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* utf8);
bool IO_MouseButtonDown(int button, int device);
bool IO_MouseButtonPressed(int button, int device);
bool IO_MouseButtonReleased(int button, int device);
void IO_ClearMouseButton(int button, int device);
int IO_GetMouseButton(int device);
void IO_SetMouseButton(int button, int device);
int IO_GetMouseLastButton(int device);
void IO_SetMouseLastButton(int button, int device);
bool IO_MouseWheelUp(int device);
bool IO_MouseWheelDown(int device);
// The per-device window position (mouse_x, mouse_y and the device mouse built-ins); 0 above device 9.
int IO_GetDeviceWindowX(int device);
int IO_GetDeviceWindowY(int device);
