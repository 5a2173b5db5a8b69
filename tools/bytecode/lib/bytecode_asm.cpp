/*
 * Converts between bytecode text and bytes, and keeps the name tables both directions share.
 * Assemble feeds source lines one by one to an Assembler, which appends to the output bytes, gives
 * new names slots in the caller's SymbolTables and records each use of a string, variable or
 * function; labels are resolved only in Finish, after the last line. Lines of a disassembly
 * listing are accepted too, and are checked by formatting their bytes again. Disassemble goes the
 * other way through the VM's formatter, which reads names back from the same tables. WriteUnit and
 * ReadUnit store one code body with its tables. Parse errors travel as a thrown Fail and come out
 * as false with a message.
 */
#include "bytecode/lib/bytecode_asm.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "core/vm_opcodes.h"

namespace bytecode {

// ---------------------------------------------------------------- tables

int32_t SymbolTables::InternString(const std::string& text) {
    // The index is only a hint, because strings can be changed without it. A hit counts only if
    // the slot still exists and still holds this text.
    auto it = stringIndex_.find(text);
    if (it != stringIndex_.end() && it->second < int32_t(strings.size()) && strings[it->second] == text)
        return it->second;
    // A linear search catches strings that were added without the index; a find is stored there,
    // so the next lookup is direct.
    for (size_t i = 0; i < strings.size(); ++i)  // tables filled from outside
        if (strings[i] == text) return stringIndex_[text] = int32_t(i);
    strings.push_back(text);
    return stringIndex_[text] = int32_t(strings.size() - 1);
}

// Returns the position of the text, appending it if absent. There is no index here, so the cost
// grows with the table.
int32_t SymbolTables::InternDebugString(const std::string& text) {
    for (size_t i = 0; i < debugStrings.size(); ++i)
        if (debugStrings[i] == text) return int32_t(i);
    debugStrings.push_back(text);
    return int32_t(debugStrings.size() - 1);
}

// A slot is the name's position in the table. New names go at the end and existing ones do not
// move, so slots already written into code stay right. Asking for "a", "b", "a" on an empty table
// gives 0, 1, 0.
static int32_t SlotIn(std::vector<std::string>& table, const std::string& name) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == name) return int32_t(i);
    table.push_back(name);
    return int32_t(table.size() - 1);
}
int32_t SymbolTables::GlobalSlot(const std::string& name) { return SlotIn(globals, name); }
int32_t SymbolTables::InstanceSlot(const std::string& name) { return SlotIn(instanceVars, name); }
// Locals have one table per code name, so the same name can have different slots in two code
// bodies. Naming a new code body here creates its table.
int32_t SymbolTables::LocalSlot(const std::string& codeName, const std::string& name) {
    return SlotIn(locals[codeName], name);
}

// Covers only ids from 0 up to VM_FUNC_SCRIPT_BASE; other ids and unregistered ones give null. The
// pointer refers to the map's own key, so it lasts only as long as that entry.
const char* SymbolTables::FunctionName(int32_t id) {
    if (id < 0 || id >= VM_FUNC_SCRIPT_BASE) return nullptr;
    for (const auto& [name, fid] : functions)
        if (fid == id) return name.c_str();
    return nullptr;
}

// Null for an index outside the table. The pointer refers into the table and must not be kept
// across a change to it.
const char* SymbolTables::String(int32_t index) {
    return index >= 0 && size_t(index) < strings.size() ? strings[index].c_str() : nullptr;
}

const char* SymbolTables::DebugString(int32_t index) {
    return index >= 0 && size_t(index) < debugStrings.size() ? debugStrings[index].c_str() : nullptr;
}

// As the variable registry names ids: built-ins by index, then the table of the scope.
const char* SymbolTables::VariableName(const char* codeName, int32_t scope, int32_t id) {
    static const char kUnknown[] = "<unknown variable>";
    // Ids below the base are built-in indexes whatever the scope; from the base up, the id less
    // the base is a slot in the scope's table.
    if (id < VM_FUNC_SCRIPT_BASE) {
        for (const auto& [name, index] : builtinVariables)
            if (index == id) return name.c_str();
        return "<unknown built-in variable>";
    }
    const size_t n = size_t(id - VM_FUNC_SCRIPT_BASE);
    if (scope == VM_SCOPE_GLOBAL) return n < globals.size() ? globals[n].c_str() : kUnknown;
    if (scope == VM_SCOPE_LOCAL || scope == VM_SCOPE_ENCLOSING_LOCALS) {
        // A null code name is looked up as the empty name. Using find keeps a plain lookup from
        // creating a local table.
        auto it = locals.find(codeName ? codeName : "");
        return it != locals.end() && n < it->second.size() ? it->second[n].c_str() : kUnknown;
    }
    if (scope == VM_SCOPE_SELF || scope == VM_SCOPE_STACK_OBJECT || scope == VM_SCOPE_GLOBAL_CHAIN ||
        scope > VM_FIRST_INSTANCE_ID)
        return n < instanceVars.size() ? instanceVars[n].c_str() : kUnknown;
    return kUnknown;
}

// ---------------------------------------------------------------- parsing helpers

