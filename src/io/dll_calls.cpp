#include "io/dll_calls.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/value_convert.h"
#include "io/async_events.h"
#include "io/dll_builtins.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"
#include "platform/os/os_library.h"
#include "runner/command_line.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace fs = std::filesystem;

namespace {
// A definition whose arguments are all reals is called through an entry of its own arity, chosen once
// when it is defined: the entry reads each argument straight from the script's values, calls the export
// through a pointer of exactly that type and stores its result, with no shape to pick.
using DirectInvoker = void (*)(void* address, const RValue* args, RValue* result);

// The part of a definition a call reads, kept apart from the record so that a call touches one small
// entry. `invoke` is null for shapes with a string argument and for a definition whose library is gone.
// `inlineArity` is the argument count of a definition taking up to kInlineReals reals and giving a real,
// whose export the caller calls itself (no entry function between); kNotInline, which no argument
// count given to a call equals (not even the -1 of a refused count), for every other definition.
constexpr int32_t kNotInline = INT32_MIN;
struct alignas(32) DLLEntry {
    void* address = nullptr;
    DirectInvoker invoke = nullptr;
    int32_t argCount = -1;
    int32_t inlineArity = kNotInline;
};
constexpr int32_t kInlineReals = 4;

struct DLLFunctionRecord {
    std::string dllPath;       // the resolved path (absolute, inside the game's folder)
    OSLibrary* module = nullptr;  // null after DLL_Free
    bool package = false;      // made for an extension package: DLL_Free leaves it alone
    std::string functionName;
    void* address = nullptr;
    uint32_t stdcallFlag = 0;  // 1: found only under the decorated name
    int32_t argCount = 0;
    int32_t argTypes[kDLLMaxArguments] = {};
    // Where each argument goes in the mixed shape: its place among the strings or among the doubles.
    uint8_t slot[kDLLMaxArguments] = {};
    int32_t resultKind = 0;    // 0 real, 1 string
    DirectInvoker direct = nullptr;  // all reals
};

struct DLLCallState {
    std::vector<DLLFunctionRecord> records;
    std::vector<DLLEntry> entries;  // one per record, same index
    double entryLimit = 0;          // entries.size() as a real: external_call's bound for a real index
    // Every handle this table opened and has not closed (one per load of a path), with the number of
    // records that hold it: a library is closed when its last record lets go of it.
    struct Opened {
        OSLibrary* module;
        int32_t holds;
    };
    std::vector<Opened> opened;
};
DLLCallState g_DLL;
// The settings keep one place for the whole process (a reset builds them afresh there), so a call reads
// the -ext switch through this reference instead of calling out for it.
const StartupSettings& g_Settings = Runner_StartupSettings();

// The mixed calling shape (see the header): strings first, then doubles.
using MixedReal = double (*)(const void*, const void*, const void*, const void*, double, double, double, double);
using MixedText = const char* (*)(const void*, const void*, const void*, const void*, double, double, double, double);
using RegisterCallbacksFn = void (*)(void*, void*, void*, void*);

// An argument as a real: its number (a string's numeric reading); anything else 0.
inline double ArgReal(const RValue& v) {
    const uint32_t kind = v.kind & KIND_MASK;
    if (kind == VALUE_REAL) [[likely]] return v.val;
    if (kind == VALUE_STRING || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) return RValue_ToReal(&v);
    return 0;
}

template <size_t I>
using RealParam = double;

// A string result: its text copied into a new string value, or a string value without text.
void StoreText(const char* text, RValue* result) {
    if (text) {
        RValue_SetString(result, text);
        return;
    }
    RValue_ReleaseToUndefined(result);
    result->kind = VALUE_STRING;
    result->pRefString = nullptr;
}

template <size_t... I>
void InvokeReals(void* address, const RValue* args, RValue* result) {
    const double real = reinterpret_cast<double (*)(RealParam<I>...)>(address)(ArgReal(args[I])...);
    RValue_SetReal(result, real);
}
template <size_t... I>
void InvokeRealsText(void* address, const RValue* args, RValue* result) {
    StoreText(reinterpret_cast<const char* (*)(RealParam<I>...)>(address)(ArgReal(args[I])...), result);
}
template <bool Text, size_t... I>
constexpr DirectInvoker DirectEntry(std::index_sequence<I...>) {
    if constexpr (Text) return &InvokeRealsText<I...>;
    else return &InvokeReals<I...>;
}
template <bool Text, size_t... N>
constexpr std::array<DirectInvoker, sizeof...(N)> DirectTable(std::index_sequence<N...>) {
    return {DirectEntry<Text>(std::make_index_sequence<N>())...};
}
// Indexed by the argument count, 0 to 16.
constexpr auto kRealsInvokers = DirectTable<false>(std::make_index_sequence<kDLLMaxArguments + 1>());
constexpr auto kRealsTextInvokers = DirectTable<true>(std::make_index_sequence<kDLLMaxArguments + 1>());

bool HasDotDot(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string DLL_GameFolder() {
    std::string folder = LoadSave_BundleFolder();
    if (folder.empty()) {
        // A game file named without a folder lies in the working folder.
        if (Runner_GameFilePath().empty()) return "";
        folder = ".";
    }
    folder = MakeAbsolutePath(folder);
    if (folder.empty()) return "";
    if (folder.back() != '/') folder += '/';
    return folder;
}

namespace {

// p lies in folder (both canonical; folder ends with '/').
bool Inside(const std::string& folder, const std::string& p) {
    return p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0;
}

std::string Canonical(const std::string& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    if (ec) return "";
    std::string s = c.string();
    return s;
}

// The record's library is loaded and can be called.
const DLLFunctionRecord* Callable(int32_t index) {
    if (index < 0 || index >= int32_t(g_DLL.records.size())) return nullptr;
    const DLLFunctionRecord& r = g_DLL.records[size_t(index)];
    return r.module && r.address ? &r : nullptr;
}

// ---- the entry points a "RegisterCallbacks" export receives ----
void CallbackPostEvent(int map, int subtype) { Async_PostEvent(map, subtype); }

int CallbackCreateMap(int count, ...) {
    if (count < 0) count = 0;
    std::vector<DsMapPair> pairs(size_t(count), DsMapPair{nullptr, 0, nullptr});
    va_list ap;
    va_start(ap, count);
    for (DsMapPair& p : pairs) {
        p.key = va_arg(ap, const char*);
        p.number = va_arg(ap, double);
        p.text = va_arg(ap, const char*);
    }
    va_end(ap);
    return DsMap_CreateFromPairs(count, pairs.data());
}

bool CallbackAddReal(int map, const char* key, double value) { return DsMap_AddRealLocked(map, key, value); }
bool CallbackAddString(int map, const char* key, const char* value) { return DsMap_AddStringLocked(map, key, value); }

// An argument as a pointer: a string's own text, a pointer as it is; anything else null.
inline const void* ArgPointer(const RValue& v) {
    const uint32_t kind = v.kind & KIND_MASK;
    if (kind == VALUE_STRING) return v.pRefString ? v.pRefString->text : nullptr;
    if (kind == VALUE_PTR) return v.ptr;
    return nullptr;
}

void StoreResult(const DLLFunctionRecord& r, double real, const char* text, RValue* result) {
    if (r.resultKind == 1) StoreText(text, result);
    else RValue_SetReal(result, real);
}
}  // namespace

bool DLL_ResolvePath(const char* file, std::string* out, int* errorCode) {
    out->clear();
    *errorCode = kDLLErrorNotFound;
    if (!file || !*file) return false;
    std::string name(file);
    for (char& c : name)
        if (c == '\\') c = '/';
    *errorCode = kDLLErrorAccessDenied;
    if (HasDotDot(name)) return false;
    const std::string folder = DLL_GameFolder();
    if (folder.empty()) return false;
    std::string full;
    if (name[0] == '/') {
        full = fs::path(name).lexically_normal().string();
        if (!Inside(folder, full)) return false;
    } else {
        full = fs::path(folder + name).lexically_normal().string();
    }
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) {
        *errorCode = kDLLErrorNotFound;
        return false;
    }
    // With every link followed the file must still lie in the game's folder and outside the save area.
    std::string root = Canonical(folder);
    const std::string real = Canonical(full);
    if (root.empty() || real.empty()) return false;
    if (root.back() != '/') root += '/';
    if (!Inside(root, real)) return false;
    const std::string save = LoadSave_SaveFolder();
    if (!save.empty()) {
        std::string saveRoot = Canonical(save);
        if (!saveRoot.empty()) {
            if (saveRoot.back() != '/') saveRoot += '/';
            if (Inside(saveRoot, real)) return false;
        }
    }
    *out = full;
    return true;
}

namespace {
int32_t Define(const char* file, const char* name, int32_t argCount, const int32_t* argTypes, bool resultIsString,
               bool package) {
    if (!name) name = "";
    if (argCount > kDLLMaxArguments || argCount < 0) {
        DebugConsole()->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n",
                               name, argCount);
        return -1;
    }
    int32_t types[kDLLMaxArguments] = {};
    for (int32_t i = 0; i < argCount; ++i) types[i] = argTypes && argTypes[i] == 1 ? 1 : 0;
    if (argCount > kDLLMaxMixedArguments) {
        for (int32_t i = 0; i < argCount; ++i)
            if (types[i] == 1) {
                DebugConsole()->Output(
                    "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n", name);
                return -1;
            }
    }
    std::string path;
    int code = 0;
    if (!DLL_ResolvePath(file, &path, &code)) {
        DebugConsole()->Output("DLL_Define :: library '%s' refused: only files inside the game's folder load\n",
                               file ? file : "");
        MainConsole()->Output("LoadLibraryA failed with error code %d\n", code);
        return -1;
    }
    // The library a record of that path still holds is used again (a script's free of its own records
    // leaves a package's holding it).
    OSLibrary* module = nullptr;
    for (auto it = g_DLL.records.rbegin(); it != g_DLL.records.rend() && !module; ++it)
        if (it->dllPath == path) module = it->module;
    bool loadedNow = false;
    if (!module) {
        std::string why;
        // The file is opened at its path with every link followed: the name checked is the file loaded.
        module = OS_LibraryOpen(Canonical(path).c_str(), &why);
        if (!module) {
            DebugConsole()->Output("DLL_Define :: %s\n", why.c_str());
            MainConsole()->Output("LoadLibraryA failed with error code %d\n", kDLLErrorBadImage);
            return -1;
        }
        loadedNow = true;
    }
    DLLFunctionRecord r;
    r.dllPath = path;
    r.module = module;
    r.functionName = name;
    r.address = OS_LibrarySymbol(module, name);
    if (!r.address) {
        int bytes = 0;
        for (int32_t i = 0; i < argCount; ++i) bytes += types[i] == 1 ? 4 : 8;
        char decorated[1100];
        std::snprintf(decorated, sizeof decorated, "_%s@%d", name, bytes);
        r.address = OS_LibrarySymbol(module, decorated);
        r.stdcallFlag = 1;
    }
    if (!r.address) {
        // No record will hold a library opened only for this definition.
        if (loadedNow) OS_LibraryClose(module);
        return -1;
    }
    if (loadedNow) g_DLL.opened.push_back({module, 0});
    for (DLLCallState::Opened& o : g_DLL.opened)
        if (o.module == module) ++o.holds;
    r.package = package;
    r.argCount = argCount;
    std::memcpy(r.argTypes, types, sizeof types);
    for (int32_t i = 0, strings = 0, reals = 0; i < argCount; ++i)
        r.slot[i] = uint8_t(types[i] == 1 ? strings++ : reals++);
    r.resultKind = resultIsString ? 1 : 0;
    bool allReals = true;
    for (int32_t i = 0; i < argCount; ++i) allReals = allReals && types[i] != 1;
    if (allReals) r.direct = (resultIsString ? kRealsTextInvokers : kRealsInvokers)[size_t(argCount)];
    g_DLL.records.push_back(r);
    const bool inlined = allReals && !resultIsString && argCount <= kInlineReals;
    g_DLL.entries.push_back(DLLEntry{r.address, r.direct, argCount, inlined ? argCount : kNotInline});
    g_DLL.entryLimit = static_cast<double>(g_DLL.entries.size());
    const int32_t index = int32_t(g_DLL.records.size() - 1);
    if (std::strstr(name, "RegisterCallbacks")) {
        auto fn = reinterpret_cast<RegisterCallbacksFn>(g_DLL.records.back().address);
        fn(reinterpret_cast<void*>(&CallbackPostEvent), reinterpret_cast<void*>(&CallbackCreateMap),
           reinterpret_cast<void*>(&CallbackAddReal), reinterpret_cast<void*>(&CallbackAddString));
    }
    return index;
}
}  // namespace

