// The per-step event dispatchers. Each finds the object types that have its event through ObjectLists,
// walks the own-instance list of each, and runs the event with the instance as self and other, skipping
// marked and deactivated instances and those made during the pass (passStamp greater than the pass
// value). The order of the dispatchers in a step belongs to DoAStep.
#pragma once
#include <cstdint>

#include "world/event.h"

class CInstance;

void HandleAlarm();
void HandleStep(int32_t subtype);  // 1 begin, 0 normal, 2 end
void AdvanceTimelines();
// The mouse's enter and leave events of the instances under it (input's mouse phase ends with them).
void HandleMouseEnterLeave();
void HandleOther();
// An asynchronous event with its map: `async_load` reads the map while the event runs and -1 at any
// other time; the caller owns the map.
void PerformAsyncEvent(int32_t subtype, int32_t map);
int32_t Dispatch_AsyncLoad();

// The dispatchers' walk for callers outside the step (input's gesture events): every instance of the
// objects that have (type, subtype) that a pass with value `pass` would reach, and the same test for one
// instance.
void Dispatch_ForEachListener(int type, int subtype, uint64_t pass, void (*visit)(CInstance* inst, void* ctx),
                              void* ctx);
bool Dispatch_Reaches(const CInstance* inst, uint64_t pass);

void PerformKeyboardEvent(int32_t key);
void PerformKeyPressEvent(int32_t key);
void PerformKeyReleaseEvent(int32_t key);
void PerformMouseEvent(int32_t subtype);
void PerformMouseEventUnderCursor(int32_t subtype);

// The mouse's room position (Event_MouseRoomPosition()) is refreshed at the start of every mouse pass: the
// mouse moved to (roomX, roomY) in the room, and the position before is kept as the previous one.
void Dispatch_MoveMouse(int32_t roomX, int32_t roomY);
