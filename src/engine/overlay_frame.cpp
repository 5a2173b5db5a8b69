#include "engine/overlay_frame.h"

#include "gfx/device.h"
#include "input/io_state.h"
#include "runner/debug_overlay.h"

void Engine_DrawDebugOverlay() {
    OverlayFrame f;
    f.clientWidth = GR_Display().clientWidth;
    f.clientHeight = GR_Display().clientHeight;
    f.backBufferWidth = GR_Display().backBufferWidth;
    f.backBufferHeight = GR_Display().backBufferHeight;
    f.leftReleased = IO_MouseButtonReleased(1, 0);
    f.mouseX = IO_GetDeviceWindowX(0);
    f.mouseY = IO_GetDeviceWindowY(0);
    DebugOverlay_Draw(f);
}