int32_t DLL_Define(const char* file, const char* name, int32_t callType, int32_t argCount, const int32_t* argTypes,
                   bool resultIsString) {
    (void)callType;  // the convention follows the export found
    return Define(file, name, argCount, argTypes, resultIsString, false);
}

int32_t DLL_DefineForPackage(const char* file, const char* name, int32_t callType, int32_t argCount,
                             const int32_t* argTypes, bool resultIsString) {
    (void)callType;
    return Define(file, name, argCount, argTypes, resultIsString, true);
}

namespace {
// Every call the direct entry does not take: a missing or freed definition, another argument count,
// the trace of -ext, and the shapes with a string argument.
[[gnu::noinline]] void CallOtherwise(int32_t index, int32_t argc, const RValue* args, RValue* result) {
    RValue_SetReal(result, 0);
    const DLLFunctionRecord* r = Callable(index);
    if (!r || argc != r->argCount) return;
    if (g_Settings.extTrace) {
        DebugConsole()->Output("DLL_Call :: %s (%d arguments): not called (-ext)\n", r->functionName.c_str(), argc);
        return;
    }
    if (r->direct) return r->direct(r->address, args, result);
    // At most 4 arguments, some strings: strings first, then doubles (see the header).
    const void* s[kDLLMaxMixedArguments] = {};
    double d[kDLLMaxMixedArguments] = {};
    for (int32_t i = 0; i < argc; ++i) {
        if (r->argTypes[i] == 1) s[r->slot[i]] = ArgPointer(args[i]);
        else d[r->slot[i]] = ArgReal(args[i]);
    }
    double real = 0;
    const char* text = nullptr;
    if (r->resultKind == 1) text = reinterpret_cast<MixedText>(r->address)(s[0], s[1], s[2], s[3], d[0], d[1], d[2], d[3]);
    else real = reinterpret_cast<MixedReal>(r->address)(s[0], s[1], s[2], s[3], d[0], d[1], d[2], d[3]);
    StoreResult(*r, real, text, result);
}
}  // namespace

