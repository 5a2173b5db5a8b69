/*
 * Keeps the program's scripts in one table and runs them by index. Loading turns chunk entries
 * into script objects holding a code index or source text; Script_Prepare then binds them to
 * compiled entries or bytecode objects and runs the global initialisation codes, so it must follow
 * both the load and Script_SetGlobalInitCodes. Calls go through Script_Perform to CScript_Run,
 * which swaps the interpreter's current arguments for the length of the call. The table owns the
 * scripts and its copies of their names.
 */
#include "core/script.h"

#include <cstdio>
#include <cstring>

#include "core/code.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/variable_ids.h"

// The generational collector's extra preparation (the script bodies run at prepare): off in this runner.
constexpr bool kRunBodiesAtPrepare = false;

namespace {
// scripts and names are parallel arrays of count places; a place may be null in both, so readers
// test the script before using it.
struct ScriptTable {
    CScript** scripts = nullptr;
    char** names = nullptr;
    int32_t count = 0;
    int32_t* globInit = nullptr;
    int32_t globInitCount = 0;
};
ScriptTable s_scripts;

// Frees a script array and its names, whole or as far as a failed load filled it (unfilled slots are null).
void FreeScripts(CScript** scripts, char** names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        delete scripts[i];
        QD_FREE(names[i]);
    }
    QD_FREE(scripts);
    QD_FREE(names);
}

// Takes ownership of both arrays without freeing the ones it replaces; the caller must have dealt
// with those first.
void AdoptScripts(CScript** scripts, char** names, int32_t count) {
    s_scripts.scripts = scripts;
    s_scripts.names = names;
    s_scripts.count = count;
}

// Copies the bytes because file offsets need not be aligned for a 32-bit read.
uint32_t ReadLE32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
// Returns text only if its terminating zero lies inside the file, so callers can use it as a C
// string without running past the end.
const char* TextAt(const uint8_t* file, size_t fileLength, uint32_t offset) {
    if (offset >= fileLength) return nullptr;
    return memchr(file + offset, 0, fileLength - offset) ? reinterpret_cast<const char*>(file + offset) : nullptr;
}
}  // namespace

void* CScript::operator new(size_t size) { return QD_ALLOC(size, true); }
void CScript::operator delete(void* p) { QD_FREE(p); }

CScript::~CScript() {
    delete code;
    QD_FREE(text);
}

bool CScript::Load(const uint8_t* file, size_t fileLength, uint32_t entry) {
    // Subtracting avoids wraparound: with entry 0xFFFFFFFC, entry + 8 would wrap to 4 in 32 bits
    // and pass a simple comparison.
    if (entry > fileLength || fileLength - entry < 8) return false;
    const char* n = TextAt(file, fileLength, ReadLE32(file + entry));
    if (!n) return false;
    // The entry's second word is a code index in the bytecode and compiled modes, otherwise the
    // file offset of the source text.
    uint32_t second = ReadLE32(file + entry + 4);
    const char* src = nullptr;
    if (!(Code_Chunk() || CompiledLink_Mode())) {
        src = TextAt(file, fileLength, second);
        if (!src) return false;
    }
    // Members change only from here on, after the checks, so a failed load leaves the script as it
    // was. The name is not copied: the file must stay in memory as long as the script uses it.
    name = n;
    delete code;
    code = nullptr;
    QD_FREE(text);
    text = nullptr;
    if (Code_Chunk() || CompiledLink_Mode())
        codeIndex = static_cast<int32_t>(second);
    else
        text = String_Duplicate(src);
    return true;
}

// Compiled mode is tested first and so wins over a loaded code chunk. A script that has only
// source text cannot be bound and returns false.
bool CScript::Prepare() {
    if (CompiledLink_Mode()) {
        compiledEntry = CompiledLink_GetEntry(codeIndex);
        return true;
    }
    if (Code_Chunk()) {
        delete code;
        code = new CCode(codeIndex, 0);
        return true;
    }
    return false;
}

