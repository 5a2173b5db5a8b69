// The GUI-space and application-surface built-ins of the platform family: the GUI size and maximise
// settings that the GUI pass applies, and the application surface's two switches.
#pragma once
#include "core/value.h"

class CInstance;

void F_DisplaySetGuiSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplayGetGuiWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplayGetGuiHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplaySetGuiMaximise(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ApplicationSurfaceDrawEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ApplicationSurfaceEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the rows of the platform family that are built, in the family's table order (the display
// group, then the application-surface group).
void PlatformDisplayFunctions_Register();
