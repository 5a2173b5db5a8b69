// The check a code entry passes before it first runs: no instruction takes a value cell or a string
// handle from bytes its code pushed as something else. The interpreter's stack is untyped bytes and every
// handler trusts its instruction's type codes, so a damaged file could otherwise have a handler read a
// pointer out of a number (or release one it never held).
//
// Items are followed from push to take along straight runs. Where the checker cannot know what lies on
// the stack (a branch target, after an unconditional jump, after an instruction whose effect depends on
// what runs), it forgets what it knew and checks only what is pushed from there on: it never refuses code
// whose items it has not followed.
#include <vector>

#include "core/vm_buffer.h"
#include "core/vm_opcodes.h"

namespace {

// What the checker knows of an item: its bytes and whether they hold a reference.
enum class Cell : uint8_t { Scalar4, Scalar8, String, Value };

bool CellOf(int type, Cell* out) {
    switch (type) {
    case VMT_FLOAT: case VMT_INT: case VMT_BOOL: case VMT_IMM: *out = Cell::Scalar4; return true;
    case VMT_DOUBLE: case VMT_LONG: *out = Cell::Scalar8; return true;
    case VMT_STRING: case VMT_DSTRING: *out = Cell::String; return true;
    case VMT_VAR: *out = Cell::Value; return true;
    default: return false;
    }
}

bool IsReference(Cell c) { return c == Cell::String || c == Cell::Value; }

// A variable access that takes nothing from the stack: no index, the scope in the instruction, and not an
// object (and key) from the stack.
bool PlainAccess(uint32_t word, const uint8_t* operand) {
    if (!operand) return false;
    const uint32_t ref = VM_ReadU32(operand);
    if (!(ref & VMREF_NO_INDEX) || !(ref & VMREF_SCOPE_IMMEDIATE)) return false;
    if (ref & VMREF_SCOPE_INSTANCE) return true;
    const int16_t scope = int16_t(word & 0xFFFF);
    return scope != VM_SCOPE_STACK_OBJECT && scope != VM_SCOPE_STACK_OBJECT_KEY;
}

class Checker {
public:
    // False when the instruction takes a reference cell as another kind, or another kind as one.
    bool Take(int type) {
        Cell want;
        if (!CellOf(type, &want)) {
            Forget();
            return true;
        }
        return Take(want);
    }
    bool Take(Cell want) {
        if (known_.empty()) return true;  // an item from before what the checker followed
        const Cell top = known_.back();
        if (top == want) {
            known_.pop_back();
            return true;
        }
        if (IsReference(top) || IsReference(want)) return false;
        Forget();  // scalars of another size: the items below are read at other offsets from here on
        return true;
    }
    void Push(int type) {
        Cell c;
        if (CellOf(type, &c)) known_.push_back(c);
        else Forget();
    }
    void Push(Cell c) { known_.push_back(c); }
    void Forget() { known_.clear(); }
    size_t Known() const { return known_.size(); }
    Cell At(size_t fromTop) const { return known_[known_.size() - 1 - fromTop]; }

private:
    std::vector<Cell> known_;
};

// Whether the instruction keeps to what it says of its items; the checker follows its effect.
bool Step(Checker& c, uint32_t word, const uint8_t* operand) {
    const uint8_t op = uint8_t(word >> 24);
    const int t1 = int((word >> 16) & 0xF), t2 = int((word >> 20) & 0xF);
    const uint16_t imm = uint16_t(word & 0xFFFF);
    const int mode = int((word >> 8) & 0xF);
    if (op == VMOP_BREAK) {
        c.Forget();
        return true;
    }
    switch (op & 0x1F) {
    case VMOP_PUSH & 0x1F:
        if (t1 != VMT_VAR) {
            if (t1 <= VMT_DSTRING || t1 == VMT_IMM) c.Push(t1);
            return true;  // the other codes push nothing
        }
        if (PlainAccess(word, operand)) c.Push(Cell::Value);
        else c.Forget();
        return true;
    case VMOP_PUSHLOC & 0x1F: case VMOP_PUSHGLB & 0x1F: case VMOP_PUSHBLTN & 0x1F:
        if (operand && (VM_ReadU32(operand) & VMREF_NO_INDEX)) c.Push(Cell::Value);
        else c.Forget();
        return true;
    case VMOP_PUSHI & 0x1F:
        c.Push(Cell::Scalar4);
        return true;
    case VMOP_POP & 0x1F:
        if ((t1 == VMT_INT || t1 == VMT_VAR) && PlainAccess(word, operand)) {
            if (t2 == VMT_NONE || t2 == VMT_UNDEF || t2 == VMT_IMM) return true;
            return c.Take(t2);
        }
        c.Forget();
        return true;
    case VMOP_DUP & 0x1F: {
        // The plain form copies the top n + 1 items of the type; when they are not what the checker
        // followed (a copy of mixed items as bytes), it forgets.
        Cell type;
        if ((imm & 0xFF00) || !CellOf(t1, &type) || c.Known() < size_t(imm) + 1) {
            c.Forget();
            return true;
        }
        for (size_t i = 0; i <= imm; ++i)
            if (c.At(i) != type) {
                if (IsReference(c.At(i)) || IsReference(type)) return false;
                c.Forget();
                return true;
            }
        for (size_t i = 0; i <= imm; ++i) c.Push(type);
        return true;
    }
    case VMOP_CONV & 0x1F:
        if (!c.Take(t1)) return false;
        if (mode == 0) c.Push(t2);
        else c.Forget();
        return true;
    case VMOP_MUL & 0x1F: case VMOP_DIV & 0x1F: case VMOP_REM & 0x1F: case VMOP_MOD & 0x1F: case VMOP_ADD & 0x1F:
    case VMOP_SUB & 0x1F: case VMOP_AND & 0x1F: case VMOP_OR & 0x1F: case VMOP_XOR & 0x1F: case VMOP_SHL & 0x1F:
    case VMOP_SHR & 0x1F: case VMOP_SET & 0x1F: {
        // The right-hand item is on top. The result's kind follows from both: not followed. (Set's bits 11-8
        // are its comparison; the others' modes other than 0 take their items their own way.)
        const bool plain = mode == 0 || (op & 0x1F) == (VMOP_SET & 0x1F);
        const bool ok = !plain || (c.Take(t1) && c.Take(t2));
        c.Forget();
        return ok;
    }
    case VMOP_NEG & 0x1F: case VMOP_NOT & 0x1F: {
        const bool ok = c.Take(t1);
        c.Forget();
        return ok;
    }
    case VMOP_BT & 0x1F: case VMOP_BF & 0x1F:
        return c.Take(Cell::Scalar4);
    case VMOP_CALL & 0x1F: {
        // The arguments are value cells; a call of a value also takes the function and what it is called on.
        const int items = int(imm) + (t1 == VMT_VAR ? 2 : 0);
        for (int i = 0; i < items; ++i)
            if (!c.Take(Cell::Value)) return false;
        c.Push(Cell::Value);
        return true;
    }
    case VMOP_RET & 0x1F: {
        const int type = int((word >> 16) & 0xFF);
        const bool ok = type > VMT_DSTRING || c.Take(type);
        c.Forget();
        return ok;
    }
    case VMOP_POPZ & 0x1F:
        return t1 > VMT_DSTRING || c.Take(t1);
    default:  // jumps, exits, with-environments and the rest: what follows is reached from elsewhere too
        c.Forget();
        return true;
    }
}

bool IsJump(uint8_t op) {
    const int h = op & 0x1F;
    return op != VMOP_BREAK && (h == (VMOP_B & 0x1F) || h == (VMOP_BT & 0x1F) || h == (VMOP_BF & 0x1F) ||
                                h == (VMOP_PUSHENV & 0x1F) || h == (VMOP_POPENV & 0x1F));
}

}  // namespace

int32_t VM_FindStackTypeClash(const uint8_t* code, int32_t runSize) {
    // Where jumps land the items are those of every path that reaches there: forget at each.
    std::vector<bool> target(size_t(runSize / 4) + 1, false);
    for (int32_t offset = 0; offset + 4 <= runSize;) {
        const uint32_t word = VM_ReadU32(code + offset);
        if (IsJump(uint8_t(word >> 24))) {
            const int64_t to = int64_t(offset) + int64_t(VMOpcode{word}.BranchOffset()) * 4;
            if (to >= 0 && to <= runSize) target[size_t(to / 4)] = true;
        }
        offset += VM_InstructionSize(word);
    }
    Checker c;
    for (int32_t offset = 0; offset + 4 <= runSize;) {
        const uint32_t word = VM_ReadU32(code + offset);
        if (target[size_t(offset / 4)]) c.Forget();
        const uint8_t* operand = (word & VM_WORD_HAS_OPERAND) ? code + offset + 4 : nullptr;
        if (!Step(c, word, operand)) return offset;
        offset += VM_InstructionSize(word);
    }
    return -1;
}
