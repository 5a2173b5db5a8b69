// The items a call holds on the interpreter stack, worked out from its code, and their release when an
// error or a throw ends the call (see vm_unwind.h).
#include "core/vm_unwind.h"

#include <cstring>

#include "core/code.h"
#include "core/debugger_hooks.h"
#include "core/function_registry.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"

namespace {
using HeldItems = std::vector<VMHeldItem>;

VMHeldItem HeldOfType(int type) {
    VMHeldItem item;
    switch (type & 0xF) {
    case VMT_VAR: item.kind = VMHeldKind::Var; item.size = 16; break;
    case VMT_STRING: case VMT_DSTRING: item.kind = VMHeldKind::String; item.size = 4; break;
    default: item.size = uint8_t(VM_StackSize(type)); break;
    }
    return item;
}
VMHeldItem HeldKnown(int type, int32_t value) {
    VMHeldItem item = HeldOfType(type);
    item.known = true;
    item.value = value;
    return item;
}

bool HeldSameItems(const HeldItems& a, const HeldItems& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].size != b[i].size) return false;
    return true;
}

// Takes the top item as one of the type; false when it is of another kind or size (or missing).
bool HeldPopType(HeldItems& s, int type, VMHeldItem* out = nullptr) {
    const VMHeldItem want = HeldOfType(type);
    if (want.size == 0) return true;
    if (s.empty() || s.back().kind != want.kind || s.back().size != want.size) return false;
    if (out) *out = s.back();
    s.pop_back();
    return true;
}
bool HeldPopKind(HeldItems& s, VMHeldKind kind, VMHeldItem* out = nullptr) {
    if (s.empty() || s.back().kind != kind) return false;
    if (out) *out = s.back();
    s.pop_back();
    return true;
}
// Takes whole items making exactly that many bytes, top first.
bool HeldPopBytes(HeldItems& s, int32_t bytes, HeldItems* taken) {
    taken->clear();
    while (bytes > 0) {
        if (s.empty() || s.back().size > bytes) return false;
        bytes -= s.back().size;
        taken->push_back(s.back());
        s.pop_back();
    }
    return bytes == 0;
}
void HeldPushTopFirst(HeldItems& s, const HeldItems& topFirst) {
    for (size_t i = topFirst.size(); i-- > 0;) s.push_back(topFirst[i]);
}

// What a variable access takes: the index, the scope, then for a scope of -9 or -10 the object (and key).
// The scope is the word's or a constant the code pushed; one computed at run time is an instance or
// object (the stack-object scopes are the compiler's constants).
struct HeldAccess {
    int32_t scope = 0;
    bool stackObject = false;
};
bool HeldPopAccess(HeldItems& s, uint32_t word, const uint8_t* operand, HeldAccess* a) {
    const int16_t imm = int16_t(word & 0xFFFF);
    a->scope = imm;
    if (operand) {
        const uint32_t ref = VM_ReadU32(operand);
        if (!(ref & VMREF_NO_INDEX) && !HeldPopType(s, VMT_INT)) return false;
        if (ref & VMREF_SCOPE_IMMEDIATE) {
            a->scope = VM_RefScope(ref, imm);
        } else {
            VMHeldItem scope;
            if (!HeldPopType(s, VMT_INT, &scope)) return false;
            a->scope = scope.known ? scope.value + ((ref & VMREF_SCOPE_INSTANCE) ? VM_FIRST_INSTANCE_ID : 0) : 0;
        }
    }
    a->stackObject = a->scope == VM_SCOPE_STACK_OBJECT || a->scope == VM_SCOPE_STACK_OBJECT_KEY;
    return true;
}
bool HeldPopStackObject(HeldItems& s, const HeldAccess& a) {
    if (!a.stackObject) return true;
    if (!HeldPopKind(s, VMHeldKind::Var)) return false;
    return a.scope != VM_SCOPE_STACK_OBJECT_KEY || HeldPopKind(s, VMHeldKind::Var);
}

