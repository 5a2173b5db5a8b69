// The 2-D drawing subsystem's place in the start-up: sprites and backgrounds (chunk readers, table life,
// asynchronous-event maps) and the draw road (graphic built-ins, draw state, texture-page handles).
#pragma once

void App_InstallDraw();
