#include "core/runner_flags.h"

bool g_Headless = false;
bool g_NoErrors = false;
bool g_LaunchedByPlayer = false;
bool g_ErrorsAlwaysFatal = false;
