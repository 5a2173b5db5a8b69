#include "core/vm_buffer.h"

#include "core/debugger_hooks.h"
#include "core/memory_manager.h"
#include "core/vm_opcodes.h"

#include <cstring>
#include <vector>

VMBuffer::VMBuffer(uint8_t* code_, int32_t size_, int32_t locals_, int32_t argumentWord_, bool ownsCode_)
    : size(size_ > 0 ? size_ : 0), locals(locals_), argumentWord(argumentWord_), code(code_), ownsCode(ownsCode_) {}

VMBuffer::~VMBuffer() {
    QD_FREE(handlers);
    QD_FREE(wordMap);
    QD_FREE(slots);
    QD_FREE(callSites);
    if (loopPlans)
        for (int32_t i = 0; i < count; ++i) QD_FREE(loopPlans[i]);
    QD_FREE(loopPlans);
    if (ownsCode) QD_FREE(code);
}

void VMBuffer::Predecode() {
    if (handlers) return;
    // Armed breakpoints hide the instructions (and their sizes) under the break word: decode what they
    // replaced, then put the break words back.
    std::vector<VMBreakpoint*> armed;
    if (g_VMBreakpointsInUse > 0) {
        for (VMBreakpoint& bp : g_VMBreakpoints) {
            if (bp.address == VM_BreakpointFree() || bp.address < code || bp.address + 4 > code + size) continue;
            if (VM_ReadU32(bp.address) != VM_BREAK_ARMED_WORD) continue;
            std::memcpy(bp.address, &bp.replacedWord, 4);
            armed.push_back(&bp);
        }
    }
    PredecodeWords();
    for (VMBreakpoint* bp : armed) std::memcpy(bp->address, &VM_BREAK_ARMED_WORD, 4);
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
    this->count = count;
    handlers = static_cast<VMHandler*>(MemoryManager_Alloc(sizeof(VMHandler) * size_t(count + 1), "VMBuffer", __LINE__, true));
    const int32_t words = size / 4 + 1;
    wordMap = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * size_t(words), "VMBuffer", __LINE__, true));
    slots = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(count + 1), "VMBuffer", __LINE__, true));
    for (int32_t i = 0; i < words; ++i) wordMap[i] = -1;
    offset = 0;
    usesLocals = false;
    changesSelf = false;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t word = VM_ReadU32(code + offset);
        wordMap[offset >> 2] = i;
        const uint8_t* operand = (word & VM_WORD_HAS_OPERAND) ? code + offset + 4 : nullptr;
        if (!usesLocals) usesLocals = ReachesLocals(word, operand);
        slots[i] = uint8_t(g_VMFastPaths ? VM_SelectHandlerSlot(word, operand) : (word >> 24) & 0x1F);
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
    // Fast paths look at the instructions that follow and at branch targets: a second pass.
    offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        int slot = VM_SelectFastSlot(this, offset);
        if (VM_IsCompareBranchSlot(slot)) {
            if (void* plan = VM_MakeLoopPlan(this, offset)) {
                if (!loopPlans) loopPlans = static_cast<void**>(MemoryManager_Alloc(sizeof(void*) * size_t(count + 1), "VMBuffer", __LINE__, true));
                loopPlans[i] = plan;
                slot = VM_SLOT_FUSED_LOOP;
            }
        }
        if (slot >= VM_SLOT_FIRST_FAST) {
            slots[i] = uint8_t(slot);
            // (A form without a handler of its own keeps the general one.)
            if (VMHandler h = g_VMFastHandlers[slot - VM_SLOT_FIRST_FAST]) handlers[i] = h;
        }
        offset += VM_InstructionSize(VM_ReadU32(code + offset));
    }
    // Script calls keep their resolved callee per instruction: the table is there before any of them runs.
    for (int32_t i = 0; i < count && !callSites; ++i)
        if (slots[i] == VM_SLOT_CALL_SCRIPT)
            callSites = static_cast<VMCallSite*>(MemoryManager_Alloc(sizeof(VMCallSite) * size_t(count + 1), "VMBuffer", __LINE__, true));
}
