// What a saved game needs of the cameras and the script buffers: the camera block through the camera
// manager's stream (a load reads into a set of its own that replaces the manager's only when the whole
// game has read) and the buffers of game_save_buffer and game_load_buffer.
#pragma once

void App_InstallSaveGameServices();
