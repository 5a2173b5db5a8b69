// The resource family's table: every name in registration order with its argument count and when it is
// registered. A row whose handler is not built yet has none and is not registered (a game calling it
// fails its load with "Unable to find function"). The _name and _get_name forms share a handler, as do
// the _color and _colour forms and sound_delete with audio_delete.
#include "audio/sound_builtins.h"
#include "core/function_registry.h"
#include "draw/asset_builtins.h"
#include "draw/font.h"
#include "families/resource_builtins.h"
#include "runner/gen8_header.h"

namespace {
constexpr auto A = ResourceRowWhen::Always;
constexpr auto F8 = ResourceRowWhen::Format800;
constexpr auto F7 = ResourceRowWhen::FormatBelow800;
constexpr auto NV = ResourceRowWhen::NewVersionOnly;
constexpr auto LG = ResourceRowWhen::LegacyOnly;
}  // namespace

const ResourceFunctionRow g_ResourceFunctions[] = {
    {"sprite_name", 1, F_SpriteGetName, A},
    {"sprite_exists", 1, F_SpriteExists, A},
    {"sprite_get_name", 1, F_SpriteGetName, A},
    {"sprite_get_number", 1, F_SpriteGetNumber, A},
    {"sprite_get_width", 1, F_SpriteGetWidth, A},
    {"sprite_get_height", 1, F_SpriteGetHeight, A},
    {"sprite_get_transparent", 1, F_SpriteGetTransparent, A},
    {"sprite_get_smooth", 1, F_SpriteGetSmooth, A},
    {"sprite_get_preload", 1, F_SpriteGetPreload, A},
    {"sprite_get_xoffset", 1, F_SpriteGetXOffset, A},
    {"sprite_get_yoffset", 1, F_SpriteGetYOffset, A},
    {"sprite_get_bbox_mode", 1, F_SpriteGetBBoxMode, A},
    {"sprite_get_bbox_left", 1, F_SpriteGetBBoxLeft, A},
    {"sprite_get_bbox_right", 1, F_SpriteGetBBoxRight, A},
    {"sprite_get_bbox_top", 1, F_SpriteGetBBoxTop, A},
    {"sprite_get_bbox_bottom", 1, F_SpriteGetBBoxBottom, A},
    {"sprite_get_precise", 1, F_SpriteGetPrecise, A},
    {"sprite_collision_mask", 9, F_SpriteCollisionMask, A},
    {"sprite_set_cache_size", 2, F_SpriteSetCacheSize, A},
    {"sprite_set_cache_size_ext", 3, F_SpriteSetCacheSizeExt, A},
    {"font_set_cache_size", 2, F_FontSetCacheSize, A},
    {"sprite_get_tpe", 2, F_SpriteGetTpe, A},
    {"sprite_set_offset", 3, F_SpriteSetOffset, A},
    {"sprite_set_bbox_mode", 2, F_SpriteSetBBoxMode, A},
    {"sprite_set_bbox", 5, F_SpriteSetBBox, A},
    {"sprite_set_precise", 2, F_SpriteSetPrecise, A},
    {"sprite_set_alpha_from_sprite", 2, F_SpriteSetAlphaFromSprite, A},

    {"sprite_add", 6, F_SpriteAdd, F8},
    {"sprite_create_from_screen", 8, F_SpriteCreateFromScreen, F8},
    {"sprite_add_from_screen", 7, F_SpriteAddFromScreen, F8},
    {"sprite_create_from_surface", 9, F_SpriteCreateFromSurface, F8},
    {"sprite_add_from_surface", 8, F_SpriteAddFromSurface, F8},
    {"sprite_replace", 7, F_SpriteReplace, F8},
    {"sprite_add_sprite", 1, F_SpriteAddSprite, F8},
    {"sprite_replace_sprite", 2, F_SpriteReplaceSprite, F8},
    {"sprite_save_strip", 2, F_SpriteSaveStrip, F8},
    {"sprite_add", 8, F_SpriteAdd, F7},
    {"sprite_create_from_screen", 10, F_SpriteCreateFromScreen, F7},
    {"sprite_add_from_screen", 5, F_SpriteAddFromScreen, F7},
    {"sprite_create_from_surface", 11, F_SpriteCreateFromSurface, F7},
    {"sprite_add_from_surface", 6, F_SpriteAddFromSurface, F7},
    {"sprite_replace", 9, F_SpriteReplace, F7},
    {"sprite_add_alpha", 6, F_SpriteAddAlpha, F7},
    {"sprite_replace_alpha", 7, F_SpriteReplaceAlpha, F7},

    {"sprite_delete", 1, F_SpriteDelete, A},
    {"sprite_duplicate", 1, F_SpriteDuplicate, A},
    {"sprite_assign", 2, F_SpriteAssign, A},
    {"sprite_merge", 2, F_SpriteMerge, A},
    {"sprite_save", 3, F_SpriteSave, A},
    {"sprite_prefetch", 1, F_SpritePrefetch, A},
    {"sprite_prefetch_multi", 1, F_SpritePrefetchMulti, A},
    {"sprite_flush", 1, F_SpriteFlush, A},
    {"sprite_flush_multi", 1, F_SpriteFlushMulti, A},

    {"sprite_set_speed", 3, F_SpriteSetSpeed, NV},
    {"sprite_get_speed_type", 1, F_SpriteGetSpeedType, NV},
    {"sprite_get_speed", 1, F_SpriteGetSpeed, NV},

    {"background_name", 1, F_BackgroundGetName, A},
    {"background_exists", 1, F_BackgroundExists, A},
    {"background_get_name", 1, F_BackgroundGetName, A},
    {"background_get_width", 1, F_BackgroundGetWidth, A},
    {"background_get_height", 1, F_BackgroundGetHeight, A},
    {"background_get_transparent", 1, F_BackgroundGetTransparent, A},
    {"background_get_smooth", 1, F_BackgroundGetSmooth, A},
    {"background_get_preload", 1, F_BackgroundGetPreload, A},
    {"background_set_alpha_from_background", 2, F_BackgroundSetAlphaFromBackground, A},

    {"background_create_color", 3, F_BackgroundCreateColour, F8},
    {"background_create_colour", 3, F_BackgroundCreateColour, F8},
    {"background_replace", 4, F_BackgroundReplace, F8},
    {"background_create_from_screen", 6, F_BackgroundCreateFromScreen, F8},
    {"background_create_from_surface", 7, F_BackgroundCreateFromSurface, F8},
    {"background_create_gradient", 5, F_BackgroundCreateGradient, F8},
    {"background_add", 3, F_BackgroundAdd, F8},
    {"background_add_background", 1, F_BackgroundAddBackground, F8},
    {"background_replace_background", 2, F_BackgroundReplaceBackground, F8},
    {"background_create_color", 4, F_BackgroundCreateColour, F7},
    {"background_create_colour", 4, F_BackgroundCreateColour, F7},
    {"background_replace", 5, F_BackgroundReplace, F7},
    {"background_create_from_screen", 7, F_BackgroundCreateFromScreen, F7},
    {"background_create_from_surface", 8, F_BackgroundCreateFromSurface, F7},
    {"background_create_gradient", 6, F_BackgroundCreateGradient, F7},
    {"background_add", 4, F_BackgroundAdd, F7},
    {"background_add_alpha", 2, F_BackgroundAddAlpha, F7},
    {"background_replace_alpha", 3, F_BackgroundReplaceAlpha, F7},

    {"background_delete", 1, F_BackgroundDelete, A},
    {"background_duplicate", 1, F_BackgroundDuplicate, A},
    {"background_assign", 2, F_BackgroundAssign, A},
    {"background_save", 2, F_BackgroundSave, A},
    {"background_prefetch", 1, F_BackgroundPrefetch, A},
    {"background_prefetch_multi", 1, F_BackgroundPrefetchMulti, A},
    {"background_flush", 1, F_BackgroundFlush, A},
    {"background_flush_multi", 1, F_BackgroundFlushMulti, A},
    // sounds
    {"sound_name", 1, F_SoundGetName, A},
    {"sound_exists", 1, F_SoundExists, A},
    {"sound_get_name", 1, F_SoundGetName, A},
    {"sound_get_kind", 1, F_SoundGetKind, A},
    {"sound_get_preload", 1, F_SoundGetPreload, A},
    {"sound_discard", 1, F_SoundDiscard, A},
    {"sound_restore", 1, F_SoundRestore, A},
    {"sound_add", 3, F_SoundAdd, A},
    {"sound_replace", 4, F_SoundReplace, A},
    {"sound_delete", 1, F_SoundDelete, A},
    {"audio_delete", 1, F_SoundDelete, A},
    // fonts
    {"font_name", 1, F_FontGetName, A},
    {"font_exists", 1, F_FontExists, A},
    {"font_get_name", 1, F_FontGetName, A},
    {"font_get_fontname", 1, F_FontGetFontname, A},
    {"font_get_size", 1, F_FontGetSize, A},
    {"font_get_bold", 1, F_FontGetBold, A},
    {"font_get_italic", 1, F_FontGetItalic, A},
    {"font_get_first", 1, F_FontGetFirst, A},
    {"font_get_last", 1, F_FontGetLast, A},
    {"font_add_enable_aa", 1, F_FontAddEnableAA, A},
    {"font_add_get_enable_aa", 0, F_FontAddGetEnableAA, A},
    {"font_add", 6, F_FontAdd, A},
    {"font_add_sprite", 4, F_FontAddSprite, A},
    {"font_add_sprite_ext", 4, F_FontAddSpriteExt, A},
    {"font_replace_sprite", 5, F_FontReplaceSprite, A},
    {"font_replace_sprite_ext", 5, F_FontReplaceSpriteExt, A},
    {"font_delete", 1, F_FontDelete, A},
    {"font_set_dynamic_texture_size", 1, F_FontSetDynamicTextureSize, A},
    {"font_get_dynamic_texture_size", 0, F_FontGetDynamicTextureSize, A},
    // scripts
    {"script_exists", 1, F_ScriptExists, A},
    {"script_get_name", 1, F_ScriptGetName, A},
    {"script_get_text", 1, F_ScriptGetText, A},
    {"script_execute", -1, F_ScriptExecute, A},
    // paths
    {"path_name", 1, F_PathGetName, A},
    {"path_exists", 1, F_PathExists, A},
    {"path_get_name", 1, F_PathGetName, A},
    {"path_get_length", 1, F_PathGetLength, A},
    {"path_get_time", 2, F_PathGetTime, A},
    {"path_get_kind", 1, F_PathGetKind, A},
    {"path_get_closed", 1, F_PathGetClosed, A},
    {"path_get_precision", 1, F_PathGetPrecision, A},
    {"path_get_number", 1, F_PathGetNumber, A},
    {"path_get_point_x", 2, F_PathGetPointX, A},
    {"path_get_point_y", 2, F_PathGetPointY, A},
    {"path_get_point_speed", 2, F_PathGetPointSpeed, A},
    {"path_get_x", 2, F_PathGetX, A},
    {"path_get_y", 2, F_PathGetY, A},
    {"path_get_speed", 2, F_PathGetSpeed, A},
    {"path_set_kind", 2, F_PathSetKind, A},
    {"path_set_closed", 2, F_PathSetClosed, A},
    {"path_set_precision", 2, F_PathSetPrecision, A},
    {"path_add", 0, F_PathAdd, A},
    {"path_duplicate", 1, F_PathDuplicate, A},
    {"path_assign", 2, F_PathAssign, A},
    {"path_append", 2, F_PathAppend, A},
    {"path_delete", 1, F_PathDelete, A},
    {"path_add_point", 4, F_PathAddPoint, A},
    {"path_insert_point", 5, F_PathInsertPoint, A},
    {"path_change_point", 5, F_PathChangePoint, A},
    {"path_delete_point", 2, F_PathDeletePoint, A},
    {"path_clear_points", 1, F_PathClearPoints, A},
    {"path_reverse", 1, F_PathReverse, A},
    {"path_mirror", 1, F_PathMirror, A},
    {"path_flip", 1, F_PathFlip, A},
    {"path_rotate", 2, F_PathRotate, A},
    {"path_rescale", 3, F_PathRescale, A},
    {"path_shift", 3, F_PathShift, A},
    // time lines
    {"timeline_name", 1, F_TimelineGetName, A},
    {"timeline_exists", 1, F_TimelineExists, A},
    {"timeline_get_name", 1, F_TimelineGetName, A},
    {"timeline_add", 0, F_TimelineAdd, A},
    {"timeline_delete", 1, F_TimelineDelete, A},
    {"timeline_moment_clear", 2, F_TimelineMomentClear, A},
    {"timeline_clear", 1, F_TimelineClear, A},
    {"timeline_moment_add", 3, F_TimelineMomentAdd, A},
    {"timeline_moment_add_script", 3, F_TimelineMomentAddScript, A},
    {"timeline_size", 1, F_TimelineSize, A},
    {"timeline_max_moment", 1, F_TimelineMaxMoment, A},
    // objects
    {"object_name", 1, F_ObjectGetName, A},
    {"object_exists", 1, F_ObjectExists, A},
    {"object_get_name", 1, F_ObjectGetName, A},
    {"object_get_sprite", 1, F_ObjectGetSprite, A},
    {"object_get_solid", 1, F_ObjectGetSolid, A},
    {"object_get_visible", 1, F_ObjectGetVisible, A},
    {"object_get_depth", 1, F_ObjectGetDepth, LG},
    {"object_set_depth", 2, F_ObjectSetDepth, LG},
    {"object_get_persistent", 1, F_ObjectGetPersistent, A},
    {"object_get_mask", 1, F_ObjectGetMask, A},
    {"object_get_parent", 1, F_ObjectGetParent, A},
    {"object_get_physics", 1, F_ObjectGetPhysics, A},
    {"object_is_ancestor", 2, F_ObjectIsAncestor, A},
    {"object_set_sprite", 2, F_ObjectSetSprite, A},
    {"object_set_solid", 2, F_ObjectSetSolid, A},
    {"object_set_visible", 2, F_ObjectSetVisible, A},
    {"object_set_persistent", 2, F_ObjectSetPersistent, A},
    {"object_set_mask", 2, F_ObjectSetMask, A},
    {"object_set_parent", 2, F_ObjectSetParent, A},
    {"object_set_collisions", 2, F_ObjectSetCollisions, A},
    {"object_add", 0, F_ObjectAdd, A},
    {"object_delete", 1, F_ObjectDelete, A},
    {"object_event_clear", 3, F_ObjectEventClear, A},
    {"object_event_add", 4, F_ObjectEventAdd, A},
    // rooms
    {"room_name", 1, F_RoomGetName, A},
    {"room_exists", 1, F_RoomExists, A},
    {"room_get_name", 1, F_RoomGetName, A},
    {"room_set_width", 2, F_RoomSetWidth, A},
    {"room_set_height", 2, F_RoomSetHeight, A},
    {"room_set_caption", 2, F_RoomSetCaption, A},
    {"room_set_persistent", 2, F_RoomSetPersistent, A},
    {"room_set_code", 2, F_RoomSetCode, A},
    {"room_set_background_color", 3, F_RoomSetBackgroundColour, A},
    {"room_set_background_colour", 3, F_RoomSetBackgroundColour, A},
    {"room_set_background", 12, F_RoomSetBackground, A},
    {"room_set_view", 16, F_RoomSetView, LG},
    {"room_set_viewport", 7, F_RoomSetViewport, NV},
    {"room_get_viewport", 2, F_RoomGetViewport, NV},
    {"room_set_view_enabled", 2, F_RoomSetViewEnabled, A},
    {"room_add", 0, F_RoomAdd, A},
    {"room_duplicate", 1, F_RoomDuplicate, A},
    {"room_assign", 2, F_RoomAssign, A},
    // room_instance_add is registered by the world, which the minimal rooms need before this family
    // lands; one registration per name.
    {"room_instance_add", 4, nullptr, A},
    {"room_instance_clear", 1, F_RoomInstanceClear, A},
    {"room_tile_add", 9, F_RoomTileAdd, A},
    {"room_tile_add_ext", 12, F_RoomTileAddExt, A},
    {"room_tile_clear", 1, F_RoomTileClear, A},
    {"room_get_camera", 2, F_RoomGetCamera, NV},
    {"room_set_camera", 3, F_RoomSetCamera, NV},
    // asset lookups
    {"asset_get_index", 1, F_AssetGetIndex, A},
    {"asset_get_type", 1, F_AssetGetType, A},
};
const int32_t kResourceFunctionCount = int32_t(sizeof g_ResourceFunctions / sizeof g_ResourceFunctions[0]);

bool ResourceRow_Applies(const ResourceFunctionRow& row, int formatVersion, bool newVersionMode) {
    switch (row.when) {
    case ResourceRowWhen::Always: return true;
    case ResourceRowWhen::Format800: return formatVersion >= 800;
    case ResourceRowWhen::FormatBelow800: return formatVersion < 800;
    case ResourceRowWhen::NewVersionOnly: return newVersionMode;
    case ResourceRowWhen::LegacyOnly: return !newVersionMode;
    }
    return false;
}

void ResourceFunctions_Register() {
    for (int32_t i = 0; i < kResourceFunctionCount; ++i) {
        const ResourceFunctionRow& row = g_ResourceFunctions[i];
        if (row.handler && ResourceRow_Applies(row, Runner_HeaderFormat(), Runner_NewerMode()))
            Function_Add(row.name, row.handler, row.argc, 0);
    }
}
