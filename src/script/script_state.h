// The script-object library's own state (the prototypes its RegExp and Date objects take), emptied for
// the next game.
#pragma once

void Script_ResetState();
