// Room drawing in the start-up: the world's running room as the room drawer's scene, the draw phase and
// screen sizing hooks, the default draw's instance fields, draw_path and the window-to-GUI mapping.
#pragma once

void App_InstallRoomDraw();