namespace {

// The one error type of the parsers here. It carries no line number: Assemble adds the line, and
// ReadUnit reports the message alone.
struct Fail {
    std::string message;
};

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a])) ++a;
    while (b > a && std::isspace((unsigned char)s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::vector<std::string> SplitWords(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace((unsigned char)s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace((unsigned char)s[j])) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole text must be a number, or nothing is returned. Base 0 means 0x10 is 16 and 010 is 8.
std::optional<int64_t> ParseInt(const std::string& s) {
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v;
    // Text without a minus sign is read as unsigned, so a full 64-bit pattern is accepted and
    // keeps its bits: 0xFFFFFFFFFFFFFFFF comes back as -1. A value too big for 64 bits sets errno
    // and is refused below.
    if (s[0] == '-') v = strtoll(s.c_str(), &end, 0);
    else v = (long long)strtoull(s.c_str(), &end, 0);
    if (errno != 0 || !end || *end != '\0') return std::nullopt;
    return int64_t(v);
}

// Both bounds are inclusive. Callers cast the result to a narrower type, so the bounds they pass
// are what keeps that cast from losing bits.
int64_t NeedInt(const std::string& s, int64_t lo, int64_t hi, const char* what) {
    auto v = ParseInt(s);
    if (!v || *v < lo || *v > hi) throw Fail{std::string("bad ") + what + " '" + s + "'"};
    return *v;
}

// As with ParseInt, trailing characters make the text invalid, so "1.5x" gives nothing and not
// 1.5.
std::optional<double> ParseReal(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double v = strtod(s.c_str(), &end);
    if (!end || *end != '\0') return std::nullopt;
    return v;
}

// Names are tried first, and any other text must be a 32-bit number. That is how a scope naming a
// particular instance is written.
int32_t ParseScope(const std::string& s) {
    static const std::pair<const char*, int32_t> kNames[] = {
        {"self", VM_SCOPE_SELF},     {"other", VM_SCOPE_OTHER},   {"all", VM_SCOPE_ALL},
        {"noone", VM_SCOPE_NOONE},   {"global", VM_SCOPE_GLOBAL}, {"local", VM_SCOPE_LOCAL}};
    for (const auto& [name, value] : kNames)
        if (s == name) return value;
    return int32_t(NeedInt(s, INT32_MIN, INT32_MAX, "scope"));
}

// The position in the list is the encoded kind, so the order must not change: "eq" is 3. Numbers
// up to 15 are taken too, so a kind without a name can still be written.
int ParseCompareKind(const std::string& s) {
    static const char* const kNames[] = {"none", "lt", "le", "eq", "ne", "ge", "gt"};
    for (int i = 0; i < 7; ++i)
        if (s == kNames[i]) return i;
    return int(NeedInt(s, 0, 15, "compare kind"));
}

// Splits "mnemonic.suffixes" into an opcode and its shown type codes.
bool SplitSuffixes(const std::string& rest, int count, int types[2]) {
    // An instruction without type suffixes must have nothing after its mnemonic.
    if (count == 0) return rest.empty();
    for (int t = 0; t < 16; ++t) {
        const char* suffix = VM_TypeSuffix(t);
        size_t n = strlen(suffix);
        // A type with an empty suffix is skipped, since it would match in front of any text.
        if (n == 0 || rest.compare(0, n, suffix) != 0) continue;
        types[0] = t;
        if (count == 1 && rest.size() == n) return true;
        // With two suffixes, the first is matched here and the rest must be exactly one more. If
        // it is not, the loop goes on and tries another first type.
        if (count == 2 && SplitSuffixes(rest.substr(n), 1, types + 1)) return true;
    }
    return false;
}

// A table entry together with the types read from the suffixes. Types the instruction does not
// have stay 0.
struct Mnemonic {
    const VMOpcodeInfo* info;
    int types[2];
};

// Finds the opcode by trying every table entry as a prefix of the token, then resolves the case
// where more than one entry fits.
Mnemonic ParseMnemonic(const std::string& token) {
    size_t count = 0;
    const VMOpcodeInfo* table = VM_OpcodeTable(&count);
    std::vector<Mnemonic> found;
    for (size_t i = 0; i < count; ++i) {
        const VMOpcodeInfo& info = table[i];
        size_t n = strlen(info.mnemonic);
        // This is only a prefix test, so an entry whose mnemonic begins a longer one passes too.
        // SplitSuffixes then rejects it, because the leftover text is not a list of type suffixes.
        if (token.compare(0, n, info.mnemonic) != 0) continue;
        Mnemonic m{&info, {0, 0}};
        if (SplitSuffixes(token.substr(n), info.suffixCount, m.types)) found.push_back(m);
    }
    if (found.empty()) throw Fail{"unknown instruction '" + token + "'"};
    if (found.size() == 1) return found[0];
    // The two calls share a mnemonic: call.v calls a value, every other type an id.
    for (const Mnemonic& m : found) {
        if (m.info->opcode == VMOP_CALLV && m.types[0] == VMT_VAR) return m;
        if (m.info->opcode == VMOP_CALL && m.types[0] != VMT_VAR) return m;
    }
    return found[0];
}

// Text of a C-escaped quoted string ("..."), for .string.
std::string Unescape(const std::string& quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') throw Fail{"expected a quoted string"};
    std::string out;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        // A backslash right before the closing quote has nothing to escape and is kept as a plain
        // character.
        if (c != '\\' || i + 2 >= quoted.size()) {
            out.push_back(c);
            continue;
        }
        char e = quoted[++i];
        switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case '0': out.push_back('\0'); break;
            default: out.push_back(e); break;
        }
    }
    return out;
}

// Appends the low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& b, const void* p, size_t n) {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    b.insert(b.end(), q, q + n);
}

// A branch to a label, patched once all labels are known. The offset is that of the branch word,
// and the line is kept so that an unknown label is reported where it was used.
struct Fixup {
    uint32_t offset;
    std::string label;
    int line;
};

// Holds the state of one Assemble call: labels, open branches and the current line. It writes
// straight into the caller's tables and output, so whatever was added before an error stays there.
// Call Line for each line in order, then Finish once.
class Assembler {
public:
    Assembler(SymbolTables& tables, AssembledCode& out) : t_(tables), out_(out) {}

    void Line(const std::string& raw, int lineNo) {
        // Set before anything can throw, because Assemble reads line_ to place the error.
        line_ = lineNo;
        std::string s = Trim(raw);
        if (s.empty() || s[0] == ';' || s.compare(0, 2, "//") == 0) return;
        if (s[0] == '[') return ListingLine(s);
        // Labels: identifier followed by a colon.
        size_t i = 0;
        while (i < s.size() && (std::isalnum((unsigned char)s[i]) || s[i] == '_')) ++i;
        // A label stands for the offset of the next byte to be written. An instruction may follow
        // on the same line, as in "loop: ..."; a label on its own line marks whatever comes next.
        if (i > 0 && i < s.size() && s[i] == ':') {
            std::string label = s.substr(0, i);
            if (labels_.count(label)) throw Fail{"label '" + label + "' defined twice"};
            labels_[label] = uint32_t(out_.bytes.size());
            s = Trim(s.substr(i + 1));
            if (s.empty()) return;
        }
        if (s[0] == '.') return Directive(s);
        Instruction(s);
    }

