// Header-only: the test programs link the assembler, the support library does not.
// Runs assembled bytecode in the interpreter: code entries and scripts made from assembler text, the
// string table, built-ins registered by name, and the error routine turned into a recorded message.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/builtin_handler.h"
#include "core/value.h"
#include "bytecode/lib/bytecode_asm.h"
#include "support/string_image.h"

class CCode;
class CScript;
class CInstance;

class VMHarness {
public:
    VMHarness();
    ~VMHarness();

    bytecode::SymbolTables tables;
    // The interpreter's string table: the strings of `tables`, installed again by every Code.
    testsupport::StringImage strings;
    // Registers a built-in under a name the assembler knows (call.i NAME).
    void AddBuiltin(const char* name, BuiltinHandler handler);
    // Assembles a code entry; fails the test on an assembly error. A code index of 0 or more puts the
    // entry on the code list.
    CCode* Code(const std::string& source, const char* name = "code", int32_t codeIndex = -1);
    // A script (function id 100000 + its index) running the source; returns its index.
    int32_t Script(const std::string& name, const std::string& source, int32_t codeIndex = -1);
    // Runs the source as a code entry; result receives what it left. Returns the error message ("" if none).
    std::string Run(const std::string& source, RValue* result, CInstance* self = nullptr, CInstance* other = nullptr);
    std::string Run(CCode* code, RValue* result, CInstance* self = nullptr, CInstance* other = nullptr);

private:
    std::vector<std::unique_ptr<bytecode::AssembledCode>> assembled_;
    std::vector<CCode*> codes_;
    std::deque<std::string> names_;  // code entries keep a pointer to their name
};


#include <gtest/gtest.h>

#include "core/code.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"


namespace vm_harness_detail {
inline VMHarness* g_harness = nullptr;
inline std::vector<CScript*> g_scripts;
}  // namespace vm_harness_detail
using namespace vm_harness_detail;

inline VMHarness::VMHarness() {
    g_harness = this;
    Script_FreeAll();  // the harness's scripts take indices from 0 in the program's script table
    Runner_SetHeadless(true);
    Runner_SetLaunchedByPlayer(true);  // the error routine returns; the interpreter stops the code
    Error_ResetState();
}

inline VMHarness::~VMHarness() {
    // The scripts' code belongs to the harness (freed below); the table frees the scripts.
    for (CScript* s : g_scripts) s->code = nullptr;
    g_scripts.clear();
    Script_FreeAll();
    for (CCode* c : codes_) delete c;
    Function_FreeAll();
    g_harness = nullptr;
    Runner_SetLaunchedByPlayer(false);
    Error_ResetState();
}

inline void VMHarness::AddBuiltin(const char* name, BuiltinHandler handler) {
    tables.functions[name] = Function_Count();
    Function_Add(name, handler, -1, 0);
}

inline CCode* VMHarness::Code(const std::string& source, const char* name, int32_t codeIndex) {
    auto a = std::make_unique<bytecode::AssembledCode>();
    std::string error;
    const std::string text = std::string(".code ") + name + "\n" + source;
    EXPECT_TRUE(bytecode::Assemble(text, tables, *a, &error)) << error;
    strings.Install(tables.strings);
    CCode* c = new CCode(codeIndex, 0);
    names_.emplace_back(name);
    c->name = names_.back().c_str();
    c->code = VM_MakeBuffer(a->bytes.data(), int32_t(a->bytes.size()), a->locals, a->argumentWord);
    c->codeLength = int32_t(a->bytes.size());
    c->codeData = a->bytes.data();
    c->locals = a->locals;
    c->flags = a->argumentWord >> 13;
    assembled_.push_back(std::move(a));
    codes_.push_back(c);
    return c;
}

inline int32_t VMHarness::Script(const std::string& name, const std::string& source, int32_t codeIndex) {
    CScript* s = new CScript();
    const int32_t index = Script_Add(s, name.c_str());
    tables.functions[name] = VM_FUNC_SCRIPT_BASE + index;
    g_scripts.push_back(s);
    s->code = Code(source, name.c_str(), codeIndex);
    return index;
}

inline std::string VMHarness::Run(const std::string& source, RValue* result, CInstance* self, CInstance* other) {
    return Run(Code(source), result, self, other);
}

inline std::string VMHarness::Run(CCode* code, RValue* result, CInstance* self, CInstance* other) {
    Error_ResetState();
    Error_SetFlag(false);
    VM_Execute(code, self, other, result, nullptr, 0, nullptr, nullptr);
    return Error_Flag() ? Error_LastMessage() : "";
}
