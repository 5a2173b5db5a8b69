// The table of named constants scripts and configuration refer to by name (built-in, platform, game
// and extension constants), the numbering of event types and subtypes, and asset_get_index's lookup.
#pragma once
#include <cstdint>

struct RValue;

// Event types of an object event; an object type has one event table per type.
enum EventType : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TRIGGER = 11,
    EVENT_CLEAN_UP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRE_CREATE = 14,
    EVENT_TYPE_COUNT = 15,
    EVENT_TIMELINE_MOMENT = 100000,  // a running time line's moment; no object event table
};
enum : int32_t { EVENT_STEP_NORMAL = 0, EVENT_STEP_BEGIN = 1, EVENT_STEP_END = 2 };
// Other-event subtypes with a fixed meaning outside the constants.
enum : int32_t {
    EVENT_OTHER_OUTSIDE_VIEW0 = 40,
    EVENT_OTHER_BOUNDARY_VIEW0 = 50,
    EVENT_OTHER_ANIMATION_UPDATE = 58,
    EVENT_OTHER_ANIMATION_EVENT = 59,
    EVENT_OTHER_IMAGE_LOADED = 60,
    EVENT_OTHER_SOUND_LOADED = 61,
};
// Draw subtypes in the order one frame performs the room-drawing phases: 76, then 72/0/73 per view,
// 77, then 74, 64, 75 for the GUI pass. 65 (window resize) is never performed.
enum : int32_t {
    EVENT_DRAW_NORMAL = 0,
    EVENT_DRAW_GUI = 64,
    EVENT_DRAW_RESIZE = 65,
    EVENT_DRAW_BEGIN = 72,
    EVENT_DRAW_END = 73,
    EVENT_DRAW_GUI_BEGIN = 74,
    EVENT_DRAW_GUI_END = 75,
    EVENT_DRAW_PRE = 76,
    EVENT_DRAW_POST = 77,
};

// ---- the constant table (one per process, rebuilt in every run) ----
// Defines the built-in set in order, then the platform constants (through the hook below).
void Code_Constant_Init();
// Appends an entry: a copy of the name and a value copy of the value.
void Code_Constant_Add(const char* name, const RValue* value);
void Code_Constant_AddReal(const char* name, double value);
bool Code_Constant_IsValidName(const char* text);
// A game or extension constant: the trimmed name with the real 0 (the value text is not evaluated);
// an invalid name shows "Constant name %s  is not valid." and gives false.
bool Code_Constant_Define(const char* name, const char* valueText);
// The options chunk's constants, in order; false at the first failure.
bool Code_Constant_Prepare();
// Latest definition whose name equals the text ignoring ASCII case; null when none. Valid until the
// next definition or Code_Constant_Free.
const RValue* Code_Constant_Find(const char* name);
// Latest definition whose name equals the text exactly (the constant scan of asset_get_index).
const RValue* Code_Constant_FindExact(const char* name);
void Code_Constant_Free();
int32_t Code_Constant_Count();
const char* Code_Constant_Name(int32_t index);  // null outside the table