    // Runs after the last line, when forward labels are known and the local table has its final
    // size.
    void Finish() {
        for (const Fixup& f : fixups_) {
            line_ = f.line;
            auto it = labels_.find(f.label);
            if (it == labels_.end()) throw Fail{"unknown label '" + f.label + "'"};
            PatchBranch(f.offset, it->second);
        }
        // The local count is raised to the number of named locals but not lowered: ".locals 2"
        // with three names gives 3, while ".locals 8" stays 8.
        auto it = t_.locals.find(out_.name);
        if (it != t_.locals.end() && it->second.size() > out_.locals) out_.locals = uint16_t(it->second.size());
    }

    int line_ = 0;

private:
    SymbolTables& t_;
    AssembledCode& out_;
    std::map<std::string, uint32_t> labels_;
    std::vector<Fixup> fixups_;

    void Directive(const std::string& s) {
        std::vector<std::string> w = SplitWords(s);
        const std::string& d = w[0];
        // The name selects the local table used by the lines that follow, so it has to come before
        // the first use of a local.
        if (d == ".code" && w.size() == 2) {
            out_.name = w[1];
        } else if (d == ".args" && w.size() == 2) {
            out_.argumentWord = uint16_t(NeedInt(w[1], 0, 0xFFFF, "argument word"));
        } else if (d == ".locals" && w.size() == 2) {
            out_.locals = uint16_t(NeedInt(w[1], 0, 0xFFFF, "local count"));
        } else if (d == ".function" && w.size() == 3) {
            t_.functions[w[1]] = int32_t(NeedInt(w[2], INT32_MIN, INT32_MAX, "function id"));
        } else if (d == ".builtin" && w.size() == 3) {
            t_.builtinVariables[w[1]] = int32_t(NeedInt(w[2], 0, 9999, "built-in variable index"));
        } else if (d == ".builtin" && w.size() == 2) {
            if (!t_.builtinVariables.count(w[1])) {
                int32_t next = 0;
                // Takes one more than the highest index in use and leaves gaps alone: with 0 and 7
                // taken the new one is 8, and an empty table starts at 0.
                for (const auto& [n, index] : t_.builtinVariables) next = std::max(next, index + 1);
                if (next > 9999) throw Fail{"too many built-in variables"};
                t_.builtinVariables[w[1]] = next;
            }
        } else if (d == ".string" && w.size() >= 3) {
            // The text is cut from the whole line, not from the split words, so that runs of
            // spaces inside the quotes survive.
            size_t q = s.find('"');
            t_.namedStrings[w[1]] = Unescape(Trim(s.substr(q)));
        } else {
            throw Fail{"bad directive '" + s + "'"};
        }
    }

    // "[addr] offset : bytes   text": the bytes are the instruction; the text must list them.
    void ListingLine(const std::string& s) {
        size_t colon = s.find(" : ");
        // The layout has fixed columns: the bracketed address ends at column 9 and eight hex
        // digits of offset start at column 11. The instruction bytes follow the first " : ".
        if (s.size() < 12 || s[9] != ']' || colon == std::string::npos) throw Fail{"malformed listing line"};
        size_t i = colon + 3;
        std::vector<uint8_t> bytes;
        // Reads unbroken pairs of hex digits and stops at the first character that does not fit,
        // which is the gap before the text.
        while (i + 1 < s.size() && std::isxdigit((unsigned char)s[i]) && std::isxdigit((unsigned char)s[i + 1])) {
            bytes.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
            i += 2;
        }
        const uint32_t at = uint32_t(out_.bytes.size());
        auto offset = ParseInt("0x" + s.substr(11, 8));
        // The printed offset must be where the bytes will land. Source lines mixed in ahead of a
        // listing must therefore take up exactly the space the listing expects.
        if (!offset || uint32_t(*offset) != at) throw Fail{"listing line is not at offset " + std::to_string(at)};
        if (bytes.size() < 4) throw Fail{"listing line holds no instruction"};
        VMInstruction ins{};
        // The size must match exactly: fewer bytes would cut the instruction short, and more would
        // put stray bytes into the code.
        if (!VM_Decode(bytes.data(), uint32_t(bytes.size()), 0, &ins) || ins.size != bytes.size())
            throw Fail{"listing bytes are not one whole instruction"};
        out_.bytes.insert(out_.bytes.end(), bytes.begin(), bytes.end());

        // The operand column: after the mnemonic and its padding.
        while (i < s.size() && s[i] == ' ') ++i;
        while (i < s.size() && s[i] != ' ') ++i;
        while (i < s.size() && s[i] == ' ') ++i;
        // Names must be learned before the formatting below, which looks them up in the same
        // tables. Otherwise a bare listing would print placeholders and fail the comparison.
        LearnNames(ins.op, ins.operand, s.substr(i));

        std::string listed;
        VM_FormatInstruction(listed, out_.name.c_str(), out_.bytes.data(), uint32_t(out_.bytes.size()), at, &t_);
        while (!listed.empty() && std::isspace((unsigned char)listed.back())) listed.pop_back();
        // The address differs from load to load; everything after it must match.
        if (listed.size() < 10 || s.size() < 10 || listed.compare(10, std::string::npos, s, 10) != 0)
            throw Fail{"listing text does not match its bytes (expected '" + listed.substr(std::min<size_t>(11, listed.size())) + "')"};
        // Recorded only after the text has matched, so that the names stored are those the listing
        // shows.
        NoteReferences(at, ins.op, ins.operand);
    }

