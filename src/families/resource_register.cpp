// The resource family's tables: every name in registration order with its argument count, in runs by the
// games that register them. A row whose handler is not built yet has none and is not registered (a game calling it
// fails its load with "Unable to find function"). The _name and _get_name forms share a handler, as do
// the _color and _colour forms and sound_delete with audio_delete.
#include "assets/sprite.h"
#include "audio/sound_builtins.h"
#include "core/function_registry.h"
#include "draw/asset_builtins.h"
#include "draw/font.h"
#include "families/resource_builtins.h"
#include "runner/gen8_header.h"

namespace {
// Maps the script names of the sprite, background, sound, font, script, path, time-line, object
// and room functions to their handlers, and hands the rows to the function registry. The rows sit
// in constant tables cut wherever the set of names or an argument count depends on the game, so a
// table boundary marks a condition and not a change of subject. ResourceFunctions_Register reads
// the header format and the newer-mode flag once, then adds the tables from top to bottom, taking
// one of two alternatives or skipping a table where needed. The header must therefore be loaded
// before it is called.
const BuiltinRow kSprites[] = {
    {"sprite_name", F_SpriteGetName, 1},
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", AssetBuiltins_SpriteGet<&CSprite::frameCount>, 1},
    {"sprite_get_width", AssetBuiltins_SpriteGet<&CSprite::width>, 1},
    {"sprite_get_height", AssetBuiltins_SpriteGet<&CSprite::height>, 1},
    {"sprite_get_transparent", AssetBuiltins_SpriteGet<&CSprite::transparent, true>, 1},
    {"sprite_get_smooth", AssetBuiltins_SpriteGet<&CSprite::smooth, true>, 1},
    {"sprite_get_preload", AssetBuiltins_SpriteGet<&CSprite::preload, true>, 1},
    {"sprite_get_xoffset", AssetBuiltins_SpriteGet<&CSprite::xOrigin>, 1},
    {"sprite_get_yoffset", AssetBuiltins_SpriteGet<&CSprite::yOrigin>, 1},
    {"sprite_get_bbox_mode", AssetBuiltins_SpriteGet<&CSprite::bboxMode>, 1},
    {"sprite_get_bbox_left", AssetBuiltins_SpriteGet<&CSprite::bboxLeft>, 1},
    {"sprite_get_bbox_right", AssetBuiltins_SpriteGet<&CSprite::bboxRight>, 1},
    {"sprite_get_bbox_top", AssetBuiltins_SpriteGet<&CSprite::bboxTop>, 1},
    {"sprite_get_bbox_bottom", AssetBuiltins_SpriteGet<&CSprite::bboxBottom>, 1},
    {"sprite_get_precise", AssetBuiltins_SpriteGet<&CSprite::precise, true>, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_SpriteSetCacheSize, 2},
    {"sprite_set_cache_size_ext", F_SpriteSetCacheSizeExt, 3},
    {"font_set_cache_size", F_FontSetCacheSize, 2},
    {"sprite_get_tpe", F_SpriteGetTpe, 2},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_precise", F_SpriteSetPrecise, 2},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
};
// Chosen for format 800 and later. Six of these names also stand in the table for older formats
// with the same handler but another count: sprite_add takes 6 arguments here and 8 there. A change
// to how such a handler reads its arguments has to hold for both layouts.
const BuiltinRow kSpriteFiles800[] = {
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_add_sprite", F_SpriteAddSprite, 1},
    {"sprite_replace_sprite", F_SpriteReplaceSprite, 2},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
};
// The counts do not differ from the 800 table in one direction only. sprite_replace takes two
// arguments more here (9 against 7), while sprite_add_from_screen takes two fewer (5 against 7).
// The two _alpha names exist only in this table, and sprite_add_sprite, sprite_replace_sprite and
// sprite_save_strip only in the other, so a name meant for every game does not belong in either.
const BuiltinRow kSpriteFilesBelow800[] = {
    {"sprite_add", F_SpriteAdd, 8},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 10},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 5},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 11},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 6},
    {"sprite_replace", F_SpriteReplace, 9},
    {"sprite_add_alpha", F_SpriteAddAlpha, 6},
    {"sprite_replace_alpha", F_SpriteReplaceAlpha, 7},
};
// These rows do not depend on the format. They are kept apart from kSprites only because the
// format-dependent run is registered between the two, and joining them would change the
// registration order.
const BuiltinRow kSpriteChanges[] = {
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
    {"sprite_flush", F_SpriteFlush, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1},
};
// Added only in newer mode. In other games these names stay unregistered, so their handlers are
// never reached by name there.
const BuiltinRow kSpriteSpeedNewer[] = {
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},
};
// The background rows that are the same for every game. background_name and background_get_name
// point to one handler, so a change to it shows under both names.
const BuiltinRow kBackgrounds[] = {
    {"background_name", F_BackgroundGetName, 1},
    {"background_exists", F_BackgroundExists, 1},
    {"background_get_name", F_BackgroundGetName, 1},
    {"background_get_width", F_BackgroundGetWidth, 1},
    {"background_get_height", F_BackgroundGetHeight, 1},
    {"background_get_transparent", F_BackgroundGetTransparent, 1},
    {"background_get_smooth", F_BackgroundGetSmooth, 1},
    {"background_get_preload", F_BackgroundGetPreload, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
};
// Each name shared with the table for older formats takes exactly one argument fewer here:
// background_add has 3 against 4, background_create_gradient 5 against 6. The handlers are the
// same, so they meet both lengths.
const BuiltinRow kBackgroundFiles800[] = {
    {"background_create_color", F_BackgroundCreateColour, 3},
    {"background_create_colour", F_BackgroundCreateColour, 3},
    {"background_replace", F_BackgroundReplace, 4},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
    {"background_create_gradient", F_BackgroundCreateGradient, 5},
    {"background_add", F_BackgroundAdd, 3},
    {"background_add_background", F_BackgroundAddBackground, 1},
    {"background_replace_background", F_BackgroundReplaceBackground, 2},
};
// Keep this table in step with the one above: a shared name added to one of them only would be
// unknown to the games that get the other. The two _alpha rows have no counterpart for format 800,
// where background_add_background and background_replace_background stand instead.
const BuiltinRow kBackgroundFilesBelow800[] = {
    {"background_create_color", F_BackgroundCreateColour, 4},
    {"background_create_colour", F_BackgroundCreateColour, 4},
    {"background_replace", F_BackgroundReplace, 5},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 7},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 8},
    {"background_create_gradient", F_BackgroundCreateGradient, 6},
    {"background_add", F_BackgroundAdd, 4},
    {"background_add_alpha", F_BackgroundAddAlpha, 2},
    {"background_replace_alpha", F_BackgroundReplaceAlpha, 3},
};
// One unbroken run for every game, from the background changes through sounds, fonts, scripts,
// paths and time lines to the first object getters. It stops after object_get_visible because the
// next names in order, the depth pair, are not registered for every game. script_execute is the
// only row here with a negative count, as the number of arguments it passes on to a script is not
// fixed.
const BuiltinRow kBackgroundChangesToRoomCode[] = {
    {"background_delete", F_BackgroundDelete, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1},
    {"background_assign", F_BackgroundAssign, 2},
    {"background_save", F_BackgroundSave, 2},
    {"background_prefetch", F_BackgroundPrefetch, 1},
    {"background_prefetch_multi", F_BackgroundPrefetchMulti, 1},
    {"background_flush", F_BackgroundFlush, 1},
    {"background_flush_multi", F_BackgroundFlushMulti, 1},
    // sounds
    {"sound_name", F_SoundGetName, 1},
    {"sound_exists", F_SoundExists, 1},
    {"sound_get_name", F_SoundGetName, 1},
    {"sound_get_kind", F_SoundGetKind, 1},
    {"sound_get_preload", F_SoundGetPreload, 1},
    {"sound_discard", F_SoundDiscard, 1},
    {"sound_restore", F_SoundRestore, 1},
    {"sound_add", F_SoundAdd, 3},
    {"sound_replace", F_SoundReplace, 4},
    {"sound_delete", F_SoundDelete, 1},
    {"audio_delete", F_SoundDelete, 1},
    // fonts
    {"font_name", F_FontGetName, 1},
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontname, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add_enable_aa", F_FontAddEnableAA, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
    {"font_set_dynamic_texture_size", F_FontSetDynamicTextureSize, 1},
    {"font_get_dynamic_texture_size", F_FontGetDynamicTextureSize, 0},
    // scripts
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_get_text", F_ScriptGetText, 1},
    {"script_execute", F_ScriptExecute, -1},
    // paths
    {"path_name", F_PathGetName, 1},
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathGetName, 1},
    {"path_get_length", F_PathGetLength, 1},
    {"path_get_time", F_PathGetTime, 2},
    {"path_get_kind", F_PathGetKind, 1},
    {"path_get_closed", F_PathGetClosed, 1},
    {"path_get_precision", F_PathGetPrecision, 1},
    {"path_get_number", F_PathGetNumber, 1},
    {"path_get_point_x", F_PathGetPointX, 2},
    {"path_get_point_y", F_PathGetPointY, 2},
    {"path_get_point_speed", F_PathGetPointSpeed, 2},
    {"path_get_x", F_PathGetX, 2},
    {"path_get_y", F_PathGetY, 2},
    {"path_get_speed", F_PathGetSpeed, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},
    // time lines
    {"timeline_name", F_TimelineGetName, 1},
    {"timeline_exists", F_TimelineExists, 1},
    {"timeline_get_name", F_TimelineGetName, 1},
    {"timeline_add", F_TimelineAdd, 0},
    {"timeline_delete", F_TimelineDelete, 1},
    {"timeline_moment_clear", F_TimelineMomentClear, 2},
    {"timeline_clear", F_TimelineClear, 1},
    {"timeline_moment_add", F_TimelineMomentAdd, 3},
    {"timeline_moment_add_script", F_TimelineMomentAddScript, 3},
    {"timeline_size", F_TimelineSize, 1},
    {"timeline_max_moment", F_TimelineMaxMoment, 1},
    // objects
    {"object_name", F_ObjectGetName, 1},
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
};
// Left out in newer mode. The pair has a table of its own so that it can be skipped without moving
// the object rows before and after it.
const BuiltinRow kObjectDepthLegacy[] = {
    {"object_get_depth", F_ObjectGetDepth, 1},
    {"object_set_depth", F_ObjectSetDepth, 2},
};
// Continues the object rows where the depth pair interrupted them and runs on into the rooms. The
// counts have to match what the handlers read: room_set_background has 12 because its handler uses
// arguments 0 to 11, the room, the slot and ten settings.
const BuiltinRow kObjectsToRoomBackgrounds[] = {
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_set_collisions", F_ObjectSetCollisions, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},
    // rooms
    {"room_name", F_RoomGetName, 1},
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_code", F_RoomSetCode, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
    {"room_set_background", F_RoomSetBackground, 12},
};
// The 16 arguments are the room, the view slot, visibility, four for the view rectangle, four for
// the port, two borders, two speeds and the object: 2 + 1 + 4 + 4 + 2 + 2 + 1. Newer mode does not
// register this name and gets the viewport pair instead.
const BuiltinRow kRoomViewLegacy[] = {
    {"room_set_view", F_RoomSetView, 16},
};
// The setter takes the room, the slot, visibility and the four port values, 7 in all. The getter
// needs only the room and the slot, and returns the other five as an array.
const BuiltinRow kRoomViewportsNewer[] = {
    {"room_set_viewport", F_RoomSetViewport, 7},
    {"room_get_viewport", F_RoomGetViewport, 2},
};
// Registered for every game between two runs that are not. The extended tile row has three
// arguments more than the plain one, 12 against 9, for the two scales and the alpha at positions 9
// to 11.
const BuiltinRow kRoomViewsAndContents[] = {
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    // room_instance_add is registered by the world, which the minimal rooms need before this family
    // lands; one registration per name.
    {"room_instance_add", nullptr, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_tile_add", F_RoomTileAdd, 9},
    {"room_tile_add_ext", F_RoomTileAddExt, 12},
    {"room_tile_clear", F_RoomTileClear, 1},
};
// Only newer mode has these two. Both take the room and the slot first, and the setter one
// argument more.
const BuiltinRow kRoomCamerasNewer[] = {
    {"room_get_camera", F_RoomGetCamera, 2},
    {"room_set_camera", F_RoomSetCamera, 3},
};
// asset lookups
const BuiltinRow kAssetLookups[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
};
}  // namespace

