// VMBuffer: one code entry's bytecode (or line table) with its pre-decoded handler table and word map.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct VMExecFrame;
class CCode;
class VMBuffer;
struct VMCallSite;
class CScript;
struct VMPureBody;
struct VMFieldBody;
struct VMLeftItems;
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);

class VMBuffer {
public:
    int32_t size = 0;          // byte length of the code (line tables: of the entries)
    int32_t locals = 0;
    int32_t argumentWord = 0;  // low 13 bits argument count, top 3 bits flags
    // The offset of an instruction that takes a value cell or string handle from bytes its code pushed as
    // another kind (VM_FindStackTypeClash), else -1. Such code is damaged: it is refused whole, before any
    // of it runs (pre-decoding leaves it no
    // instructions, and entering it is an error).
    int32_t clashAt = -1;
    // The accesses whose scope from the stack may be a stack-object scope (VM_FindStackTypeClash), ascending.
    int32_t* stackObjectScopes = nullptr;
    int32_t stackObjectScopeCount = 0;
    uint8_t* code = nullptr;
    VMHandler* handlers = nullptr;  // one per instruction, then a null entry
    int32_t* wordMap = nullptr;     // per 4-byte word: index of the instruction starting there, -1 inside one
    // Per instruction: the bytes its handler takes from above the stack pointer (VM_StackNeed); the loop
    // compares them with what the running call has before the handler runs.
    int32_t* stackNeeds = nullptr;
    uint8_t* slots = nullptr;       // per instruction: the pre-decoding slot its handler came from
    // Bytes covered by whole instructions: a last instruction whose operand runs past the end is not run.
    int32_t runSize = 0;
    // Whether any instruction reaches the running call's "Locals" object (local scopes, push.l, a scope
    // taken from the stack, arguments of enclosing calls); a call of code that does not is made without one.
    bool usesLocals = false;
    // Whether any instruction may leave self and other changed for the rest of the call (with-environments,
    // calls of values; an armed breakpoint counts too, as it hides the instruction it replaced).
    bool changesSelf = false;
    // The block the slots lie in when instructions keep a record beside their slot (VM_CallSiteAt,
    // VM_FusedRunAt), else null (the slots are a block of their own).
    uint8_t* slotsBlock = nullptr;
    // Per instruction: the plan of a loop run as one fused step (VM_SLOT_FUSED_LOOP) or of a call run
    // (VM_SLOT_CALL_RUN), else null.
    void** loopPlans = nullptr;
    // The entry points whose whole body is arithmetic (VM_PureBodyAt), made when a call site first needs one.
    VMPureBody* pureBodies = nullptr;
    // The entry points whose whole body is a straight run over self's variables (VM_FieldBodyAt), made when a
    // method's call site first needs one.
    VMFieldBody* fieldBodies = nullptr;
    // What each ret, exit or end that may leave items below its value leaves there (VM_ReleaseLeft), worked
    // out at its first run: such a return (inside a switch or a repeat) takes the general handler every time.
    mutable VMLeftItems* leftItems = nullptr;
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

// A compare-and-branch run at a code's entry over one of its arguments, one side of which returns an
// argument as it stands (push.v Y; ret.v): the test (the comparison kind, the constant) and the result of
// it that leads there. `argument` kVMNoLeafGuard: none.
struct VMLeafGuard {
    double c = 0;
    uint8_t argument = 0xFF, returned = 0, kind = 0;
    bool when = false;
};
constexpr uint8_t kVMNoLeafGuard = 0xFF;
// The leaf guard at a pre-decoded buffer's entry point, or false.
bool VM_LeafGuardAt(const VMBuffer* buffer, int32_t start, VMLeafGuard* out);

// A call.i site's callee, checked once: its buffer is pre-decoded and the entry point starts an
// instruction. Code entries do not change their buffer, start or flags, so the check holds for good.
struct VMCallSite {
    CCode* callee = nullptr;  // null: not resolved yet
    VMBuffer* buffer = nullptr;
    int32_t start = 0;     // entry offset and its instruction index
    int32_t startIdx = 0;
    // The call record's words this site always writes: the state bits apart from the caller's locals
    // (argument count, kVMRecordSelfSaved) and the resume point (pc and next index after the call,
    // the record's first 8 bytes).
    uint32_t state = 0;
    bool needsLocals = false;  // the callee reaches a "Locals" object and the code asks for one
    bool savesSelf = false;    // the callee may change self and other (VMBuffer::changesSelf)
    bool lean = false;         // neither of them
    uint64_t resume = 0;
    // The callee's body as arithmetic over this site's arguments, worked out at the call site when the
    // values allow (else the call is made); null when the body is anything else.
    const VMPureBody* pure = nullptr;
    // A callee whose entry is `if (argument X <cmp> C) return argument Y` (VMLeafGuard): when X holds a
    // real for which the test takes the return and every argument is plain, the call gives Y unmade.
    VMLeafGuard guard;
};

// A call.v site's last script function value called on an object: the script, the code entry it had then
// (checked as a call.i site's callee is) and what its calls need. A call whose function value names the
// same script with the same code takes the entry as it stands.
struct VMMethodSite {
    CScript* script = nullptr;  // null: nothing cached
    CCode* callee = nullptr;
    int32_t start = 0;     // entry offset and its instruction index
    int32_t startIdx = 0;
    // The "Locals" the call makes: kMethodNoLocals none (the code says so), kMethodLocalsIfScoped none
    // unless the function value has a scope, kMethodOwnLocals its own.
    uint8_t locals = 0;
    // The callee's body as a straight run over self's variables (VMFieldBody) that this site's arguments
    // cover, else null: the loop runs it at the call site when the call's values allow.
    const VMFieldBody* body = nullptr;
    // Times the site was filled: a method run bound to what the site held (VMMethodRun) holds while this
    // stays as it was then.
    uint64_t fills = 0;
};
constexpr uint8_t kMethodNoLocals = 0, kMethodLocalsIfScoped = 1, kMethodOwnLocals = 2;
// A body that, from its entry, is nothing but arithmetic (add, sub, mul, div) over the call's arguments
// and numeric constants, ending in ret.v of the last result: it cannot fail, call, branch or reach
// anything but its arguments when those are numbers and one side of every operation is a real (the
// result then is the real the handlers compute). Steps in order, as a stack of doubles runs them.
struct VMPureStep {
    enum Kind : uint8_t { kArgument, kReal, kInteger, kOperation };
    Kind kind = kArgument;
    uint8_t op = 0;        // kOperation: the opcode
    uint16_t argument = 0; // kArgument
    double c = 0;          // kReal, kInteger: the constant's value
};
constexpr int kVMPureStepsMax = 16;
constexpr int kVMPureDepthMax = 8;
// The same body as operations over registers, for arguments that are all reals: registers 0-31 the
// arguments, from kVMPureConstBase the constants, from kVMPureTempBase the operations' results.
struct VMPureOp {
    uint8_t op, dst, l, r;
};
constexpr int kVMPureConstBase = 32, kVMPureTempBase = kVMPureConstBase + kVMPureStepsMax;
constexpr int kVMPureRegisters = kVMPureTempBase + kVMPureStepsMax;
struct VMPureBody {
    VMPureBody* next = nullptr;  // the buffer's next body
    int32_t start = 0;           // the entry offset
    int32_t count = 0;           // steps
    uint32_t argumentsRead = 0;  // bit per argument read (all below 32)
    int32_t argumentsNeeded = 0; // one above the highest argument read
    VMPureStep steps[kVMPureStepsMax];
    // Whether the operations serve whenever the arguments are reals (no operation of two integer
    // constants), their count and the register of the result.
    bool realOps = false;
    uint8_t opCount = 0, constCount = 0, result = 0;
    VMPureOp ops[kVMPureStepsMax];
    double constants[kVMPureStepsMax];
};
// The pure body of a pre-decoded buffer's entry point (kept by the buffer), or null.
const VMPureBody* VM_PureBodyAt(VMBuffer* buffer, int32_t start);

// A method body that, from its entry, is a run of statements over self's whole variables, the call's
// arguments and numeric constants: pushes of them, add, sub and mul, stores to self's variables, forward
// compare-and-branches between statements (set then bt or bf, the stack empty at both ends), whole locals
// of its own read where a store has set them on every way there (its temporaries), then its end (the real
// 0) or ret.v of one value. With every variable it reads a number (real, bool, int32 or int64: those a
// store surely sets first excepted) and every variable it stores a plain value, it cannot fail, call or
// reach anything else, and it gives what the handlers give.
struct VMFieldStep {
    enum Kind : uint8_t { kField, kArgument, kReal, kOperation, kStore, kCompareBranch, kLocal, kLocalStore };
    Kind kind = kField;
    uint8_t op = 0;          // kOperation: the opcode; kCompareBranch: the comparison (VMCMP_*), 8 added for bt
    uint8_t argument = 0;    // kArgument: the argument; kField, kStore: the variable (VMFieldBody::fieldRefs);
                             // kCompareBranch: the step the branch goes to; kLocal, kLocalStore: the local
    double c = 0;            // kReal
};
// A register-form operation that compares l with r and goes on at operation dst when the branch is taken
// (op: kVMFieldBranchOp, the comparison and 8 for bt).
constexpr uint8_t kVMFieldBranchOp = 0x80;
constexpr int kVMFieldStepsMax = 24;
constexpr int kVMFieldDepthMax = 8;
constexpr int kVMFieldVariablesMax = 8;
constexpr int kVMFieldLocalsMax = 4;
// The same body as operations over registers of doubles, for variables read and arguments that are all
// reals: registers 0-7 self's variables (a store writes its register and the variable), from
// kVMFieldArgBase the arguments, from kVMFieldConstBase the constants, from kVMFieldTempBase the operations'
// results, from kVMFieldLocalBase the locals. An operation 0 copies l to dst.
constexpr int kVMFieldArgBase = kVMFieldVariablesMax, kVMFieldConstBase = kVMFieldArgBase + 8,
              kVMFieldTempBase = kVMFieldConstBase + kVMFieldStepsMax,
              kVMFieldLocalBase = kVMFieldTempBase + kVMFieldStepsMax,
              kVMFieldRegisters = kVMFieldLocalBase + kVMFieldLocalsMax;
struct VMFieldBody {
    VMFieldBody* next = nullptr;  // the buffer's next body
    int32_t start = 0;            // the entry offset
    int32_t count = 0;            // steps
    int32_t argumentsNeeded = 0;  // one above the highest argument read
    int32_t branches = 0;         // compare-and-branches (each run at most once)
    bool returns = false;         // ends in ret.v of the one value left (else in the end: the real 0)
    VMFieldStep steps[kVMFieldStepsMax];
    // Self's variables the body reaches: each one's reference, whether it is read before any store to it
    // (it must then hold a number) and whether it is stored (it must then hold a plain value).
    int32_t variableCount = 0;
    uint32_t variableRefs[kVMFieldVariablesMax];
    int32_t variableSlots[kVMFieldVariablesMax];  // each one's slot (its id less the slots' base)
    bool readFirst[kVMFieldVariablesMax];
    bool stored[kVMFieldVariablesMax];
    // One above the highest of variableSlots as unsigned (a negative slot makes it the largest): an
    // object's dense slots hold every variable when their capacity reaches it, one test for all.
    uint32_t slotLimit = 0;
    // The locals it keeps its temporaries in (their references); a body with any runs only where the call's
    // "Locals" could be seen by nothing else.
    int32_t localCount = 0;
    uint32_t localRefs[kVMFieldLocalsMax];
    // The register form: whether it serves (arguments below 8, no variable stored while an item on the
    // stack still stands for it), its operations, constants and the result's register.
    bool realOps = false;
    uint8_t opCount = 0, constCount = 0, result = 0;
    VMPureOp ops[kVMFieldStepsMax];
    double constants[kVMFieldStepsMax] = {};
};
// The field body of a pre-decoded buffer's entry point (kept by the buffer), or null.
const VMFieldBody* VM_FieldBodyAt(VMBuffer* buffer, int32_t start);

// A call's argument pushes (each a push.v of a whole local or argument, or a constant converted to a number
// value), its call.i of a script and, when one follows, the pop.v.v of the result to a whole local
// (VM_SLOT_CALL_RUN, the plan of the first push): a callee with a pure body runs from the operands as they
// lie; for any other, the run goes on at the first push's own slot.
struct VMCallOperand {
    bool variable = false;  // a push.v (word, ref), else a constant real (c)
    uint32_t word = 0, ref = 0;
    double c = 0;
};
constexpr int kVMCallRunArgsMax = 6;
constexpr int kVMBoundConstBase = kVMCallRunArgsMax;
constexpr int kVMBoundRegisters = kVMBoundConstBase + kVMCallRunArgsMax + 2 * kVMPureStepsMax;
// A bound run's operations by count and opcodes, one entry of the loop's each: one operation (4 entries
// from 0: add, sub, mul, div), two (16 from 4, the first's opcode the major), none or more than two (the last).
constexpr int kVMBoundShapes = 21;
struct VMCallRun {
    int32_t callPc = 0, callIdx = 0;  // the call.i (its VMCallSite)
    int32_t len = 0, count = 0;       // bytes and instructions of the run
    int32_t argc = 0;                 // operands, in push order (the last is argument 0)
    uint8_t firstSlot = 0;            // the first push's own slot
    bool reads = false;               // some operand is a push.v
    bool pops = false;                // the run ends in pop.v.v of a whole local: its dense slot
    uint32_t popSlot = 0;
    VMCallOperand operands[kVMCallRunArgsMax];
    // The run bound to its callee's body once the site resolved (kCallRunUnbound before): with a pure body
    // whose operations serve over reals (kCallRunBound), the operations over one register file of this
    // run's own: registers from 0 the variables the pushes read (boundReads of them, in order), from
    // kVMBoundConstBase the constants (the pushed ones and the body's), then the operations' results; any
    // other callee (kCallRunGeneral) takes the run over cells.
    uint8_t bound = 0;
    uint8_t boundReads = 0, boundOpCount = 0, boundResult = 0;
    uint8_t boundShape = 0;  // the operations' entry (kVMBoundShapes)
    bool boundClears = false;  // the run or the body reads a variable: the read errors are cleared
    // Each read's cell: the locals' slots in the dense slots first (boundLocalReads of them), then the
    // arguments' numbers.
    uint8_t boundLocalReads = 0;
    uint32_t boundLocalLimit = 0;  // the highest local slot read, plus one (one bounds check for all)
    uint32_t boundCell[kVMCallRunArgsMax];
    VMPureOp boundOps[kVMPureStepsMax];
    // The register file, its constants placed once by the binding: a run's operations call nothing, so
    // no other run of this one can begin before they end.
    mutable double boundRegs[kVMBoundRegisters];
};
constexpr uint8_t kCallRunUnbound = 0, kCallRunBound = 1, kCallRunGeneral = 2;
// Binds a call run to its site's pure body (null: none): the run's bound form and its state.
void VM_BindCallRun(VMCallRun* run, const VMPureBody* pure);
// The call run at an offset of a buffer whose slots are chosen (memory-manager block the buffer frees),
// or null; firstSlot is the slot the first instruction has on its own.
void* VM_MakeCallRun(const VMBuffer* buffer, int32_t offset, int firstSlot);

// A field body's register-form operation as a bound method run keeps it: its kind (kBound*), registers and,
// for a store, the variable's dense slot; for a branch, the operation it goes on at (dst) and the comparison
// in `slot` (VMCMP_*, 8 added for bt).
struct VMBoundMethodOp {
    uint8_t kind, dst, l, r;
    int32_t slot;
};
struct VMBoundMethodRead {
    uint8_t from, reg;  // kBoundFrom*, the register
    uint32_t index;     // the cell's index in its array
};
enum : uint8_t { kBoundFromLocals, kBoundFromArguments, kBoundFromSelf };
enum : uint8_t {
    kBoundAdd, kBoundSub, kBoundMul, kBoundCopy,                      // the register alone
    kBoundAddStore, kBoundSubStore, kBoundMulStore, kBoundCopyStore,  // and the variable's slot
    kBoundBranch,
};

// A method call statement: its argument pushes (as a call run's operands), push.v of the object from a
// whole local or argument twice (the value called on, and the one its member is read from), push.v of the
// member, call.v and maybe popz.v of its value (VM_SLOT_METHOD_RUN, the plan of the first push). The site's
// cached method is entered with the arguments written where the pushes would leave them, or runs from them
// there when its body allows (VMMethodSite::body); anything else goes on at the first push's own slot.
struct VMMethodRun {
    int32_t callIdx = 0;             // the call.v (its VMMethodSite)
    int32_t resumePc = 0;            // the instruction after the call.v
    int32_t len = 0, count = 0;      // bytes and instructions of the run
    int32_t argc = 0;                // operands, in push order (the last is argument 0)
    uint8_t firstSlot = 0;           // the first push's own slot
    bool pops = false;               // the run ends in popz.v
    uint32_t objectWord = 0, objectRef = 0;  // the object's push.v
    uint32_t memberRef = 0;          // the member's reference
    VMCallOperand operands[kVMCallRunArgsMax];
    // The run bound to its site's body (VMMethodSite::body) as the site was at its fill boundFills: with a
    // register form over an object's dense slots (kMethodRunBound), what every call would work out again
    // from the body and the operands, checked and laid out once; any other (kMethodRunGeneral) takes the
    // run over cells. The registers are laid out as the body's register form has them; the pushed constants
    // and the body's are placed there once by the binding: a body's operations call nothing, so no other run
    // of this one can begin before they end.
    uint64_t boundFills = 0;
    uint8_t bound = 0;
    uint8_t boundReads = 0, boundOpCount = 0, boundResult = 0;
    bool boundReturns = false;
    bool boundLocalsTest = false;  // the call may make "Locals" (FieldBodyMayRun's test)
    int32_t boundBranches = 0;
    uint32_t boundMemberSlot = 0;   // the member's dense slot (unsigned: one test for both ends)
    uint32_t boundSlotLimit = 0;    // VMFieldBody::slotLimit
    uint32_t boundCapacity = 0;     // the slots the member and the body need: the larger of the two limits
    uint32_t boundLocalLimit = 0;   // the highest local slot read, plus one
    uint32_t boundArgumentLimit = 0;  // the highest argument read, plus one
    // The values read into registers, each a cell of one of the three arrays: the locals' slots, the current
    // arguments, self's dense slots (the operands pushed, then the body's variables).
    VMBoundMethodRead boundReadList[kVMCallRunArgsMax + kVMFieldVariablesMax];
    VMBoundMethodOp boundOps[kVMFieldStepsMax];
    mutable double boundRegs[kVMFieldRegisters];
};
constexpr uint8_t kMethodRunUnbound = 0, kMethodRunBound = 1, kMethodRunGeneral = 2;
// Binds a method run to what its site holds now (VMMethodSite::body, fills).
void VM_BindMethodRun(VMMethodRun* run, const VMMethodSite* site);
// The method run at an offset, as VM_MakeCallRun makes a call run.
void* VM_MakeMethodRun(const VMBuffer* buffer, int32_t offset, int firstSlot);

// The bytes an instruction's handler reads or pops above the stack pointer, as far as the word and its
// operand tell (a scope or a record taken from the stack adds what its handler checks itself). Code may
// not reach past the running call's record: the loop reports "Stack underflow" instead of running it.
int32_t VM_StackNeed(uint32_t word, const uint8_t* operand);
// The offset of the first instruction that takes an item as a value cell, string handle or
// with-environment record where its code pushed another kind (or where paths that meet give it other
// kinds or sizes), or a number where it pushed one of those; -1 when none is found. The items are
// followed along every path from every entry (vm_stack_check.cpp). stackObjectScopes (may be null)
// receives, ascending, the offsets of the variable accesses that take their scope from the stack where
// every path pushed a stack-object scope (-9, -10) as a constant: the only accesses whose scope from the
// stack may take an object from it.
int32_t VM_FindStackTypeClash(const uint8_t* code, int32_t runSize, std::vector<int32_t>* stackObjectScopes = nullptr);
// Whether the access at offset is one of those.
bool VM_StackObjectScopeAt(const VMBuffer* buffer, int32_t offset);

// A run of instructions around a numeric constant, in any form the constant takes (push.d, push.i, push.l,
// push.e or pushi.e, each alone or converted to a variable), as the fused slots VM_SLOT_K_* run it: the
// variable X read by its first instruction, the constant, the operation and where the run goes on.
struct VMFusedRun {
    double c = 0;        // the constant as a double: with a real on the left, every form computes the same
    uint32_t ref = 0;    // the store's variable reference (arith-store runs)
    uint8_t op = 0;      // add, sub or mul opcode; for a compare-and-branch run the comparison kind
    uint8_t taken = 0;   // compare-and-branch: the comparison's result that takes the branch
    uint8_t count = 0;   // instructions of the run
    // store loop: the test at the target reads the variable stored (the step hands it the value)
    uint8_t testsStored = 0;
    uint8_t selfStore = 0;  // arith-store runs: X is the local stored (read where it is stored)
    int32_t len = 0;     // bytes of the run
    int32_t targetPc = 0, targetIdx = 0;  // the branch's target (compare-and-branch, store loop)
    // A field update's right operand: a variable of this scope (ref), else (0) the constant c.
    int16_t scope = 0;
    // A call run at this instruction (VM_SLOT_CALL_RUN): its plan, found with no load chain through the code,
    // and its bytes and instructions (where the loop goes on, one load from the position)
    const void* plan = nullptr;
    int32_t planLen = 0, planCount = 0;
};
// A numeric constant at an offset in one of those forms: its value, its bytes and instructions, and the
// stack type of the item it leaves (VMT_DOUBLE, VMT_INT, VMT_LONG, or VMT_VAR when converted). False when
// the instructions there are no such constant.
bool VM_ConstantAt(const VMBuffer* buffer, int32_t offset, double* value, int32_t* bytes, int32_t* count, int* type);

// The handler of every pre-decoding slot (VM_SelectHandlerSlot), filled by the interpreter.
extern const VMHandler g_VMHandlers[];
// The interpreter's fast paths (slots from VM_SLOT_FIRST_FAST on).
extern const VMHandler g_VMFastHandlers[];
// The fast-path slot for the instruction at an offset of a buffer whose word map is filled, or -1.
int VM_SelectFastSlot(const VMBuffer* buffer, int32_t offset, VMFusedRun* run = nullptr);
// The plan of the loop headed by the compare-and-branch run at an offset (memory-manager block the buffer
// frees), or null when the loop's body is not made of arithmetic stores alone.
void* VM_MakeLoopPlan(const VMBuffer* buffer, int32_t offset);
// The slot a plan made there runs from: VM_SLOT_FUSED_LOOP or VM_SLOT_ELEMENT_LOOP.
int VM_LoopPlanSlot(const void* plan);

// The record an instruction keeps beside its slot: a fused run's operands (the VM_SLOT_K_* slots), what a
// call.i of a script resolved to (VM_SLOT_CALL_SCRIPT) or a call.v's last callee (VM_SLOT_CALL_VALUE); an instruction has one of them or none. Buffers
// with such instructions keep one record per instruction right below the slots, the first instruction's
// nearest, so that the loop finds an instruction's record from the slots it holds, with no load.
constexpr size_t kVMSlotRecordSize =
    (std::max({sizeof(VMFusedRun), sizeof(VMCallSite), sizeof(VMMethodSite)}) + 7) / 8 * 8;
inline VMFusedRun* VM_FusedRunAt(const uint8_t* slots, intptr_t idx) {
    return reinterpret_cast<VMFusedRun*>(const_cast<uint8_t*>(slots) - (idx + 1) * intptr_t(kVMSlotRecordSize));
}
inline VMCallSite* VM_CallSiteAt(const uint8_t* slots, intptr_t idx) {
    return reinterpret_cast<VMCallSite*>(const_cast<uint8_t*>(slots) - (idx + 1) * intptr_t(kVMSlotRecordSize));
}
inline VMMethodSite* VM_MethodSiteAt(const uint8_t* slots, intptr_t idx) {
    return reinterpret_cast<VMMethodSite*>(const_cast<uint8_t*>(slots) - (idx + 1) * intptr_t(kVMSlotRecordSize));
}
