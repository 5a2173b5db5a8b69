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

// Adds the assets of one table that exist, by name.
template <typename Count, typename Exists, typename Name>
void AddAssets(QDObjectBase* resource, Count count, Exists exists, Name name) {
    for (int32_t i = 0; i < count(); ++i)
        if (exists(i)) AddAsset(resource, i, name(i));
}
}  // namespace

void JS_Resource_Init() {
    QDObjectBase* global = Variable_GlobalObject();
    if (!global) return;
    RValue holder;
    QDObjectBase* resource = JS_NewPlainObject(&holder);
    // The asset tables in the object's order: object types, sprites, legacy sounds, audio sounds,
    // backgrounds, paths, fonts, time lines, scripts, rooms, shaders.
    AddAssets(resource, Object_Count, Object_Exists, Object_GetName);
    AddAssets(resource, Sprite_Count, Sprite_Exists, Sprite_GetName);
    AddAssets(resource, Sound_GetCount, Sound_Exists, Sound_GetName);
    AddAssets(resource, Audio_GetSoundCount, Audio_Exists, Audio_GetName);
    AddAssets(resource, Background_Count, Background_Exists, Background_GetName);
    AddAssets(resource, Path_Count, Path_Exists, Path_GetName);
    AddAssets(resource, Font_Count, Font_Exists, Font_GetName);
    AddAssets(resource, TimeLine_Count, TimeLine_Exists, TimeLine_GetName);
    AddAssets(resource, Script_GetCount, Script_Exists, Script_GetName);
    AddAssets(resource, Room_Count, Room_Exists, Room_GetName);
    AddAssets(resource, Shader_Count, Shader_Exists, [](int32_t i) { return Shader_Get(i)->name.c_str(); });
    global->AddObject("resource", resource, PROPERTY_ENUMERABLE);
    GC_WriteBarrier(global, resource);
}
