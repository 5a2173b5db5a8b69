#include "app/layers_install.h"

#include "draw/background.h"
#include "draw/background_table.h"
#include "runner/startup.h"
#include "world/layers.h"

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
}