// The instruction word at an offset, an armed breakpoint's hidden word in its place.
uint32_t HeldWordAt(const VMBuffer* b, int32_t offset) {
    uint32_t word = VM_ReadU32(b->code + offset);
    if (word == VM_BREAK_ARMED_WORD)
        if (const VMBreakpoint* bp = VM_FindBreakpoint(b->code + offset)) word = bp->replacedWord;
    return word;
}

struct HeldEdge {
    int32_t offset;
    HeldItems items;
};
struct HeldStep {
    bool next = true;              // the next instruction follows with the items left
    std::vector<HeldEdge> jumps;   // other offsets reached, with their items
    size_t below = 0;              // items left once the instruction took its inputs
};

// One instruction's effect on the items, as its handler has it. False when the items do not fit it.
bool StepHeld(int32_t offset, uint32_t word, const uint8_t* operand, int32_t tryHook, HeldItems& s, HeldStep& out) {
    const int t1 = int((word >> 16) & 0xF), t2 = int((word >> 20) & 0xF);
    const uint16_t imm = uint16_t(word & 0xFFFF);
    const int mode = int((word >> 8) & 0xF);
    const int32_t target = offset + 4 * VMOpcode{word}.BranchOffset();
    if (!(word & VM_WORD_HAS_OPERAND)) operand = nullptr;
    out.below = s.size();
    const uint8_t op = uint8_t(word >> 24);
    if (op == VMOP_BREAK) return true;  // the debugger's checks take nothing
    auto took = [&] { out.below = s.size(); };
    switch (op & 0x1F) {
    case VMOP_PUSH & 0x1F:
        if (t1 == VMT_VAR) {
            HeldAccess a;
            if (!HeldPopAccess(s, word, operand, &a) || !HeldPopStackObject(s, a)) return false;
            took();
            s.push_back(HeldOfType(VMT_VAR));
        } else if (t1 == VMT_IMM) {
            s.push_back(HeldKnown(VMT_INT, int16_t(imm)));
        } else if ((t1 == VMT_INT || t1 == VMT_BOOL) && operand) {
            s.push_back(HeldKnown(t1, VM_ReadI32(operand)));
        } else if (t1 == VMT_DOUBLE && operand) {
            const double d = VM_ReadF64(operand);
            VMHeldItem item = HeldOfType(t1);
            item.known = d >= -1e9 && d <= 1e9 && d == double(int32_t(d));
            item.value = item.known ? int32_t(d) : 0;
            s.push_back(item);
        } else if (HeldOfType(t1).size) {
            s.push_back(HeldOfType(t1));
        }
        return true;
    case VMOP_PUSHLOC & 0x1F: case VMOP_PUSHGLB & 0x1F: case VMOP_PUSHBLTN & 0x1F:
        s.push_back(HeldOfType(VMT_VAR));
        return true;
    case VMOP_PUSHI & 0x1F:
        s.push_back(HeldKnown(VMT_INT, int16_t(imm)));
        return true;
    case VMOP_POP & 0x1F: {
        if (t1 == VMT_IMM) {
            // the top item moves below the n bytes under it; then m bytes go (as they are)
            const int size = VM_StackSize(t2);
            const int n = int(int8_t(imm & 0xFF)) * 4, m = int(int8_t(imm >> 8)) * 4;
            if (m < 0) return false;
            HeldItems top, under, dropped;
            if (size > 0 && n > 0) {
                if (!HeldPopBytes(s, size, &top) || !HeldPopBytes(s, n, &under)) return false;
                took();
                HeldPushTopFirst(s, top);
                HeldPushTopFirst(s, under);
            }
            if (!HeldPopBytes(s, m, &dropped)) return false;
            if (!(size > 0 && n > 0)) took();
            return true;
        }
        if (t1 != VMT_INT && t1 != VMT_VAR) {
            out.next = false;  // malformed: the code stops there
            return true;
        }
        const bool valueType = t2 <= VMT_STRING && t2 != VMT_FLOAT;
        HeldAccess a;
        if (t1 == VMT_INT) {
            if (!valueType) { out.next = false; return true; }
            if (!HeldPopType(s, t2) || !HeldPopAccess(s, word, operand, &a) || !HeldPopStackObject(s, a)) return false;
            took();
            return true;
        }
        if (!HeldPopAccess(s, word, operand, &a)) return false;
        if (t2 == VMT_NONE) {
            if (!HeldPopStackObject(s, a)) return false;
            took();
            s.push_back(HeldOfType(VMT_VAR));
            return true;
        }
        if (t2 == VMT_UNDEF) {
            if (a.scope != VM_SCOPE_ENCLOSING_LOCALS && !HeldPopStackObject(s, a)) return false;
            took();
            return true;
        }
        if (!valueType) { out.next = false; return true; }
        if (!HeldPopType(s, t2) || !HeldPopStackObject(s, a)) return false;
        took();
        return true;
    }
    case VMOP_DUP & 0x1F: {
        if ((imm & 0xFF00) && !(imm & 0x8000)) {
            if (t1 != VMT_VAR) { out.next = false; return true; }
            // the top b cells of 16 bytes move below the a cells under them
            const int a = imm & 0xF, b = (imm >> 4) & 0xF;
            if (a > 0 && b > 0) {
                HeldItems top, under;
                if (!HeldPopBytes(s, 16 * b, &top) || !HeldPopBytes(s, 16 * a, &under)) return false;
                took();
                HeldPushTopFirst(s, top);
                HeldPushTopFirst(s, under);
            }
            return true;
        }
        if (t1 > VMT_STRING) return true;
        const VMHeldItem copy = HeldOfType(t1);
        const int size = VM_StackSize(t1);
        // Each item copied must be one the type copies: a string or value cell as itself, numbers as bytes.
        auto copies = [&](const VMHeldItem& item) {
            return copy.kind == VMHeldKind::Raw ? item.kind == VMHeldKind::Raw : item.kind == copy.kind;
        };
        if (imm & 0x8000) {
            // one item at that depth
            int32_t bytes = 0;
            size_t i = s.size();
            while (i > 0 && bytes < size * (imm & 0x7FFF)) bytes += s[--i].size;
            if (bytes != size * (imm & 0x7FFF) || i == 0 || s[i - 1].size != size || !copies(s[i - 1])) return false;
            s.push_back(copy.kind == VMHeldKind::Raw ? s[i - 1] : copy);
            return true;
        }
        HeldItems top;
        const int32_t count = (imm & 0x7FFF) + 1;
        if (!HeldPopBytes(s, size * count, &top)) return false;
        for (const VMHeldItem& item : top)
            if (!copies(item) || (copy.kind != VMHeldKind::Raw && item.size != size)) return false;
        HeldPushTopFirst(s, top);
        HeldPushTopFirst(s, top);
        return true;
    }
    case VMOP_CONV & 0x1F: {
        VMHeldItem from;
        if (!HeldPopType(s, t1, &from)) return false;
        took();
        if (mode & 3) {
            if (mode & 1) s.push_back(HeldOfType(VMT_BOOL));
            else out.next = false;  // no value converts to a number
            return true;
        }
        if (t1 > VMT_STRING || t2 > VMT_STRING) { out.next = false; return true; }
        VMHeldItem to = HeldOfType(t2);
        if (from.known && t1 != VMT_STRING && t2 != VMT_STRING) {
            to.known = true;
            to.value = from.value;
        }
        s.push_back(to);
        return true;
    }
    case VMOP_MUL & 0x1F: case VMOP_DIV & 0x1F: case VMOP_REM & 0x1F: case VMOP_MOD & 0x1F: case VMOP_ADD & 0x1F:
    case VMOP_SUB & 0x1F: case VMOP_AND & 0x1F: case VMOP_OR & 0x1F: case VMOP_XOR & 0x1F: case VMOP_SHL & 0x1F:
    case VMOP_SHR & 0x1F: {
        if (!HeldPopType(s, t1) || !HeldPopType(s, t2)) return false;
        took();
        const uint8_t g = op & 0x1F;
        // The script-object forms never give a result: they report.
        const bool reports = ((g == (VMOP_MUL & 0x1F) || g == (VMOP_DIV & 0x1F) || g == (VMOP_SUB & 0x1F) ||
                               g == (VMOP_MOD & 0x1F)) && mode == 1) ||
                             (g == (VMOP_ADD & 0x1F) && mode >= 1) ||
                             ((g == (VMOP_AND & 0x1F) || g == (VMOP_OR & 0x1F) || g == (VMOP_XOR & 0x1F) ||
                               g == (VMOP_SHL & 0x1F) || g == (VMOP_SHR & 0x1F)) && mode != 0);
        if (reports) { out.next = false; return true; }
        if (t1 == VMT_VAR || t2 == VMT_VAR) s.push_back(HeldOfType(VMT_VAR));
        else if (t1 == VMT_STRING || t2 == VMT_STRING) s.push_back(HeldOfType(VMT_STRING));
        else if (VM_StackSize(t1) == 8 || VM_StackSize(t2) == 8 || t1 == VMT_FLOAT || t2 == VMT_FLOAT)
            s.push_back(HeldOfType(VMT_DOUBLE));
        else s.push_back(HeldOfType(VMT_INT));
        return true;
    }
    case VMOP_NEG & 0x1F: case VMOP_NOT & 0x1F:
        if (mode == 1 || mode == 2) {
            if (!HeldPopType(s, t1)) return false;
            took();
            if ((op & 0x1F) == (VMOP_NOT & 0x1F) && mode == 1) s.push_back(HeldOfType(VMT_BOOL));
            else out.next = false;
            return true;
        }
        // in place: the item keeps its type
        if (HeldOfType(t1).size && (s.empty() || s.back().kind != HeldOfType(t1).kind || s.back().size != HeldOfType(t1).size))
            return false;
        if (HeldOfType(t1).size) s.back().known = false;
        return true;
    case VMOP_SET & 0x1F:
        if (!HeldPopType(s, t1) || !HeldPopType(s, t2)) return false;
        took();
        if (mode == 11) { out.next = false; return true; }  // `in` on values reports
        s.push_back(HeldOfType(VMT_BOOL));
        return true;
    case VMOP_B & 0x1F:
        out.next = false;
        out.jumps.push_back({target, s});
        return true;
    case VMOP_BT & 0x1F: case VMOP_BF & 0x1F:
        if (!HeldPopKind(s, VMHeldKind::Raw)) return false;
        took();
        out.jumps.push_back({target, s});
        return true;
    case VMOP_CALL & 0x1F: {
        const int32_t argc = int32_t(imm);
        if (t1 == VMT_VAR) {
            if (!HeldPopKind(s, VMHeldKind::Var) || !HeldPopKind(s, VMHeldKind::Var)) return false;
        } else if (t1 != VMT_INT || !operand) {
            out.next = false;
            return true;
        }
        HeldItems args;
        for (int32_t i = 0; i < argc; ++i) {
            VMHeldItem arg;
            if (!HeldPopKind(s, VMHeldKind::Var, &arg)) return false;
            args.push_back(arg);
        }
        took();
        // A try hook's handler starts at the try's stack with the thrown value on it.
        if (t1 == VMT_INT && tryHook >= 0 && VM_ReadI32(operand) == tryHook && argc == 2 && args[0].known &&
            args[1].known) {
            const int32_t handler = args[0].value != -1 ? args[0].value : args[1].value;
            if (handler != -1) {
                HeldItems at = s;
                at.push_back(HeldOfType(VMT_VAR));
                out.jumps.push_back({handler, at});
            }
        }
        s.push_back(HeldOfType(VMT_VAR));
        return true;
    }
    case VMOP_PUSHENV & 0x1F: {
        if (!HeldPopType(s, (word & VM_PUSHENV_OBJECT) ? VMT_VAR : VMT_INT)) return false;
        took();
        VMHeldItem env;
        env.kind = VMHeldKind::Env;
        env.size = uint8_t(kVMEnvRecordSize);
        s.push_back(env);
        out.jumps.push_back({target, s});  // no instance: straight to the popenv, the record on
        return true;
    }
    case VMOP_POPENV & 0x1F:
        if (s.empty() || s.back().kind != VMHeldKind::Env) return false;
        if (((word >> 16) & 0xFF) != VM_POPENV_LEAVE) out.jumps.push_back({target, s});  // the next instance
        s.pop_back();
        took();
        return true;
    case VMOP_RET & 0x1F: case VMOP_EXIT & 0x1F:
        if ((op & 0x1F) == (VMOP_RET & 0x1F) && ((word >> 16) & 0xFF) <= VMT_STRING && !HeldPopType(s, t1)) return false;
        took();
        out.next = false;
        return true;
    case VMOP_POPZ & 0x1F:
    case VMOP_BREAK & 0x1F:  // another opcode of the break's slot runs as popz
        if (t1 <= VMT_STRING && !HeldPopType(s, t1)) return false;
        took();
        return true;
    default:
        return true;
    }
}

