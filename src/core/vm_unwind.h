// What a call still holds on the interpreter stack when an error stops it or a thrown value leaves it.
// The cells carry no type (each instruction's type codes say what it pushed), but the items on the stack
// at a point of the code are a property of the code: following it from the call's entry tells them. That
// work is done here, on the error path alone; the loop's own paths type nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct VMExecFrame;
class VMBuffer;
struct VMLeftItems;

enum class VMHeldKind : uint8_t {
    Raw,     // a number, boolean or scope: nothing to release
    String,  // a string handle
    Var,     // a value cell
    Env,     // a with-environment's record (kVMEnvRecordSize bytes)
};
struct VMHeldItem {
    VMHeldKind kind = VMHeldKind::Raw;
    uint8_t size = 0;
    bool known = false;  // a constant the code pushed (the offsets a try hook is given)
    int32_t value = 0;
};

// The items on the stack (bottom first) when the instruction at offset starts, in code entered at start;
// belowInputs (may be null) receives how many of them stay below what that instruction takes. False when
// the code does not decide them: an offset not reached from the entry, paths that meet with different
// items, an instruction that takes items of another kind than the code gave it.
bool VM_HeldItemsAt(const VMBuffer* buffer, int32_t start, int32_t offset, std::vector<VMHeldItem>* items,
                    size_t* belowInputs);

// Where the frame's running call stands.
enum class VMHeldPoint : uint8_t {
    Failed,   // the instruction at the frame's current offset reported an error
    Thrown,   // a call at the current offset threw: its arguments are still on the stack
    Resumed,  // at the frame's pc (a call made there returned or was unwound)
};
// Releases, each once, the items the frame's running call holds from sp up to hi (at most its record).
// Items the code does not decide stay (a leak is better than a release of a cell that is no such item).
void VM_ReleaseHeld(VMExecFrame* f, uint8_t* sp, uint8_t* hi, VMHeldPoint point);
// What code entered at start leaves behind when the instruction at offset ends its call (a ret or exit, or
// offset the end of the code), the items below that instruction's inputs, from base (the call's record)
// down to sp: with-environments the code did not pop first (their instance lists), values, strings and
// whatever else lies there. Each is released once, except a value cell of `kept` bytes at sp (a result the
// caller takes). False when the code does not decide them or they do not fill the stack down to sp (they
// stay: a leak is better than a release of a cell that is no such item).
bool VM_ReleaseLeft(const VMBuffer* buffer, int32_t start, int32_t offset, uint8_t* sp, uint8_t* base,
                    int32_t kept = 0);
// Per instruction index (then one more, the end, never marked): whether the items below what the
// instruction takes are none on every path from any entry of the code (its start, and each instruction no
// path from an entry before it reaches, with nothing on the stack). A ret or exit marked so ends its call
// with nothing left below its value: the pre-decoder gives only those the loop's fast returns.
std::vector<bool> VM_LeavesNothingBelow(const VMBuffer* buffer);
// Frees what VM_ReleaseLeft kept of a buffer (VMBuffer::leftItems).
void VM_FreeLeftItems(VMLeftItems* list);
