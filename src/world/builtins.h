// The world's built-in handlers (instance built-ins, room and game flow built-ins) and the direct entry
// points that compiled game code calls without a registry lookup. The run-commands issue's
// GameFunctions_Register registers the handlers in the game family's order; until then
// WorldFunctions_Register (world_install.h) registers those whose commands exist.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"

class CInstance;

// ---- direct entries ----
void Direct_GameEnd();
void Direct_GameRestart();
void Direct_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue* values);
bool Direct_InstanceExists(CInstance* self, CInstance* other, int32_t target);
int32_t Direct_InstanceNumber(CInstance* self, CInstance* other, int32_t target);
bool Direct_PositionMeeting(CInstance* self, CInstance* other, float x, float y, int32_t target);

// Destroys the live instances of a target: with perf through the destroy command (Destroy and Clean Up
// once), without it Clean Up only, then marked and counted.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool perf);

// ---- handlers ----
void F_InstanceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreateDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreateLayer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNearest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFurthest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceIdGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateRegionSpecial(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// room_instance_add (room, x, y, object): a definition the room makes at its next start; its instance
// id, -1 when the room is missing.
void F_RoomInstanceAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomGoto(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomGotoPrevious(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomGotoNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomPrevious(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomRestart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameRestart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoadBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TransitionDefine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TransitionExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sleep(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// ---- motion (motion_builtins.cpp) ----
void F_MotionSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MotionAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveWrap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathStart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpLinearPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
