// The controller mapping database: text lines in SDL's controller-mapping format (GUID, name, then
// control:binding fields) saying which raw button, axis or hat of a product plays which part of a
// standard gamepad. The newest mapping is found first; mappings are never removed during a run.
#pragma once
#include <cstddef>
#include <string>

enum GamepadBindingKind { BINDING_NONE = 0, BINDING_AXIS = 1, BINDING_BUTTON = 2, BINDING_HAT = 3 };

struct SGamepadBinding {
    int kind = BINDING_NONE;
    int index = -1;
    int hatMask = -1;
};

constexpr int kMappingControlCount = 21;
// Control numbers: 0-15 the standard buttons, 16-19 the axes, 20 back.
extern const char* const kMappingControlNames[kMappingControlCount];

constexpr int kPlatformWindows = 0, kPlatformMac = 1, kPlatformLinux = 6;
// The platform a lookup matches: this system's.
constexpr int kMappingRunningPlatform = kPlatformLinux;

struct SGamepadMapping {
    SGamepadMapping* next = nullptr;  // the mapping added before this one
    std::string guid, name;
    int platform = -1;  // -1 until a platform field is read
    SGamepadBinding bindings[kMappingControlCount];
};

// Parses one line (no splitting, no comment test) and puts the mapping at the head; null when the line
// is not a mapping (fewer than two commas).
SGamepadMapping* Mapping_ParseString(const char* text);
// Splits at runs of '\r'/'\n', skips '#' comments, parses each line; a line that is not a mapping is
// reported on the main console. Returns the number of mappings added.
int Mapping_ParseText(const char* text, size_t length);
// Reads the file from the save area, else the game's folder; 0 when it is in neither.
int Mapping_LoadFile(const char* fileName);
// The newest mapping for this platform whose GUID text equals guid32 (32 hex digits) in any case.
const SGamepadMapping* Mapping_FindText(const char* guid32);
// The same for a product GUID's 16 bytes in memory order.
const SGamepadMapping* Mapping_Find(const unsigned char guid[16]);
// Every mapping as text, newest first.
std::string Mapping_List();
SGamepadMapping* Mapping_Head();
void Mapping_FreeAll();

// The mapping text stored in the program.
extern const char kBuiltinMappingText[];
