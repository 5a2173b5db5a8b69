// The check a code entry passes before it first runs: no instruction takes a value cell, a string handle
// or a with-environment's record from bytes its code pushed as something else. The interpreter's stack is
// untyped bytes and every handler trusts its instruction's type codes, so a damaged file could otherwise
// have a handler read a pointer out of a number (or release one it never held).
//
// The items are followed along every path from every entry to a fixed point, as the handlers take and
// push them (VM_StepStack). Where paths meet with items of other kinds at one place, that place holds
// "either"; where they meet with items of other sizes, what lies below the part they agree on is not
// decided. A reference is taken only from a place every path gave that reference: taken from "either" or
// from what is not decided, the code is refused. Numbers may be taken from anything but a reference (their
// bits are only numbers). Valid code keeps its stack the same on every path, so it never comes near either rule.
#include <vector>

#include "core/function_registry.h"
#include "core/vm_buffer.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack_effect.h"

namespace {

struct Item {
    VMItemKind kind = VMItemKind::Raw;
    uint16_t size = 0;
    bool known = false;  // a constant the code pushed (a scope, the offsets a try hook is given)
    int32_t value = 0;
};
bool IsNumberOrEither(VMItemKind k) { return k == VMItemKind::Raw || k == VMItemKind::Either; }

// The items on the stack, bottom first. `open`: what lies below them is not decided (paths met there with
// items of other sizes, or the code is entered there from elsewhere); else nothing does (the call's start).
// A take that finds an item of another kind clashes; one that runs out of a stack that is not open stops
// the code there (the handler reports the underflow).
struct Stack {
    using Item = ::Item;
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

    static Item Make(VMItemShape shape, bool known, int32_t value) { return {shape.kind, shape.size, known, value}; }
    static VMItemKind KindOf(const Item& item) { return item.kind; }

    // Takes a reference of that kind from the top.
    VMFit TakeReference(VMItemKind kind, Item* out) {
        if (items.empty()) return open ? VMFit::Clash : VMFit::Stop;
        if (items.back().kind != kind) return VMFit::Clash;
        if (out) *out = items.back();
        items.pop_back();
        return VMFit::Ok;
    }
    // Takes that many bytes as a number: anything but a reference, split or joined as the bytes fall.
    VMFit TakeNumber(int bytes, Item* out) {
        Item taken;
        taken.size = uint16_t(bytes);
        if (!items.empty() && items.back().kind == VMItemKind::Raw && items.back().size == bytes) taken = items.back();
        while (bytes > 0) {
            if (items.empty()) {
                if (!open) return VMFit::Stop;
                break;
            }
            Item& top = items.back();
            if (!IsNumberOrEither(top.kind)) return VMFit::Clash;
            if (top.size <= bytes) {
                bytes -= top.size;
                items.pop_back();
            } else {
                top.size = uint16_t(top.size - bytes);
                top.known = false;
                bytes = 0;
            }
        }
        if (out) *out = taken;
        return VMFit::Ok;
    }
    // Takes that many bytes as they lie, top first: a reference goes whole or the bytes would cut it.
    // Bytes from what is not decided come as one item of either kind.
    VMFit TakeBytes(int bytes, std::vector<Item>* topFirst) {
        topFirst->clear();
        while (bytes > 0) {
            if (items.empty()) {
                if (!open) return VMFit::Stop;
                topFirst->push_back({VMItemKind::Either, uint16_t(bytes), false, 0});
                return VMFit::Ok;
            }
            Item& top = items.back();
            if (top.size <= bytes) {
                bytes -= top.size;
                topFirst->push_back(top);
                items.pop_back();
            } else if (IsNumberOrEither(top.kind)) {
                Item part = top;
                part.size = uint16_t(bytes);
                part.known = false;
                top.size = uint16_t(top.size - bytes);
                top.known = false;
                topFirst->push_back(part);
                bytes = 0;
            } else {
                return VMFit::Clash;
            }
        }
        return VMFit::Ok;
    }
    void Push(const Item& item) { items.push_back(item); }
    void PushTopFirst(const std::vector<Item>& topFirst) {
        for (size_t i = topFirst.size(); i-- > 0;) items.push_back(topFirst[i]);
    }
    // What those bytes held before is not decided.
    VMFit PushStale(int bytes) {
        items.push_back({VMItemKind::Either, uint16_t(bytes), false, 0});
        return VMFit::Ok;
    }
    // A handler named by a value worked out at run time is not followed, so the code is refused.
    static VMFit HandlerNotFollowed() { return VMFit::Clash; }
    void InputsTaken() {}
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
        if (x.kind != y.kind) x.kind = VMItemKind::Either;
        if (!y.known || x.value != y.value) x.known = false;
        r.items.push_back(x);
    }
    return r;
}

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
            VMStackStep<Stack> step;
            const VMFit fit = VM_StepStack(offset, word, code + offset + 4, tryHook, s, step);
            stackObject[size_t(i)] = step.stackObjectScope;
            if (fit == VMFit::Clash) return offset;
            if (fit == VMFit::Stop) continue;
            if (step.next) reach(offset + VM_InstructionSize(word), s);
            for (const VMStackEdge<Stack>& e : step.jumps) reach(e.offset, e.stack);
        }
    }
    if (stackObjectScopes)
        for (size_t i = 0; i < count; ++i)
            if (stackObject[i]) stackObjectScopes->push_back(offsets[i]);
    return -1;
}