    // A listing names strings, variables and functions by text; entries the tables do not have
    // yet are taken from it, so that a bare listing assembles without its tables.
    std::map<const std::vector<std::string>*, std::set<size_t>> holes_;

    // Puts text at index n without overwriting an entry that was already there. Slots made only to
    // reach n are remembered as holes and can be filled by later lines. Learning index 2 in an
    // empty table creates 0, 1 and 2, fills 2 and leaves 0 and 1 as holes.
    void Learn(std::vector<std::string>& table, size_t n, const std::string& text) {
        std::set<size_t>& holes = holes_[&table];
        // Keeps one odd operand from growing the table without bound. A negative index arrives
        // here as a huge unsigned number and is dropped as well.
        if (n >= (1u << 24)) return;
        while (table.size() <= n) {
            holes.insert(table.size());
            table.emplace_back();
        }
        // Erasing succeeds only for a hole, so each is filled once. An entry with different text
        // is kept, and the comparison in ListingLine then reports the mismatch.
        if (holes.erase(n)) table[n] = text;
    }

    void LearnNames(VMOpcode op, const uint8_t* operand, const std::string& text) {
        if (!operand) return;
        const VMOpcodeInfo* info = VM_OpcodeInfo(op.Opcode());
        if (!info) return;
        auto delimited = [&](char d) -> std::optional<std::string> {
            if (text.size() < 2 || text.front() != d || text.back() != d) return std::nullopt;
            return text.substr(1, text.size() - 2);
        };
        if (op.Opcode() == VMOP_CALL && op.Type1() == VMT_INT) {
            int32_t id = VM_ReadI32(operand);
            // A function is learned only if its id is in the built-in range, its text is a name
            // and not a number, and neither name nor id is registered yet.
            if (id >= 0 && id < VM_FUNC_SCRIPT_BASE && !text.empty() && !ParseInt(text) && !t_.functions.count(text) &&
                !t_.FunctionName(id))
                t_.functions[text] = id;
        } else if (info->operand == VMOperandKind::Constant && op.Type1() == VMT_STRING) {
            if (auto v = delimited('"')) Learn(t_.strings, size_t(uint32_t(VM_ReadI32(operand))), *v);
        } else if (info->operand == VMOperandKind::Constant && op.Type1() == VMT_DSTRING) {
            if (auto v = delimited('"')) Learn(t_.debugStrings, size_t(uint32_t(VM_ReadI32(operand))), *v);
        } else if ((info->operand == VMOperandKind::Constant || info->operand == VMOperandKind::VarRef) &&
                   op.Type1() == VMT_VAR) {
            auto name = delimited('$');
            const uint32_t ref = VM_ReadU32(operand);
            // Without an immediate scope the reference does not say which table the name belongs
            // to. Names starting with '<' are placeholders such as "<unknown variable>" and must
            // not become real entries.
            if (!name || !(ref & VMREF_SCOPE_IMMEDIATE) || name->empty() || (*name)[0] == '<') return;
            const int32_t scope = VM_RefScope(ref, op.SImm());
            const int32_t id = int32_t(ref & VMREF_ID_MASK);
            if (id < VM_FUNC_SCRIPT_BASE) {
                // A built-in is added only if both its index and its name are free, so a pair
                // given by the caller wins over the listing.
                bool known = false;
                for (const auto& [n, index] : t_.builtinVariables) known |= index == id;
                if (!known && !t_.builtinVariables.count(*name)) t_.builtinVariables[*name] = id;
                return;
            }
            const size_t n = size_t(id - VM_FUNC_SCRIPT_BASE);
            if (scope == VM_SCOPE_GLOBAL) Learn(t_.globals, n, *name);
            else if (scope == VM_SCOPE_LOCAL || scope == VM_SCOPE_ENCLOSING_LOCALS) Learn(t_.locals[out_.name], n, *name);
            else if (scope == VM_SCOPE_SELF || scope == VM_SCOPE_STACK_OBJECT || scope == VM_SCOPE_GLOBAL_CHAIN ||
                     scope > VM_FIRST_INSTANCE_ID)
                Learn(t_.instanceVars, n, *name);
        }
    }

    // Records the names a listed instruction uses, as Instruction does for source lines.
    void NoteReferences(uint32_t at, VMOpcode op, const uint8_t* operand) {
        if (!operand) return;
        const VMOpcodeInfo* info = VM_OpcodeInfo(op.Opcode());
        if (!info) return;
        if (info->operand == VMOperandKind::FuncId && op.Type1() == VMT_INT) {
            int32_t id = VM_ReadI32(operand);
            out_.functions.push_back({at, NameOfFunction(id), id, 0});
        } else if ((info->operand == VMOperandKind::VarRef && !(op.Opcode() == VMOP_POP && op.Type1() == VMT_IMM)) ||
                   (info->operand == VMOperandKind::Constant && op.Opcode() == VMOP_PUSH && op.Type1() == VMT_VAR)) {
            uint32_t ref = VM_ReadU32(operand);
            // A scope that is taken from the stack is not known here and is recorded as 0, the
            // same as for source lines.
            int32_t scope = (ref & VMREF_SCOPE_IMMEDIATE) ? VM_RefScope(ref, op.SImm()) : 0;
            int32_t id = int32_t(ref & VMREF_ID_MASK);
            out_.variables.push_back({at, t_.VariableName(out_.name.c_str(), scope, id), id, scope});
        } else if (info->operand == VMOperandKind::Constant && op.Type1() == VMT_STRING) {
            int32_t index = VM_ReadI32(operand);
            const char* text = t_.String(index);
            out_.strings.push_back({at, text ? text : "", index, 0});
        }
    }

    // Unlike FunctionName this searches ids of every range and returns an empty string for an
    // unknown one. If several names share the id, the first in map order is returned.
    std::string NameOfFunction(int32_t id) {
        for (const auto& [name, fid] : t_.functions)
            if (fid == id) return name;
        return std::string();
    }

