#include "core/vm_buffer.h"

#include "core/debugger_hooks.h"
#include "core/memory_manager.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/vm_unwind.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

VMBuffer::VMBuffer(uint8_t* code_, int32_t size_, int32_t locals_, int32_t argumentWord_, bool ownsCode_)
    : size(size_ > 0 ? size_ : 0), locals(locals_), argumentWord(argumentWord_), code(code_), ownsCode(ownsCode_) {}

VMBuffer::~VMBuffer() {
    QD_FREE(handlers);
    QD_FREE(wordMap);
    QD_FREE(stackNeeds);
    QD_FREE(stackObjectScopes);
    if (slotsBlock) QD_FREE(slotsBlock);
    else QD_FREE(slots);
    if (loopPlans)
        for (int32_t i = 0; i < count; ++i) QD_FREE(loopPlans[i]);
    QD_FREE(loopPlans);
    while (VMPureBody* p = pureBodies) {
        pureBodies = p->next;
        QD_FREE(p);
    }
    while (VMFieldBody* p = fieldBodies) {
        fieldBodies = p->next;
        QD_FREE(p);
    }
    VM_FreeLeftItems(leftItems);
    if (ownsCode) QD_FREE(code);
}

void VMBuffer::Predecode() {
    if (handlers) return;
    // Armed breakpoints hide the instructions (and their sizes) under the break word: decode what they
    // replaced, then put the break words back.
    const std::vector<uint8_t*> armed = VM_LiftArmedBreakpoints(code, size);
    PredecodeWords();
    for (uint8_t* at : armed) std::memcpy(at, &VM_BREAK_ARMED_WORD, 4);
}

bool VM_StackObjectScopeAt(const VMBuffer* b, int32_t offset) {
    return b && std::binary_search(b->stackObjectScopes, b->stackObjectScopes + b->stackObjectScopeCount, offset);
}

namespace {
// The items a variable access takes from the stack: the index, the scope, and the object (and key) of
// scopes -9 and -10 named in the word.
int32_t AccessNeed(uint32_t word, const uint8_t* operand) {
    const int16_t imm = int16_t(word & 0xFFFF);
    int32_t need = 0;
    int32_t scope = imm;
    if (operand) {
        const uint32_t ref = VM_ReadU32(operand);
        if (!(ref & VMREF_NO_INDEX)) need += 4;
        if (!(ref & VMREF_SCOPE_IMMEDIATE)) return need + 4;  // the scope's own items are checked when read
        if (ref & VMREF_SCOPE_INSTANCE) return need;
    }
    if (scope == VM_SCOPE_STACK_OBJECT) need += 16;
    if (scope == VM_SCOPE_STACK_OBJECT_KEY) need += 32;
    return need;
}
}  // namespace

