// The registration of the 3-D, matrix and GPU-state built-ins: group A only in legacy games (legacy 3-D
// mode, primitives, models, fog and lights, the alpha-blending switch), group B always (matrices and the
// two flushes), group C only in new-version games (matrix stack, GPU state setters and getters, the state
// stack and state maps, lights). Rows whose handlers are not built yet name their built-ins without
// registering them.
#pragma once

void D3DFunctions_Register(bool newVersion);