// The fixed point of the items at every instruction reached from the entry.
class HeldFlow {
public:
    explicit HeldFlow(const VMBuffer* b) : b_(b), items_(size_t(b->count) + 1), state_(size_t(b->count) + 1, kUnseen) {
        int32_t id = -1;
        tryHook_ = Function_Find("@@try_hook@@", &id) ? id : -1;
    }

    bool Run(int32_t start) {
        const int32_t idx = b_->IndexAt(start);
        if (idx < 0) return false;
        Reach(start, HeldItems{});
        Drain();
        return true;
    }

    // From every place a call may enter the code: its start, then each instruction no path reached so
    // far (a function's body the code jumps over), each with nothing on the stack. An entry later in a
    // path than those has fewer items than the path gives, never more (what it lacks is a stack underflow).
    void RunFromEveryEntry() {
        for (int32_t word = 0; word < (b_->runSize >> 2); ++word) {
            const int32_t i = b_->wordMap[word];
            if (i < 0 || i >= b_->count || state_[size_t(i)] != kUnseen) continue;
            Reach(word << 2, HeldItems{});
            Drain();
        }
    }

    bool Known(int32_t index) const { return state_[size_t(index)] == kKnown; }
    const HeldItems& ItemsOf(int32_t index) const { return items_[size_t(index)]; }
    int32_t TryHook() const { return tryHook_; }

