// The asset tables' state as a whole: the sprite and background tables emptied (a fresh program's).
#pragma once

void Assets_ResetState();