int32_t VM_StackNeed(uint32_t word, const uint8_t* operand) {
    const uint8_t op = uint8_t(word >> 24);
    const int t1 = int((word >> 16) & 0xF), t2 = int((word >> 20) & 0xF);
    const uint16_t imm = uint16_t(word & 0xFFFF);
    if (!(word & VM_WORD_HAS_OPERAND)) operand = nullptr;
    if (op == VMOP_BREAK) return int16_t(imm) == -1 ? 4 : 0;  // the index check reads the top
    switch (op & 0x1F) {
    case VMOP_PUSH & 0x1F:
        return t1 == VMT_VAR ? AccessNeed(word, operand) : 0;
    case VMOP_PUSHLOC & 0x1F: case VMOP_PUSHGLB & 0x1F: case VMOP_PUSHBLTN & 0x1F: case VMOP_PUSHI & 0x1F:
        return 0;
    case VMOP_POP & 0x1F: {
        if (t1 == VMT_IMM) {
            // rotation: the top item and the n bytes below it move, then the pointer moves by m
            const int s = VM_StackSize(t2);
            const int n = int(int8_t(imm & 0xFF)) * 4, m = int(int8_t(imm >> 8)) * 4;
            return std::max(s > 0 && n > 0 ? s + n : 0, m);
        }
        if (t1 != VMT_INT && t1 != VMT_VAR) return 0;
        const int value = (t2 == VMT_NONE || t2 == VMT_UNDEF || t2 == VMT_IMM) ? 0 : VM_StackSize(t2);
        return value + AccessNeed(word, operand);
    }
    case VMOP_DUP & 0x1F: {
        if ((imm & 0xFF00) && !(imm & 0x8000)) return t1 == VMT_VAR ? 16 * ((imm & 0xF) + ((imm >> 4) & 0xF)) : 0;
        if (t1 > VMT_STRING) return 0;
        const int size = VM_StackSize(t1);
        return size * ((imm & 0x7FFF) + 1);  // the items copied, or the one at that depth
    }
    case VMOP_CONV & 0x1F: case VMOP_NEG & 0x1F: case VMOP_NOT & 0x1F:
        return VM_StackSize(t1);
    case VMOP_MUL & 0x1F: case VMOP_DIV & 0x1F: case VMOP_REM & 0x1F: case VMOP_MOD & 0x1F: case VMOP_ADD & 0x1F:
    case VMOP_SUB & 0x1F: case VMOP_AND & 0x1F: case VMOP_OR & 0x1F: case VMOP_XOR & 0x1F: case VMOP_SHL & 0x1F:
    case VMOP_SHR & 0x1F: case VMOP_SET & 0x1F:
        return VM_StackSize(t1) + VM_StackSize(t2);
    case VMOP_B & 0x1F: case VMOP_EXIT & 0x1F:
        return 0;
    case VMOP_BT & 0x1F: case VMOP_BF & 0x1F:
        return 4;
    case VMOP_CALL & 0x1F:
        // the arguments; a call of a value also takes the function and the value it is called on
        return 16 * int32_t(imm) + (t1 == VMT_VAR ? 32 : 0);
    case VMOP_PUSHENV & 0x1F:
        return (word & VM_PUSHENV_OBJECT) ? 16 : 4;
    case VMOP_POPENV & 0x1F:
        return kVMEnvRecordSize;
    case VMOP_RET & 0x1F: {
        const int type = int((word >> 16) & 0xFF);
        return type <= VMT_STRING ? VM_StackSize(type) : 0;
    }
    case VMOP_POPZ & 0x1F:
        return t1 > VMT_STRING ? 0 : VM_StackSize(t1);
    default:
        return 0;
    }
}

namespace {
bool LocalScope(int32_t scope) {
    return scope == VM_SCOPE_LOCAL || scope == VM_SCOPE_LOCAL_OR_SELF || scope == VM_SCOPE_ENCLOSING_LOCALS;
}

// An instruction that reads or writes through the running call's locals object.
bool ReachesLocals(uint32_t word, const uint8_t* operand) {
    const uint8_t op = uint8_t(word >> 24);
    if (op == VMOP_PUSHLOC) return true;
    const bool access = op == VMOP_PUSH || op == VMOP_POP || op == VMOP_PUSHV || op == VMOP_POPV;
    if (!access || ((word >> 16) & 0xF) == VMT_IMM) return false;  // constants and rotations
    if (op == VMOP_PUSH && ((word >> 16) & 0xF) != VMT_VAR) return false;
    const int16_t imm = int16_t(word & 0xFFFF);
    if (!operand) return LocalScope(imm);
    const uint32_t ref = VM_ReadU32(operand);
    if (!(ref & VMREF_SCOPE_IMMEDIATE)) return true;  // the scope comes from the stack
    if (ref & VMREF_SCOPE_INSTANCE) return false;
    if (imm == VM_SCOPE_ARGUMENT) return (ref & 0xFF00) != 0;  // an enclosing call's argument
    return LocalScope(imm);
}
}  // namespace

