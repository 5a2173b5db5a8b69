// Drawing of vector sprites (the frame drawer and `draw_shape` are `CSprite` members, defined in
// vector_draw.cpp): the state here is the scratch vertex tables and the `draw_shape` mask queue.
#pragma once

// Scratch tables freed, the mask queue emptied and the saved mask states forgotten.
void VectorDraw_ResetState();
// Masks queued by `draw_shape` and not yet closed.
int VectorDraw_QueuedMasks();
