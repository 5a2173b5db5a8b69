#include "app/resource_install.h"

#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "core/script.h"
#include "draw/font.h"
#include "families/resource_builtins.h"
#include "runner/constants.h"
#include "engine/startup.h"
#include "world/object_type.h"
#include "world/room.h"

void App_InstallResources() {
    TKLFamily_Set(TKL_RESOURCE, ResourceFunctions_Register);
    // asset_get_index, asset_get_type and the constant scan find assets through these; the kinds
    // without a table yet (sounds, paths, time lines, shaders) find nothing.
    AssetFinders& f = Asset_Finders();
    f.sprite = Sprite_FindByName;
    f.object = Object_FindByName;
    f.background = Background_FindByName;
    f.font = Font_FindByName;
    f.script = Script_Find;
    f.room = Room_Find;
}
