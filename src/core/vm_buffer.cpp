#include "core/vm_buffer.h"

#include "core/memory_manager.h"
#include "core/vm_opcodes.h"

VMBuffer::VMBuffer(uint8_t* code_, int32_t size_, int32_t locals_, int32_t argumentWord_, bool ownsCode_)
    : size(size_ > 0 ? size_ : 0), locals(locals_), argumentWord(argumentWord_), code(code_), ownsCode(ownsCode_) {}

VMBuffer::~VMBuffer() {
    QD_FREE(handlers);
    QD_FREE(wordMap);
    QD_FREE(slots);
    if (ownsCode) QD_FREE(code);
}

void VMBuffer::Predecode() {
    if (handlers) return;
    // Count whole instructions; one whose operand would run past the end is left out of the run.
    int32_t count = 0, offset = 0;
    while (offset + 4 <= size) {
        const int32_t next = offset + VM_InstructionSize(VM_ReadU32(code + offset));
        if (next > size) break;
        offset = next;
        ++count;
    }
    runSize = offset;
    handlers = static_cast<VMHandler*>(MemoryManager_Alloc(sizeof(VMHandler) * size_t(count + 1), "VMBuffer", __LINE__, true));
    const int32_t words = size / 4 + 1;
    wordMap = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * size_t(words), "VMBuffer", __LINE__, true));
    slots = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(count + 1), "VMBuffer", __LINE__, true));
    for (int32_t i = 0; i < words; ++i) wordMap[i] = -1;
    offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t word = VM_ReadU32(code + offset);
        wordMap[offset >> 2] = i;
        const uint8_t* operand = (word & VM_WORD_HAS_OPERAND) ? code + offset + 4 : nullptr;
        slots[i] = uint8_t(g_VMFastPaths ? VM_SelectHandlerSlot(word, operand) : (word >> 24) & 0x1F);
        handlers[i] = g_VMHandlers[slots[i]];
        offset += VM_InstructionSize(word);
    }
    // The end of the run is a valid branch target: it ends the code.
    wordMap[runSize >> 2] = count;
    // Fast paths look at the instructions that follow and at branch targets: a second pass.
    offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int slot = VM_SelectFastSlot(this, offset);
        if (slot >= VM_SLOT_FIRST_FAST) {
            slots[i] = uint8_t(slot);
            handlers[i] = g_VMFastHandlers[slot - VM_SLOT_FIRST_FAST];
        }
        offset += VM_InstructionSize(VM_ReadU32(code + offset));
    }
}
