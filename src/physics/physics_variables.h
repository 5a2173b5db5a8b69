// The phy_* instance variables read and write the instance's body (and the running room's world for the
// position, velocity and contact variables). Start-up puts these accessors in place of the world's stand-ins.
#pragma once

void Physics_SetVariableAccessors();
