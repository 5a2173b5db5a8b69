// The built-in variables whose values live above the world (the mouse and keyboard of device 0, the real
// frame rate): the world registers them in their place in the table, and these accessors go in after.
#pragma once

void Families_SetVariableAccessors();
