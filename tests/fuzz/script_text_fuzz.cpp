// The script library's readers of outside text: a RegExp's pattern and flags (compiled by PCRE2, then run
// through exec, a global replace with a template and split on a subject) and JSON.parse's text. The
// first byte chooses: even, JSON text follows (and what JSON.parse's direct reader takes must come out of
// json-c's tokener the same); odd, three lines follow (pattern, flags, subject).
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/error_report.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "fuzz/fuzz_support.h"
#include "support/script_value_text.h"
#include "script/json_text.h"
#include "script/runtime_start.h"
#include "script/script_state.h"

namespace {
RValue Text(const std::string& s) {
    RValue v;
    RValue_InitString(&v, s.c_str());
    return v;
}

RValue Member(QDObjectBase* obj, const char* name) {
    RValue v;
    v.kind = VALUE_UNDEFINED;
    JS_Get(obj, &v, name);
    return v;
}

void ClearThrown() {
    VM_ClearException();
}

RValue CallMethod(const RValue& self, const char* name, std::vector<RValue> args) {
    RValue out;
    out.kind = VALUE_UNDEFINED;
    if (self.Kind() != VALUE_OBJECT || !self.pObj) return out;
    const RValue f = Member(self.pObj, name);
    if (!JS_IsCallable(&f)) return out;
    JS_CallFunction(self.pObj, &out, static_cast<CScriptRef*>(f.pObj), static_cast<int>(args.size()),
                    args.empty() ? nullptr : args.data());
    ClearThrown();
    return out;
}

RValue Construct(const char* ctor, std::vector<RValue> args) {
    RValue out;
    out.kind = VALUE_UNDEFINED;
    const RValue c = Member(Variable_GlobalObject(), ctor);
    if (c.Kind() != VALUE_OBJECT || !c.pObj) return out;
    auto* f = static_cast<CScriptRef*>(c.pObj);
    f->constructHook(out, f, nullptr, static_cast<int>(args.size()), args.empty() ? nullptr : args.data());
    ClearThrown();
    return out;
}

// One input, run inside the guard (no value of this frame lives across its jump).
__attribute__((noinline)) void RunInput(const uint8_t* data, size_t size) {
    // Strings end at a zero byte: the text is what a string value can hold.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.c_str();
    JS_InitLibrary();
    if ((data[0] & 1) == 0) {
        CallMethod(Member(Variable_GlobalObject(), "JSON"), "parse", {Text(text)});
        // What the direct reader takes, json-c's tokener must make the same of.
        RValue direct, tokener;
        direct.kind = tokener.kind = VALUE_UNDEFINED;
        if (JSONText_ReadDirect(text.c_str(), &direct)) {
            size_t end = 0;
            if (JSONText_ReadTokener(text.c_str(), &tokener, &end) != JSONTextStatus::Read ||
                testsupport::ScriptValueText(direct) != testsupport::ScriptValueText(tokener))
                __builtin_trap();
        }
        ClearThrown();
        return;
    }
    std::string lines[3];
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t end = i < 2 ? text.find('\n', from) : std::string::npos;
        lines[i] = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (end == std::string::npos) break;
        from = end + 1;
    }
    const RValue rx = Construct("RegExp", {Text(lines[0]), Text(lines[1])});
    if (rx.Kind() != VALUE_OBJECT) return;
    CallMethod(rx, "exec", {Text(lines[2])});
    CallMethod(rx, "test", {Text(lines[2])});
    const RValue subject = Construct("String", {Text(lines[2])});
    CallMethod(subject, "replace", {rx, Text("[$&$1$`$'$$]")});
    CallMethod(subject, "split", {rx});
    CallMethod(subject, "match", {rx});
    CallMethod(subject, "search", {rx});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    QDObjectTable::Reset();
    QDObjectBase_DeleteFreeList();
    Variable_InitTables(0, 0);
    RValue g;
    Variable_SetGlobalObject(RValue_NewObject(&g));
    Error_SetCaptureMode(true);
    FUZZ_GUARDED(RunInput(data, size));
    ClearThrown();
    Error_SetCaptureMode(false);
    // Every object this input made goes (the library's, the global object): dropping the table alone
    // would keep them all, and memory would grow from input to input.
    Core_FreeAllObjects();
    Variable_SetGlobalObject(nullptr);
    Script_ResetState();
    Core_ResetState();
    QDObjectTable::Reset();
    return 0;
}
