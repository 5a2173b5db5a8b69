// The world's built-in handlers (instance built-ins, room and game flow built-ins) and the direct entry
// points that compiled game code calls without a registry lookup. GameFunctions_Register registers the
// handlers in the game family's order.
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
void F_TransitionDefine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TransitionExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sleep(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// ---- motion (motion_builtins.cpp) ----
void F_MotionSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MotionAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveWrap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathStart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// ---- movement (movement.cpp) ----
QD_BUILTIN(F_MoveRandom);
QD_BUILTIN(F_MoveSnap);
QD_BUILTIN(F_MoveTowardsPoint);
QD_BUILTIN(F_MoveContact);
QD_BUILTIN(F_MoveContactSolid);
QD_BUILTIN(F_MoveContactAll);
QD_BUILTIN(F_MoveOutsideSolid);
QD_BUILTIN(F_MoveOutsideAll);
QD_BUILTIN(F_MoveBounceSolid);  // move_bounce and move_bounce_solid
QD_BUILTIN(F_MoveBounceAll);

// ---- motion planning (motion_planning.cpp, mp_grid.cpp) ----
QD_BUILTIN(F_MpLinearStep);
QD_BUILTIN(F_MpLinearPath);
QD_BUILTIN(F_MpLinearStepObject);
QD_BUILTIN(F_MpLinearPathObject);
QD_BUILTIN(F_MpPotentialSettings);
QD_BUILTIN(F_MpPotentialStep);
QD_BUILTIN(F_MpPotentialPath);
QD_BUILTIN(F_MpPotentialStepObject);
QD_BUILTIN(F_MpPotentialPathObject);
QD_BUILTIN(F_MpGridCreate);
QD_BUILTIN(F_MpGridDestroy);
QD_BUILTIN(F_MpGridClearAll);
QD_BUILTIN(F_MpGridClearCell);
QD_BUILTIN(F_MpGridClearRectangle);
QD_BUILTIN(F_MpGridAddCell);
QD_BUILTIN(F_MpGridGetCell);
QD_BUILTIN(F_MpGridAddRectangle);
QD_BUILTIN(F_MpGridAddInstances);
QD_BUILTIN(F_MpGridPath);
QD_BUILTIN(F_MpGridToDsGrid);

// ---- collision, position, distance and containment (place_builtins.cpp) ----
QD_BUILTIN(F_PlaceFree);
QD_BUILTIN(F_PlaceEmpty);
QD_BUILTIN(F_PlaceMeeting);
QD_BUILTIN(F_PlaceSnapped);
QD_BUILTIN(F_DistanceToPoint);
QD_BUILTIN(F_DistanceToObject);
QD_BUILTIN(F_CollisionPoint);
QD_BUILTIN(F_CollisionPointList);
QD_BUILTIN(F_CollisionRectangle);
QD_BUILTIN(F_CollisionRectangleList);
QD_BUILTIN(F_CollisionCircle);
QD_BUILTIN(F_CollisionCircleList);
QD_BUILTIN(F_CollisionEllipse);
QD_BUILTIN(F_CollisionEllipseList);
QD_BUILTIN(F_CollisionLine);
QD_BUILTIN(F_CollisionLineList);
QD_BUILTIN(F_InstancePosition);
QD_BUILTIN(F_InstancePositionList);
QD_BUILTIN(F_InstancePlace);
QD_BUILTIN(F_InstancePlaceList);
QD_BUILTIN(F_PositionEmpty);
QD_BUILTIN(F_PositionMeeting);
QD_BUILTIN(F_PositionDestroy);
QD_BUILTIN(F_PositionChange);
QD_BUILTIN(F_PointInRectangle);
QD_BUILTIN(F_PointInTriangle);
QD_BUILTIN(F_PointInCircle);
QD_BUILTIN(F_RectangleInRectangle);
QD_BUILTIN(F_RectangleInTriangle);
QD_BUILTIN(F_RectangleInCircle);

// The game family's registration is families/game_register.h (its rows include the drawing's and the
// saved game's).
