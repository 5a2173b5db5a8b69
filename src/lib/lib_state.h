// The library's state as a new program has it: every data structure gone and the settings of the
// families back to their start values.
#pragma once

void Lib_ResetState();
