// The main window's procedure: turns the platform's window messages into calls of the input state, the
// window's own state and the display's mode requests. The message pump hands it every message it drains.
#pragma once
#include <cstdint>

int64_t Win32_MainWindowProc(uint32_t message, uint64_t wparam, int64_t lparam);
