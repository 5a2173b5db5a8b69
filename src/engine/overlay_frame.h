// The debug overlay over the finished frame, laid out in the window as it stands and read with the mouse.
#pragma once

// Draws the overlay (and takes its taps) with the window's client and back-buffer sizes and the mouse.
void Engine_DrawDebugOverlay();
