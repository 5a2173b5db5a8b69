// What the runner reads of its environment: environment variables and the machine's byte order.
#pragma once

// New block with the variable's value (caller frees), or null when it is not set.
char* Support_GetEnvironmentVariable(const char* name);
bool Platform_IsBigEndian();
