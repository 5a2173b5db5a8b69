// VMBuffer: one code entry's bytecode (or line table) with its pre-decoded handler table and word map.
#pragma once
#include <cstdint>

struct VMExecFrame;
class CCode;
class VMBuffer;
struct VMCallSite;
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);

class VMBuffer {
public:
    int32_t size = 0;          // byte length of the code (line tables: of the entries)
    int32_t locals = 0;
    int32_t argumentWord = 0;  // low 13 bits argument count, top 3 bits flags
    uint8_t* code = nullptr;
    VMHandler* handlers = nullptr;  // one per instruction, then a null entry
    int32_t* wordMap = nullptr;     // per 4-byte word: index of the instruction starting there, -1 inside one
    uint8_t* slots = nullptr;       // per instruction: the pre-decoding slot its handler came from
    // Bytes covered by whole instructions: a last instruction whose operand runs past the end is not run.
    int32_t runSize = 0;
    // Whether any instruction reaches the running call's "Locals" object (local scopes, push.l, a scope
    // taken from the stack, arguments of enclosing calls); a call of code that does not is made without one.
    bool usesLocals = false;
    // Whether any instruction may leave self and other changed for the rest of the call (with-environments,
    // calls of values; an armed breakpoint counts too, as it hides the instruction it replaced).
    bool changesSelf = false;
    // Per instruction: what a call.i of a script resolved to and checked at its first run (null until then).
    VMCallSite* callSites = nullptr;
    // Per instruction: the plan of a loop run as one fused step (VM_SLOT_FUSED_LOOP), else null.
    void** loopPlans = nullptr;
    int32_t count = 0;  // instructions
    bool ownsCode = false;

    VMBuffer(uint8_t* code, int32_t size, int32_t locals, int32_t argumentWord, bool ownsCode = false);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    void Predecode();
    // Instruction index of a branch target, or -1 when the offset starts no instruction (runSize: end).
    int32_t IndexAt(int32_t offset) const {
        if (offset < 0 || offset > runSize || (offset & 3)) return -1;
        return wordMap[offset >> 2];
    }

private:
    void PredecodeWords();
};

// A call.i site's callee, checked once: its buffer is pre-decoded and the entry point starts an
// instruction. Code entries do not change their buffer, start or flags, so the check holds for good.
struct VMCallSite {
    CCode* callee = nullptr;  // null: not resolved yet
    VMBuffer* buffer = nullptr;
    int32_t start = 0;     // entry offset and its instruction index
    int32_t startIdx = 0;
    bool needsLocals = false;  // the callee reaches a "Locals" object and the code asks for one
    bool savesSelf = false;    // the callee may change self and other (VMBuffer::changesSelf)
};

// The handler of every pre-decoding slot (VM_SelectHandlerSlot), filled by the interpreter.
extern VMHandler g_VMHandlers[];
// The interpreter's fast paths (slots from VM_SLOT_FIRST_FAST on).
extern VMHandler g_VMFastHandlers[];
// Whether pre-decoding picks fast paths (on; tests turn it off to run the general handlers alone).
extern bool g_VMFastPaths;
// The fast-path slot for the instruction at an offset of a buffer whose word map is filled, or -1.
int VM_SelectFastSlot(const VMBuffer* buffer, int32_t offset);
// The plan of the loop headed by the compare-and-branch run at an offset (memory-manager block the buffer
// frees), or null when the loop's body is not made of arithmetic stores alone.
void* VM_MakeLoopPlan(const VMBuffer* buffer, int32_t offset);
