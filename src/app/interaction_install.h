// The interaction family and, with it, the built-ins of the gamepads, joysticks and file dialogs.
#pragma once

void App_InstallInteraction();