    bool At(int32_t offset, HeldItems* out) const {
        const int32_t i = b_->IndexAt(offset);
        if (i < 0 || state_[size_t(i)] != kKnown) return false;
        *out = items_[size_t(i)];
        return true;
    }

private:
    void Drain() {
        while (!work_.empty()) {
            const int32_t offset = work_.back();
            work_.pop_back();
            const int32_t i = b_->IndexAt(offset);
            if (i >= b_->count) continue;
            const uint32_t word = HeldWordAt(b_, offset);
            const int32_t next = offset + VM_InstructionSize(word);
            if (state_[size_t(i)] == kUndecided) {
                // What follows is undecided too (the handler a try hook names is then not found).
                const uint8_t g = uint8_t(word >> 24) & 0x1F;
                const uint8_t op = uint8_t(word >> 24);
                const int32_t target = offset + 4 * VMOpcode{word}.BranchOffset();
                const bool branches = op != VMOP_BREAK && (g == (VMOP_B & 0x1F) || g == (VMOP_BT & 0x1F) ||
                                                           g == (VMOP_BF & 0x1F) || g == (VMOP_PUSHENV & 0x1F) ||
                                                           g == (VMOP_POPENV & 0x1F));
                const bool ends = op != VMOP_BREAK && (g == (VMOP_B & 0x1F) || g == (VMOP_RET & 0x1F) ||
                                                       g == (VMOP_EXIT & 0x1F));
                if (branches) Undecide(target);
                if (!ends) Undecide(next);
                // and so is a handler the instruction named while it was decided
                HeldItems s = items_[size_t(i)];
                HeldStep step;
                if (StepHeld(offset, word, b_->code + offset + 4, tryHook_, s, step))
                    for (const HeldEdge& e : step.jumps) Undecide(e.offset);
                continue;
            }
            HeldItems s = items_[size_t(i)];
            HeldStep step;
            if (!StepHeld(offset, word, b_->code + offset + 4, tryHook_, s, step)) {
                Undecide(next);
                for (const HeldEdge& e : step.jumps) Undecide(e.offset);
                continue;
            }
            if (step.next) Reach(next, s);
            for (HeldEdge& e : step.jumps) Reach(e.offset, e.items);
        }
    }

