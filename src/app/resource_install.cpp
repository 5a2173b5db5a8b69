/*
 * Sets the TKL_RESOURCE slot to ResourceFunctions_Register, passed as a function pointer and not
 * called here.
 */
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
}
