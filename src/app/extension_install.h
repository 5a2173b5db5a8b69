// Extension packages reached from the interpreter: calls of ids from 500000 and name lookups.
#pragma once

void App_InstallExtensions();
