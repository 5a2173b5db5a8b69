// What the input services ask of the subsystems beside and above them: the views and the GUI space
// (virtual keys and gesture positions), the gamepads (polled in each live step) and the world's instances
// and events (gesture events, event type 13). The composition root fills the entries whose owner is
// linked; a null entry gives the neutral answer written beside it.
#pragma once
#include <cstdint>

class CInstance;

struct InputHooks {
    // ---- views and GUI space ----
    // The window-to-GUI matrix (16 floats, x' = m0 x + m4 y + m12, y' = m1 x + m5 y + m13); null: identity.
    void (*windowToGuiMatrix)(float m[16]) = nullptr;
    // The GUI size set by display_set_gui_size; false while it is unset (null: unset).
    bool (*guiSize)(int* width, int* height) = nullptr;
    // Where the application surface is shown in the window: left and top of its letterbox (null: 0, 0).
    void (*appSurfaceOffset)(int* left, int* top) = nullptr;

    // ---- text (the high-score table's drawing) ----
    // Draws one line with the current font, colour and alignment (null: nothing is drawn).
    void (*drawText)(float x, float y, const char* text) = nullptr;
    int32_t (*textWidth)(const char* text) = nullptr;

    // ---- gamepads ----
    void (*pollGamepads)() = nullptr;      // once per live step
    void (*shutdownGamepads)() = nullptr;  // at IO_Shutdown

    // ---- instances and events ----
    // Takes the event stamp and advances it; instances created after the stamp taken are skipped.
    uint64_t (*takeEventStamp)() = nullptr;
    // Visits every instance of the objects in the per-event object list of (type, subtype) whose object
    // is exactly that object, leaving out instances being destroyed, deactivated or created after stamp.
    void (*forEachListener)(int type, int subtype, uint64_t stamp, void (*visit)(CInstance* inst, void* ctx),
                            void* ctx) = nullptr;
    int32_t (*instanceId)(CInstance* inst) = nullptr;
    // Precise test of the room point against the instance's collision mask.
    bool (*pointInInstance)(CInstance* inst, float roomX, float roomY) = nullptr;
    // The instance with that id when it exists, is neither being destroyed nor deactivated and was not
    // created after stamp; else null.
    CInstance* (*findLive)(int32_t id, uint64_t stamp) = nullptr;
    // Whether the instance's object or an ancestor has a handler for (type, subtype).
    bool (*hasEvent)(CInstance* inst, int type, int subtype) = nullptr;
    // Performs (type, subtype) with the instance as self and other.
    void (*performEvent)(CInstance* inst, int type, int subtype) = nullptr;
    // The built-in variable event_data: the map of the event being dispatched, -1 otherwise.
    void (*setEventData)(int32_t map) = nullptr;
};

InputHooks& Input_Hooks();
