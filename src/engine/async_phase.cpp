#include "engine/async_phase.h"

#include <cstdint>
#include <cstring>

#include "core/memory_manager.h"
#include "core/value.h"
#include "input/gamepad.h"
#include "io/async_events.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "platform/dialogs/zenity.h"
#include "runner/async_queue.h"
#include "world/dispatch.h"

namespace {
// A "password" text (a login's answer) is overwritten in place before its map goes: the map holds the
// copy the request made, and nothing of it should stay in freed memory.
void WipePassword(CDS_Map* m) {
    RValue key;
    RValue_SetString(&key, "password");
    DsMapEntry* e = m->Find(key);
    RValue_SetUndefined(&key);
    if (!e || (e->value.kind & KIND_MASK) != VALUE_STRING || !e->value.pRefString) return;
    RefString* s = e->value.pRefString;
    if (s->text && s->length > 0) SecureWipe(s->text, size_t(s->length));
}

bool DestroyMap(int32_t map) {
    CDS_Map* m = DsMap_Lookup(map);
    if (!m) return false;
    WipePassword(m);
    DsMap_Destroy(map);
    return true;
}

const AsyncDispatchHost kHost = {DsMutex_Lock, DsMutex_Unlock, PerformAsyncEvent, DestroyMap, Async_HttpProgress};
}  // namespace

const AsyncDispatchHost& AsyncPhase_Host() { return kHost; }

void AsyncPhase_Run() {
    for (int32_t map : Gamepad_TakeSystemEvents()) {
        PerformAsyncEvent(kSystemAsyncEvent, map);
        DsMap_Destroy(map);
    }
    AsyncQueue_Dispatch(kHost);
}
