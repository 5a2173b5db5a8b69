// What the world's game step reaches in its neighbours through `World_Hooks()`: the input state of each
// step (with recording and playback), gestures, and the sprites' frame counts and playback speeds.
#pragma once

void App_LinkWorld();
