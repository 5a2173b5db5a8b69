#include "engine/overlay_frame.h"

#include "gfx/device.h"
#include "input/io_state.h"
#include "runner/debug_overlay.h"

void Engine_DrawDebugOverlay() {
    OverlayFrame f;
    f.clientWidth = g_Display.clientWidth;
    f.clientHeight = g_Display.clientHeight;
    f.backBufferWidth = g_Display.backBufferWidth;
    f.backBufferHeight = g_Display.backBufferHeight;
    f.leftReleased = IO_MouseButtonReleased(1, 0);
    f.mouseX = IO_GetDeviceWindowX(0);
    f.mouseY = IO_GetDeviceWindowY(0);
    DebugOverlay_Draw(f);
}
