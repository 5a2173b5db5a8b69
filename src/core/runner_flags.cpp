#include "core/runner_flags.h"

RunnerFlags g_RunnerFlags;
