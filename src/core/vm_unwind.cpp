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
#include "core/vm_stack_effect.h"

namespace {
using HeldItems = std::vector<VMHeldItem>;

bool HeldSameItems(const HeldItems& a, const HeldItems& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].size != b[i].size) return false;
    return true;
}

VMItemKind KindOfHeld(VMHeldKind kind) {
    switch (kind) {
    case VMHeldKind::String: return VMItemKind::String;
    case VMHeldKind::Var: return VMItemKind::Value;
    case VMHeldKind::Env: return VMItemKind::Env;
    case VMHeldKind::Raw: break;
    }
    return VMItemKind::Raw;
}

// The items on the stack, bottom first, as the code decides them: each take must find whole items of the
// kind and size it takes, else the items are not what the code says and nothing is decided from there.
// below: how many items stay below what the instruction took.
struct HeldStack {
    using Item = VMHeldItem;
    HeldItems items;
    size_t below = 0;

    static Item Make(VMItemShape shape, bool known, int32_t value) {
        VMHeldItem item;
        switch (shape.kind) {
        case VMItemKind::String: item.kind = VMHeldKind::String; break;
        case VMItemKind::Value: item.kind = VMHeldKind::Var; break;
        case VMItemKind::Env: item.kind = VMHeldKind::Env; break;
        default: item.kind = VMHeldKind::Raw; break;
        }
        item.size = uint8_t(shape.size);
        item.known = known;
        item.value = value;
        return item;
    }
    static VMItemKind KindOf(const Item& item) { return KindOfHeld(item.kind); }

    VMFit TakeReference(VMItemKind kind, Item* out) {
        if (items.empty() || KindOf(items.back()) != kind) return VMFit::Clash;
        if (out) *out = items.back();
        items.pop_back();
        return VMFit::Ok;
    }
    VMFit TakeNumber(int bytes, Item* out) {
        if (items.empty() || items.back().kind != VMHeldKind::Raw || items.back().size != bytes) return VMFit::Clash;
        if (out) *out = items.back();
        items.pop_back();
        return VMFit::Ok;
    }
    // Whole items making exactly that many bytes, top first.
    VMFit TakeBytes(int bytes, HeldItems* topFirst) {
        topFirst->clear();
        while (bytes > 0) {
            if (items.empty() || items.back().size > bytes) return VMFit::Clash;
            bytes -= items.back().size;
            topFirst->push_back(items.back());
            items.pop_back();
        }
        return VMFit::Ok;
    }
    void Push(const Item& item) { items.push_back(item); }
    void PushTopFirst(const HeldItems& topFirst) {
        for (size_t i = topFirst.size(); i-- > 0;) items.push_back(topFirst[i]);
    }
    // What lies below the stack is not an item the code decides.
    static VMFit PushStale(int) { return VMFit::Clash; }
    // (the handler is then not found; what the code decides stays decided)
    static VMFit HandlerNotFollowed() { return VMFit::Ok; }
    void InputsTaken() { below = items.size(); }
};
using HeldStep = VMStackStep<HeldStack>;

// The instruction word at an offset, an armed breakpoint's hidden word in its place.
uint32_t HeldWordAt(const VMBuffer* b, int32_t offset) {
    uint32_t word = VM_ReadU32(b->code + offset);
    if (word == VM_BREAK_ARMED_WORD)
        if (const VMBreakpoint* bp = VM_FindBreakpoint(b->code + offset)) word = bp->replacedWord;
    return word;
}

// One instruction's effect on the items from s; false when the items do not fit it. s.below: the items
// left once it took its inputs.
bool StepHeld(int32_t offset, uint32_t word, const uint8_t* operand, int32_t tryHook, HeldStack& s, HeldStep& out) {
    s.below = s.items.size();
    return VM_StepStack(offset, word, operand, tryHook, s, out) == VMFit::Ok;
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
                HeldStack s{items_[size_t(i)]};
                HeldStep step;
                if (StepHeld(offset, word, b_->code + offset + 4, tryHook_, s, step))
                    for (const VMStackEdge<HeldStack>& e : step.jumps) Undecide(Target(e));
                continue;
            }
            HeldStack s{items_[size_t(i)]};
            HeldStep step;
            if (!StepHeld(offset, word, b_->code + offset + 4, tryHook_, s, step)) {
                Undecide(next);
                for (const VMStackEdge<HeldStack>& e : step.jumps) Undecide(Target(e));
                continue;
            }
            if (step.next) Reach(next, s.items);
            for (const VMStackEdge<HeldStack>& e : step.jumps) Reach(Target(e), e.stack.items);
        }
    }

    // Where an edge lands: a try's handler that starts no instruction sends the thrown value to the end.
    int32_t Target(const VMStackEdge<HeldStack>& e) const {
        return e.catches && b_->IndexAt(e.offset) < 0 ? b_->runSize : e.offset;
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
            HeldStack s{*items};
            HeldStep step;
            if (!StepHeld(offset, HeldWordAt(buffer, offset), buffer->code + offset + 4, tryHook, s, step)) return false;
            *belowInputs = s.below;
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
            HeldStack s{flow.ItemsOf(i)};
            HeldStep step;
            clean[size_t(i)] = StepHeld(offset, word, b->code + offset + 4, flow.TryHook(), s, step) && s.below == 0;
        }
        offset += VM_InstructionSize(word);
    }
    return clean;
}
