#include "engine/overlay_frame.h"

#include "audio/engine/audio_engine.h"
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
    // The audio views sit above the overlay's layer, so they are drawn here, in a drawing of their own.
    const uint32_t flags = DebugOverlay_Flags();
    IOverlayBatch* batch = DebugOverlay_Batch();
    if (!batch || !(flags & (OVERLAY_AUDIO | OVERLAY_SYNC_GROUP))) return;
    batch->BeginDraw(f.backBufferWidth, f.backBufferHeight);
    if (flags & OVERLAY_AUDIO) Audio_DrawDebug();
    if (flags & OVERLAY_SYNC_GROUP) Audio_DrawSyncGroupDebug();
    batch->EndDraw();
}
