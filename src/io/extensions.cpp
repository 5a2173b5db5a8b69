/*
 * Turns the extension part of a game's asset file into callable functions, in steps that must run
 * in order. Loading parses nested package, file and function records into one shared state, and
 * preparation then binds each usable function to a native definition and fills tables indexed by
 * function id. After that a call is a table lookup that passes the arguments on to DLL_Call, and
 * the start and end passes reach package functions by the same route. A script name is resolved
 * separately, by searching the packages for the id to call with.
 */
#include "io/extensions.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/error_report.h"
#include "core/game_random.h"
#include "core/script.h"
#include "io/dll_calls.h"
#include "runner/asset_file.h"
#include "runner/command_line.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace {
// The id tables depend on the packages: byId points at function objects inside their vectors, so
// packages must not be resized or replaced while those pointers are in use. Loading therefore
// clears the whole state at once.
struct ExtensionState {
    std::vector<std::unique_ptr<CExtensionPackage>> packages;  // a slot may be empty
    // Built by Extension_Prepare, maxId + 1 entries each, indexed by function id.
    int32_t maxId = 0;
    std::vector<int32_t> dllIndex;
    std::vector<int32_t> kind;  // 0 a bound DLL function, -1 none
    std::vector<const CExtensionFunction*> byId;
};
ExtensionState g_Ext;

constexpr const char* kDroppedPackage = "QuendarGames";

bool Dropped(const CExtensionPackage& p) { return p.name == kDroppedPackage; }

// Reads one text reference; an empty text for offset 0.
bool ReadText(const AssetView& v, uint32_t offset, std::string* out) {
    const char* s = nullptr;
    if (!v.String(offset, &s)) return false;
    *out = s ? s : "";
    return true;
}

// The count word at `at` and the list of `count` words after it lie in the file.
bool ReadList(const AssetView& v, uint64_t at, uint32_t* count) {
    if (!v.U32(at, count)) return false;
    // The product is taken in 64 bits because a 32-bit one could wrap: a count of 0x40000000 times
    // 4 would become 0 and pass the check.
    return v.Holds(at + 4, uint64_t(*count) * 4);
}

// The record is six 4-byte words (name, id, kind, return type, export name, argument count)
// followed by the argument types from byte 24. The ull offsets keep the additions in 64 bits, so a
// record offset near the 32-bit limit cannot wrap round to the start.
bool ReadFunction(const AssetView& v, uint32_t at, CExtensionFunction* f) {
    uint32_t nameOff = 0, externalOff = 0, count = 0;
    int32_t id = 0, kind = 0, ret = 0;
    if (at == 0 || !v.U32(at, &nameOff) || !v.I32(at + 4ull, &id) || !v.I32(at + 8ull, &kind) ||
        !v.I32(at + 12ull, &ret) || !v.U32(at + 16ull, &externalOff) || !ReadList(v, at + 20ull, &count))
        return false;
    if (!ReadText(v, nameOff, &f->name) || !ReadText(v, externalOff, &f->externalName)) return false;
    f->functionId = id;
    f->kind = kind;
    f->returnType = ret;
    // The declared count stays as written (DLL_Define refuses more than 16); only 16 types are kept.
    f->argCount = int32_t(count > 0x7FFFFFFFu ? 0x7FFFFFFF : count);
    // ReadList has already checked the whole list, so these reads need no test of their own. With
    // 3 declared arguments, entries 0 to 2 are filled and the other 13 keep their default of 2.
    for (uint32_t l = 0; l < count && l < uint32_t(kExtensionMaxArgTypes); ++l)
        v.I32(at + 24ull + 4ull * l, &f->argTypes[l]);
    return true;
}

// In the record the finalisation name comes before the initialisation name; swapping the two reads
// would run each function at the wrong end of the game.
bool ReadFile(const AssetView& v, uint32_t at, CExtensionFile* file) {
    uint32_t nameOff = 0, finalOff = 0, initOff = 0, count = 0;
    int32_t kind = 0;
    if (!v.U32(at, &nameOff) || !v.U32(at + 4ull, &finalOff) || !v.U32(at + 8ull, &initOff) ||
        !v.I32(at + 12ull, &kind) || !ReadList(v, at + 16ull, &count))
        return false;
    if (!ReadText(v, nameOff, &file->fileName) || !ReadText(v, finalOff, &file->finalFunction) ||
        !ReadText(v, initOff, &file->initFunction))
        return false;
    file->kind = kind;
    // Each function record takes at least 24 bytes: a count the file cannot hold is refused before sizing.
    if (count > v.size() / 24) return false;
    file->SetFunctionCount(int32_t(count));
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t fn = 0;
        v.U32(at + 20ull + 4ull * k, &fn);
        // One bad function record fails the file, then its package, and finally the whole load.
        if (!ReadFunction(v, fn, &file->functions[k])) return false;
    }
    return true;
}

