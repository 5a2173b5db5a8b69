// The built-in variables' services and the misc family.
#pragma once

void App_InstallVariables();
