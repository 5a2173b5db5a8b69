// What each instruction takes from the interpreter stack and pushes on it, by kind and size, as its
// handler has it: the one description both passes that follow a code entry's items read. The check a code
// entry passes before it runs (vm_stack_check.cpp) refuses damaged code; the release of what an ended call
// holds (vm_unwind.cpp) finds the items to let go. Each pass brings its own stack of items (a Stack, below):
// how it takes and pushes them, how it treats what it cannot decide. The step here says only which items
// an instruction takes, in what order, what it pushes and where control goes.
//
// A Stack gives:
//   using Item = ...;                    with fields `size`, `known` and `value` (a constant the code pushed)
//   static Item Make(VMItemShape, bool known, int32_t value);
//   static VMItemKind KindOf(const Item&);
//   VMFit TakeReference(VMItemKind, Item* out);        a string, value cell or record, whole
//   VMFit TakeNumber(int bytes, Item* out);            that many bytes as a number
//   VMFit TakeBytes(int bytes, std::vector<Item>* topFirst);   bytes as they lie, to move or copy them
//   void Push(const Item&);  void PushTopFirst(const std::vector<Item>&);
//   VMFit PushStale(int bytes);          bytes below the stack the pointer moves back over
//   static VMFit HandlerNotFollowed();   a try hook whose handler the code does not name by constants
//   void InputsTaken();                  the instruction has taken its inputs (what is left lies below them)
#pragma once
#include <cstdint>
#include <vector>

#include "core/vm_exec.h"
#include "core/vm_opcodes.h"

// Either: paths met with items of other kinds at one place (only the check's meet makes it).
enum class VMItemKind : uint8_t { Raw, String, Value, Env, Either };
struct VMItemShape {
    VMItemKind kind = VMItemKind::Raw;
    uint16_t size = 0;
};
// The item an instruction's type code names.
inline VMItemShape VM_ItemShapeOf(int type) {
    switch (type & 0xF) {
    case VMT_VAR: return {VMItemKind::Value, 16};
    case VMT_STRING: case VMT_DSTRING: return {VMItemKind::String, 4};
    default: return {VMItemKind::Raw, uint16_t(VM_StackSize(type))};
    }
}

// What an instruction's take found. Stop: the handler reports an underflow (or its form) and the code ends.
enum class VMFit : uint8_t { Ok, Clash, Stop };

template <class Stack>
struct VMStackEdge {
    int32_t offset;
    Stack stack;
    // a try's handler: the interpreter goes to the code's end when it starts no instruction (a branch
    // there reports instead)
    bool catches = false;
};
template <class Stack>
struct VMStackStep {
    bool next = true;                       // the next instruction follows
    std::vector<VMStackEdge<Stack>> jumps;  // other offsets reached, with their items
    bool stackObjectScope = false;          // an access's scope from the stack is a stack-object scope
};

