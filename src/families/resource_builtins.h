// The resource family: the built-ins that query and change the game's assets at run time (sprites,
// backgrounds, sounds, scripts, objects, rooms and the asset lookups by name), registered in one step.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"

// Registers the rows that apply to the loaded game (format version and new-version mode as the general
// header set them), in table order. Runs after the first pass over the chunks.
void ResourceFunctions_Register();

// The body of asset_get_index: the first asset of the name, the kinds tried in the order sprites,
// sounds, objects, audio, backgrounds, fonts, time lines, scripts, rooms; else the latest constant of
// exactly that name. False (and -1) when neither exists.
bool Asset_GetIndexByName(const char* name, RValue* result);

// The script, asset and object built-ins of the family (the sprite and background ones are in
// draw/asset_builtins.h).
QD_BUILTIN(F_ScriptExists); QD_BUILTIN(F_ScriptGetName); QD_BUILTIN(F_ScriptGetText);
QD_BUILTIN(F_ScriptExecute); QD_BUILTIN(F_AssetGetIndex); QD_BUILTIN(F_AssetGetType);
QD_BUILTIN(F_ObjectExists); QD_BUILTIN(F_ObjectGetName); QD_BUILTIN(F_ObjectGetSprite);
QD_BUILTIN(F_ObjectGetSolid); QD_BUILTIN(F_ObjectGetVisible); QD_BUILTIN(F_ObjectGetDepth);
QD_BUILTIN(F_ObjectSetDepth); QD_BUILTIN(F_ObjectGetPersistent); QD_BUILTIN(F_ObjectGetMask);
QD_BUILTIN(F_ObjectGetParent); QD_BUILTIN(F_ObjectGetPhysics); QD_BUILTIN(F_ObjectIsAncestor);
QD_BUILTIN(F_ObjectSetSprite); QD_BUILTIN(F_ObjectSetSolid); QD_BUILTIN(F_ObjectSetVisible);
QD_BUILTIN(F_ObjectSetPersistent); QD_BUILTIN(F_ObjectSetMask);
QD_BUILTIN(F_ObjectSetCollisions); QD_BUILTIN(F_ObjectAdd); QD_BUILTIN(F_ObjectEventAdd);
QD_BUILTIN(F_RoomExists); QD_BUILTIN(F_RoomGetName); QD_BUILTIN(F_RoomAdd);
QD_BUILTIN(F_RoomSetWidth); QD_BUILTIN(F_RoomSetHeight); QD_BUILTIN(F_RoomSetPersistent);
QD_BUILTIN(F_RoomSetBackgroundColour); QD_BUILTIN(F_RoomSetViewEnabled);
QD_BUILTIN(F_RoomGetCamera); QD_BUILTIN(F_RoomSetCamera);
// The path, time-line and room built-ins and the object built-ins that change parents and events
// (resource_world_builtins.cpp).
QD_BUILTIN(F_ObjectSetParent); QD_BUILTIN(F_ObjectDelete);
QD_BUILTIN(F_ObjectEventClear); QD_BUILTIN(F_PathExists);
QD_BUILTIN(F_PathGetName); QD_BUILTIN(F_PathGetLength); QD_BUILTIN(F_PathGetKind);
QD_BUILTIN(F_PathGetClosed); QD_BUILTIN(F_PathGetPrecision);
QD_BUILTIN(F_PathGetNumber); QD_BUILTIN(F_PathGetPointX);
QD_BUILTIN(F_PathGetPointY); QD_BUILTIN(F_PathGetPointSpeed);
QD_BUILTIN(F_PathGetX); QD_BUILTIN(F_PathGetY); QD_BUILTIN(F_PathGetSpeed);
QD_BUILTIN(F_PathGetTime); QD_BUILTIN(F_PathSetKind); QD_BUILTIN(F_PathSetClosed);
QD_BUILTIN(F_PathSetPrecision); QD_BUILTIN(F_PathAdd);
QD_BUILTIN(F_PathDuplicate); QD_BUILTIN(F_PathAssign); QD_BUILTIN(F_PathAppend);
QD_BUILTIN(F_PathDelete); QD_BUILTIN(F_PathAddPoint);
QD_BUILTIN(F_PathInsertPoint); QD_BUILTIN(F_PathChangePoint);
QD_BUILTIN(F_PathDeletePoint); QD_BUILTIN(F_PathClearPoints);
QD_BUILTIN(F_PathReverse); QD_BUILTIN(F_PathMirror); QD_BUILTIN(F_PathFlip);
QD_BUILTIN(F_PathRotate); QD_BUILTIN(F_PathRescale); QD_BUILTIN(F_PathShift);
QD_BUILTIN(F_TimelineExists); QD_BUILTIN(F_TimelineGetName);
QD_BUILTIN(F_TimelineSize); QD_BUILTIN(F_TimelineMaxMoment);
QD_BUILTIN(F_TimelineAdd); QD_BUILTIN(F_TimelineDelete);
QD_BUILTIN(F_TimelineClear); QD_BUILTIN(F_TimelineMomentClear);
QD_BUILTIN(F_TimelineMomentAddScript); QD_BUILTIN(F_TimelineMomentAdd);
QD_BUILTIN(F_RoomSetCaption); QD_BUILTIN(F_RoomSetCode); QD_BUILTIN(F_RoomSetBackground); QD_BUILTIN(F_RoomSetView);
QD_BUILTIN(F_RoomSetViewport); QD_BUILTIN(F_RoomGetViewport); QD_BUILTIN(F_RoomDuplicate);
QD_BUILTIN(F_RoomAssign); QD_BUILTIN(F_RoomTileAdd); QD_BUILTIN(F_RoomTileAddExt);
QD_BUILTIN(F_RoomTileClear); QD_BUILTIN(F_RoomInstanceClear);
