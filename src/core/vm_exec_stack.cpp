// The VM stack's growth and the stack-overflow end that both the VM stack and the native one come to.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/code.h"
#include "core/error_report.h"
#include "core/runner_flags.h"
#include "core/vm_exec.h"
#include "core/vm_stack.h"

namespace {
// The size of a frame's first grown stack block (see VM_GrowStack).
constexpr int64_t kFirstGrownBlock = 16 << 20;
}  // namespace

void VM_StopOnStackOverflow(const char* name) {
    if (Runner_Headless()) {
        // Headless runs have no standard output; the text also goes to standard error.
        fprintf(stderr, "Stack overflow detected - %s\n", name);
        Error_Fatal("Stack overflow detected - %s", name);
    } else {
        VM_GetHooks().stackOverflowMessage(name, "Stack overflow...");
    }
    fflush(nullptr);
    std::exit(kExitFatalError);  // a fatal error of the game's code, like any other
}

uint8_t* VM_GrowStack(uint8_t* sp, VMExecFrame* f, int32_t need) {
    if (sp - f->stackBlock >= need) return sp;
    // Geometric growth: deep recursion copies the stack a logarithmic number of times. Only the part in
    // use is copied, to the new block's end, so distances from the end (call records, try records) stay
    // valid. The first growth goes straight to a large block: the system gives it pages as the recursion
    // reaches them, where growing by small steps would have every step's block written through (and
    // page-faulted) in turn.
    const int32_t used = f->blockSize - int32_t(sp - f->stackBlock);
    int64_t wanted = std::max(int64_t(f->blockSize) * 4, kFirstGrownBlock);
    while (wanted - used < need) wanted *= 4;
    // Past a gigabyte the recursion runs away: the stack-overflow end, as for the native stack.
    if (wanted > (int64_t(1) << 30)) VM_StopOnStackOverflow(f->name);
    int32_t newSize = int32_t(wanted);
    uint8_t* block = VMStack_TakeGrown(&newSize);
    const int32_t add = newSize - f->blockSize;
    std::memcpy(block + newSize - used, sp, size_t(used));
    const ptrdiff_t delta = (block + add) - f->stackBlock;
    uint8_t* oldStart = f->stackBlock;
    uint8_t* oldEnd = f->stackBlock + f->blockSize;
    auto inOld = [&](const void* p) {
        return reinterpret_cast<const uint8_t*>(p) >= oldStart && reinterpret_cast<const uint8_t*>(p) <= oldEnd;
    };
    f->callRecord += delta;
    if (Code_CurrentArgs() && inOld(Code_CurrentArgs())) Code_SetCurrentArgs(reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(Code_CurrentArgs()) + delta));
    if (f->args && inOld(f->args)) f->args = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(f->args) + delta);
    if (f->builtinTop && inOld(f->builtinTop)) f->builtinTop += delta;
    VMStack_GiveBlock(oldStart, f->blockFromPool, f->blockSize);
    f->blockFromPool = false;
    f->stackBlock = block;
    f->blockSize = newSize;
    return sp + delta;
}