    enum : uint8_t { kUnseen, kKnown, kUndecided };
    void Reach(int32_t offset, const HeldItems& s) {
        const int32_t i = b_->IndexAt(offset);
        if (i < 0) return;  // a branch outside the code stops the code there
        uint8_t& st = state_[size_t(i)];
        if (st == kUnseen) {
            st = kKnown;
            items_[size_t(i)] = s;
            work_.push_back(offset);
        } else if (st == kKnown && !HeldSameItems(items_[size_t(i)], s)) {
            st = kUndecided;
            work_.push_back(offset);
        }
    }
    void Undecide(int32_t offset) {
        const int32_t i = b_->IndexAt(offset);
        if (i < 0 || state_[size_t(i)] == kUndecided) return;
        state_[size_t(i)] = kUndecided;
        work_.push_back(offset);
    }

    const VMBuffer* b_;
    std::vector<HeldItems> items_;
    std::vector<uint8_t> state_;
    std::vector<int32_t> work_;
    int32_t tryHook_ = -1;
};

void ReleaseHeldItem(const VMHeldItem& item, uint8_t* at) {
    switch (item.kind) {
    case VMHeldKind::String:
        VMString_Release(VMCell_U32(at));
        VMCell_SetI32(at, 0);
        break;
    case VMHeldKind::Var: VMCell_ReleaseVar(at); break;
    case VMHeldKind::Env: VM_ReleaseEnvRecord(at); break;
    case VMHeldKind::Raw: break;
    }
}