char* CScript::GetText() const { return String_Duplicate(text ? text : ""); }

bool Script_Load(const uint8_t* body, size_t length, const uint8_t* file, size_t fileLength) {
    if (length < 4) return false;
    uint32_t n = ReadLE32(body);
    // Dividing keeps a huge count from overflowing a multiplication. A 12-byte body has room for
    // (12 - 4) / 4 = 2 offsets, so a count of 3 is refused.
    if (n > (length - 4) / 4) return false;
    // Read every entry first, so a broken chunk leaves the table as it was.
    auto** scripts = static_cast<CScript**>(QD_ALLOC(sizeof(CScript*) * (n ? n : 1), true));
    auto** names = static_cast<char**>(QD_ALLOC(sizeof(char*) * (n ? n : 1), true));
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; ++i) {
        uint32_t off = ReadLE32(body + 4 + 4 * i);
        // A zero offset leaves an empty place instead of closing the gap, so later scripts keep
        // their indices.
        if (off == 0) continue;
        auto* s = new CScript();
        if (!s->Load(file, fileLength, off)) {
            // This script is not in the array yet, so FreeScripts would not reach it.
            delete s;
            ok = false;
            break;
        }
        scripts[i] = s;
        names[i] = String_Duplicate(s->name);
    }
    if (!ok) {
        FreeScripts(scripts, names, int32_t(n));
        return false;
    }
    Script_FreeAll();
    AdoptScripts(scripts, names, int32_t(n));
    return true;
}

// Copies the list, so the caller keeps its own array; a count of zero or less just clears the old
// one.
void Script_SetGlobalInitCodes(const int32_t* codeIndices, int32_t count) {
    QD_FREE(s_scripts.globInit);
    s_scripts.globInit = nullptr;
    s_scripts.globInitCount = 0;
    if (count <= 0) return;
    s_scripts.globInit = static_cast<int32_t*>(QD_ALLOC(sizeof(int32_t) * count, false));
    memcpy(s_scripts.globInit, codeIndices, sizeof(int32_t) * count);
    s_scripts.globInitCount = count;
}

bool Script_Prepare() {
    for (int32_t i = 0; i < s_scripts.count; ++i) {
        CScript* s = s_scripts.scripts[i];
        if (!s) continue;
        if (!s->Prepare()) {
            char text[1024];
            const char* last = Error_LastText();
            snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s", s->name ? s->name : "",
                     last ? last : "");
            Error_Show(text, true);
            return false;
        }
    }
    // Global codes run only after the loop above has bound every script, so they can call any of
    // them. Each gets a temporary code object, deleted once its result is released.
    auto* global = reinterpret_cast<CInstance*>(Variable_GlobalObject());
    for (int32_t i = 0; i < s_scripts.globInitCount; ++i) {
        auto* c = new CCode(s_scripts.globInit[i], 0);
        RValue result;
        Code_ExecuteChecked(global, global, c, &result, 0);
        RValue_ReleaseToUndefined(&result);
        delete c;
    }
    if (kRunBodiesAtPrepare) {
        for (int32_t i = 0; i < s_scripts.count; ++i) {
            CScript* s = s_scripts.scripts[i];
            if (s && s->code && s->code->startOffset == 0) {
                RValue result;
                Script_Perform(i, global, global, 0, &result, nullptr);
                RValue_ReleaseToUndefined(&result);
            }
        }
    }
    return true;
}