// Two separate questions pick the rows: the format decides between the 800 and older file tables,
// the mode decides which optional runs are added. A game of format 800 that is not in newer mode,
// for example, gets kSpriteFiles800 and kBackgroundFiles800 together with the depth pair and
// room_set_view, but no sprite speed, viewport or camera rows.
void ResourceFunctions_Register() {
    // Runs of rows by the games that have them: every game, by the game file's format version (800 and
    // later, or below 800), or by new-version mode.
    const bool format800 = Runner_HeaderFormat() >= 800, newer = Runner_NewerMode();
    // From here on the calls follow the order of the tables above, and that order is the
    // registration order. A new table has to be added at its place in the sequence, not simply at
    // the end.
    Function_AddRows(kSprites);
    // The two tables have different lengths, 9 and 8 rows, and so are different array types that
    // the conditional operator cannot join. Making one side a span converts the other side to a
    // span as well.
    Function_AddRows(format800 ? std::span<const BuiltinRow>(kSpriteFiles800) : kSpriteFilesBelow800);
    Function_AddRows(kSpriteChanges);
    // Skipping a run only leaves its names out; the relative order of the remaining rows stays the
    // same.
    if (newer) Function_AddRows(kSpriteSpeedNewer);
    Function_AddRows(kBackgrounds);
    // Both background tables happen to have 9 rows, so they share an array type today. The span
    // keeps the line valid when a row is added to just one of them.
    Function_AddRows(format800 ? std::span<const BuiltinRow>(kBackgroundFiles800) : kBackgroundFilesBelow800);
    Function_AddRows(kBackgroundChangesToRoomCode);
    // The legacy and newer tests exclude each other, so a game gets either the depth pair or the
    // sprite speed rows, never both.
    if (!newer) Function_AddRows(kObjectDepthLegacy);
    Function_AddRows(kObjectsToRoomBackgrounds);
    // Exactly one of this table and the next is added, which keeps the view functions at the same
    // place in the order in both modes.
    if (!newer) Function_AddRows(kRoomViewLegacy);
    if (newer) Function_AddRows(kRoomViewportsNewer);
    Function_AddRows(kRoomViewsAndContents);
    if (newer) Function_AddRows(kRoomCamerasNewer);
    // The lookups by asset name come last and apply to every game, whatever its format or mode.
    Function_AddRows(kAssetLookups);
}