bool ReadPackage(const AssetView& v, uint32_t at, CExtensionPackage* p) {
    uint32_t nameOff = 0, secondOff = 0, thirdOff = 0, count = 0;
    if (!v.U32(at, &nameOff) || !v.U32(at + 4ull, &secondOff) || !v.U32(at + 8ull, &thirdOff) ||
        !ReadList(v, at + 12ull, &count))
        return false;
    if (!ReadText(v, nameOff, &p->name) || !ReadText(v, secondOff, &p->secondText) ||
        !ReadText(v, thirdOff, &p->thirdText))
        return false;
    // A file record has at least five 4-byte words, hence 20 bytes: an asset of 1000 bytes is
    // refused above 50 files, before any memory is sized by the count.
    if (count > v.size() / 20) return false;
    p->SetFileCount(int32_t(count));
    for (uint32_t j = 0; j < count; ++j) {
        uint32_t fileAt = 0;
        v.U32(at + 16ull + 4ull * j, &fileAt);
        // Offset 0 leaves a default file in its place, with no functions and empty pass names, so
        // the later loops pass over it. A function offset of 0 is an error instead.
        if (fileAt != 0 && !ReadFile(v, fileAt, &p->files[j])) return false;
    }
    return true;
}

// Runs the initialisation or finalisation function of every file.
bool RunPass(bool init, CInstance* temporary) {
    // Dropped packages are not tested for here: Extension_Prepare must already have emptied their
    // slots and built the tables that Extension_Call needs. The first failure ends the pass, and
    // later files are not run.
    for (const auto& p : g_Ext.packages) {
        if (!p) continue;
        for (const CExtensionFile& f : p->files) {
            const std::string& fn = init ? f.initFunction : f.finalFunction;
            if (fn.empty()) continue;
            RValue result;
            const int32_t script = Script_Find(fn.c_str());
            if (script >= 0) {
                if (!Script_Perform(script, temporary, temporary, 0, &result, nullptr)) {
                    Error_Show(Error_LastText(), true);
                    return false;
                }
                continue;
            }
            // The search covers the whole package, so a file may name a function that another of
            // its files declares.
            const CExtensionFunction* found = p->Find(fn.c_str());
            if (!found) {
                char text[1024] = {};
                std::snprintf(text, sizeof text,
                              init ? "Could not locate initialization function %s"
                                   : "Could not locate finalization function %s",
                              fn.c_str());
                Error_Show(text, true);
                return false;
            }
            // The outcome is ignored, so a library that failed to load does not stop the pass.
            // With argc 0, DLL_Call runs the export only if it was declared with no arguments.
            Extension_Call(found->functionId, 0, nullptr, &result);
        }
    }
    return true;
}

}  // namespace

// Each construction takes a draw, which shifts the random numbers that follow, even though
// ReadPackage then replaces the name.
CExtensionPackage::CExtensionPackage() {
    char text[16];
    std::snprintf(text, sizeof text, "temp%d", Random_Int(999));
    name = text;
}

const CExtensionFunction* CExtensionPackage::Find(const char* wanted) const {
    if (!wanted) return nullptr;
    for (const CExtensionFile& f : files)
        for (const CExtensionFunction& fn : f.functions)
            if (fn.name == wanted) return &fn;
    return nullptr;
}

bool Extension_Load(const uint8_t* file, uint32_t fileSize, const uint8_t* body, uint32_t length) {
    // The tables of an earlier preparation name functions of the packages about to go.
    State_MakeFresh(&g_Ext);
    if (!file || !body || body < file || uint64_t(body - file) + length > fileSize) return false;
    const AssetView v(file, fileSize);
    const uint64_t start = uint64_t(body - file);
    uint32_t count = 0;
    // Testing for 4 bytes first keeps length - 4 from wrapping below zero. A length of 12 leaves
    // room for (12 - 4) / 4 = 2 offsets.
    if (length < 4 || !v.U32(start, &count) || count > (length - 4) / 4) {
        DebugConsole()->Output("EXTN: the package count does not fit the chunk\n");
        return false;
    }
    g_Ext.packages.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        v.U32(start + 4 + 4ull * i, &at);
        // An empty slot is kept, so a package's index stays its position in the chunk.
        if (at == 0) continue;
        auto p = std::make_unique<CExtensionPackage>();
        if (!ReadPackage(v, at, p.get())) {
            DebugConsole()->Output("EXTN: package %u does not lie in the file\n", i);
            // Packages already read are dropped too, so a failed load leaves none behind.
            g_Ext.packages.clear();
            return false;
        }
        g_Ext.packages[i] = std::move(p);
    }
    return true;
}

bool Extension_ReadChunk(const ChunkContext& c) { return Extension_Load(c.file, c.fileSize, c.body, c.length); }

