// The graphics library's state as a whole: one reset for every unit of it.
#pragma once

// Every graphics unit back to its state at process start: the debug overlay's font is freed and an open
// device is closed first (its surfaces and textures freed), then the frame's view state, the quads' draw values, the display, the batch, the
// surfaces with the application surface, the view table, the cameras, the render settings and the texture
// scale take their start values.
void Gfx_ResetState();
