// Keyboard, mouse, virtual keys and gestures in the start-up: the window's input messages, the input
// state's life over a run.
#pragma once

void App_InstallInput();