namespace vm_stack_effect {

#define QD_TAKE(expr)                                              \
    do {                                                           \
        if (const VMFit f_ = (expr); f_ != VMFit::Ok) return f_;   \
    } while (0)

template <class Stack>
typename Stack::Item Of(int type) {
    return Stack::Make(VM_ItemShapeOf(type), false, 0);
}
template <class Stack>
typename Stack::Item Known(int type, int32_t value) {
    return Stack::Make(VM_ItemShapeOf(type), true, value);
}

template <class Stack>
VMFit TakeType(Stack& s, int type, typename Stack::Item* out = nullptr) {
    const VMItemShape want = VM_ItemShapeOf(type);
    if (want.size == 0) return VMFit::Ok;
    if (want.kind != VMItemKind::Raw) return s.TakeReference(want.kind, out);
    return s.TakeNumber(want.size, out);
}

// What a variable access takes: the index, the scope, then for scopes -9 and -10 the object (and key).
// A scope the code pushed as a constant decides the items below it; one worked out at run time names an
// instance or object (the stack-object scopes are constants the compiler writes). *fromStack: the scope
// comes from the stack as a stack-object scope the code pushed.
template <class Stack>
VMFit TakeAccess(Stack& s, uint32_t word, const uint8_t* operand, int32_t* scope, bool* fromStack) {
    const int16_t imm = int16_t(word & 0xFFFF);
    *scope = imm;
    if (!operand) return VMFit::Ok;
    const uint32_t ref = VM_ReadU32(operand);
    if (!(ref & VMREF_NO_INDEX)) QD_TAKE(TakeType(s, VMT_INT));
    if (ref & VMREF_SCOPE_IMMEDIATE) {
        *scope = VM_RefScope(ref, imm);
        return VMFit::Ok;
    }
    typename Stack::Item pushed;
    QD_TAKE(TakeType(s, VMT_INT, &pushed));
    *scope = pushed.known ? pushed.value + ((ref & VMREF_SCOPE_INSTANCE) ? VM_FIRST_INSTANCE_ID : 0) : 0;
    *fromStack = *scope == VM_SCOPE_STACK_OBJECT || *scope == VM_SCOPE_STACK_OBJECT_KEY;
    return VMFit::Ok;
}
template <class Stack>
VMFit TakeStackObject(Stack& s, int32_t scope) {
    if (scope != VM_SCOPE_STACK_OBJECT && scope != VM_SCOPE_STACK_OBJECT_KEY) return VMFit::Ok;
    QD_TAKE(s.TakeReference(VMItemKind::Value, nullptr));
    return scope == VM_SCOPE_STACK_OBJECT_KEY ? s.TakeReference(VMItemKind::Value, nullptr) : VMFit::Ok;
}

}  // namespace vm_stack_effect