void VMBuffer::PredecodeWords() {
    // Count whole instructions; one whose operand would run past the end is left out of the run.
    int32_t count = 0, offset = 0;
    while (offset + 4 <= size) {
        const int32_t next = offset + VM_InstructionSize(VM_ReadU32(code + offset));
        if (next > size) break;
        offset = next;
        ++count;
    }
    runSize = offset;
    std::vector<int32_t> scopes;
    clashAt = VM_FindStackTypeClash(code, runSize, &scopes);
    if (clashAt >= 0) {
        count = runSize = 0;
        scopes.clear();
    }
    if (!scopes.empty()) {
        stackObjectScopes = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * scopes.size(), "VMBuffer", __LINE__, true));
        std::memcpy(stackObjectScopes, scopes.data(), sizeof(int32_t) * scopes.size());
        stackObjectScopeCount = int32_t(scopes.size());
    }
    this->count = count;
    handlers = static_cast<VMHandler*>(MemoryManager_Alloc(sizeof(VMHandler) * size_t(count + 1), "VMBuffer", __LINE__, true));
    const int32_t words = size / 4 + 1;
    wordMap = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * size_t(words), "VMBuffer", __LINE__, true));
    slots = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(count + 1), "VMBuffer", __LINE__, true));
    stackNeeds = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * size_t(count + 1), "VMBuffer", __LINE__, true));
    for (int32_t i = 0; i < words; ++i) wordMap[i] = -1;
    offset = 0;
    usesLocals = false;
    changesSelf = false;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t word = VM_ReadU32(code + offset);
        wordMap[offset >> 2] = i;
        const uint8_t* operand = (word & VM_WORD_HAS_OPERAND) ? code + offset + 4 : nullptr;
        if (!usesLocals) usesLocals = ReachesLocals(word, operand);
        stackNeeds[i] = VM_StackNeed(word, operand);
        slots[i] = uint8_t(VM_State().fastPaths ? VM_SelectHandlerSlot(word, operand) : (word >> 24) & 0x1F);
        handlers[i] = g_VMHandlers[slots[i]];
        // With-environments change self and other; so may a call of a value (a method whose script has no
        // code leaves its self behind).
        const int general = (word >> 24) & 0x1F;
        if (general == (VMOP_PUSHENV & 0x1F) || general == (VMOP_POPENV & 0x1F) || general == (VMOP_BREAK & 0x1F) ||
            (general == (VMOP_CALL & 0x1F) && ((word >> 16) & 0xF) == VMT_VAR))
            changesSelf = true;
        offset += VM_InstructionSize(word);
    }
    // The end of the run is a valid branch target: it ends the code.
    wordMap[runSize >> 2] = count;
    slots[count] = VM_SLOT_END;
    // A return that may leave items below its value (a with-environment not popped, a switch's value, what
    // damaged code pushed) keeps the general handler, which lets them go. The fast returns drop the stack
    // as it stands: they take only the others.
    const std::vector<bool> clean = VM_LeavesNothingBelow(this);
    // Fast paths look at the instructions that follow and at branch targets: a second pass.
    offset = 0;
    std::vector<std::pair<int32_t, VMFusedRun>> runs;
    for (int32_t i = 0; i < count; ++i) {
        VMFusedRun run;
        int slot = VM_SelectFastSlot(this, offset, &run);
        if (slot == VM_SLOT_RET_VAR && !clean[size_t(i)]) slot = -1;
        else if (slot == VM_SLOT_RETURN_VAR && !clean[size_t(i) + 1]) slot = VM_SLOT_PUSH_VAR;
        // (A form without a handler of its own keeps the general one.)
        const VMHandler h = slot >= VM_SLOT_FIRST_FAST ? g_VMFastHandlers[slot - VM_SLOT_FIRST_FAST] : nullptr;
        if ((slot >= VM_SLOT_K_COMPARE_BRANCH && slot <= VM_SLOT_K_STORE_LOOP) || slot == VM_SLOT_K_PUSH_VAR ||
            slot == VM_SLOT_K_ARITH_PUSH_SUB || slot == VM_SLOT_K_ARITH_PUSH_MUL ||
            (slot >= VM_SLOT_KV_ARITH_PUSH && slot <= VM_SLOT_KV_ARITH_PUSH_MUL) ||
            VM_IsKCompareBranchSlot(slot) || slot == VM_SLOT_FIELD_K_COMPARE || slot == VM_SLOT_FIELD_UPDATE ||
            slot == VM_SLOT_FIELD_V_COMPARE) {
            runs.emplace_back(i, run);
        }
        // (a test against a variable starts as a plain push)
        if (VM_IsCompareBranchSlot(slot) || VM_IsKCompareBranchSlot(slot) || slot == VM_SLOT_PUSH_VAR) {
            if (void* plan = VM_MakeLoopPlan(this, offset)) {
                if (!loopPlans) loopPlans = static_cast<void**>(MemoryManager_Alloc(sizeof(void*) * size_t(count + 1), "VMBuffer", __LINE__, true));
                loopPlans[i] = plan;
                slot = VM_LoopPlanSlot(plan);
            }
        }
        if (slot >= VM_SLOT_FIRST_FAST) {
            slots[i] = uint8_t(slot);
            if (h) handlers[i] = h;
        }
        // A call's argument pushes: the call run keeps the first push's slot to go on at.
        if (slots[i] != VM_SLOT_FUSED_LOOP && slots[i] != VM_SLOT_ELEMENT_LOOP) {
            if (void* run = VM_MakeCallRun(this, offset, slots[i])) {
                if (!loopPlans) loopPlans = static_cast<void**>(MemoryManager_Alloc(sizeof(void*) * size_t(count + 1), "VMBuffer", __LINE__, true));
                loopPlans[i] = run;
                slots[i] = VM_SLOT_CALL_RUN;
            } else if (void* method = VM_MakeMethodRun(this, offset, slots[i])) {
                if (!loopPlans) loopPlans = static_cast<void**>(MemoryManager_Alloc(sizeof(void*) * size_t(count + 1), "VMBuffer", __LINE__, true));
                loopPlans[i] = method;
                slots[i] = VM_SLOT_METHOD_RUN;
            }
        }
        offset += VM_InstructionSize(VM_ReadU32(code + offset));
    }
    // Script calls keep their resolved callee beside their slot, fused runs what they read: the records are
    // there before any of them runs.
    bool calls = false;
    for (int32_t i = 0; i < count && !calls; ++i)
        calls = slots[i] == VM_SLOT_CALL_SCRIPT || slots[i] == VM_SLOT_CALL_VALUE || slots[i] == VM_SLOT_CALL_RUN;
    if (calls || !runs.empty()) {
        const size_t recordBytes = kVMSlotRecordSize * size_t(count + 1);
        slotsBlock = static_cast<uint8_t*>(MemoryManager_Alloc(recordBytes + size_t(count + 1), "VMBuffer", __LINE__, true));
        std::memcpy(slotsBlock + recordBytes, slots, size_t(count + 1));
        QD_FREE(slots);
        slots = slotsBlock + recordBytes;
        for (int32_t i = 0; i < count; ++i)
            if (slots[i] == VM_SLOT_CALL_SCRIPT) new (VM_CallSiteAt(slots, i)) VMCallSite();
            else if (slots[i] == VM_SLOT_CALL_VALUE) new (VM_MethodSiteAt(slots, i)) VMMethodSite();
        // (a call run's first push may have a run of its own, which the record also holds)
        for (int32_t i = 0; i < count; ++i)
            if (slots[i] == VM_SLOT_CALL_RUN) new (VM_FusedRunAt(slots, i)) VMFusedRun();
        for (const auto& [i, run] : runs) new (VM_FusedRunAt(slots, i)) VMFusedRun(run);
        for (int32_t i = 0; i < count; ++i)
            if (slots[i] == VM_SLOT_CALL_RUN) {
                VMFusedRun* const r = VM_FusedRunAt(slots, i);
                r->plan = loopPlans[i];
                r->planLen = static_cast<const VMCallRun*>(loopPlans[i])->len;
                r->planCount = static_cast<const VMCallRun*>(loopPlans[i])->count;
            }
    }
}