// Releases the first count items (bottom first, the first right below base) that lie wholly in [lo, hi).
void ReleaseHeldItems(const HeldItems& items, size_t count, uint8_t* base, uint8_t* lo, uint8_t* hi) {
    uint8_t* at = base;
    for (size_t i = 0; i < count && i < items.size(); ++i) {
        at -= items[i].size;
        if (at >= lo && at + items[i].size <= hi) ReleaseHeldItem(items[i], at);
    }
}
}  // namespace

bool VM_HeldItemsAt(const VMBuffer* buffer, int32_t start, int32_t offset, std::vector<VMHeldItem>* items,
                    size_t* belowInputs) {
    if (!buffer || !buffer->handlers || !buffer->wordMap) return false;
    HeldFlow flow(buffer);
    if (!flow.Run(start) || !flow.At(offset, items)) return false;
    if (belowInputs) {
        *belowInputs = items->size();
        if (offset < buffer->runSize) {
            int32_t id = -1;
            const int32_t tryHook = Function_Find("@@try_hook@@", &id) ? id : -1;
            HeldItems s = *items;
            HeldStep step;
            if (!StepHeld(offset, HeldWordAt(buffer, offset), buffer->code + offset + 4, tryHook, s, step)) return false;
            *belowInputs = step.below;
        }
    }
    return true;
}

