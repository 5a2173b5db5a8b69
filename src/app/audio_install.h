// Start-up wiring of the sounds: the SOND chunk, the output's start and the sounds' preparation, the
// sound finders of the asset lookups and the tables' release at the end of a run.
#pragma once

void App_InstallAudio();
