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
    // A tile set is a background with tile data; its animation runs through framesPerTile frames.
    g_LayerDrawHooks.tilesetInfo = [](int32_t index, LayerTilesetInfo* out) {
        const CBackground* bg = Background_Get(index);
        if (!bg) return false;
        out->tileWidth = bg->tileWidth;
        out->tileHeight = bg->tileHeight;
        out->tileCount = bg->tileCount;
        out->frameCount = bg->framesPerTile;
        out->frameLength = bg->frameLength;
        return true;
    };
    // The depth and layer variables: a new depth moves the instance to the layer of that depth, a
    // layer the runtime made for a depth reads as no layer, and assigning a layer id joins that layer.
    BuiltinVariableHooks& v = g_BuiltinVariableHooks;
    v.layerUpdateInstanceDepth = Layer_SyncInstanceDepth;
    v.layerIsDepthLayer = [](void* layer) { return layer && static_cast<CRoomLayer*>(layer)->dynamic != 0; };
    v.layerAddInstanceToLayer = [](CRoom* room, void* layer, CInstance* inst) {
        Layer_AttachInstance(room, static_cast<CRoomLayer*>(layer), inst);
    };
}
