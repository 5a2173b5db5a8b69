// The "resource" object: the asset tables in a fixed order, a later asset of the same name replacing an
// earlier one.
#include "families/resource_object.h"

#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "audio/sound_table.h"
#include "core/js_object.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "draw/font.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/timeline.h"

namespace {
struct AssetKind {
    int32_t (*count)();
    bool (*exists)(int32_t);
    const char* (*name)(int32_t);
};
// Object types, sprites, legacy sounds, audio sounds, backgrounds, paths, fonts, time lines, scripts,
// rooms. (The runner keeps no table of shader assets: none are listed.)
const AssetKind kAssetKinds[] = {
    {Object_Count, Object_Exists, Object_GetName},
    {Sprite_Count, Sprite_Exists, Sprite_GetName},
    {Sound_GetCount, Sound_Exists, Sound_GetName},
    {Audio_GetSoundCount, Audio_Exists, Audio_GetName},
    {Background_Count, Background_Exists, Background_GetName},
    {Path_Count, Path_Exists, Path_GetName},
    {Font_Count, Font_Exists, Font_GetName},
    {TimeLine_Count, TimeLine_Exists, TimeLine_GetName},
    {Script_GetCount, Script_Exists, Script_GetName},
    {Room_Count, Room_Exists, Room_GetName},
};
}  // namespace

void JS_Resource_Init() {
    QDObjectBase* global = Variable_GlobalObject();
    if (!global) return;
    RValue holder;
    QDObjectBase* resource = JS_NewPlainObject(&holder);
    for (const AssetKind& kind : kAssetKinds) {
        const int32_t n = kind.count();
        for (int32_t i = 0; i < n; ++i) {
            if (!kind.exists(i)) continue;
            const char* name = kind.name(i);
            if (!name || !*name) continue;
            RValue index(static_cast<double>(i));
            // Set directly: a read-only property of an earlier asset is replaced, not refused.
            RValue* slot = resource->GetSlot(Variable_FindSlot(resource, name));
            *slot = index;
            slot->flags = PROPERTY_ENUMERABLE;
        }
    }
    global->AddObject("resource", resource, PROPERTY_ENUMERABLE);
    GC_WriteBarrier(global, resource);
}