namespace {
// The entry of index when a call with argc arguments goes to its export in line; null otherwise.
inline const DLLEntry* InlineEntry(int32_t index, int32_t argc) {
    if (static_cast<size_t>(index) >= g_DLL.entries.size()) return nullptr;
    const DLLEntry& e = g_DLL.entries[size_t(index)];
    return e.inlineArity == argc && !g_Settings.extTrace ? &e : nullptr;
}

// Calls an in-line entry's export with argc (its arity) reals.
inline double CallInline(const DLLEntry& e, int32_t argc, const RValue* args) {
    switch (argc) {
    case 0: return reinterpret_cast<double (*)()>(e.address)();
    case 1: return reinterpret_cast<double (*)(double)>(e.address)(ArgReal(args[0]));
    case 2: return reinterpret_cast<double (*)(double, double)>(e.address)(ArgReal(args[0]), ArgReal(args[1]));
    case 3:
        return reinterpret_cast<double (*)(double, double, double)>(e.address)(ArgReal(args[0]), ArgReal(args[1]),
                                                                               ArgReal(args[2]));
    default:
        return reinterpret_cast<double (*)(double, double, double, double)>(e.address)(
            ArgReal(args[0]), ArgReal(args[1]), ArgReal(args[2]), ArgReal(args[3]));
    }
}

// When the argc values are all reals, calls an in-line entry's export with argc (its arity) numbers as
// they are and gives true; false, nothing called, otherwise (the kind of a real is 0: or-ing the kinds
// tests them all at once).
inline bool CallInlineReals(const DLLEntry& e, int32_t argc, const RValue* a, double* out) {
    static_assert(VALUE_REAL == 0);
    switch (argc) {
    case 0: *out = reinterpret_cast<double (*)()>(e.address)(); return true;
    case 1:
        if (a[0].kind & KIND_MASK) return false;
        *out = reinterpret_cast<double (*)(double)>(e.address)(a[0].val);
        return true;
    case 2:
        if ((a[0].kind | a[1].kind) & KIND_MASK) return false;
        *out = reinterpret_cast<double (*)(double, double)>(e.address)(a[0].val, a[1].val);
        return true;
    case 3:
        if ((a[0].kind | a[1].kind | a[2].kind) & KIND_MASK) return false;
        *out = reinterpret_cast<double (*)(double, double, double)>(e.address)(a[0].val, a[1].val, a[2].val);
        return true;
    default:
        if ((a[0].kind | a[1].kind | a[2].kind | a[3].kind) & KIND_MASK) return false;
        *out = reinterpret_cast<double (*)(double, double, double, double)>(e.address)(a[0].val, a[1].val, a[2].val,
                                                                                       a[3].val);
        return true;
    }
}

// Every call InlineEntry does not take.
void CallThroughEntry(int32_t index, int32_t argc, const RValue* args, RValue* result) {
    if (static_cast<size_t>(index) < g_DLL.entries.size()) [[likely]] {
        const DLLEntry& e = g_DLL.entries[size_t(index)];
        if (e.invoke && e.argCount == argc && !g_Settings.extTrace) [[likely]]
            return e.invoke(e.address, args, result);
    }
    CallOtherwise(index, argc, args, result);
}

// external_call past its quick case: an index that is not a real below the table's size, another shape,
// an argument that is not a real; no index, a negative one, or more than 16 arguments (which no
// definition can match: nothing past the arguments is read) give -1 or 0 here.
[[gnu::noinline]] void ExternalCallOther(RValue& result, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t index = argc > 0 ? a.Int() : -1;
    if (index >= 0 && argc <= kDLLMaxArguments + 1) return DLL_Call(index, argc - 1, a.args + 1, &result);
    RValue_SetReal(&result, argc > 0 && index >= 0 ? 0 : -1);
}
}  // namespace

