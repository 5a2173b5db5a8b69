// Start-up wiring of room layers: the layer built-in family's registration slot and the tile sets the
// tilemap built-ins and the per-step tile animation read (backgrounds of the drawing layer).
#pragma once

void App_InstallLayers();
