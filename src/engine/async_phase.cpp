#include "engine/async_phase.h"

#include <cstdint>

#include "input/dialog_events.h"
#include "input/gamepad.h"
#include "lib/ds_map.h"
#include "world/dispatch.h"

void AsyncPhase_Run() {
    DialogEvents_Process(PerformAsyncEvent);
    for (int32_t map : Gamepad_TakeSystemEvents()) {
        PerformAsyncEvent(kSystemAsyncEvent, map);
        DsMap_Destroy(map);
    }
}