void VM_ReleaseHeld(VMExecFrame* f, uint8_t* sp, uint8_t* hi, VMHeldPoint point) {
    uint8_t* base = f->callRecord;
    if (!base || !f->buffer || !f->ccode || hi > base) hi = base;
    if (!base || !f->buffer || !f->ccode || sp >= hi) return;
    const VMBuffer* b = f->buffer;
    const int32_t start = f->ccode->startOffset;
    // The current instruction counts only when the frame is still right after it (no call entered since).
    if (point != VMHeldPoint::Resumed) {
        const int32_t at = f->currentOffset;
        if (at < 0 || at + 4 > b->runSize || b->IndexAt(at) < 0 || f->pc != at + VM_InstructionSize(HeldWordAt(b, at)))
            point = VMHeldPoint::Resumed;
    }
    HeldItems items;
    if (point == VMHeldPoint::Resumed) {
        if (VM_HeldItemsAt(b, start, f->pc, &items, nullptr)) ReleaseHeldItems(items, items.size(), base, sp, hi);
        return;
    }
    const uint32_t word = HeldWordAt(b, f->currentOffset);
    const bool call = ((word >> 24) & 0x1F) == (VMOP_CALL & 0x1F) && (word >> 24) != VMOP_BREAK;
    // Only a call throws; anything else ran to its end.
    if (point == VMHeldPoint::Thrown && !call) {
        if (VM_HeldItemsAt(b, start, f->pc, &items, nullptr)) ReleaseHeldItems(items, items.size(), base, sp, hi);
        return;
    }
    size_t below = 0;
    if (!VM_HeldItemsAt(b, start, f->currentOffset, &items, &below)) {
        // The instruction's inputs are not all there (a stack underflow, reported before it touched any):
        // every item the code decides is still where it was.
        if (point == VMHeldPoint::Failed && VM_HeldItemsAt(b, start, f->currentOffset, &items, nullptr))
            ReleaseHeldItems(items, items.size(), base, sp, hi);
        return;
    }
    // An instruction that reported an error may have taken and released some of its inputs: what lies below
    // them is certain. So is what a call leaves where its inputs were, whether it threw or reported: value
    // cells it has not released (its arguments, the object, arguments it added, a result).
    ReleaseHeldItems(items, below, base, sp, hi);
    uint8_t* inputs = base;
    for (size_t i = 0; i < below; ++i) inputs -= items[i].size;
    if (call && sp < inputs && (inputs - sp) % 16 == 0)
        for (uint8_t* cell = sp; cell < inputs && cell + 16 <= hi; cell += 16) VMCell_ReleaseVar(cell);
}

// One place's leftovers as the code decides them; a list per buffer, as a code entry has few such places.
struct VMLeftItems {
    VMLeftItems* next = nullptr;
    int32_t start = 0;
    int32_t offset = 0;
    bool decided = false;
    HeldItems items;
    size_t below = 0;
};

void VM_FreeLeftItems(VMLeftItems* list) {
    while (VMLeftItems* p = list) {
        list = p->next;
        delete p;
    }
}

bool VM_ReleaseLeft(const VMBuffer* b, int32_t start, int32_t offset, uint8_t* sp, uint8_t* base, int32_t kept) {
    if (sp >= base || !b) return false;
    // The code and its entries do not change while the buffer lives, so neither does what a place leaves.
    const VMLeftItems* left = b->leftItems;
    while (left && (left->start != start || left->offset != offset)) left = left->next;
    if (!left) {
        auto* made = new VMLeftItems;
        made->start = start;
        made->offset = offset;
        made->decided = VM_HeldItemsAt(b, start, offset, &made->items, &made->below);
        made->next = b->leftItems;
        b->leftItems = made;
        left = made;
    }
    if (!left->decided) return false;
    const HeldItems& items = left->items;
    const size_t below = left->below;
    // The items the code decides must fill the stack down to sp exactly; if they do not, they are not what
    // lies there, and nothing is let go.
    ptrdiff_t size = 0;
    for (size_t i = 0; i < below && i < items.size(); ++i) size += items[i].size;
    if (size != base - sp) return false;
    if (kept > 0 && (below == 0 || items[below - 1].kind != VMHeldKind::Var || items[below - 1].size != kept))
        return false;
    ReleaseHeldItems(items, below, base, sp + kept, base);
    return true;
}

std::vector<bool> VM_LeavesNothingBelow(const VMBuffer* b) {
    std::vector<bool> clean(size_t(b->count) + 1, false);
    HeldFlow flow(b);
    flow.RunFromEveryEntry();
    int32_t offset = 0;
    for (int32_t i = 0; i < b->count; ++i) {
        const uint32_t word = HeldWordAt(b, offset);
        if (flow.Known(i)) {
            HeldItems s = flow.ItemsOf(i);
            HeldStep step;
            clean[size_t(i)] = StepHeld(offset, word, b->code + offset + 4, flow.TryHook(), s, step) && step.below == 0;
        }
        offset += VM_InstructionSize(word);
    }
    return clean;
}
