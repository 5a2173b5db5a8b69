// What the input services ask of the drawing beside them: the GUI space that display_set_gui_size and
// the GUI transform set, which the virtual keys and the gesture positions are placed in. The drawing
// owns that space and sits beside input, so the composition root passes it through these two slots.
#pragma once
#include <cstdint>

#include "core/hook_slots.h"

#define QD_INPUT_HOOKS(X)                                                                                    \
    /* The window-to-GUI matrix (16 floats, x' = m0 x + m4 y + m12, y' = m1 x + m5 y + m13). */             \
    X(required, void, windowToGuiMatrix, (float m[16]))                                                      \
    /* The GUI size set by display_set_gui_size; false while it is unset. */                                 \
    X(required, bool, guiSize, (int* width, int* height))

struct InputHooks {
    QD_HOOK_SLOTS(InputHooks, QD_INPUT_HOOKS)
};

InputHooks& Input_Hooks();
