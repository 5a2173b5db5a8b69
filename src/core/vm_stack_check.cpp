// The check a code entry passes before it first runs: no instruction takes a value cell, a string handle
// or a with-environment's record from bytes its code pushed as something else. The interpreter's stack is
// untyped bytes and every handler trusts its instruction's type codes, so a damaged file could otherwise
// have a handler read a pointer out of a number (or release one it never held).
//
// The items are followed along every path from every entry to a fixed point, as the handlers take and
// push them. Where paths meet with items of other kinds at one place, that place holds "either"; where they
// meet with items of other sizes, what lies below the part they agree on is not decided. A reference is
// taken only from a place every path gave that reference: taken from "either" or from what is not decided,
// the code is refused. Numbers may be taken from anything but a reference (their bits are only numbers).
// Valid code keeps its stack the same on every path, so it never comes near either rule.
#include <vector>

#include "core/function_registry.h"
#include "core/vm_buffer.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"

namespace {

enum class Kind : uint8_t { Raw, String, Value, Env, Either };
struct Item {
    Kind kind = Kind::Raw;
    uint16_t size = 0;
    bool known = false;  // a constant the code pushed (a scope, the offsets a try hook is given)
    int32_t value = 0;
};
bool IsReference(Kind k) { return k != Kind::Raw; }

// The items on the stack, bottom first. `open`: what lies below them is not decided (paths met there with
// items of other sizes, or the code is entered there from elsewhere); else nothing does (the call's start).
struct Stack {
    std::vector<Item> items;
    bool open = false;
    bool operator==(const Stack& o) const {
        if (open != o.open || items.size() != o.items.size()) return false;
        for (size_t i = 0; i < items.size(); ++i) {
            const Item &a = items[i], &b = o.items[i];
            if (a.kind != b.kind || a.size != b.size || a.known != b.known || (a.known && a.value != b.value))
                return false;
        }
        return true;
    }
};

// The paths' items where they meet: the top part of equal sizes kept (a place of two kinds holds either),
// what lies below it undecided.
Stack Meet(const Stack& a, const Stack& b) {
    const size_t na = a.items.size(), nb = b.items.size();
    size_t k = 0;
    while (k < na && k < nb && a.items[na - 1 - k].size == b.items[nb - 1 - k].size) ++k;
    Stack r;
    r.open = a.open || b.open || k != na || k != nb;
    for (size_t i = 0; i < k; ++i) {
        Item x = a.items[na - k + i];
        const Item& y = b.items[nb - k + i];
        if (x.kind != y.kind) x.kind = Kind::Either;
        if (!y.known || x.value != y.value) x.known = false;
        r.items.push_back(x);
    }
    return r;
}

// What an instruction's take found.
enum class Fit { Ok, Clash, Stop };  // Stop: the handler reports an underflow (or its form) and the code ends

Item ItemOf(int type) {
    Item item;
    switch (type & 0xF) {
    case VMT_VAR: item.kind = Kind::Value; item.size = 16; break;
    case VMT_STRING: case VMT_DSTRING: item.kind = Kind::String; item.size = 4; break;
    default: item.size = uint16_t(VM_StackSize(type)); break;
    }
    return item;
}
Item KnownOf(int type, int32_t value) {
    Item item = ItemOf(type);
    item.known = true;
    item.value = value;
    return item;
}

// Takes a reference of that kind from the top.
Fit TakeReference(Stack& s, Kind kind, Item* out = nullptr) {
    if (s.items.empty()) return s.open ? Fit::Clash : Fit::Stop;
    if (s.items.back().kind != kind) return Fit::Clash;
    if (out) *out = s.items.back();
    s.items.pop_back();
    return Fit::Ok;
}
// Takes that many bytes as a number: anything but a reference, split or joined as the bytes fall.
Fit TakeNumber(Stack& s, int bytes, Item* out = nullptr) {
    Item taken;
    taken.size = uint16_t(bytes);
    if (!s.items.empty() && s.items.back().kind == Kind::Raw && s.items.back().size == bytes) taken = s.items.back();
    while (bytes > 0) {
        if (s.items.empty()) {
            if (!s.open) return Fit::Stop;
            break;
        }
        Item& top = s.items.back();
        if (top.kind != Kind::Raw && top.kind != Kind::Either) return Fit::Clash;
        if (top.size <= bytes) {
            bytes -= top.size;
            s.items.pop_back();
        } else {
            top.size = uint16_t(top.size - bytes);
            top.known = false;
            bytes = 0;
        }
    }
    if (out) *out = taken;
    return Fit::Ok;
}
Fit TakeType(Stack& s, int type, Item* out = nullptr) {
    const Item want = ItemOf(type);
    if (want.size == 0) return Fit::Ok;
    if (IsReference(want.kind)) return TakeReference(s, want.kind, out);
    return TakeNumber(s, want.size, out);
}
// Takes that many bytes as they lie (to move or copy them), top first: a reference goes whole or the bytes
// would cut it. Bytes from what is not decided come as one item of either kind.
Fit TakeBytes(Stack& s, int bytes, std::vector<Item>* topFirst) {
    topFirst->clear();
    while (bytes > 0) {
        if (s.items.empty()) {
            if (!s.open) return Fit::Stop;
            Item rest;
            rest.kind = Kind::Either;
            rest.size = uint16_t(bytes);
            topFirst->push_back(rest);
            return Fit::Ok;
        }
        Item& top = s.items.back();
        if (top.size <= bytes) {
            bytes -= top.size;
            topFirst->push_back(top);
            s.items.pop_back();
        } else if (top.kind == Kind::Raw || top.kind == Kind::Either) {
            Item part = top;
            part.size = uint16_t(bytes);
            part.known = false;
            top.size = uint16_t(top.size - bytes);
            top.known = false;
            topFirst->push_back(part);
            bytes = 0;
        } else {
            return Fit::Clash;
        }
    }
    return Fit::Ok;
}
void PushTopFirst(Stack& s, const std::vector<Item>& topFirst) {
    for (size_t i = topFirst.size(); i-- > 0;) s.items.push_back(topFirst[i]);
}

struct Access {
    int32_t scope = 0;
};
// What a variable access takes: the index, the scope, then for scopes -9 and -10 the object (and key).
// *stackObject: whether the scope comes from the stack as a stack-object scope the code pushed.
Fit TakeAccess(Stack& s, uint32_t word, const uint8_t* operand, Access* a, bool* stackObject) {
    const int16_t imm = int16_t(word & 0xFFFF);
    a->scope = imm;
    if (!operand) return Fit::Ok;
    const uint32_t ref = VM_ReadU32(operand);
    if (!(ref & VMREF_NO_INDEX))
        if (const Fit f = TakeType(s, VMT_INT); f != Fit::Ok) return f;
    if (ref & VMREF_SCOPE_IMMEDIATE) {
        a->scope = VM_RefScope(ref, imm);
        return Fit::Ok;
    }
    // A scope the code pushed as a constant decides the items below it; one worked out at run time names
    // an instance or object (the stack-object scopes are constants the compiler writes).
    Item scope;
    if (const Fit f = TakeType(s, VMT_INT, &scope); f != Fit::Ok) return f;
    a->scope = scope.known ? scope.value + ((ref & VMREF_SCOPE_INSTANCE) ? VM_FIRST_INSTANCE_ID : 0) : 0;
    *stackObject = a->scope == VM_SCOPE_STACK_OBJECT || a->scope == VM_SCOPE_STACK_OBJECT_KEY;
    return Fit::Ok;
}
Fit TakeStackObject(Stack& s, const Access& a) {
    if (a.scope != VM_SCOPE_STACK_OBJECT && a.scope != VM_SCOPE_STACK_OBJECT_KEY) return Fit::Ok;
    if (const Fit f = TakeReference(s, Kind::Value); f != Fit::Ok) return f;
    return a.scope == VM_SCOPE_STACK_OBJECT_KEY ? TakeReference(s, Kind::Value) : Fit::Ok;
}

struct Edge {
    int32_t offset;
    Stack stack;
};
struct Step {
    bool next = true;         // the next instruction follows
    std::vector<Edge> jumps;  // other offsets reached
};

#define QD_TAKE(expr)                                  \
    do {                                               \
        if (const Fit f_ = (expr); f_ != Fit::Ok) return f_; \
    } while (0)

// One instruction's effect on the items, as its handler has it.
Fit StepItems(int32_t offset, uint32_t word, const uint8_t* operand, int32_t tryHook, Stack& s, Step& out,
              bool* stackObject) {
    const int t1 = int((word >> 16) & 0xF), t2 = int((word >> 20) & 0xF);
    const uint16_t imm = uint16_t(word & 0xFFFF);
    const int mode = int((word >> 8) & 0xF);
    const int32_t target = offset + 4 * VMOpcode{word}.BranchOffset();
    if (!(word & VM_WORD_HAS_OPERAND)) operand = nullptr;
    const uint8_t op = uint8_t(word >> 24);
    if (op == VMOP_BREAK) return Fit::Ok;  // the debugger's checks take nothing
    switch (op & 0x1F) {
    case VMOP_PUSH & 0x1F:
        if (t1 == VMT_VAR) {
            Access a;
            QD_TAKE(TakeAccess(s, word, operand, &a, stackObject));
            QD_TAKE(TakeStackObject(s, a));
            s.items.push_back(ItemOf(VMT_VAR));
        } else if (t1 == VMT_IMM) {
            s.items.push_back(KnownOf(VMT_INT, int16_t(imm)));
        } else if ((t1 == VMT_INT || t1 == VMT_BOOL) && operand) {
            s.items.push_back(KnownOf(t1, VM_ReadI32(operand)));
        } else if (ItemOf(t1).size) {
            s.items.push_back(ItemOf(t1));
        }
        return Fit::Ok;
    case VMOP_PUSHLOC & 0x1F: case VMOP_PUSHGLB & 0x1F: case VMOP_PUSHBLTN & 0x1F:
        s.items.push_back(ItemOf(VMT_VAR));
        return Fit::Ok;
    case VMOP_PUSHI & 0x1F:
        s.items.push_back(KnownOf(VMT_INT, int16_t(imm)));
        return Fit::Ok;
    case VMOP_POP & 0x1F: {
        if (t1 == VMT_IMM) {
            // the top item moves below the n bytes under it; then the pointer moves by m bytes (below the
            // stack: what those bytes held before, undecided)
            const int size = VM_StackSize(t2);
            const int n = int(int8_t(imm & 0xFF)) * 4, m = int(int8_t(imm >> 8)) * 4;
            if (size > 0 && n > 0) {
                std::vector<Item> top, under;
                QD_TAKE(TakeBytes(s, size, &top));
                QD_TAKE(TakeBytes(s, n, &under));
                PushTopFirst(s, top);
                PushTopFirst(s, under);
            }
            if (m >= 0) {
                std::vector<Item> dropped;
                return TakeBytes(s, m, &dropped);
            }
            Item stale;
            stale.kind = Kind::Either;
            stale.size = uint16_t(-m);
            s.items.push_back(stale);
            return Fit::Ok;
        }
        if (t1 != VMT_INT && t1 != VMT_VAR) {
            out.next = false;  // malformed: the code stops there
            return Fit::Ok;
        }
        const bool valueType = t2 <= VMT_STRING && t2 != VMT_FLOAT;
        Access a;
        if (t1 == VMT_INT) {
            if (!valueType) {
                out.next = false;
                return Fit::Ok;
            }
            QD_TAKE(TakeType(s, t2));
            QD_TAKE(TakeAccess(s, word, operand, &a, stackObject));
            return TakeStackObject(s, a);
        }
        QD_TAKE(TakeAccess(s, word, operand, &a, stackObject));
        if (t2 == VMT_NONE) {
            QD_TAKE(TakeStackObject(s, a));
            s.items.push_back(ItemOf(VMT_VAR));
            return Fit::Ok;
        }
        if (t2 == VMT_UNDEF) return a.scope == VM_SCOPE_ENCLOSING_LOCALS ? Fit::Ok : TakeStackObject(s, a);
        if (!valueType) {
            out.next = false;
            return Fit::Ok;
        }
        QD_TAKE(TakeType(s, t2));
        return TakeStackObject(s, a);
    }
    case VMOP_DUP & 0x1F: {
        if ((imm & 0xFF00) && !(imm & 0x8000)) {
            if (t1 != VMT_VAR) {
                out.next = false;
                return Fit::Ok;
            }
            // the top b cells of 16 bytes move below the a cells under them
            const int a = imm & 0xF, b = (imm >> 4) & 0xF;
            if (a > 0 && b > 0) {
                std::vector<Item> top, under;
                QD_TAKE(TakeBytes(s, 16 * b, &top));
                QD_TAKE(TakeBytes(s, 16 * a, &under));
                PushTopFirst(s, top);
                PushTopFirst(s, under);
            }
            return Fit::Ok;
        }
        if (t1 > VMT_STRING) return Fit::Ok;
        // Copies: a reference of the type as itself (its holder counts the copy), numbers as bytes. A copy
        // of anything else would be a second holder of a reference that counts one.
        const Item copy = ItemOf(t1);
        const int size = VM_StackSize(t1);
        auto copies = [&](const Item& item) {
            return copy.kind == Kind::Raw ? item.kind == Kind::Raw : item.kind == copy.kind && item.size == size;
        };
        // (the items are checked as far as they go, before the stack runs out)
        auto copyable = [&](Fit f, const std::vector<Item>& items) {
            for (const Item& i : items)
                if (!copies(i)) return Fit::Clash;
            return f;
        };
        std::vector<Item> top;
        if (imm & 0x8000) {
            // one item at that depth
            std::vector<Item> over, item;
            QD_TAKE(TakeBytes(s, size * (imm & 0x7FFF), &over));
            QD_TAKE(copyable(TakeBytes(s, size, &item), item));
            PushTopFirst(s, item);
            PushTopFirst(s, over);
            PushTopFirst(s, item);
            return Fit::Ok;
        }
        QD_TAKE(copyable(TakeBytes(s, size * ((imm & 0x7FFF) + 1), &top), top));
        PushTopFirst(s, top);
        PushTopFirst(s, top);
        return Fit::Ok;
    }
    case VMOP_CONV & 0x1F: {
        Item from;
        QD_TAKE(TakeType(s, t1, &from));
        if (mode & 3) {
            if (mode & 1) s.items.push_back(ItemOf(VMT_BOOL));
            else out.next = false;  // no value converts to a number
            return Fit::Ok;
        }
        if (t1 > VMT_STRING || t2 > VMT_STRING) {
            out.next = false;
            return Fit::Ok;
        }
        Item to = ItemOf(t2);
        if (from.known && t1 != VMT_STRING && t2 != VMT_STRING) {
            to.known = true;
            to.value = from.value;
        }
        s.items.push_back(to);
        return Fit::Ok;
    }
    case VMOP_MUL & 0x1F: case VMOP_DIV & 0x1F: case VMOP_REM & 0x1F: case VMOP_MOD & 0x1F: case VMOP_ADD & 0x1F:
    case VMOP_SUB & 0x1F: case VMOP_AND & 0x1F: case VMOP_OR & 0x1F: case VMOP_XOR & 0x1F: case VMOP_SHL & 0x1F:
    case VMOP_SHR & 0x1F: {
        QD_TAKE(TakeType(s, t1));
        QD_TAKE(TakeType(s, t2));
        const uint8_t g = op & 0x1F;
        // The script-object forms never give a result: they report.
        const bool reports = ((g == (VMOP_MUL & 0x1F) || g == (VMOP_DIV & 0x1F) || g == (VMOP_SUB & 0x1F) ||
                               g == (VMOP_MOD & 0x1F)) && mode == 1) ||
                             (g == (VMOP_ADD & 0x1F) && mode >= 1) ||
                             ((g == (VMOP_AND & 0x1F) || g == (VMOP_OR & 0x1F) || g == (VMOP_XOR & 0x1F) ||
                               g == (VMOP_SHL & 0x1F) || g == (VMOP_SHR & 0x1F)) && mode != 0);
        if (reports) {
            out.next = false;
            return Fit::Ok;
        }
        if (t1 == VMT_VAR || t2 == VMT_VAR) {
            s.items.push_back(ItemOf(VMT_VAR));
            return Fit::Ok;
        }
        // Typed operands: strings give a string only when both are added or the right one is repeated by a
        // real or int on the left; a float or any other string pair reports.
        const bool sr = ItemOf(t1).kind == Kind::String, sl = ItemOf(t2).kind == Kind::String;
        if (sr || sl) {
            const bool repeat = sr && (t2 == VMT_DOUBLE || t2 == VMT_INT || t2 == VMT_IMM);
            if ((g == (VMOP_ADD & 0x1F) && sr && sl) || (g == (VMOP_MUL & 0x1F) && repeat)) s.items.push_back(ItemOf(VMT_STRING));
            else out.next = false;
        } else if (t1 == VMT_FLOAT || t2 == VMT_FLOAT) {
            out.next = false;
        } else {
            s.items.push_back(ItemOf(VM_StackSize(t1) == 8 || VM_StackSize(t2) == 8 ? VMT_DOUBLE : VMT_INT));
        }
        return Fit::Ok;
    }
    case VMOP_NEG & 0x1F: case VMOP_NOT & 0x1F: {
        if (mode == 1 || mode == 2) {
            QD_TAKE(TakeType(s, t1));
            if ((op & 0x1F) == (VMOP_NOT & 0x1F) && mode == 1) s.items.push_back(ItemOf(VMT_BOOL));
            else out.next = false;
            return Fit::Ok;
        }
        // in place: the item keeps its type (a typed string reports)
        QD_TAKE(TakeType(s, t1));
        if (ItemOf(t1).kind == Kind::String) out.next = false;
        else if (ItemOf(t1).size) s.items.push_back(ItemOf(t1));
        return Fit::Ok;
    }
    case VMOP_SET & 0x1F:
        QD_TAKE(TakeType(s, t1));
        QD_TAKE(TakeType(s, t2));
        if (mode == 11) {  // `in` on values reports
            out.next = false;
            return Fit::Ok;
        }
        s.items.push_back(ItemOf(VMT_BOOL));
        return Fit::Ok;
    case VMOP_B & 0x1F:
        out.next = false;
        out.jumps.push_back({target, s});
        return Fit::Ok;
    case VMOP_BT & 0x1F: case VMOP_BF & 0x1F:
        QD_TAKE(TakeNumber(s, 4));
        out.jumps.push_back({target, s});
        return Fit::Ok;
    case VMOP_CALL & 0x1F: {
        const int32_t argc = int32_t(imm);
        if (t1 == VMT_VAR) {
            QD_TAKE(TakeReference(s, Kind::Value));
            QD_TAKE(TakeReference(s, Kind::Value));
        } else if (t1 != VMT_INT || !operand) {
            out.next = false;
            return Fit::Ok;
        }
        Item args[2];
        for (int32_t i = 0; i < argc; ++i) QD_TAKE(TakeReference(s, Kind::Value, i < 2 ? &args[i] : nullptr));
        // A try hook's handler starts at the try's items with the thrown value on them. Compilers name the
        // handlers by constants; a handler named by a value worked out at run time is not followed, so the
        // code is refused.
        if (t1 == VMT_INT && tryHook >= 0 && VM_ReadI32(operand) == tryHook) {
            if (argc != 2 || !args[0].known || !args[1].known) return Fit::Clash;
            const int32_t handler = args[0].value != -1 ? args[0].value : args[1].value;
            if (handler != -1) {
                Stack at = s;
                at.items.push_back(ItemOf(VMT_VAR));
                out.jumps.push_back({handler, at});
            }
        }
        s.items.push_back(ItemOf(VMT_VAR));
        return Fit::Ok;
    }
    case VMOP_PUSHENV & 0x1F: {
        QD_TAKE(TakeType(s, (word & VM_PUSHENV_OBJECT) ? VMT_VAR : VMT_INT));
        Item env;
        env.kind = Kind::Env;
        env.size = uint16_t(kVMEnvRecordSize);
        s.items.push_back(env);
        out.jumps.push_back({target, s});  // no instance: straight to the popenv, the record on
        return Fit::Ok;
    }
    case VMOP_POPENV & 0x1F: {
        if (s.items.empty() || s.items.back().kind != Kind::Env) return s.items.empty() && !s.open ? Fit::Stop : Fit::Clash;
        if (((word >> 16) & 0xFF) != VM_POPENV_LEAVE) out.jumps.push_back({target, s});  // the next instance
        s.items.pop_back();
        return Fit::Ok;
    }
    case VMOP_RET & 0x1F: case VMOP_EXIT & 0x1F:
        out.next = false;
        if ((op & 0x1F) == (VMOP_RET & 0x1F) && ((word >> 16) & 0xFF) <= VMT_STRING) return TakeType(s, t1);
        return Fit::Ok;
    case VMOP_POPZ & 0x1F:
    case VMOP_BREAK & 0x1F:  // another opcode of the break's slot runs as popz
        return t1 <= VMT_STRING ? TakeType(s, t1) : Fit::Ok;
    default:
        return Fit::Ok;
    }
}
#undef QD_TAKE

}  // namespace

