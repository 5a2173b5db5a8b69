/*
 * Forwards the engine-wide reset to the frame loop's state.
 */
#include "engine/engine_state.h"

#include "engine/frame_loop.h"

// Also turns vsync pacing back on, undoing FrameLoop_SetVsyncPacing(false).
void Engine_ResetState() { FrameLoop_ResetState(); }
