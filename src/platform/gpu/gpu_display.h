// What the display built-ins ask of the system's display: the desktop, the current mode, the mode list
// and the cursor on the desktop. Display 0 is the one the game window starts on. Without video every
// query fails (false / -1).
#pragma once
#include <cstdint>

struct GpuDisplayMode {
    int32_t width = 0, height = 0, bitsPerPixel = 0, frequency = 0;
};

// Right and bottom of the desktop rectangle of display 0.
bool GpuDisplay_DesktopRect(int32_t* right, int32_t* bottom);
bool GpuDisplay_CurrentMode(GpuDisplayMode* out);
// True when display 0 offers a mode matching every field above 0 of want; *found gets it.
bool GpuDisplay_FindMode(const GpuDisplayMode& want, GpuDisplayMode* found);
// Makes the mode the window's full-screen mode; false when the system refuses.
bool GpuDisplay_SetWindowMode(void* window, const GpuDisplayMode& mode);
bool GpuDisplay_CursorPos(int32_t* x, int32_t* y);
// Moves the cursor, only while window has the input focus; false otherwise.
bool GpuDisplay_SetCursorPos(void* window, int32_t x, int32_t y);