int32_t VM_FindStackTypeClash(const uint8_t* code, int32_t runSize, std::vector<int32_t>* stackObjectScopes) {
    // The instructions: index by word, then offset by index.
    std::vector<int32_t> indexAt(size_t(runSize / 4) + 1, -1);
    std::vector<int32_t> offsets;
    for (int32_t offset = 0; offset + 4 <= runSize; offset += VM_InstructionSize(VM_ReadU32(code + offset))) {
        indexAt[size_t(offset / 4)] = int32_t(offsets.size());
        offsets.push_back(offset);
    }
    const size_t count = offsets.size();
    int32_t id = -1;
    const int32_t tryHook = Function_Find("@@try_hook@@", &id) ? id : -1;
    std::vector<Stack> at(count);
    std::vector<bool> seen(count, false);
    // per instruction, as its items stand when last followed (at the fixed point)
    std::vector<bool> stackObject(count, false);
    std::vector<int32_t> work;
    auto reach = [&](int32_t offset, const Stack& s) {
        // (a branch to the end or outside the code ends it there)
        if (offset < 0 || offset >= runSize || (offset & 3) || indexAt[size_t(offset / 4)] < 0) return;
        const int32_t i = indexAt[size_t(offset / 4)];
        if (!seen[size_t(i)]) {
            seen[size_t(i)] = true;
            at[size_t(i)] = s;
        } else {
            Stack met = Meet(at[size_t(i)], s);
            if (met == at[size_t(i)]) return;
            at[size_t(i)] = std::move(met);
        }
        work.push_back(i);
    };
    // From the code's start with nothing on the stack, then from each instruction no path reached (a
    // function's body the code jumps over, what follows an instruction that reports), as a call enters
    // there. A call entered later in a path has fewer items than the path gives, never others: what it
    // lacks is a stack underflow, which the interpreter reports. (Try hooks' handlers are followed from
    // their hooks.)
    for (size_t root = 0; root < count; ++root) {
        if (seen[root]) continue;
        reach(offsets[root], Stack{});
        while (!work.empty()) {
            const int32_t i = work.back();
            work.pop_back();
            const int32_t offset = offsets[size_t(i)];
            const uint32_t word = VM_ReadU32(code + offset);
            Stack s = at[size_t(i)];
            Step step;
            bool scope = false;
            const Fit fit = StepItems(offset, word, code + offset + 4, tryHook, s, step, &scope);
            stackObject[size_t(i)] = scope;
            if (fit == Fit::Clash) return offset;
            if (fit == Fit::Stop) continue;
            if (step.next) reach(offset + VM_InstructionSize(word), s);
            for (const Edge& e : step.jumps) reach(e.offset, e.stack);
        }
    }
    if (stackObjectScopes)
        for (size_t i = 0; i < count; ++i)
            if (stackObject[i]) stackObjectScopes->push_back(offsets[i]);
    return -1;
}
