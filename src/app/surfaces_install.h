// Surfaces, cameras, the window-view table and the display's surface hooks in the start-up.
#pragma once

void App_InstallSurfaces();