// One instruction's effect on the items, as its handler has it. Ok: the items fit it (out says where
// control goes on); else the take that did not fit (what s then holds is of no use).
template <class Stack>
VMFit VM_StepStack(int32_t offset, uint32_t word, const uint8_t* operand, int32_t tryHook, Stack& s,
                   VMStackStep<Stack>& out) {
    using namespace vm_stack_effect;
    using Item = typename Stack::Item;
    const int t1 = int((word >> 16) & 0xF), t2 = int((word >> 20) & 0xF);
    const uint16_t imm = uint16_t(word & 0xFFFF);
    const int mode = int((word >> 8) & 0xF);
    const int32_t target = offset + 4 * VMOpcode{word}.BranchOffset();
    if (!(word & VM_WORD_HAS_OPERAND)) operand = nullptr;
    const uint8_t op = uint8_t(word >> 24);
    if (op == VMOP_BREAK) return VMFit::Ok;  // the debugger's checks take nothing
    switch (op & 0x1F) {
    case VMOP_PUSH & 0x1F:
        if (t1 == VMT_VAR) {
            int32_t scope = 0;
            QD_TAKE(TakeAccess(s, word, operand, &scope, &out.stackObjectScope));
            QD_TAKE(TakeStackObject(s, scope));
            s.InputsTaken();
            s.Push(Of<Stack>(VMT_VAR));
        } else if (t1 == VMT_IMM) {
            s.Push(Known<Stack>(VMT_INT, int16_t(imm)));
        } else if ((t1 == VMT_INT || t1 == VMT_BOOL) && operand) {
            s.Push(Known<Stack>(t1, VM_ReadI32(operand)));
        } else if (t1 == VMT_DOUBLE && operand) {
            // (a whole real may name a try's handler)
            const double d = VM_ReadF64(operand);
            const bool whole = d >= -1e9 && d <= 1e9 && d == double(int32_t(d));
            s.Push(Stack::Make(VM_ItemShapeOf(t1), whole, whole ? int32_t(d) : 0));
        } else if (VM_ItemShapeOf(t1).size) {
            s.Push(Of<Stack>(t1));
        }
        return VMFit::Ok;
    case VMOP_PUSHLOC & 0x1F: case VMOP_PUSHGLB & 0x1F: case VMOP_PUSHBLTN & 0x1F:
        s.Push(Of<Stack>(VMT_VAR));
        return VMFit::Ok;
    case VMOP_PUSHI & 0x1F:
        s.Push(Known<Stack>(VMT_INT, int16_t(imm)));
        return VMFit::Ok;
    case VMOP_POP & 0x1F: {
        if (t1 == VMT_IMM) {
            // the top item moves below the n bytes under it; then the pointer moves by m bytes (back over
            // bytes below the stack when m is negative)
            const int size = VM_StackSize(t2);
            const int n = int(int8_t(imm & 0xFF)) * 4, m = int(int8_t(imm >> 8)) * 4;
            const bool moves = size > 0 && n > 0;
            if (moves) {
                std::vector<Item> top, under;
                QD_TAKE(s.TakeBytes(size, &top));
                QD_TAKE(s.TakeBytes(n, &under));
                s.InputsTaken();
                s.PushTopFirst(top);
                s.PushTopFirst(under);
            }
            if (m < 0) return s.PushStale(-m);
            std::vector<Item> dropped;
            QD_TAKE(s.TakeBytes(m, &dropped));
            if (!moves) s.InputsTaken();
            return VMFit::Ok;
        }
        if (t1 != VMT_INT && t1 != VMT_VAR) {
            out.next = false;  // malformed: the code stops there
            return VMFit::Ok;
        }
        const bool valueType = t2 <= VMT_STRING && t2 != VMT_FLOAT;
        int32_t scope = 0;
        if (t1 == VMT_INT) {
            if (!valueType) {
                out.next = false;
                return VMFit::Ok;
            }
            QD_TAKE(TakeType(s, t2));
            QD_TAKE(TakeAccess(s, word, operand, &scope, &out.stackObjectScope));
            QD_TAKE(TakeStackObject(s, scope));
            s.InputsTaken();
            return VMFit::Ok;
        }
        QD_TAKE(TakeAccess(s, word, operand, &scope, &out.stackObjectScope));
        if (t2 == VMT_NONE) {
            QD_TAKE(TakeStackObject(s, scope));
            s.InputsTaken();
            s.Push(Of<Stack>(VMT_VAR));
            return VMFit::Ok;
        }
        if (t2 == VMT_UNDEF) {
            if (scope != VM_SCOPE_ENCLOSING_LOCALS) QD_TAKE(TakeStackObject(s, scope));
            s.InputsTaken();
            return VMFit::Ok;
        }
        if (!valueType) {
            out.next = false;
            return VMFit::Ok;
        }
        // the value lies below the variable items, the object (and key) of -9 and -10 among them
        QD_TAKE(TakeStackObject(s, scope));
        QD_TAKE(TakeType(s, t2));
        s.InputsTaken();
        return VMFit::Ok;
    }
    case VMOP_DUP & 0x1F: {
        if ((imm & 0xFF00) && !(imm & 0x8000)) {
            if (t1 != VMT_VAR) {
                out.next = false;
                return VMFit::Ok;
            }
            // the top b cells of 16 bytes move below the a cells under them
            const int a = imm & 0xF, b = (imm >> 4) & 0xF;
            if (a > 0 && b > 0) {
                std::vector<Item> top, under;
                QD_TAKE(s.TakeBytes(16 * b, &top));
                QD_TAKE(s.TakeBytes(16 * a, &under));
                s.InputsTaken();
                s.PushTopFirst(top);
                s.PushTopFirst(under);
            }
            return VMFit::Ok;
        }
        if (t1 > VMT_STRING) return VMFit::Ok;
        // Copies: a reference of the type as itself (its holder counts the copy), numbers as bytes. A copy
        // of anything else would be a second holder of a reference that counts one.
        const VMItemShape copy = VM_ItemShapeOf(t1);
        const int size = VM_StackSize(t1);
        auto copyable = [&](VMFit f, const std::vector<Item>& items) {
            // (the items are checked as far as they go, before the stack runs out)
            for (const Item& i : items) {
                const VMItemKind k = Stack::KindOf(i);
                if (copy.kind == VMItemKind::Raw ? k != VMItemKind::Raw : k != copy.kind || i.size != size)
                    return VMFit::Clash;
            }
            return f;
        };
        if (imm & 0x8000) {
            // one item at that depth
            std::vector<Item> over, item;
            QD_TAKE(s.TakeBytes(size * (imm & 0x7FFF), &over));
            QD_TAKE(copyable(s.TakeBytes(size, &item), item));
            s.PushTopFirst(item);
            s.PushTopFirst(over);
            s.PushTopFirst(item);
            return VMFit::Ok;
        }
        std::vector<Item> top;
        QD_TAKE(copyable(s.TakeBytes(size * ((imm & 0x7FFF) + 1), &top), top));
        s.PushTopFirst(top);
        s.PushTopFirst(top);
        return VMFit::Ok;
    }
    case VMOP_CONV & 0x1F: {
        Item from;
        QD_TAKE(TakeType(s, t1, &from));
        s.InputsTaken();
        if (mode & 3) {
            if (mode & 1) s.Push(Of<Stack>(VMT_BOOL));
            else out.next = false;  // no value converts to a number
            return VMFit::Ok;
        }
        if (t1 > VMT_STRING || t2 > VMT_STRING) {
            out.next = false;
            return VMFit::Ok;
        }
        const bool keeps = from.known && t1 != VMT_STRING && t2 != VMT_STRING;
        s.Push(Stack::Make(VM_ItemShapeOf(t2), keeps, keeps ? from.value : 0));
        return VMFit::Ok;
    }
    case VMOP_MUL & 0x1F: case VMOP_DIV & 0x1F: case VMOP_REM & 0x1F: case VMOP_MOD & 0x1F: case VMOP_ADD & 0x1F:
    case VMOP_SUB & 0x1F: case VMOP_AND & 0x1F: case VMOP_OR & 0x1F: case VMOP_XOR & 0x1F: case VMOP_SHL & 0x1F:
    case VMOP_SHR & 0x1F: {
        QD_TAKE(TakeType(s, t1));
        QD_TAKE(TakeType(s, t2));
        s.InputsTaken();
        const uint8_t g = op & 0x1F;
        // The script-object forms never give a result: they report.
        const bool reports = ((g == (VMOP_MUL & 0x1F) || g == (VMOP_DIV & 0x1F) || g == (VMOP_SUB & 0x1F) ||
                               g == (VMOP_MOD & 0x1F)) && mode == 1) ||
                             (g == (VMOP_ADD & 0x1F) && mode >= 1) ||
                             ((g == (VMOP_AND & 0x1F) || g == (VMOP_OR & 0x1F) || g == (VMOP_XOR & 0x1F) ||
                               g == (VMOP_SHL & 0x1F) || g == (VMOP_SHR & 0x1F)) && mode != 0);
        if (reports) {
            out.next = false;
            return VMFit::Ok;
        }
        if (t1 == VMT_VAR || t2 == VMT_VAR) {
            s.Push(Of<Stack>(VMT_VAR));
            return VMFit::Ok;
        }
        // Typed operands: strings give a string only when both are added or the right one is repeated by a
        // real or int on the left; a float or any other string pair reports.
        const bool sr = VM_ItemShapeOf(t1).kind == VMItemKind::String;
        const bool sl = VM_ItemShapeOf(t2).kind == VMItemKind::String;
        if (sr || sl) {
            const bool repeat = sr && (t2 == VMT_DOUBLE || t2 == VMT_INT || t2 == VMT_IMM);
            if ((g == (VMOP_ADD & 0x1F) && sr && sl) || (g == (VMOP_MUL & 0x1F) && repeat))
                s.Push(Of<Stack>(VMT_STRING));
            else
                out.next = false;
        } else if (t1 == VMT_FLOAT || t2 == VMT_FLOAT) {
            out.next = false;
        } else {
            s.Push(Of<Stack>(VM_StackSize(t1) == 8 || VM_StackSize(t2) == 8 ? VMT_DOUBLE : VMT_INT));
        }
        return VMFit::Ok;
    }
    case VMOP_NEG & 0x1F: case VMOP_NOT & 0x1F:
        if (mode == 1 || mode == 2) {
            QD_TAKE(TakeType(s, t1));
            s.InputsTaken();
            if ((op & 0x1F) == (VMOP_NOT & 0x1F) && mode == 1) s.Push(Of<Stack>(VMT_BOOL));
            else out.next = false;
            return VMFit::Ok;
        }
        // in place: the item keeps its type (a typed string reports); its operand stays where it was
        QD_TAKE(TakeType(s, t1));
        if (VM_ItemShapeOf(t1).kind == VMItemKind::String) out.next = false;
        else if (VM_ItemShapeOf(t1).size) s.Push(Of<Stack>(t1));
        return VMFit::Ok;
    case VMOP_SET & 0x1F:
        QD_TAKE(TakeType(s, t1));
        QD_TAKE(TakeType(s, t2));
        s.InputsTaken();
        if (mode == 11) {  // `in` on values reports
            out.next = false;
            return VMFit::Ok;
        }
        s.Push(Of<Stack>(VMT_BOOL));
        return VMFit::Ok;
    case VMOP_B & 0x1F:
        out.next = false;
        out.jumps.push_back({target, s});
        return VMFit::Ok;
    case VMOP_BT & 0x1F: case VMOP_BF & 0x1F:
        QD_TAKE(s.TakeNumber(4, nullptr));
        s.InputsTaken();
        out.jumps.push_back({target, s});
        return VMFit::Ok;
    case VMOP_CALL & 0x1F: {
        const int32_t argc = int32_t(imm);
        if (t1 == VMT_VAR) {
            QD_TAKE(s.TakeReference(VMItemKind::Value, nullptr));
            QD_TAKE(s.TakeReference(VMItemKind::Value, nullptr));
        } else if (t1 != VMT_INT || !operand) {
            out.next = false;
            return VMFit::Ok;
        }
        Item args[2];
        for (int32_t i = 0; i < argc; ++i) QD_TAKE(s.TakeReference(VMItemKind::Value, i < 2 ? &args[i] : nullptr));
        s.InputsTaken();
        // A try hook's handler starts at the try's items with the thrown value on them. Compilers name the
        // handlers by constants.
        if (t1 == VMT_INT && tryHook >= 0 && VM_ReadI32(operand) == tryHook) {
            if (argc != 2 || !args[0].known || !args[1].known) {
                QD_TAKE(Stack::HandlerNotFollowed());
            } else if (const int32_t handler = args[0].value != -1 ? args[0].value : args[1].value; handler != -1) {
                Stack at = s;
                at.Push(Of<Stack>(VMT_VAR));
                out.jumps.push_back({handler, std::move(at), true});
            }
        }
        s.Push(Of<Stack>(VMT_VAR));
        return VMFit::Ok;
    }
    case VMOP_PUSHENV & 0x1F:
        QD_TAKE(TakeType(s, (word & VM_PUSHENV_OBJECT) ? VMT_VAR : VMT_INT));
        s.InputsTaken();
        s.Push(Stack::Make({VMItemKind::Env, uint16_t(kVMEnvRecordSize)}, false, 0));
        out.jumps.push_back({target, s});  // no instance: straight to the popenv, the record on
        return VMFit::Ok;
    case VMOP_POPENV & 0x1F: {
        Item env;
        QD_TAKE(s.TakeReference(VMItemKind::Env, &env));
        if (((word >> 16) & 0xFF) != VM_POPENV_LEAVE) {  // the next instance, the record on
            Stack at = s;
            at.Push(env);
            out.jumps.push_back({target, std::move(at)});
        }
        s.InputsTaken();
        return VMFit::Ok;
    }
    case VMOP_RET & 0x1F: case VMOP_EXIT & 0x1F:
        if ((op & 0x1F) == (VMOP_RET & 0x1F) && ((word >> 16) & 0xFF) <= VMT_STRING) QD_TAKE(TakeType(s, t1));
        s.InputsTaken();
        out.next = false;
        return VMFit::Ok;
    case VMOP_POPZ & 0x1F:
    case VMOP_BREAK & 0x1F:  // another opcode of the break's slot runs as popz
        if (t1 <= VMT_STRING) QD_TAKE(TakeType(s, t1));
        s.InputsTaken();
        return VMFit::Ok;
    default:
        return VMFit::Ok;
    }
}
#undef QD_TAKE