    // The distance is counted in 4-byte words from the branch itself, not from the instruction
    // after it. From 8 to 20 it is 3; from 20 back to 8 it is -3, stored as 0x7FFFFD.
    void PatchBranch(uint32_t at, uint32_t target) {
        int64_t delta = (int64_t(target) - int64_t(at));
        if (delta % 4 != 0) throw Fail{"branch target is not on a word"};
        if (!VM_BranchOffsetFits(delta / 4)) throw Fail{"branch target too far"};
        uint32_t word = VM_ReadU32(out_.bytes.data() + at);
        // Only the low 23 bits are replaced. The opcode and the flags in the top nine bits must
        // survive, since they were set when the word was written.
        word = (word & 0xFF800000u) | (uint32_t(delta / 4) & 0x7FFFFFu);
        std::memcpy(out_.bytes.data() + at, &word, 4);
    }

    // Encodes one source instruction in steps: mnemonic and types, delimited operand, remaining
    // words and keys, then the instruction word and its operand. Each step removes what it uses
    // from words and keys, so anything left at the end is an error and not silently ignored.
    void Instruction(const std::string& s) {
        size_t sp = 0;
        while (sp < s.size() && !std::isspace((unsigned char)s[sp])) ++sp;
        const Mnemonic m = ParseMnemonic(s.substr(0, sp));
        const VMOpcodeInfo& info = *m.info;
        const std::string rest = Trim(s.substr(sp));
        const uint32_t at = uint32_t(out_.bytes.size());

        uint8_t t1 = info.suffixCount >= 1 ? uint8_t(m.types[0]) : 0;
        uint8_t t2 = info.suffixCount >= 2 ? uint8_t(m.types[1]) : 0;
        uint16_t imm = 0;
        std::vector<uint8_t> operand;
        bool hasOperand = (info.opcode & 0x40) != 0;

        // The quoted or $-delimited operand comes first; the words after it are keys.
        std::string head, tail = rest;
        // The operand runs from the first delimiter to the last, so the same character may occur
        // inside it: "a"b" yields a"b. The text is taken as written, without escapes.
        auto takeDelimited = [&](char d) {
            size_t a = rest.find(d), b = rest.rfind(d);
            if (a != 0 || b == a) throw Fail{std::string("expected an operand in ") + d + "..." + d};
            head = rest.substr(1, b - 1);
            tail = rest.substr(b + 1);
        };
        std::vector<std::string> words;
        std::map<std::string, std::string> keys;
        auto splitTail = [&]() {
            // A word containing '=' is a key, and a repeated key keeps its last value. Other words
            // are operands or flags and keep their order.
            for (const std::string& w : SplitWords(tail)) {
                size_t eq = w.find('=');
                if (eq != std::string::npos) keys[w.substr(0, eq)] = w.substr(eq + 1);
                else words.push_back(w);
            }
        };
        auto noMore = [&](size_t positional) {
            if (words.size() > positional) throw Fail{"unexpected '" + words[positional] + "'"};
        };
        // Removes the key as it is read, which lets the final check treat every key still present
        // as unknown.
        auto takeKey = [&](const char* k) -> std::optional<std::string> {
            auto it = keys.find(k);
            if (it == keys.end()) return std::nullopt;
            std::string v = it->second;
            keys.erase(it);
            return v;
        };
        auto flag = [&](const char* f) {
            for (size_t i = 0; i < words.size(); ++i)
                if (words[i] == f) {
                    words.erase(words.begin() + long(i));
                    return true;
                }
            return false;
        };

        // A push of type variable takes a $name$ like the variable instructions do. A pop with the
        // immediate type is a rotation and takes a number instead.
        const bool varOperand = (info.operand == VMOperandKind::VarRef && !(info.opcode == VMOP_POP && t1 == VMT_IMM)) ||
                                (info.opcode == VMOP_PUSH && t1 == VMT_VAR);
        const bool stringOperand = info.opcode == VMOP_PUSH && (t1 == VMT_STRING || t1 == VMT_DSTRING);
        if (varOperand) takeDelimited('$');
        else if (stringOperand && !rest.empty() && rest[0] == '"') takeDelimited('"');
        splitTail();

        if (varOperand) {
            // These are the scopes used when none is written; a scope= key replaces them.
            int32_t scope = VM_SCOPE_SELF;
            if (info.opcode == VMOP_PUSHLOC) scope = VM_SCOPE_LOCAL;
            if (info.opcode == VMOP_PUSHGLB) scope = VM_SCOPE_GLOBAL;
            uint32_t ref = VMREF_SCOPE_IMMEDIATE | VMREF_NO_INDEX;
            if (auto v = takeKey("scope")) {
                // With scope=stack the instruction carries no scope of its own, so the immediate
                // flag is cleared and 0 is recorded.
                if (*v == "stack") ref &= ~VMREF_SCOPE_IMMEDIATE, scope = 0;
                else scope = ParseScope(*v);
            }
            if (flag("index")) ref &= ~VMREF_NO_INDEX;
            if (flag("nocfg")) ref |= VMREF_CLEAR_CONFIGURABLE;
            int32_t id;
            // Must be read before takeKey, which erases the key.
            const bool fixedId = keys.count("id") != 0;
            if (auto v = takeKey("id")) {
                // A given id is used as it is, and the name is then only recorded, not entered in
                // a table. This is how a variable with no usable name can be written.
                id = int32_t(NeedInt(*v, 0, VMREF_ID_MASK, "variable id"));
            } else {
                id = VariableId(head, scope);
            }
            // Instance scopes are stored as the distance from VM_FIRST_INSTANCE_ID with a flag to
            // mark them, so the fifth id after the first is stored as 5. Other immediate scopes
            // are stored as a signed 16-bit value.
            if (scope >= VM_FIRST_INSTANCE_ID) {
                if (scope - VM_FIRST_INSTANCE_ID > 0x7FFF) throw Fail{"instance scope too large"};
                ref |= VMREF_SCOPE_INSTANCE;
                imm = uint16_t(scope - VM_FIRST_INSTANCE_ID);
            } else if (ref & VMREF_SCOPE_IMMEDIATE) {
                if (scope < INT16_MIN || scope > INT16_MAX) throw Fail{"scope out of range"};
                imm = uint16_t(int16_t(scope));
            }
            ref |= uint32_t(id) & VMREF_ID_MASK;
            PutU32(operand, ref);
            out_.variables.push_back({at, head, id, (ref & VMREF_SCOPE_IMMEDIATE) ? scope : 0, fixedId});
            noMore(0);
        } else if (info.opcode == VMOP_PUSH || info.opcode == VMOP_BREAK) {
            // Break is encoded with the immediate type, so its number goes into the instruction
            // word and not into an operand.
            if (info.opcode == VMOP_BREAK) t1 = VMT_IMM;
            if (stringOperand) {
                std::string text = head;
                // The form @name stands for text defined by an earlier .string line. It is the way
                // to write strings that need escapes, such as a line break, which quoted operands
                // do not decode.
                if (words.size() == 1 && words[0].size() > 1 && words[0][0] == '@') {
                    auto it = t_.namedStrings.find(words[0].substr(1));
                    if (it == t_.namedStrings.end()) throw Fail{"unknown string " + words[0]};
                    text = it->second;
                    words.clear();
                } else if (rest.empty() || rest[0] != '"') {
                    throw Fail{"expected a quoted string"};
                }
                int32_t index = t1 == VMT_STRING ? t_.InternString(text) : t_.InternDebugString(text);
                PutU32(operand, uint32_t(index));
                // Only ordinary strings are listed as references; debug strings have their own
                // table and are not.
                if (t1 == VMT_STRING) out_.strings.push_back({at, text, index, 0});
                noMore(0);
            } else {
                ConstantOperand(t1, words, operand, imm);
            }
        } else if (info.opcode == VMOP_POP && t1 == VMT_IMM) {
            if (words.size() != 1) throw Fail{"rotation needs its immediate"};
            // The range covers both signed and unsigned spellings of 16 bits: -1 and 65535 give
            // the same immediate.
            imm = uint16_t(NeedInt(words[0], INT16_MIN, 0xFFFF, "immediate"));
            words.clear();
        } else if (info.operand == VMOperandKind::FuncId) {
            if (words.size() != 1) throw Fail{"call needs a function"};
            int32_t id;
            std::string name;
            // A number is tried first and taken as the id itself, and the name is then looked up
            // only for the record.
            if (auto v = ParseInt(words[0])) {
                if (*v < INT32_MIN || *v > INT32_MAX) throw Fail{"bad function id"};
                id = int32_t(*v);
                name = NameOfFunction(id);
            } else {
                auto it = t_.functions.find(words[0]);
                // When the tables say that functions go by name, an unregistered name is accepted
                // with id -1. The name recorded in out_.functions is then what identifies the
                // call.
                if (it != t_.functions.end()) id = it->second;
                else if (t_.functionsByName) id = -1;
                else throw Fail{"unknown function '" + words[0] + "'"};
                name = words[0];
            }
            words.clear();
            if (t1 != VMT_INT) throw Fail{"call with a function id takes type .i"};
            PutU32(operand, uint32_t(id));
            out_.functions.push_back({at, name, id, 0});
            imm = ArgCount(takeKey("argc"));
        } else {
            switch (info.imm) {
                case VMImmKind::Mode: {
                    // The mode sits in bits 8 to 11 of the immediate, so mode=3 gives 0x300.
                    if (auto v = takeKey("mode")) imm = uint16_t(NeedInt(*v, 0, 15, "mode") << 8);
                    if (info.opcode == VMOP_SHR && flag("unsigned")) imm |= VM_SHR_UNSIGNED;
                    break;
                }
                case VMImmKind::Compare: {
                    auto v = takeKey("kind");
                    // The kind may be written as a key or as the first plain word. If both are
                    // missing the immediate stays 0, which is the kind "none".
                    if (!v && !words.empty()) {
                        v = words[0];
                        words.erase(words.begin());
                    }
                    if (v) imm = uint16_t(ParseCompareKind(*v) << 8);
                    break;
                }
                case VMImmKind::Scope: {
                    auto v = takeKey("scope");
                    imm = uint16_t(int16_t(v ? ParseScope(*v) : VM_SCOPE_SELF));
                    break;
                }
                case VMImmKind::ArgCount: imm = ArgCount(takeKey("argc")); break;
                case VMImmKind::Value:
                case VMImmKind::Dup:
                    if (words.size() != 1) throw Fail{"expected the immediate"};
                    imm = uint16_t(NeedInt(words[0], INT16_MIN, 0xFFFF, "immediate"));
                    words.clear();
                    break;
                // A branch has a word layout of its own, with the distance in place of types and
                // immediate. It therefore writes its word here and returns before the general
                // encoding below.
                case VMImmKind::Branch: {
                    bool object = info.opcode == VMOP_PUSHENV && flag("object");
                    bool leave = info.opcode == VMOP_POPENV && flag("leave");
                    uint32_t word = VM_MakeBranchWord(info.opcode, 0, object);
                    if (leave) word |= uint32_t(VM_POPENV_LEAVE) << 16;
                    // The word is written first with distance 0, because PatchBranch changes it in
                    // place, either at once or from Finish.
                    PutU32(out_.bytes, word);
                    if (words.size() == 1) {
                        // A number is an absolute byte offset in the code, not a distance;
                        // anything else is a label that may still be undefined.
                        if (auto v = ParseInt(words[0])) {
                            if (*v < 0 || *v > UINT32_MAX) throw Fail{"bad branch target"};
                            PatchBranch(at, uint32_t(*v));
                        } else {
                            fixups_.push_back({at, words[0], line_});
                        }
                    } else if (!leave || !words.empty()) {
                        throw Fail{"branch needs one target"};
                    }
                    if (!keys.empty()) throw Fail{"unexpected '" + keys.begin()->first + "='"};
                    return;
                }
                default: break;
            }
            // Replaces the whole 16-bit immediate, including what a mode, kind, scope or argument
            // count set above.
            if (auto v = takeKey("imm")) imm = uint16_t(NeedInt(*v, INT16_MIN, 0xFFFF, "immediate"));
            noMore(0);
        }
        if (!keys.empty()) throw Fail{"unexpected '" + keys.begin()->first + "='"};
        noMore(0);

        uint32_t word = VM_MakeWord(info.opcode, t1, t2, imm);
        if (!hasOperand) operand.clear();
        // Catches a type whose encoded size differs from what was built above; writing it would
        // put every later instruction out of step.
        if (hasOperand && operand.size() != size_t(VM_OperandSize(t1))) throw Fail{"operand does not fit its type"};
        PutU32(out_.bytes, word);
        out_.bytes.insert(out_.bytes.end(), operand.begin(), operand.end());
    }

