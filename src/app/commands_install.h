// Start-up wiring of the run commands' neighbours: the ds_list and ds_grid the collision list forms and
// motion grids write, sprite sizes for wrapping, and the rectangles motion grids are drawn with.
#pragma once

void App_InstallCommands();
