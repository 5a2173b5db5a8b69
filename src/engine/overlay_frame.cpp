#include "engine/overlay_frame.h"

#include "audio/engine/audio_engine.h"
#include "gfx/debug_overlay_draw.h"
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
    DebugOverlay_EndFrame(f);

    // The frame's record as the overlay's switches show it, the taps of this frame taken.
    const uint32_t flags = DebugOverlay_Flags();
    const OverlayRecord record = DebugOverlay_Record();
    OverlayPicture picture;
    picture.clientWidth = f.clientWidth;
    picture.backBufferWidth = f.backBufferWidth;
    picture.backBufferHeight = f.backBufferHeight;
    picture.fpsLine = flags & OVERLAY_FPS;
    picture.infoPanel = flags & OVERLAY_INFO_PANEL;
    picture.settings = flags & OVERLAY_SETTINGS;
    picture.audioOn = flags & OVERLAY_AUDIO;
    picture.bars = record.bars;
    picture.barCount = record.barCount;
    picture.frameStart = record.frameStart;
    picture.budget = record.budget;
    picture.fps = record.fps;
    picture.textureBindings = record.textureBindings;
    picture.vertexBatches = record.vertexBatches;
    DebugOverlay_DrawPicture(picture);

    // The audio views sit above the overlay's layer, so they are drawn here, in a drawing of their own.
    if (!(flags & (OVERLAY_AUDIO | OVERLAY_SYNC_GROUP))) return;
    DebugOverlay_BeginDraw(f.backBufferWidth, f.backBufferHeight);
    if (flags & OVERLAY_AUDIO) Audio_DrawDebug();
    if (flags & OVERLAY_SYNC_GROUP) Audio_DrawSyncGroupDebug();
    DebugOverlay_EndDraw();
}
