// Movement commands: stepping an instance along a direction up to contact or out of collision,
// bouncing, heading for a point, snapping to a grid and wrapping round the room. "Free" is
// Command_PlaceEmpty (all instances count) when `all` is set, else Command_PlaceFree (solids only).
#pragma once
#include <cstdint>

class CInstance;

// The unit steps of a move: 1000 for a maximum distance <= 0, else the distance rounded half to even,
// clamped to 0..INT_MAX (NaN gives 0).
int32_t Movement_StepCount(float maxDistance);
// action_wrap: wraps an instance that left the room while moving out of it, by the room size plus its
// sprite's scaled size.
void Command_WrapAroundRoom(CInstance* inst, bool horizontal, bool vertical);