// Saves the current arguments and restores them at the end, so a script that calls another finds
// its own again afterwards.
bool CScript_Run(CScript* s, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args) {
    RValue* savedArgs = Code_CurrentArgs();
    int32_t savedCount = Code_CurrentArgCount();
    if (!s) return false;
    if ((s->code && s->code->compiledEntry) || (s->code && s->code->codeLength == 0)) return true;
    // Without an argument array the count must be zero, or the loops below would index a null
    // pointer.
    if (!args) argc = 0;
    Code_SetCurrentArgs(args);
    Code_SetCurrentArgCount(argc);
    if (!s->code) {
        if (s->compiledEntry && s->compiledEntry->function) {
            // Compiled functions take an array of pointers, while args is contiguous values. The
            // stack array lasts until this function returns, which covers the call.
            RValue** ptrs = argc > 0 ? static_cast<RValue**>(alloca(sizeof(RValue*) * argc)) : nullptr;
            for (int32_t i = 0; i < argc; ++i) ptrs[i] = &args[i];
            s->compiledEntry->Script()(self, other, *result, argc, ptrs);
        }
    } else {
        Code_ExecuteOrError(self, other, s->code, result, argc);
    }
    for (int32_t i = 0; i < argc; ++i) RValue_ReleaseToUndefined(&args[i]);
    Code_SetCurrentArgs(savedArgs);
    Code_SetCurrentArgCount(savedCount);
    return true;
}

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args) {
    if (index < 0 || index >= s_scripts.count || !s_scripts.scripts[index]) return false;
    return CScript_Run(s_scripts.scripts[index], self, other, argc, result, args);
}

CScript* Script_Get(int32_t index) {
    return index >= 0 && index < s_scripts.count ? s_scripts.scripts[index] : nullptr;
}
bool Script_Exists(int32_t index) { return Script_Get(index) != nullptr; }

int32_t Script_Find(const char* name) {
    if (!name) return -1;
    // Searches from the end, so among equal names the highest index wins: with the same name at 2
    // and 5, the result is 5.
    for (int32_t i = s_scripts.count - 1; i >= 0; --i)
        if (s_scripts.scripts[i] && s_scripts.names[i] && strcmp(s_scripts.names[i], name) == 0) return i;
    return -1;
}

const char* Script_GetName(int32_t index) {
    CScript* s = Script_Get(index);
    return s && s_scripts.names[index] ? s_scripts.names[index] : "<undefined>";
}

int32_t Script_GetCount() { return s_scripts.count; }

// Scripts can share one block of bytecode, each starting at its own offset. The owner is the one
// on the same codeData that starts at offset 0, which may be the named script itself.
CScript* Script_FindCodeOwner(const char* name) {
    CScript* found = Script_Get(Script_Find(name));
    if (!found || !found->code || !found->code->codeData) return nullptr;
    for (int32_t i = s_scripts.count - 1; i >= 0; --i) {
        CScript* s = s_scripts.scripts[i];
        if (s && s->code && s->code->startOffset == 0 && s->code->codeData == found->code->codeData) return s;
    }
    return nullptr;
}

int32_t Script_Add(CScript* script, const char* name) {
    const int32_t n = s_scripts.count;
    auto** scripts = static_cast<CScript**>(QD_ALLOC(sizeof(CScript*) * size_t(n + 1), true));
    auto** names = static_cast<char**>(QD_ALLOC(sizeof(char*) * size_t(n + 1), true));
    if (n > 0) {
        memcpy(scripts, s_scripts.scripts, sizeof(CScript*) * size_t(n));
        memcpy(names, s_scripts.names, sizeof(char*) * size_t(n));
    }
    scripts[n] = script;
    names[n] = String_Duplicate(name ? name : "");
    // Frees the old arrays only: the scripts and name strings they pointed to now belong to the
    // new ones.
    QD_FREE(s_scripts.scripts);
    QD_FREE(s_scripts.names);
    AdoptScripts(scripts, names, n + 1);
    return n;
}

// Leaves the global initialisation list alone, so codes set before a Script_Load survive its call
// to this function.
void Script_FreeAll() {
    FreeScripts(s_scripts.scripts, s_scripts.names, s_scripts.count);
    AdoptScripts(nullptr, nullptr, 0);
}
