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
QD_BUILTIN(F_InstanceCreate);
QD_BUILTIN(F_InstanceCreateDepth);
QD_BUILTIN(F_InstanceCreateLayer);
QD_BUILTIN(F_InstanceCopy);
QD_BUILTIN(F_InstanceChange);
QD_BUILTIN(F_InstanceDestroy);
QD_BUILTIN(F_InstanceExists);
QD_BUILTIN(F_InstanceNumber);
QD_BUILTIN(F_InstanceFind);
QD_BUILTIN(F_InstanceNearest);
QD_BUILTIN(F_InstanceFurthest);
QD_BUILTIN(F_InstanceIdGet);
QD_BUILTIN(F_InstanceSprite);
QD_BUILTIN(F_InstanceDeactivateAll);
QD_BUILTIN(F_InstanceDeactivateObject);
QD_BUILTIN(F_InstanceDeactivateRegion);
QD_BUILTIN(F_InstanceDeactivateRegionSpecial);
QD_BUILTIN(F_InstanceActivateAll);
QD_BUILTIN(F_InstanceActivateObject);
QD_BUILTIN(F_InstanceActivateRegion);

// room_instance_add (room, x, y, object): a definition the room makes at its next start; its instance
// id, -1 when the room is missing.
QD_BUILTIN(F_RoomInstanceAdd);
QD_BUILTIN(F_RoomGoto);
QD_BUILTIN(F_RoomGotoPrevious);
QD_BUILTIN(F_RoomGotoNext);
QD_BUILTIN(F_RoomPrevious);
QD_BUILTIN(F_RoomNext);
QD_BUILTIN(F_RoomRestart);
QD_BUILTIN(F_GameEnd);
QD_BUILTIN(F_GameRestart);
QD_BUILTIN(F_TransitionDefine);
QD_BUILTIN(F_TransitionExists);
QD_BUILTIN(F_Sleep);

// ---- motion (motion_builtins.cpp) ----
QD_BUILTIN(F_MotionSet);
QD_BUILTIN(F_MotionAdd);
QD_BUILTIN(F_MoveWrap);
QD_BUILTIN(F_PathStart);
QD_BUILTIN(F_PathEnd);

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
