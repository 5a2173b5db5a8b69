// The GPU state as a ds_map and back: gpu_get_state makes a map of the 18 render states and the 10
// sampler states of each of the 8 stages ("magfilter0" .. "mipenable7"); gpu_set_state sets the states a
// map names. Both hold the data-structure lock while they make, find and walk the map.
#pragma once
#include "core/builtin_handler.h"

QD_BUILTIN(F_GpuGetState);
QD_BUILTIN(F_GpuSetState);