    // A missing count means 0 arguments.
    static uint16_t ArgCount(const std::optional<std::string>& v) {
        return v ? uint16_t(NeedInt(*v, 0, 0xFFFF, "argument count")) : 0;
    }

    // Appends the constant's bytes to operand, or sets imm for the immediate type. It clears the
    // words it used, so the caller's check for leftovers passes.
    void ConstantOperand(uint8_t type, std::vector<std::string>& words, std::vector<uint8_t>& operand, uint16_t& imm) {
        const bool none = type == VMT_NONE || type == VMT_UNDEF || (type >= 10 && type <= 14);
        if (none) {
            if (!words.empty()) throw Fail{"this type takes no operand"};
            return;
        }
        if (words.size() != 1) throw Fail{"expected one constant"};
        // Names become number text first, so a named constant goes through the same parsing and
        // range checks as a written one.
        const std::string w = NamedConstant(type, words[0]);
        words.clear();
        switch (type) {
            case VMT_DOUBLE: {
                auto v = ParseReal(w);
                if (!v) throw Fail{"bad number '" + w + "'"};
                PutBytes(operand, &*v, 8);
                break;
            }
            case VMT_FLOAT: {
                auto v = ParseReal(w);
                if (!v) throw Fail{"bad number '" + w + "'"};
                float f = float(*v);
                PutBytes(operand, &f, 4);
                break;
            }
            // Accepts signed and unsigned spellings of the same four bytes, so -1 and 0xFFFFFFFF
            // are equal here.
            case VMT_INT: PutU32(operand, uint32_t(NeedInt(w, INT32_MIN, UINT32_MAX, "int32"))); break;
            case VMT_LONG: {
                int64_t v = NeedInt(w, INT64_MIN, INT64_MAX, "int64");
                PutBytes(operand, &v, 8);
                break;
            }
            case VMT_BOOL: {
                // A boolean fills a whole 32-bit operand, and a number other than 0 or 1 is stored
                // unchanged.
                uint32_t v = w == "true" ? 1 : w == "false" ? 0 : uint32_t(NeedInt(w, INT32_MIN, UINT32_MAX, "bool"));
                PutU32(operand, v);
                break;
            }
            case VMT_IMM: imm = uint16_t(NeedInt(w, INT16_MIN, 0xFFFF, "immediate")); break;
            default: throw Fail{"this type takes no constant"};
        }
    }

