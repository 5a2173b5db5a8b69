/*
 * Sets the TKL_LAYERS slot to LayerFunctions_Register, passed as a function pointer and not called
 * here.
 */
#include "app/layers_install.h"

#include "assets/background.h"
#include "assets/background_table.h"
#include "engine/startup.h"
#include "world/builtin_variables.h"
#include "world/game_save.h"
#include "world/instance.h"
#include "world/layer_state.h"
#include "world/layers.h"
#include "world/room.h"

void App_InstallLayers() {
    TKLFamily_Set(TKL_LAYERS, LayerFunctions_Register);
}