void DLL_Call(int32_t index, int32_t argc, const RValue* args, RValue* result) {
    if (const DLLEntry* e = InlineEntry(index, argc)) return RValue_SetReal(result, CallInline(*e, argc, args));
    CallThroughEntry(index, argc, args, result);
}

// The built-in sits beside the table so that the common call (an index, then reals for a definition of
// reals giving a real) goes from the handler straight to the export, with no call between them.
QD_BUILTIN(F_ExternalCall) {
    BuiltinArgs a{args, argc};
    // The quick case: an index given as a real inside the table (truncated as Int() truncates), then as
    // many reals as the in-line definition it names takes. Everything else is read the general way below.
    if (argc >= 1 && argc <= kInlineReals + 1) [[likely]] {
        const RValue* given = a.args;
        if (given[0].Kind() == VALUE_REAL) [[likely]] {
            const double d = given[0].val;
            // The bound is kept as a real, so that neither side of the test converts on each call.
            if (d >= 0 && d < g_DLL.entryLimit) [[likely]] {
                const DLLEntry& e = g_DLL.entries[static_cast<size_t>(static_cast<int32_t>(d))];
                double real = 0;
                if (e.inlineArity == argc - 1 && !g_Settings.extTrace &&
                    CallInlineReals(e, argc - 1, given + 1, &real)) [[likely]] {
                    // The caller made the result undefined: it takes the real as it is.
                    result.val = real;
                    result.kind = VALUE_REAL;
                    return;
                }
            }
        }
    }
    ExternalCallOther(result, argc, args);
}

