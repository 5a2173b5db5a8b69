// What the draw road reads of the world (the instance being drawn and its fields, the running room's size),
// and the font setter of the text built-ins (the text module itself is draw/text_draw.h).
#pragma once
#include <cstdint>

class CInstance;

// The fields of an instance that drawing reads (draw_self, sub-image -1, sprite_get_texture).
struct DrawInstanceFields {
    int32_t spriteIndex = -1;
    double imageIndex = 0;
    float x = 0, y = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;          // degrees
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
};

// The fields of an instance drawing reads; false for a null pointer or anything but an instance.
bool Draw_InstanceFields(CInstance* inst, DrawInstanceFields* out);
// The running room's size; 0 x 0 when no room runs.
void Draw_RoomSize(int32_t* width, int32_t* height);


// A valid font index becomes the current font; any other value sets -1 and makes sure the default font exists.
void GR_Text_SetFont(int32_t font);
