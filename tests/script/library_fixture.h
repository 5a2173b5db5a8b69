// The script-object library as a test sees it after its start-up: a global object, the library built on
// it, calls and constructions of its functions, the text both this runtime and Node.js print for a value,
// and one node process that runs a table of expressions.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/error_report.h"
#include "core/function_object.h"
#include "core/function_registry.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "script/runtime_start.h"
#include "support/process_output.h"
#include "support/values.h"

namespace scriptlibrarytest {
using testsupport::Num;
using testsupport::Str;
using testsupport::Undef;
namespace fs = std::filesystem;

// Builds a fresh script world for each test and gives two routes to a comparable text: Result()
// for a value made by this runtime, NodeResults() for an expression run by node. SetUp resets the
// object and variable tables, installs a new global object and only then starts the library;
// TearDown drops a pending exception before the state goes. Tests build values with Arr, Obj and
// Fn, look functions up with Global, Get and Proto, and run them with CallFunction, Call or New. A
// throw is not part of the returned value: it stays pending in the VM until Thrown() or
// ClearThrown() takes it.
inline RValue Hole() {
    RValue v;
    v.kind = VALUE_UNSET;
    return v;
}
inline RValue Null() {
    RValue v;
    v.kind = VALUE_NULL;
    return v;
}
inline QD_BUILTIN(ArgumentCount) { RValue_SetReal(&result, argc); }

class ScriptLibraryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QDObjectTable::Reset();
        QDObjectBase_DeleteFreeList();
        Variable_InitTables(0, 0);
        RValue g;
        global_ = RValue_NewObject(&g);
        Variable_SetGlobalObject(global_);
        // Registered ahead of JS_InitLibrary, so the function table already holds a name when the
        // library is built; the test of the tk object looks this one up.
        Function_Add("draw_text", ArgumentCount, 3, 0);
        Error_SetCaptureMode(true);
        JS_InitLibrary();
    }
    void TearDown() override {
        ClearThrown();
        Error_SetCaptureMode(false);
        Core_ResetState();
        QDObjectTable::Reset();
    }

    static void ClearThrown() {
        VM_ClearException();
    }
    // "throws Name: message" when the last call threw (and clears it), else "".
    static std::string Thrown() {
        const RValue* const pending = VM_PendingException();
        // An exception that is not an object has no name or message to read, so it gives "" as
        // well and stays pending.
        if (!pending || pending->Kind() != VALUE_OBJECT || !pending->pObj) return "";
        const RValue& e = *pending;
        RValue name, message;
        JS_Get(e.pObj, &name, "name");
        JS_Get(e.pObj, &message, "message");
        std::string text = std::string("throws ") + RValue_GetText(&name) + ": " + RValue_GetText(&message);
        // The text is complete before the clear because e refers to the pending exception itself,
        // not to a copy.
        ClearThrown();
        return text;
    }

    RValue Global(const char* name) {
        RValue v;
        v.kind = VALUE_UNDEFINED;
        JS_Get(global_, &v, name);
        return v;
    }
    RValue Get(const RValue& obj, const char* name) {
        RValue v;
        v.kind = VALUE_UNDEFINED;
        JS_Get(obj.pObj, &v, name);
        return v;
    }
    // A constructor's prototype object (its slot 0).
    RValue Proto(const char* ctor) {
        const RValue c = Global(ctor);
        // Reads the slot directly, without a lookup by name. The global named by ctor must exist
        // and be an object, since its pointer is used unchecked.
        const RValue* s = JS_OwnSlot(c.pObj, 0);
        return s ? *s : Undef();
    }
    RValue Fn(BuiltinHandler h, int32_t length = 0) {
        RValue v;
        JS_NewNativeFunction(&v, h, length);
        return v;
    }
    RValue CallFunction(const RValue& f, QDObjectBase* self, std::vector<RValue> args) {
        // A value that cannot be called gives this text instead of a throw, so a wrong lookup
        // shows up in the compared result.
        if (!JS_IsCallable(&f)) return Str("not callable");
        RValue out;
        out.kind = VALUE_UNDEFINED;
        JS_CallFunction(self, &out, static_cast<CScriptRef*>(f.pObj), static_cast<int>(args.size()),
                        args.empty() ? nullptr : args.data());
        return out;
    }
    // obj.method(args...)
    RValue Call(const RValue& obj, const char* method, std::vector<RValue> args = {}) {
        const RValue f = Get(obj, method);
        // A missing method gives plain undefined, unlike CallFunction, so a misspelt name looks
        // like a method that returned nothing.
        if (!JS_IsCallable(&f)) return Undef();
        return CallFunction(f, obj.pObj, std::move(args));
    }
    RValue New(const char* ctor, std::vector<RValue> args) {
        const RValue c = Global(ctor);
        auto* f = static_cast<CScriptRef*>(c.pObj);
        RValue out;
        out.kind = VALUE_UNDEFINED;
        // The construct hook is run instead of the call path, as the two may answer differently.
        // Nothing checks c first, so ctor must name a global function.
        f->constructHook(out, f, nullptr, static_cast<int>(args.size()), args.empty() ? nullptr : args.data());
        return out;
    }
    RValue Arr(std::vector<RValue> items) {
        RValue out;
        QDObjectBase* arr = JS_CreateArray(&out, 0);
        QDObjectBase* store = JS_ElementStore(arr);
        // The store gets its full size first and holes are then skipped, so Arr({Num(1), Hole(),
        // Num(3)}) has three slots with the middle one unset.
        JS_ArrayStoreResize(store, static_cast<uint32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].kind != VALUE_UNSET) JS_ArrayStoreSet(store, static_cast<uint32_t>(i), &items[i]);
        return out;
    }
    // {name: value, ...} with attributes 7
    RValue Obj(std::vector<std::pair<const char*, RValue>> props) {
        RValue out;
        QDObjectBase* o = JS_NewPlainObject(&out);
        for (auto& [name, value] : props) JS_DefineValue(o, name, &value, PROPERTY_ALL);
        return out;
    }

    // The text both sides print for a value.
    std::string Show(const RValue& v) {
        // Each kind must print exactly as show() in NodeResults prints it, or equal results would
        // compare as different.
        switch (v.Kind()) {
        case VALUE_STRING: return std::string("\"") + RValue_GetText(&v) + "\"";
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_NULL: return "null";
        case VALUE_BOOL: return v.val != 0 ? "true" : "false";
        case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: {
            RValue t;
            F_JS_ToString(&t, &v);
            return RValue_GetText(&t);
        }
        case VALUE_OBJECT: {
            // A value can be of object kind with no object behind it, so the pointer is tested
            // before it is followed.
            if (!v.pObj) return "object";
            if (v.pObj->kind == OBJECT_KIND_FUNCTION) return "function";
            if (!JS_IsArrayObject(v.pObj)) return "object";
            QDObjectBase* store = JS_ElementStore(v.pObj);
            std::string s = "[";
            // Counts the slots of the store, not the "length" property. Nested arrays recurse, so
            // an array must not contain itself.
            for (int32_t i = 0; store && i < store->slotCount; ++i) {
                if (i) s += ",";
                const RValue& e = store->slots[i];
                s += e.kind == VALUE_UNSET ? "<hole>" : Show(e);
            }
            return s + "]";
        }
        default: return "?";
        }
    }
    std::string Result(const RValue& v) {
        const std::string thrown = Thrown();
        // Cuts "throws TypeError: NoMessage" down to "throws TypeError", since the node side
        // prints only the name and messages differ between engines.
        return thrown.empty() ? Show(v) : thrown.substr(0, thrown.find(':'));
    }

    QDObjectBase* global_ = nullptr;
};