bool Extension_Prepare() {
    for (auto& p : g_Ext.packages)
        if (p && Dropped(*p)) p.reset();
    // The largest id must be known before the tables are sized, hence two walks over the
    // functions. Starting at 0 gives the tables at least one entry; ids 3 and 7 give 8 entries,
    // with the gaps left at -1 or null.
    int32_t maxId = 0;
    for (const auto& p : g_Ext.packages) {
        if (!p) continue;
        for (const CExtensionFile& f : p->files)
            for (const CExtensionFunction& fn : f.functions)
                if (fn.functionId > maxId && fn.functionId < kExtensionIdLimit) maxId = fn.functionId;
    }
    g_Ext.maxId = maxId;
    g_Ext.dllIndex.assign(size_t(maxId) + 1, -1);
    g_Ext.kind.assign(size_t(maxId) + 1, -1);
    g_Ext.byId.assign(size_t(maxId) + 1, nullptr);
    const std::string folder = DLL_GameFolder();
    for (const auto& p : g_Ext.packages) {
        if (!p) continue;
        for (const CExtensionFile& f : p->files)
            for (const CExtensionFunction& fn : f.functions) {
                const int32_t id = fn.functionId;
                if (id < 0 || id >= kExtensionIdLimit) {
                    DebugConsole()->Output("Extension function %s has id %d, outside 0 to %d: not bound\n",
                                           fn.name.c_str(), id, kExtensionIdLimit - 1);
                    continue;
                }
                // When two functions share an id, the later one takes the table entries, and calls
                // by that id reach it.
                g_Ext.byId[size_t(id)] = &fn;
                int32_t types[kExtensionMaxArgTypes] = {};
                // Type 1 becomes 1, a string; any other value, the default 2 included, becomes 0,
                // a real.
                for (int j = 0; j < kExtensionMaxArgTypes; ++j) types[j] = fn.ArgType(j) == 1 ? 1 : 0;
                char path[1024];
                std::snprintf(path, sizeof path, "%s%s", folder.c_str(), f.fileName.c_str());
                // The package's definitions hold the library: a script's external_free of the same file
                // leaves them working.
                g_Ext.dllIndex[size_t(id)] = DLL_DefineForPackage(
                    path, fn.externalName.c_str(), fn.kind == 12 ? 0 : 1, fn.argCount, types, fn.returnType == 1);
                // Set even when the definition failed and gave -1. Extension_Call then still
                // returns true, and DLL_Call leaves the real 0 as the result.
                g_Ext.kind[size_t(id)] = 0;
            }
    }
    return true;
}

bool Extension_Init(CInstance* temporary) { return RunPass(true, temporary); }
bool Extension_Final(CInstance* temporary) { return RunPass(false, temporary); }

bool Extension_Call(int32_t id, int32_t argc, RValue* args, RValue* result) {
    // Before preparation maxId is 0 while the tables are empty, so id 0 passes the maxId test and
    // only the size test stops it.
    if (id < 0 || id > g_Ext.maxId || size_t(id) >= g_Ext.kind.size() || g_Ext.kind[size_t(id)] != 0) return false;
    if (Runner_StartupSettings().extTrace) {
        const CExtensionFunction* fn = g_Ext.byId[size_t(id)];
        DebugConsole()->Output("Extension_Call :: %s (%d arguments)\n", fn ? fn->name.c_str() : "", argc);
    }
    DLL_Call(g_Ext.dllIndex[size_t(id)], argc, args, result);
    return true;
}

int32_t Extension_FindFunction(const char* name) {
    if (!name) return -1;
    for (const auto& p : g_Ext.packages) {
        // The Dropped test matters for lookups made before Extension_Prepare, while those packages
        // still fill their slots.
        if (!p || Dropped(*p)) continue;
        // The first package that knows the name decides; an id no table can hold resolves to nothing.
        if (const CExtensionFunction* fn = p->Find(name))
            return fn->functionId >= 0 && fn->functionId < kExtensionIdLimit ? fn->functionId : -1;
    }
    return -1;
}

// Gives 0 both when no function is bound and when the only bound id is 0; Extension_Kind tells the
// two apart.
int32_t Extension_MaxId() { return g_Ext.maxId; }
int32_t Extension_Kind(int32_t id) {
    return id >= 0 && size_t(id) < g_Ext.kind.size() ? g_Ext.kind[size_t(id)] : -1;
}
int32_t Extension_DllIndex(int32_t id) {
    return id >= 0 && size_t(id) < g_Ext.dllIndex.size() ? g_Ext.dllIndex[size_t(id)] : -1;
}
int32_t Extension_PackageCount() { return int32_t(g_Ext.packages.size()); }
const CExtensionPackage* Extension_Package(int32_t index) {
    return index >= 0 && size_t(index) < g_Ext.packages.size() ? g_Ext.packages[size_t(index)].get() : nullptr;
}

// Both go together because dllIndex holds indices into the definitions that DLLCalls_ResetState
// drops.
void Extensions_ResetState() {
    State_MakeFresh(&g_Ext);
    DLLCalls_ResetState();
}
