// The game window's script-facing state and operations: caption, colour, cursor constant, position,
// size, limits, the visible parts of a rectangle on each display, and the mouse mapped into the room.
// Size and full-screen requests are recorded by the display code (gfx/device.h) for the next reset.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Caption, colour and the pending rectangle request back to a fresh program's.
void GR_Window_ResetState();

// The window position of mouse device 0..9, as the input state has it (recordings included).
void GR_Window_GetMousePos(int device, int32_t* x, int32_t* y);

void GR_Window_SetCaption(const char* text);
const char* GR_Window_GetCaption();
void GR_Window_SetColour(uint32_t colour);
uint32_t GR_Window_GetColour();
// Stores the constant; while the game shows the system cursor, shows the cursor it selects.
void GR_Window_SetCursor(int32_t constant);
int32_t GR_Window_GetCursor();
int32_t GR_Window_GetWidth();
int32_t GR_Window_GetHeight();
int32_t GR_Window_GetX();
int32_t GR_Window_GetY();
void GR_Window_SetPosition(int32_t x, int32_t y);
void GR_Window_SetRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_Window_Center();
// which: 0 min width, 1 min height, 2 max width, 3 max height.
void GR_Window_SetMinMax(int which, int32_t value);
// 8 values per display: the part of the rectangle on it (0s when they do not meet), then its desktop
// rectangle; returns the display count.
int GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2, std::vector<double>& out);
void GR_Window_SetMousePos(int32_t x, int32_t y);
// Devices above 9 give (0, 0).
void GR_Window_DeviceMouseToRoom(int device, int32_t* x, int32_t* y);