inline bool NodeInstalled() { return !testsupport::Capture("command -v node 2>/dev/null").empty(); }

// Runs every expression in one node process; each line is show(expression) or "throws <Name>".
inline std::vector<std::string> NodeResults(const std::vector<std::string>& expressions, const std::string& prelude = "") {
    const fs::path dir = fs::temp_directory_path() / ("script_library_" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        // The inner block closes the stream, and so flushes the script, before node is started on
        // it.
        std::ofstream js(dir / "cases.js");
        js << "function show(v) {\n"
              "  if (Array.isArray(v)) { const s = []; for (let i = 0; i < v.length; i++)"
              " s.push(i in v ? show(v[i]) : '<hole>'); return '[' + s.join(',') + ']'; }\n"
              "  if (typeof v === 'string') return '\"' + v + '\"';\n"
              "  if (v === null) return 'null';\n"
              "  if (typeof v === 'function') return 'function';\n"
              "  if (typeof v === 'object') return 'object';\n"
              "  return String(v);\n}\n"
              << prelude << "const cases = [\n";
        // Wrapped in a function, an expression runs only inside the loop's try, so a throw costs
        // just its own line. The parentheses keep a leading brace from being read as a function
        // body.
        for (const std::string& e : expressions) js << "  () => (" << e << "),\n";
        js << "];\nconst out = [];\n"
              "for (const c of cases) { try { out.push(show(c())); } catch (e) { out.push('throws ' + e.name); } }\n"
              "process.stdout.write(out.join('\\n') + '\\n');\n";
    }
    std::vector<std::string> lines;
    // Results are matched to expressions by position, so a result with a line break in it would
    // shift those after it.
    std::istringstream in(testsupport::Capture("node " + (dir / "cases.js").string()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove_all(dir);
    return lines;
}
}  // namespace scriptlibrarytest
