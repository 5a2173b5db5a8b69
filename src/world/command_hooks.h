// What the run commands' built-ins reach in the script library and the drawing layer: the ds_list that
// the collision list forms append ids to, a sprite's size (wrapping round the room), the ds_grid that a motion grid is copied into, and the filled
// rectangles a motion grid is drawn with. The composition root fills them; null entries find no list
// or grid and draw nothing.
#pragma once
#include <cstdint>

struct CommandHooks {
    // True when the list exists; otherwise the data-structure layer reports the missing index.
    bool (*dsListLookup)(int32_t list) = nullptr;
    void (*dsListAddReal)(int32_t list, double value) = nullptr;
    // False when no grid has that index.
    bool (*dsGridSize)(int32_t grid, int32_t* width, int32_t* height) = nullptr;
    void (*dsGridSetReal)(int32_t grid, int32_t x, int32_t y, double value) = nullptr;
    // A sprite's frame size in pixels; false when no sprite has that index.
    bool (*spriteSize)(int32_t sprite, int32_t* width, int32_t* height) = nullptr;
    // A filled rectangle with one 0xBBGGRR colour at every corner, in the draw alpha.
    void (*drawFilledRectangle)(float x1, float y1, float x2, float y2, uint32_t colour) = nullptr;
};
extern CommandHooks g_CommandHooks;
