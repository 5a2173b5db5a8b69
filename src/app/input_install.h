// Keyboard, mouse, virtual keys and gestures in the start-up: the window's input messages, the input
// state's life over a run and the frame's virtual keys.
#pragma once

struct FrameHooks;

void App_InstallInput(FrameHooks& frame);
