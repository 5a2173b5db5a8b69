#include "io/dll_calls.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/console.h"
#include "core/value_convert.h"
#include "io/async_events.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"
#include "platform/os/os_library.h"
#include "runner/command_line.h"
#include "runner/save_area.h"

namespace fs = std::filesystem;

namespace {
struct DLLFunctionRecord {
    std::string dllPath;       // the resolved path (absolute, inside the game's folder)
    OSLibrary* module = nullptr;  // null after DLL_Free
    std::string functionName;
    void* address = nullptr;
    uint32_t stdcallFlag = 0;  // 1: found only under the decorated name
    int32_t argCount = 0;
    int32_t argTypes[kDLLMaxArguments] = {};
    // Where each argument goes in the mixed shape: its place among the strings or among the doubles.
    uint8_t slot[kDLLMaxArguments] = {};
    int32_t resultKind = 0;    // 0 real, 1 string
};

struct DLLCallState {
    std::vector<DLLFunctionRecord> records;
    // Every handle this table opened and has not closed (one per load of a path).
    std::vector<OSLibrary*> opened;
};
DLLCallState g_DLL;

// The calling shapes (see the header): strings first, then doubles; or 16 doubles.
using MixedReal = double (*)(const void*, const void*, const void*, const void*, double, double, double, double);
using MixedText = const char* (*)(const void*, const void*, const void*, const void*, double, double, double, double);
using RealsReal = double (*)(double, double, double, double, double, double, double, double, double, double, double,
                             double, double, double, double, double);
using RealsText = const char* (*)(double, double, double, double, double, double, double, double, double, double,
                                  double, double, double, double, double, double);
using RegisterCallbacksFn = void (*)(void*, void*, void*, void*);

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

// An argument as a real: its number (a string's numeric reading); anything else 0.
inline double ArgReal(const RValue& v) {
    const uint32_t kind = v.kind & KIND_MASK;
    if (kind == VALUE_REAL) return v.val;
    if (kind == VALUE_STRING || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) return RValue_ToReal(&v);
    return 0;
}

// An argument as a pointer: a string's own text, a pointer as it is; anything else null.
inline const void* ArgPointer(const RValue& v) {
    const uint32_t kind = v.kind & KIND_MASK;
    if (kind == VALUE_STRING) return v.pRefString ? v.pRefString->text : nullptr;
    if (kind == VALUE_PTR) return v.ptr;
    return nullptr;
}

void StoreResult(const DLLFunctionRecord& r, double real, const char* text, RValue* result) {
    if (r.resultKind == 1) {
        if (text) {
            RValue_SetString(result, text);
        } else {
            // A string value without text.
            RValue_ReleaseToUndefined(result);
            result->kind = VALUE_STRING;
            result->pRefString = nullptr;
        }
        return;
    }
    RValue_SetReal(result, real);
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

int32_t DLL_Define(const char* file, const char* name, int32_t callType, int32_t argCount, const int32_t* argTypes,
                   bool resultIsString) {
    (void)callType;  // the convention follows the export found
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
    OSLibrary* module = nullptr;
    for (auto it = g_DLL.records.rbegin(); it != g_DLL.records.rend(); ++it)
        if (it->dllPath == path) {
            module = it->module;
            break;
        }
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
    if (loadedNow) g_DLL.opened.push_back(module);
    r.argCount = argCount;
    std::memcpy(r.argTypes, types, sizeof types);
    for (int32_t i = 0, strings = 0, reals = 0; i < argCount; ++i)
        r.slot[i] = uint8_t(types[i] == 1 ? strings++ : reals++);
    r.resultKind = resultIsString ? 1 : 0;
    g_DLL.records.push_back(r);
    const int32_t index = int32_t(g_DLL.records.size() - 1);
    if (std::strstr(name, "RegisterCallbacks")) {
        auto fn = reinterpret_cast<RegisterCallbacksFn>(g_DLL.records.back().address);
        fn(reinterpret_cast<void*>(&CallbackPostEvent), reinterpret_cast<void*>(&CallbackCreateMap),
           reinterpret_cast<void*>(&CallbackAddReal), reinterpret_cast<void*>(&CallbackAddString));
    }
    return index;
}

void DLL_Call(int32_t index, int32_t argc, const RValue* args, RValue* result) {
    RValue_SetReal(result, 0);
    const DLLFunctionRecord* r = Callable(index);
    if (!r || argc != r->argCount) return;
    if (Runner_StartupSettings().extTrace) {
        DebugConsole()->Output("DLL_Call :: %s (%d arguments): not called (-ext)\n", r->functionName.c_str(), argc);
        return;
    }
    double real = 0;
    const char* text = nullptr;
    if (argc <= kDLLMaxMixedArguments) {
        const void* s[kDLLMaxMixedArguments] = {};
        double d[kDLLMaxMixedArguments] = {};
        for (int32_t i = 0; i < argc; ++i) {
            if (r->argTypes[i] == 1) s[r->slot[i]] = ArgPointer(args[i]);
            else d[r->slot[i]] = ArgReal(args[i]);
        }
        if (r->resultKind == 1) text = reinterpret_cast<MixedText>(r->address)(s[0], s[1], s[2], s[3], d[0], d[1], d[2], d[3]);
        else real = reinterpret_cast<MixedReal>(r->address)(s[0], s[1], s[2], s[3], d[0], d[1], d[2], d[3]);
    } else {
        // The callee reads its own count of the 16; the rest are zeros.
        double a[kDLLMaxArguments] = {};
        for (int32_t i = 0; i < argc; ++i) a[i] = ArgReal(args[i]);
        if (r->resultKind == 1)
            text = reinterpret_cast<RealsText>(r->address)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                                                           a[10], a[11], a[12], a[13], a[14], a[15]);
        else
            real = reinterpret_cast<RealsReal>(r->address)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                                                           a[10], a[11], a[12], a[13], a[14], a[15]);
    }
    StoreResult(*r, real, text, result);
}

void DLL_Free(const char* file) {
    if (!file) return;
    std::string resolved;
    int code = 0;
    DLL_ResolvePath(file, &resolved, &code);
    OSLibrary* closed = nullptr;
    for (DLLFunctionRecord& r : g_DLL.records) {
        if (!r.module || (r.dllPath != file && r.dllPath != resolved)) continue;
        if (!closed) closed = r.module;
        // Every record of that load lets go of the module, so none points into the unloaded object.
        if (r.module == closed) {
            r.module = nullptr;
            r.address = nullptr;
        }
    }
    if (!closed) return;
    for (auto it = g_DLL.opened.begin(); it != g_DLL.opened.end(); ++it)
        if (*it == closed) {
            g_DLL.opened.erase(it);
            break;
        }
    OS_LibraryClose(closed);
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
    for (OSLibrary* m : g_DLL.opened) OS_LibraryClose(m);
    g_DLL = DLLCallState{};
}
