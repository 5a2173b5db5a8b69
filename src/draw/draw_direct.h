// The instance whose drawing is under way, and the drawing entries that compiled game code calls directly
// with native numbers (no argument getters, no result value).
#pragma once
#include <cstdint>

class CInstance;

// The instance being drawn (Draw_CurrentInstance, draw/draw_state.h) is set by Instance_DrawSelf
// around its sprite draw (and back to none after it, also when the room drawer had set it for the Draw
// event), and by the room drawer around each instance's drawing.

// Draws the instance's sprite with its own transform; "Trying to draw non-existing sprite." when it has none.
void Instance_DrawSelf(CInstance* instance);
// A negative sub-image takes image_index truncated toward zero. A sprite that does not exist is reported as
// the built-ins report it and nothing is drawn.
void Direct_DrawSprite(CInstance* instance, int32_t sprite, int32_t subImage, float x, float y);
void Direct_DrawSpriteExt(CInstance* instance, int32_t sprite, int32_t subImage, float x, float y, float xscale,
                          float yscale, float angle, int32_t colour, float alpha);
void Direct_DrawSetFont(int32_t font);
void Direct_DrawSetHAlign(int32_t align);
