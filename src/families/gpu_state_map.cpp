#include "families/gpu_state_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/error_report.h"
#include "gfx/gpu_state_builtins.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"

QD_BUILTIN(F_GpuGetState) {
    (void)args;
    (void)argc;
    DsMutexHold hold;
    const int32_t index = DsMap_CreateFromPairs(0, nullptr);
    CDS_Map* map = DsMap_Lookup(index);
    if (!map) return;
    for (const GpuStateKey& k : kGpuRenderStateKeys) map->AddStringKey(k.name, GpuState_RenderValue(k), nullptr);
    char key[32];
    for (const GpuStateKey& k : kGpuSamplerStateKeys)
        for (int stage = 0; stage < 8; ++stage) {
            snprintf(key, sizeof key, "%s%d", k.name, stage);
            map->AddStringKey(key, GpuState_SamplerValue(k, stage), nullptr);
        }
    RValue_SetReal(&result, index);
}

namespace {
// Sets the state a key names: a render-state key exactly, or a sampler name followed by the stage
// number (no digits: stage 0). Stages outside 0..7 and other keys are passed over.
void SetFromEntry(const char* key, const RValue& value) {
    for (const GpuStateKey& k : kGpuRenderStateKeys)
        if (strcmp(key, k.name) == 0) {
            GpuState_SetRender(k, value);
            return;
        }
    for (const GpuStateKey& k : kGpuSamplerStateKeys) {
        const size_t n = strlen(k.name);
        if (strncmp(key, k.name, n) != 0) continue;
        const long stage = strtol(key + n, nullptr, 10);
        if (stage >= 0 && stage < 8) GpuState_SetSampler(k, int(stage), value);
        return;
    }
}
}  // namespace

QD_BUILTIN(F_GpuSetState) {
    RValue_SetReal(&result, -1);
    if (argc != 1) {
        Error_Report("gpu_set_state() - wrong number of arguments - should take ds_map", false);
        return;
    }
    DsMutexHold hold;
    const CDS_Map* map = DsMap_Lookup(BuiltinArgs{args, argc}.Int());
    if (!map) {
        Error_Report("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    for (const RValue* key = map->FindFirst(); key; key = map->FindNext(*key)) {
        const char* text = RValue_GetText(key);  // entries whose key is not a string are passed over
        const DsMapEntry* e = map->Find(*key);
        if (text && e) SetFromEntry(text, e->value);
    }
}