    // A name the tables' constants know, as the number text its operand type takes; anything else as written.
    std::string NamedConstant(uint8_t type, const std::string& w) const {
        if (!t_.constant || w.empty() || !(std::isalpha((unsigned char)w[0]) || w[0] == '_')) return w;
        // The two literals keep their meaning even if the constants contain the same names.
        if (type == VMT_BOOL && (w == "true" || w == "false")) return w;
        double v = 0;
        if (!t_.constant(w, &v)) return w;
        char text[64];
        if (type == VMT_DOUBLE || type == VMT_FLOAT) {
            // Seventeen significant digits are enough for a double to be read back with the same
            // value.
            snprintf(text, sizeof text, "%.17g", v);
        } else {
            // The size test must come before the cast, as converting a double outside the int64
            // range is undefined. Written as a negated comparison, it also refuses NaN.
            if (!(std::fabs(v) < 9.2e18) || v != double(int64_t(v))) throw Fail{"constant " + w + " is not a whole number"};
            snprintf(text, sizeof text, "%lld", (long long)v);
        }
        return text;
    }

    // Built-in names win over the scope's table, so a built-in cannot be hidden by a global or
    // local of the same name. Any other name gets a slot in its scope's table, created on first
    // use.
    int32_t VariableId(const std::string& name, int32_t scope) {
        // These are the texts shown for a variable whose name is not known. Making a slot for one
        // would point the code at a new variable, so the id has to be written out.
        if (name.empty() || name == "unknown" || name == "<unknown variable>")
            throw Fail{"variable '" + name + "' needs id="};
        auto b = t_.builtinVariables.find(name);
        if (b != t_.builtinVariables.end()) return b->second;
        if (scope == VM_SCOPE_GLOBAL) return VM_FUNC_SCRIPT_BASE + t_.GlobalSlot(name);
        if (scope == VM_SCOPE_LOCAL || scope == VM_SCOPE_ENCLOSING_LOCALS)
            return VM_FUNC_SCRIPT_BASE + t_.LocalSlot(out_.name, name);
        return VM_FUNC_SCRIPT_BASE + t_.InstanceSlot(name);
    }
};

}  // namespace

