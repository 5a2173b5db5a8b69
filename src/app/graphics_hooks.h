// The debug overlay's back end: the shell's overlay draws through the graphics' vertex batch.
#pragma once

// Gives the overlay its batch.
void App_InstallGraphicsHooks();
