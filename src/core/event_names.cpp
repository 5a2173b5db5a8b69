// Display names of events in error texts.
#include "core/event_names.h"
#include "core/instance_fwd.h"
#include <cstdio>

// Digits, letters, keypad digits and function keys are formatted into one static buffer, and the
// other names are literals. A later call can therefore overwrite the text an earlier call
// returned, so a caller that needs two names at once has to copy the first.
const char* Event_GetKeyName(int key) {
    static char buf[64];
    switch (key) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
    }
    // These two ranges are the ASCII codes of 0-9 and A-Z, so the key code itself can be printed
    // as the character: 65 gives "A-key".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        snprintf(buf, sizeof buf, "%c-key", key);
        return buf;
    }
    // Keypad digits start at 96, so 101 gives "Keypad-5".
    if (key >= 96 && key <= 105) { snprintf(buf, sizeof buf, "Keypad-%d", key - 96); return buf; }
    // Subtracting 111 rather than 112 makes the numbering start at one: 112 gives "F1" and 123
    // gives "F12".
    if (key >= 112 && key <= 123) { snprintf(buf, sizeof buf, "F%d", key - 111); return buf; }
    return "<unknown>";
}

// Each result is a string literal, so unlike the key names it stays valid after further calls. The
// subtype ranges have gaps (12-15, 20, 29-30, 35, 44-49 and 59), and these fall through to
// "<unknown>".
const char* Event_GetMouseName(int s) {
    static const char* const low[] = {"Left Button", "Right Button", "Middle Button", "No Button", "Left Pressed",
                                      "Right Pressed", "Middle Pressed", "Left Released", "Right Released",
                                      "Middle Released", "Mouse Enter", "Mouse Leave"};
    static const char* const joy[2][4] = {{"Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down"},
                                          {"Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down"}};
    static const char* const joyButtons[2][8] = {
        {"Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3", "Joystick 1 Button 4",
         "Joystick 1 Button 5", "Joystick 1 Button 6", "Joystick 1 Button 7", "Joystick 1 Button 8"},
        {"Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3", "Joystick 2 Button 4",
         "Joystick 2 Button 5", "Joystick 2 Button 6", "Joystick 2 Button 7", "Joystick 2 Button 8"}};
    static const char* const glob[] = {"Glob Left Button", "Glob Right Button", "Glob Middle Button",
                                       "Glob Left Pressed", "Glob Right Pressed", "Glob Middle Pressed",
                                       "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
    // Each range check is the only bound on the table index after it, so a table and its range
    // must change together.
    if (s >= 0 && s <= 11) return low[s];
    if (s >= 16 && s <= 19) return joy[0][s - 16];
    // The first index picks the joystick, the second counts buttons from zero: 23 gives
    // joyButtons[0][2], "Joystick 1 Button 3".
    if (s >= 21 && s <= 28) return joyButtons[0][s - 21];
    if (s >= 31 && s <= 34) return joy[1][s - 31];
    if (s >= 36 && s <= 43) return joyButtons[1][s - 36];
    if (s >= 50 && s <= 58) return glob[s - 50];
    if (s == 60) return "Mouse Wheel Up";
    if (s == 61) return "Mouse Wheel Down";
    return "<unknown>";
}

// The numbered names share one static buffer, so such a result lasts only until the next numbered
// name is made.
const char* Event_GetOtherName(int s) {
    static const char* const low[] = {"Outside Room", "Intersect Boundary", "Game Start", "Game End", "Room Start",
                                      "Room End", "No More Lives", "Animation End", "End Of Path", "No More Health"};
    static char buf[64];
    if (s >= 0 && s <= 9) return low[s];
    // User events are numbered from zero: subtype 10 is "User Defined 0" and 25 is "User Defined
    // 15".
    if (s >= 10 && s <= 25) { snprintf(buf, sizeof buf, "User Defined %d", s - 10); return buf; }
    if (s == 30) return "Close Button";
    if (s >= 40 && s <= 47) { snprintf(buf, sizeof buf, "Outside View %d", s - 40); return buf; }
    if (s >= 50 && s <= 57) { snprintf(buf, sizeof buf, "Boundary View %d", s - 50); return buf; }
    if (s == 58) return "Animation Update";
    return "<unknown>";
}

const char* Event_GetAsyncName(int s) {
    switch (s) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    default: return "<unknown>";
    }
}

// Falls back both when there is no instance world and when the world has no name for the index, so
// the result is never null and can go straight to a %s.
const char* Event_ObjectName(int32_t objectIndex) {
    InstanceWorld* const world = Instance_World();
    const char* name = world ? world->ObjectName(objectIndex) : nullptr;
    return name ? name : "<undefined>";
}

// Texts that depend on the subtype are built in a static buffer that the next such call
// overwrites; use or copy the result before asking for another.
const char* Event_GetName(int type, int subtype) {
    static char buf[512];
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 14: return "PreCreate Event";
    case 8: return "Draw Event";
    case 2: snprintf(buf, sizeof buf, "Alarm Event for alarm %d", subtype); return buf;
    case 3: snprintf(buf, sizeof buf, " Step Event%d", subtype); return buf;
    case 4: {
        snprintf(buf, sizeof buf, " Step Event%s", Event_ObjectName(subtype));
        return buf;
    }
    // The key name may lie in Event_GetKeyName's own buffer. It must stay separate from this one,
    // because snprintf may not read from the buffer it writes.
    case 5: snprintf(buf, sizeof buf, "Keyboard Event for %s Key", Event_GetKeyName(subtype)); return buf;
    case 9: snprintf(buf, sizeof buf, "Key Press Event for %s Key", Event_GetKeyName(subtype)); return buf;
    case 10: snprintf(buf, sizeof buf, "Key Release Event for %s Key", Event_GetKeyName(subtype)); return buf;
    case 6: snprintf(buf, sizeof buf, "Mouse Event for %s", Event_GetMouseName(subtype)); return buf;
    case 7:
        // Type 7 covers two families split at subtype 60: 62 gives "Async Event: HTTP", while 10
        // gives "Other Event: User Defined 0".
        if (subtype >= 60) snprintf(buf, sizeof buf, "Async Event: %s", Event_GetAsyncName(subtype));
        else snprintf(buf, sizeof buf, "Other Event: %s", Event_GetOtherName(subtype));
        return buf;
    // Types other than 0-10 and 14 end here, among them the -1 and 100000 that ErrorEventContext
    // uses.
    default: return "<Unknown Event>";
    }
}
