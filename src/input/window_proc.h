// The main window's procedure: turns the platform's window messages into calls of the input state, the
// window's own state and the display's mode requests.
#pragma once
#include <cstdint>

int64_t Win32_MainWindowProc(uint32_t message, uint64_t wparam, int64_t lparam);

// Drains the main thread's window messages (runner/message_pump.h) into the window procedure; nothing on
// any other thread.
void Win32_ProcessMessages();
