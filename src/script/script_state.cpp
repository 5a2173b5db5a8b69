/*
 * Empties the RegExp and Date state through one shared call.
 */
#include "script/script_state.h"

#include "script/library_objects.h"

void Script_ResetState() {
    JS_ResetRegExpState();
    JS_ResetDateState();
}
