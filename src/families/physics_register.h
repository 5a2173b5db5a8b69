// The physics family: the world, fixture definitions, bodies and joints, in registration order, with the
// two debug-drawing built-ins, which draw the world through the drawing primitives.
#pragma once

#include "core/builtin_handler.h"

QD_BUILTIN(F_PhysicsWorldDrawDebug);
QD_BUILTIN(F_PhysicsDrawDebug);

void PhysicsFunctions_Register();
