// Native calls into the shared objects a game ships in its folder ("DLL" functions). DLL_Define opens a
// library once per path, finds an export by its plain name or by the decorated name "_name@bytes", and
// records its signature; DLL_Call converts script values and calls the export; DLL_Free lets go of a
// script's definitions of a file, and the library unloads when no definition holds it.
//
// Loading is confined to the game's folder: a name resolves only to an existing file inside the bundle
// folder (LoadSave_BundleFolder), as an absolute path, never through ".." or a symbolic link that leaves
// it, never to the save area (which scripts and downloads can write) and never by a bare name, so
// LD_LIBRARY_PATH and the working folder decide nothing. A refused or failed load prints
// "LoadLibraryA failed with error code %d" and gives -1.
//
// Values cross as two kinds: real (double) and string (pointer to zero-terminated UTF-8). At most 16
// arguments; more than 4 only when all are reals. A signature of reals only is called through a pointer
// of exactly its arity (0 to 16 doubles), chosen when it is defined. On x86-64 integer-class and
// floating-point arguments travel in separate registers, so every signature of up to 4 arguments with a
// string is one call through a pointer that takes the strings first (in order) and then the doubles: the
// callee sees its own order. An export found by its decorated name is called the same way: x86-64 has
// one convention.
#pragma once
#include <cstdint>
#include <string>

#include "core/value.h"

constexpr int kDLLMaxArguments = 16;
constexpr int kDLLMaxMixedArguments = 4;

// Error codes printed by "LoadLibraryA failed with error code %d" (the system's numbers for them).
constexpr int kDLLErrorAccessDenied = 5;   // the name leaves the game's folder, or names the save area
constexpr int kDLLErrorNotFound = 126;     // no such file in the game's folder
constexpr int kDLLErrorBadImage = 193;     // the loader refused the file (its reason on the debug console)

// Index of the new definition, or -1 (with the reason printed). The call type is not used: the convention
// follows the export found. argTypes holds argCount entries, 1 for a string, anything else a real.
// Definitions of one path share its library while any of them holds it.
int32_t DLL_Define(const char* file, const char* name, int32_t callType, int32_t argCount, const int32_t* argTypes,
                   bool resultIsString);
// The same for a function of an extension package: DLL_Free leaves such a definition and its library alone.
int32_t DLL_DefineForPackage(const char* file, const char* name, int32_t callType, int32_t argCount,
                             const int32_t* argTypes, bool resultIsString);
// The result becomes the real 0; then, when the index names a definition, argc equals its argument count
// and its library is loaded, the export is called and its result (a real, or a new string) stored. args
// holds argc values.
void DLL_Call(int32_t index, int32_t argc, const RValue* args, RValue* result);
// Lets go of the library for every script definition made for this file (the name as given to DLL_Define,
// or its resolved path); those definitions keep their indices and their calls give 0 from then on. The
// library is unloaded when no definition holds it any more: a package's definitions of the same file
// keep it loaded and working.
void DLL_Free(const char* file);

// The game's folder, absolute, with a trailing '/'; "" when there is none. Libraries load only from inside it.
std::string DLL_GameFolder();
// The absolute path a library name resolves to inside the game's folder; false with the error code when
// it is refused or missing.
bool DLL_ResolvePath(const char* file, std::string* out, int* errorCode);

// What a definition holds, for the tests and the trace.
int32_t DLL_FunctionCount();
bool DLL_FunctionLoaded(int32_t index);
bool DLL_FunctionDecorated(int32_t index);
const void* DLL_FunctionModule(int32_t index);

// The four entry points handed to an export whose name contains "RegisterCallbacks", in this order.
using DLLPostEventFn = void (*)(int map, int subtype);
// count, then count triples {const char* key, double real, const char* text or null}; the map's index.
using DLLCreateMapFn = int (*)(int count, ...);
using DLLAddRealFn = bool (*)(int map, const char* key, double value);
using DLLAddStringFn = bool (*)(int map, const char* key, const char* value);

// Every definition dropped and every library the table loaded closed.
void DLLCalls_ResetState();
