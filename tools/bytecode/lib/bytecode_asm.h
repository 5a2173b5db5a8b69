// Assembler and disassembler of TKL bytecode.
//
// Source syntax: one instruction per line, written as the listing writes it (mnemonic with its
// type suffixes, then the operand column), plus what the listing leaves out:
//
//   ; comment                     whole-line comment (also "//")
//   loop:                         label; may precede an instruction on the same line
//   .code NAME                    code name (the locals table of this code is kept under it)
//   .args N                       argument word of the code entry
//   .locals N                     at least N local slots
//   .function NAME ID             a function name for call.i (built-in index, 100000+script, ...)
//   .builtin NAME [INDEX]         a built-in variable name (no index: the next free one)
//   .string NAME "C-escaped"      a named string constant, used as  push.s @NAME
//
//   push.d 1.5 | push.f 0.25 | push.i -3 | push.l 1234567890123 | push.b true | push.e 7
//                                 a number operand may also be a name the tables' `constant` knows
//                                 (push.i vk_right); a whole-number type takes only whole values
//   push.s "raw text"             text between the first and last quote, as the listing prints it
//   push.v $x$ [scope=S] [index] [nocfg] [id=N]     (also pop.v.v, pop.i.v, push.l.v, push.g.v, push.b.v)
//                                 S: self other all noone global local, a number, or "stack"
//                                 (scope popped from the stack); an id of 100000+ sets bit 30.
//                                 index: an array index is popped. Defaults: push.l local,
//                                 push.g global, others self.
//   pushv.v scope=S | popv.v.v scope=S
//   pop.e.v IMM                   rotation
//   add.i.d [mode=N] [imm=N]      arithmetic, conv, neg, not, shl; shr also takes "unsigned"
//   set.d.d eq                    compare kind: lt le eq ne ge gt or 0-15 (or kind=...)
//   push.i.e 5 | dup.v 0x0121 | break -1
//   call.i NAME|ID argc=N  |  call.v argc=N  |  ret.v | exit.i | popz.v
//   b LABEL|0xOFFSET  (bt, bf, pushenv [object], popenv [leave])
//
// A line in listing form ("[addr] offset : bytes   text") takes its bytes from the bytes column;
// its text must be what the listing prints for those bytes (the address is not compared), so a
// disassembly assembles back to the same bytecode.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/vm_list.h"

namespace bytecode {

// Names shared by every code entry of one game: the string table, the variable name tables and
// the function and built-in variable names. It is also the name source of the listing.
class SymbolTables : public VMListNames {
public:
    std::vector<std::string> strings;
    std::vector<std::string> debugStrings;
    std::vector<std::string> globals;         // global slot n: id 100000 + n
    std::vector<std::string> instanceVars;    // instance slot n: id 100000 + n
    std::map<std::string, std::vector<std::string>> locals;  // by code name
    std::map<std::string, int32_t> builtinVariables;         // name -> index (below 10000)
    std::map<std::string, int32_t> functions;                // name -> function id
    std::map<std::string, std::string> namedStrings;         // .string NAME -> text
    // Game files resolve function names when they load: with this set, a call.i naming a function
    // that no .function declares assembles with id -1 and keeps its name for the FUNC chunk.
    bool functionsByName = false;
    // Named number constants for number operands (push.i vk_right); unset: operands are numbers only.
    std::function<bool(const std::string& name, double* value)> constant;

    int32_t InternString(const std::string& text);
    int32_t InternDebugString(const std::string& text);
    int32_t GlobalSlot(const std::string& name);
    int32_t InstanceSlot(const std::string& name);
    int32_t LocalSlot(const std::string& codeName, const std::string& name);
    // Name of a function id for the listing: built-ins only (below 100000).
    const char* FunctionName(int32_t id) override;
    const char* String(int32_t index) override;
    const char* DebugString(int32_t index) override;
    const char* VariableName(const char* codeName, int32_t scope, int32_t id) override;

private:
    std::unordered_map<std::string, int32_t> stringIndex_, debugStringIndex_;
};

// Where the code names a string, variable or function: what the asset-file writer needs for
// the STRG, VARI and FUNC chunks. `offset` is the byte offset of the instruction word.
struct CodeReference {
    uint32_t offset = 0;
    std::string name;   // text of a string, name of a variable or function
    int32_t id = 0;     // string index, variable id or function id as assembled
    int32_t scope = 0;  // variables: the scope the reference was written with
    bool fixedId = false;  // variables: the id was written out (id=N) rather than found by name
};

struct AssembledCode {
    std::string name = "code";
    std::vector<uint8_t> bytes;
    uint16_t argumentWord = 0;
    uint16_t locals = 0;
    std::vector<CodeReference> strings;
    std::vector<CodeReference> variables;
    std::vector<CodeReference> functions;
};

// Assembles source text. On failure returns false with "line N: message" in *error.
bool Assemble(const std::string& source, SymbolTables& tables, AssembledCode& out, std::string* error);

// The listing of the whole code, line for line what VM_ListInstruction prints.
std::string Disassemble(const std::string& codeName, const uint8_t* code, uint32_t size, SymbolTables& tables);
inline std::string Disassemble(const AssembledCode& code, SymbolTables& tables) {
    return Disassemble(code.name, code.bytes.data(), uint32_t(code.bytes.size()), tables);
}

// The tool's unit file: one code entry with the tables it was assembled against.
std::vector<uint8_t> WriteUnit(const AssembledCode& code, const SymbolTables& tables);
bool ReadUnit(const uint8_t* data, size_t size, AssembledCode& code, SymbolTables& tables, std::string* error);

}  // namespace bytecode