// The code name, argument word and local count are not cleared, so values set by the caller hold
// unless a directive replaces them. On failure the output and tables keep what was added up to the
// bad line.
bool Assemble(const std::string& source, SymbolTables& tables, AssembledCode& out, std::string* error) {
    out.bytes.clear();
    out.strings.clear();
    out.variables.clear();
    out.functions.clear();
    Assembler a(tables, out);
    try {
        size_t start = 0;
        int lineNo = 1;
        // Using <= lets a last line without a newline be handled like the others. After a final
        // newline one empty line is read, which does nothing.
        while (start <= source.size()) {
            size_t end = source.find('\n', start);
            if (end == std::string::npos) end = source.size();
            std::string line = source.substr(start, end - start);
            // Files with CRLF line ends leave a carriage return here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            a.Line(line, lineNo++);
            start = end + 1;
        }
        a.Finish();
    } catch (const Fail& f) {
        if (error) *error = "line " + std::to_string(a.line_) + ": " + f.message;
        return false;
    }
    return true;
}

std::string Disassemble(const std::string& codeName, const uint8_t* code, uint32_t size, SymbolTables& tables) {
    std::string all, line;
    uint32_t offset = 0;
    while (offset < size) {
        // The formatter returns the offset of the next instruction, which drives the loop.
        offset = VM_FormatInstruction(line, codeName.c_str(), code, size, offset, &tables);
        all += line;
    }
    return all;
}

// ---------------------------------------------------------------- unit file
//
// "QDBC", u32 version 1, then: code name, u32 argument word, u32 locals, u32 code length and the
// code, then the tables as counted lists of strings (strings, debug strings, globals, instance
// variables, the locals of the code name) and counted name/value pairs (built-in variables,
// functions). A string is u32 length and its bytes. Little-endian.

namespace {

void PutString(std::vector<uint8_t>& b, const std::string& s) {
    PutU32(b, uint32_t(s.size()));
    PutBytes(b, s.data(), s.size());
}
void PutList(std::vector<uint8_t>& b, const std::vector<std::string>& list) {
    PutU32(b, uint32_t(list.size()));
    for (const std::string& s : list) PutString(b, s);
}
// The map is sorted by name, so equal tables give equal bytes whatever order the names were added
// in.
void PutPairs(std::vector<uint8_t>& b, const std::map<std::string, int32_t>& pairs) {
    PutU32(b, uint32_t(pairs.size()));
    for (const auto& [name, value] : pairs) {
        PutString(b, name);
        PutU32(b, uint32_t(value));
    }
}

// A cursor over the file bytes. Each read checks what is left before it advances, and moves p and
// left together, so a short file ends in a Fail and not in a read past the end.
struct Reader {
    const uint8_t* p;
    size_t left;
    uint32_t U32() {
        if (left < 4) throw Fail{"unit file is cut short"};
        uint32_t v = VM_ReadU32(p);
        p += 4;
        left -= 4;
        return v;
    }
    std::string Bytes(size_t n) {
        if (left < n) throw Fail{"unit file is cut short"};
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return s;
    }
    std::string Str() { return Bytes(U32()); }
    std::vector<std::string> List() {
        uint32_t n = U32();
        // Each string needs at least the four bytes of its length, so a larger count cannot be
        // true. With 10 bytes left, at most 2 entries are accepted, and a corrupt count fails
        // before the loop.
        if (n > left / 4) throw Fail{"unit file list count too large"};
        std::vector<std::string> out;
        for (uint32_t i = 0; i < n; ++i) out.push_back(Str());
        return out;
    }
    std::map<std::string, int32_t> Pairs() {
        uint32_t n = U32();
        // The same test for pairs, whose smallest size is eight bytes: a name length and a value.
        if (n > left / 8) throw Fail{"unit file list count too large"};
        std::map<std::string, int32_t> out;
        for (uint32_t i = 0; i < n; ++i) {
            std::string name = Str();
            out[name] = int32_t(U32());
        }
        return out;
    }
};

}  // namespace

// Writes the fields in the order ReadUnit expects, so the two must change together. The recorded
// references and named strings are not stored.
std::vector<uint8_t> WriteUnit(const AssembledCode& code, const SymbolTables& tables) {
    std::vector<uint8_t> b;
    PutBytes(b, "QDBC", 4);
    PutU32(b, 1);
    PutString(b, code.name);
    PutU32(b, code.argumentWord);
    PutU32(b, code.locals);
    PutU32(b, uint32_t(code.bytes.size()));
    PutBytes(b, code.bytes.data(), code.bytes.size());
    PutList(b, tables.strings);
    PutList(b, tables.debugStrings);
    PutList(b, tables.globals);
    PutList(b, tables.instanceVars);
    // Only the locals of this code body are written. A body without a table gets an empty list, so
    // the reader still finds one in that place.
    auto it = tables.locals.find(code.name);
    PutList(b, it != tables.locals.end() ? it->second : std::vector<std::string>());
    PutPairs(b, tables.builtinVariables);
    PutPairs(b, tables.functions);
    return b;
}

// Replaces both code and tables. The lists of string, variable and function references are not in
// the file, so they are not filled in here.
bool ReadUnit(const uint8_t* data, size_t size, AssembledCode& code, SymbolTables& tables, std::string* error) {
    try {
        Reader r{data, size};
        if (r.Bytes(4) != "QDBC") throw Fail{"not a bytecode unit file"};
        if (r.U32() != 1) throw Fail{"unsupported unit file version"};
        // The marker and version are checked first, so a file of another kind leaves the caller's
        // objects as they were. A failure after this point leaves them partly filled.
        code = AssembledCode{};
        code.name = r.Str();
        code.argumentWord = uint16_t(r.U32());
        code.locals = uint16_t(r.U32());
        std::string bytes = r.Str();
        code.bytes.assign(bytes.begin(), bytes.end());
        tables = SymbolTables{};
        tables.strings = r.List();
        tables.debugStrings = r.List();
        tables.globals = r.List();
        tables.instanceVars = r.List();
        tables.locals[code.name] = r.List();
        tables.builtinVariables = r.Pairs();
        tables.functions = r.Pairs();
        // Bytes left over mean that the layout was not the expected one, even though every field
        // could be read.
        if (r.left != 0) throw Fail{"unit file has trailing bytes"};
    } catch (const Fail& f) {
        if (error) *error = f.message;
        return false;
    }
    return true;
}

}  // namespace bytecode
