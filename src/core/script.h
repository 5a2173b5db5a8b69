// Scripts: the named, callable pieces of game code listed by the SCPT chunk, each bound to a compiled body
// or to a bytecode code entry, run by index. Script s is function id 100000 + s.
#pragma once
#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;
class CCode;
struct CompiledFunctionEntry;

class CScript {
public:
    CCode* code = nullptr;                                 // bytecode mode
    const CompiledFunctionEntry* compiledEntry = nullptr;  // compiled mode
    int32_t codeIndex = -1;      // with a CODE chunk or in compiled mode
    char* text = nullptr;        // otherwise: a copy of the source text
    const char* name = nullptr;  // points into the asset file

    CScript() = default;
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Fills the script from its SCPT entry (entry offset inside the file); false when the entry does not fit.
    bool Load(const uint8_t* file, size_t fileLength, uint32_t entryOffset);
    bool Prepare();
    CCode* GetCode() const { return code; }
    // Memory-manager text the caller frees: the source copy, or an empty text.
    char* GetText() const;
};

// The SCPT chunk reader. body/length: the chunk body; file/fileLength: the asset file its offsets point
// into. False (nothing kept) when a count or offset does not fit.
bool Script_Load(const uint8_t* body, size_t length, const uint8_t* file, size_t fileLength);
// Code indices of the GLOB chunk (global initialisation), run in order by Script_Prepare.
void Script_SetGlobalInitCodes(const int32_t* codeIndices, int32_t count);
bool Script_Prepare();
// Runs script `index`; args points at argc contiguous values (null: none), which the script consumes.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args);
// The same for a script in hand.
bool CScript_Run(CScript* script, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args);
CScript* Script_Get(int32_t index);
bool Script_Exists(int32_t index);
int32_t Script_Find(const char* name);
const char* Script_GetName(int32_t index);
int32_t Script_GetCount();
CScript* Script_FindCodeOwner(const char* name);
// Appends a script the program made (not read from SCPT) under a copy of its name; the table owns it.
// Returns its index.
int32_t Script_Add(CScript* script, const char* name);
void Script_FreeAll();

