// What the motion grids' drawing reaches in the drawing layer above the world: filled rectangles. The
// composition root fills it; left empty, a grid draws nothing.
#pragma once
#include <cstdint>

struct CommandHooks {
    // A filled rectangle with one 0xBBGGRR colour at every corner, in the draw alpha.
    void (*drawFilledRectangle)(float x1, float y1, float x2, float y2, uint32_t colour) = nullptr;
};
extern CommandHooks g_CommandHooks;