void DLL_Free(const char* file) {
    if (!file) return;
    std::string resolved;
    int code = 0;
    DLL_ResolvePath(file, &resolved, &code);
    for (DLLFunctionRecord& r : g_DLL.records) {
        if (!r.module || r.package || (r.dllPath != file && r.dllPath != resolved)) continue;
        OSLibrary* module = r.module;
        r.module = nullptr;
        r.address = nullptr;
        g_DLL.entries[size_t(&r - g_DLL.records.data())] = DLLEntry{};
        // The library closes with the last record that holds it, so no record points into an unloaded object.
        for (auto it = g_DLL.opened.begin(); it != g_DLL.opened.end(); ++it)
            if (it->module == module) {
                if (--it->holds == 0) {
                    g_DLL.opened.erase(it);
                    OS_LibraryClose(module);
                }
                break;
            }
    }
}

int32_t DLL_FunctionCount() { return int32_t(g_DLL.records.size()); }
bool DLL_FunctionLoaded(int32_t index) { return Callable(index) != nullptr; }
bool DLL_FunctionDecorated(int32_t index) {
    return index >= 0 && index < DLL_FunctionCount() && g_DLL.records[size_t(index)].stdcallFlag == 1;
}
const void* DLL_FunctionModule(int32_t index) {
    return index >= 0 && index < DLL_FunctionCount() ? g_DLL.records[size_t(index)].module : nullptr;
}

void DLLCalls_ResetState() {
    for (const DLLCallState::Opened& o : g_DLL.opened) OS_LibraryClose(o.module);
    State_MakeFresh(&g_DLL);
}
