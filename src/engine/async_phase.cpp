#include "engine/async_phase.h"

#include <cstdint>

#include "input/dialog_events.h"
#include "input/gamepad.h"
#include "io/async_events.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "runner/async_queue.h"
#include "world/dispatch.h"

namespace {
bool DestroyMap(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}

const AsyncDispatchHost kHost = {DsMutex_Lock, DsMutex_Unlock, PerformAsyncEvent, DestroyMap, Async_HttpProgress};
}  // namespace

void AsyncPhase_Run() {
    DialogEvents_Process(PerformAsyncEvent);
    for (int32_t map : Gamepad_TakeSystemEvents()) {
        PerformAsyncEvent(kSystemAsyncEvent, map);
        DsMap_Destroy(map);
    }
    AsyncQueue_Dispatch(kHost);
}
