/*
 * Resets the built-in families' units one after another; a new unit that keeps state needs its own
 * call here.
 */
#include "families/families_state.h"

#include "core/fresh_state.h"
#include "families/action_functions.h"
#include "families/debug_link.h"
#include "families/highscore.h"
#include "families/interaction.h"
#include "families/platform_register.h"

void Families_ResetState() {
    Action_ResetState();
    DebugLink_ResetState();
    HighScore_ResetState();
    Platform_ResetState();
    Interaction_ResetState();
}
