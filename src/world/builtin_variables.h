// The built-in variable table: every variable scripts see besides their own, registered once at start-up
// in a fixed order (instance variables first, then the game's, then the six platform variables), with
// the value conversions their setters share.
//
// Ids follow registration order, so compiled code resolves names to the same ids in every run. Ids below
// the global start (Variable_GlobalStart()) belong to the instance running the code; variable_global_get does not
// see them. Indexed variables read the combined index (row * 32000 + column, 0x80000000 without one) as
// a plain 32-bit integer: anything outside the variable's range addresses element 0.
//
// The values the layers above own (the mouse and keyboard, the real frame rate) are registered here in
// their place with stand-ins that read 0 (or empty text) and write nothing; their owner puts its
// accessors in at start-up (BuiltinVariable_SetAccessors). Physics bodies have no layer yet: their
// variables read undefined and refuse writes as the table says.
#pragma once
#include <cstdint>

class CInstance;
class CRoom;
struct RValue;

// Ids of the table (the positions of registration).
constexpr int32_t BUILTIN_INSTANCE_VARIABLE_COUNT = 85;
constexpr int32_t BUILTIN_GLOBAL_VARIABLE_COUNT = 118;
constexpr int32_t BUILTIN_PLATFORM_VARIABLE_COUNT = 6;

// Physics variables, numbered in registration order from phy_rotation.
enum PhysicsVariable : int32_t {
    PHY_ROTATION, PHY_POSITION_X, PHY_POSITION_Y, PHY_ANGULAR_VELOCITY, PHY_LINEAR_VELOCITY_X,
    PHY_LINEAR_VELOCITY_Y, PHY_SPEED_X, PHY_SPEED_Y, PHY_ANGULAR_DAMPING, PHY_LINEAR_DAMPING, PHY_BULLET,
    PHY_FIXED_ROTATION, PHY_ACTIVE, PHY_MASS, PHY_INERTIA, PHY_COM_X, PHY_COM_Y, PHY_SPEED, PHY_DYNAMIC,
    PHY_KINEMATIC, PHY_SLEEPING, PHY_POSITION_XPREVIOUS, PHY_POSITION_YPREVIOUS, PHY_COLLISION_POINTS,
    PHY_COLLISION_X, PHY_COLLISION_Y, PHY_COL_NORMAL_X, PHY_COL_NORMAL_Y, PHY_VARIABLE_COUNT
};

// The values held by the global variables that no other subsystem owns back to their start
// (font_texture_page_size 1024, no event running).
void Variable_ResetGlobalState();
// event_data while a gesture event runs (-1 after it).
void Variable_SetEventData(int32_t map);
int32_t Variable_EventData();
// The first id after the instance variables.
int32_t Variable_GlobalStart();

// Creates the registry's contents: empties it, then the instance and the global registrations.
void Variable_BuiltIn_Init();
void Variable_BuiltIn_RegisterInstance();
void Variable_BuiltIn_RegisterGlobal();
void Variable_BuiltIn_RegisterPlatform();

// ---- the conversions the setters share ----
// The value's number: a number directly, any other kind through RValue_ToReal.
double Variable_Number(const RValue* v);
// Nearest 32-bit integer, halves to even; NaN and numbers outside the 32-bit range give 0.
int32_t Variable_RoundToInt(double d);
// Narrowed to a float first, then rounded as above.
int32_t Variable_RoundAsFloat(double d);
// True when rounded to an integer it is at least 1.
inline bool Variable_RoundedFlag(double d) { return Variable_RoundToInt(d) >= 1; }
// True when rounded as a float it is not 0.
inline bool Variable_NonZeroFlag(double d) { return Variable_RoundAsFloat(d) != 0; }
// An element index of a variable with `count` elements: outside 0 .. count-1 (or no index) gives 0.
inline int32_t Variable_ClampIndex(int32_t arrayIndex, int32_t count) {
    return arrayIndex < 0 || arrayIndex >= count ? 0 : arrayIndex;
}
// A path text as a directory string: '/' appended when it ends in neither '/' nor '\'.
void Variable_SetDirectoryString(RValue* out, const char* path);
