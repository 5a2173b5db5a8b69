// The built-in variable table: every variable scripts see besides their own, registered once at start-up
// in a fixed order (instance variables first, then the game's, then the six platform variables), with
// the value conversions their setters share.
//
// Ids follow registration order, so compiled code resolves names to the same ids in every run. Ids below
// g_BuiltinVariableGlobalStart belong to the instance running the code; variable_global_get does not
// see them. Indexed variables read the combined index (row * 32000 + column, 0x80000000 without one) as
// a plain 32-bit integer: anything outside the variable's range addresses element 0.
//
// The values other subsystems own (input state, layers, sprites, physics bodies, the calendar, the view
// culling) are reached through g_BuiltinVariableHooks, which the composition root fills; a null entry
// reads 0 (or undefined where the table says so) and writes nothing.
#pragma once
#include <cstdint>
#include <ctime>

class CInstance;
class CRoom;
struct RValue;

// Ids of the table (the positions of registration).
constexpr int32_t BUILTIN_INSTANCE_VARIABLE_COUNT = 85;
constexpr int32_t BUILTIN_GLOBAL_VARIABLE_COUNT = 118;
constexpr int32_t BUILTIN_PLATFORM_VARIABLE_COUNT = 6;
extern int32_t g_BuiltinVariableGlobalStart;

// Physics variables, numbered in registration order from phy_rotation.
enum PhysicsVariable : int32_t {
    PHY_ROTATION, PHY_POSITION_X, PHY_POSITION_Y, PHY_ANGULAR_VELOCITY, PHY_LINEAR_VELOCITY_X,
    PHY_LINEAR_VELOCITY_Y, PHY_SPEED_X, PHY_SPEED_Y, PHY_ANGULAR_DAMPING, PHY_LINEAR_DAMPING, PHY_BULLET,
    PHY_FIXED_ROTATION, PHY_ACTIVE, PHY_MASS, PHY_INERTIA, PHY_COM_X, PHY_COM_Y, PHY_SPEED, PHY_DYNAMIC,
    PHY_KINEMATIC, PHY_SLEEPING, PHY_POSITION_XPREVIOUS, PHY_POSITION_YPREVIOUS, PHY_COLLISION_POINTS,
    PHY_COLLISION_X, PHY_COLLISION_Y, PHY_COL_NORMAL_X, PHY_COL_NORMAL_Y, PHY_VARIABLE_COUNT
};

struct BuiltinVariableHooks {
    // Input of device 0.
    int (*mouseButton)() = nullptr;
    void (*setMouseButton)(int button) = nullptr;
    int (*mouseLastButton)() = nullptr;
    void (*setMouseLastButton)(int button) = nullptr;
    int (*keyboardKey)() = nullptr;
    void (*setKeyboardKey)(int key) = nullptr;
    int (*keyboardLastKey)() = nullptr;
    void (*setKeyboardLastKey)(int key) = nullptr;
    int (*keyboardLastChar)() = nullptr;  // one UTF-16 unit, 0 none
    void (*setKeyboardLastChar)(int ch) = nullptr;
    const char* (*keyboardString)() = nullptr;
    void (*setKeyboardString)(const char* utf8) = nullptr;  // null clears it
    // The size and origin of a sprite; false when no sprite has that index.
    bool (*spriteSize)(int32_t sprite, int32_t* width, int32_t* height, int32_t* xorigin, int32_t* yorigin) = nullptr;
    // The view rectangles changed: the room drawer's culling bounds are stale.
    void (*invalidateCullBounds)() = nullptr;
    // Layers of the running room: a depth change moves the instance to the layer of its new depth; a
    // layer made by the runtime for a depth reads as no layer; an instance joins a named layer.
    void (*layerUpdateInstanceDepth)(CRoom* room, CInstance* inst) = nullptr;
    bool (*layerIsDepthLayer)(void* layer) = nullptr;
    void (*layerAddInstanceToLayer)(CRoom* room, void* layer, CInstance* inst) = nullptr;
    // Physics bodies: a read fills out (true) or leaves undefined; a write takes the number. The caller
    // has checked that the instance has a physics object (and the room a world where the table says).
    bool (*physicsGet)(CInstance* inst, PhysicsVariable which, int32_t index, RValue* out) = nullptr;
    void (*physicsSet)(CInstance* inst, PhysicsVariable which, double value) = nullptr;
    // The contact variables ask the room's world about any instance, physics object or not.
    bool (*physicsContact)(CInstance* inst, PhysicsVariable which, int32_t index, RValue* out) = nullptr;
    // The calendar now (local time unless the date zone is UTC); null: the local calendar.
    const std::tm* (*dateNow)() = nullptr;
    // fps_real, the multisample mask, the asynchronous map ids (-1 outside their events).
    float (*fpsReal)() = nullptr;
    int32_t (*displayAA)() = nullptr;
    int32_t (*eventData)() = nullptr;
    // The window's client size (browser_width, browser_height outside a browser).
    int32_t (*windowWidth)() = nullptr;
    int32_t (*windowHeight)() = nullptr;
};
extern BuiltinVariableHooks g_BuiltinVariableHooks;

// Values held by the global variables that no other subsystem owns.
struct GlobalVariableState {
    int32_t fontTexturePageSize = 1024;
    int32_t eventAction = 0;
};
extern GlobalVariableState g_GlobalVariableState;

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
