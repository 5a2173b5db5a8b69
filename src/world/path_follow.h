// An instance following a path: starting it and the per-step advance with the four end actions.
#pragma once
#include <cstdint>

class CInstance;

void Instance_StartPath(CInstance* inst, int32_t path, float speed, float scale, float orientation, bool relative,
                        int32_t endAction);
// True when an end of the path was passed while path_speed is not 0.
bool Instance_AdvancePath(CInstance* inst);
