// Start-up wiring of the resource family: its registration slot and the asset lookups by name.
#pragma once

void App_InstallResources();
