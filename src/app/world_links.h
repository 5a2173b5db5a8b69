// What the world's game step reaches in its neighbours through `g_WorldHooks`: the input state of each
// step (with recording and playback), gestures, and the sprites' frame counts and playback speeds.
#pragma once

void App_LinkWorld();
