// Debugger requests: the input's first byte picks a command whose request carries the rest as its body
// (bit 7 set: the rest is the whole request, header included). Every command runs with its checks on
// over a small set of live structures and a buffer; nothing may read or write outside what it holds.
// Watches run their expression's code as the game's own code runs (the game-file harnesses' exposure).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debugger_hooks.h"
#include "families/debug_link.h"
#include "families/debug_read.h"
#include "fuzz/fuzz_support.h"
#include "io/buffer.h"
#include "io/net_protocol.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"

namespace {
void MakeStructures() {
    const int32_t list = DsList_NewIndex();
    DS_Put(list, new CDS_List());
    for (int i = 0; i < 120; ++i) DS_ListTable().Get(list)->Add(RValue(double(i)));
    const int32_t grid = DS_Reserve<CDS_Grid>();
    DS_Put(grid, new CDS_Grid(20, 20));
    const int32_t map = DsMap_NewIndex();
    DS_Put(map, new CDS_Map());
    DS_MapTable().Get(map)->Add(RValue(1.0), RValue(2.0));
    const int32_t stack = DS_Reserve<CDS_Stack>();
    DS_Put(stack, new CDS_Stack());
    DS_StackTable().Get(stack)->Push(RValue(3.0));
    const int32_t queue = DS_Reserve<CDS_Queue>();
    DS_Put(queue, new CDS_Queue());
    DS_QueueTable().Get(queue)->Enqueue(RValue(4.0));
    Buffer_Create(2500, eBuffer_Fixed, 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Fuzz_InitProgram();
        MakeStructures();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    std::vector<uint8_t> request;
    if (data[0] & 0x80) {
        request.assign(data + 1, data + size);
    } else {
        request.resize(16);
        Net_PutU32(request.data(), kNetDebuggerMark);
        Net_PutU32(request.data() + 4, kNetDebuggerHeaderSize);
        Net_PutU32(request.data() + 8, uint32_t(16 + size - 1));
        Net_PutU32(request.data() + 12, uint32_t(data[0] % 24));
        request.insert(request.end(), data + 1, data + size);
    }
    IBuffer reply(64, eBuffer_Grow, 1);
    FUZZ_GUARDED(ProcessDebugPacket(nullptr, &reply, request.data(), request.size()));
    // What the commands switched goes back: the game is not held, pacing is on, no step is asked for,
    // nothing is kept.
    Debug_SetPacing(true);
    Debug_SetPaused(false);
    VM_SetStep(VMStepState{});
    Debug_ForgetReferences();
    return 0;
}
