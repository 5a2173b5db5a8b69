// Extension packages: the EXTN chunk's packages, each with files (shared objects in the game's folder)
// that declare functions scripts call by name and may name an initialisation and a finalisation function.
// Extension_Load reads the chunk; Extension_Prepare binds every declared function through
// DLL_DefineForPackage (a script's external_free of the same file leaves them bound) and builds the
// tables by function id; the engine runs the initialisation functions at game start and the
// finalisation functions at game end. A name that is not a script resolves to 500000 + its id, and the
// interpreter hands such calls to Extension_Call.
//
// Packages named "QuendarGames" contribute nothing (their names do not resolve, their functions are not
// bound or called). The first package that declares a name wins it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/value.h"

class CInstance;
struct ChunkContext;

constexpr int kExtensionMaxArgTypes = 16;
// Function ids at or above this are refused at preparation (the tables are sized by the largest id).
constexpr int32_t kExtensionIdLimit = 1 << 20;

class CExtensionFunction {
public:
    std::string name;          // the name scripts use
    std::string externalName;  // the export
    int32_t kind = 0;
    int32_t functionId = 0;
    int32_t argCount = -1;
    int32_t argTypes[kExtensionMaxArgTypes] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t returnType = 2;
    // 2 (real) for an index past the 16 kept.
    int32_t ArgType(int index) const { return index >= 0 && index < kExtensionMaxArgTypes ? argTypes[index] : 2; }
};

struct CExtensionConstant {
    std::string name, value;
};

class CExtensionFile {
public:
    std::string fileName;
    int32_t kind = 0;
    std::string initFunction, finalFunction;
    std::vector<CExtensionFunction> functions;
    std::vector<CExtensionConstant> constants;  // the chunk defines none
    void SetFunctionCount(int32_t count) { functions.resize(size_t(count < 0 ? 0 : count)); }
    void SetConstantCount(int32_t count) { constants.resize(size_t(count < 0 ? 0 : count)); }
};

class CExtensionPackage {
public:
    CExtensionPackage();  // named "temp%d" with a draw from the game's random generator
    std::string name, secondText, thirdText;
    std::vector<CExtensionFile> files;
    void SetFileCount(int32_t count) { files.resize(size_t(count < 0 ? 0 : count)); }
    // Files in order, functions in order: the first whose name equals the text exactly; null when none.
    const CExtensionFunction* Find(const char* name) const;
};

// Reads the EXTN body (every offset counted from the start of the file and checked against it); false,
// with the reason on the debug console, when the body does not hold together.
bool Extension_Load(const uint8_t* file, uint32_t fileSize, const uint8_t* body, uint32_t length);
bool Extension_ReadChunk(const ChunkContext& chunk);
// Drops the "QuendarGames" packages and binds every remaining function; true.
bool Extension_Prepare();
// The initialisation (or finalisation) functions of every file in order, run with `temporary` as self and
// other: a script of that name when there is one, else the package's function. A missing function or a
// failing script shows a fatal error and gives false.
bool Extension_Init(CInstance* temporary);
bool Extension_Final(CInstance* temporary);
// When 0 <= id <= ExtensionMaxId and a bound function has that id: calls it (DLL_Call) and gives true.
bool Extension_Call(int32_t id, int32_t argc, RValue* args, RValue* result);
// The id of the first function of that name over the packages in order; -1 when none.
int32_t Extension_FindFunction(const char* name);

// What preparation built, for the tests.
int32_t Extension_MaxId();
int32_t Extension_Kind(int32_t id);       // -1 outside the table
int32_t Extension_DllIndex(int32_t id);   // -1 outside the table
int32_t Extension_PackageCount();
const CExtensionPackage* Extension_Package(int32_t index);  // null for an empty slot

// The package table and the id tables emptied, and every DLL definition dropped.
void Extensions_ResetState();
