// The GUI-space and application-surface built-ins of the platform family: the GUI size and maximise
// settings that the GUI pass applies, and the application surface's two switches.
#pragma once
#include "core/builtin_handler.h"

QD_BUILTIN(F_DisplaySetGuiSize);
QD_BUILTIN(F_DisplayGetGuiWidth);
QD_BUILTIN(F_DisplayGetGuiHeight);
QD_BUILTIN(F_DisplaySetGuiMaximise);
QD_BUILTIN(F_ApplicationSurfaceDrawEnable);
QD_BUILTIN(F_ApplicationSurfaceEnable);
QD_BUILTIN(F_ApplicationSurfaceIsEnabled);

// Registers the rows of the platform family that are built, in the family's table order (the display
// group, then the application-surface group).
void PlatformDisplayFunctions_Register();
