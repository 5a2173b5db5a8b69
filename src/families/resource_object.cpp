// The "resource" object: the asset tables in a fixed order, a later asset of the same name replacing an
// earlier one.
#include "families/resource_object.h"

#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/sound_table.h"
#include "core/js_object.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "draw/font.h"
#include "gfx/shader_assets.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/timeline.h"

namespace {
// Names asset `index` in the object; a later asset of the same name replaces an earlier one. Set directly:
// a read-only property of an earlier asset is replaced, not refused.
void AddAsset(QDObjectBase* resource, int32_t index, const char* name) {
    if (!name || !*name) return;
    RValue* slot = resource->GetSlot(Variable_FindSlot(resource, name));
    *slot = RValue(static_cast<double>(index));
    slot->flags = PROPERTY_ENUMERABLE;
}
}  // namespace

void JS_Resource_Init() {
    QDObjectBase* global = Variable_GlobalObject();
    if (!global) return;
    RValue holder;
    QDObjectBase* resource = JS_NewPlainObject(&holder);
    // Object types, sprites, legacy sounds, audio sounds, backgrounds, paths, fonts, time lines, scripts,
    // rooms, shaders.
    for (int32_t i = 0; i < Object_Count(); ++i)
        if (Object_Exists(i)) AddAsset(resource, i, Object_GetName(i));
    for (int32_t i = 0; i < Sprite_Count(); ++i)
        if (Sprite_Exists(i)) AddAsset(resource, i, Sprite_GetName(i));
    for (int32_t i = 0; i < Sound_GetCount(); ++i)
        if (Sound_Exists(i)) AddAsset(resource, i, Sound_GetName(i));
    for (int32_t i = 0; i < Audio_GetSoundCount(); ++i)
        if (Audio_Exists(i)) AddAsset(resource, i, Audio_GetName(i));
    for (int32_t i = 0; i < Background_Count(); ++i)
        if (Background_Exists(i)) AddAsset(resource, i, Background_GetName(i));
    for (int32_t i = 0; i < Path_Count(); ++i)
        if (Path_Exists(i)) AddAsset(resource, i, Path_GetName(i));
    for (int32_t i = 0; i < Font_Count(); ++i)
        if (Font_Exists(i)) AddAsset(resource, i, Font_GetName(i));
    for (int32_t i = 0; i < TimeLine_Count(); ++i)
        if (TimeLine_Exists(i)) AddAsset(resource, i, TimeLine_GetName(i));
    for (int32_t i = 0; i < Script_GetCount(); ++i)
        if (Script_Exists(i)) AddAsset(resource, i, Script_GetName(i));
    for (int32_t i = 0; i < Room_Count(); ++i)
        if (Room_Exists(i)) AddAsset(resource, i, Room_GetName(i));
    for (int32_t i = 0; i < Shader_Count(); ++i)
        if (Shader_Exists(i)) AddAsset(resource, i, Shader_Get(i)->name.c_str());
    global->AddObject("resource", resource, PROPERTY_ENUMERABLE);
    GC_WriteBarrier(global, resource);
}
