// The graphics back end joined to the runner shell: the
// window's full-screen questions, the display-reset countdown and user sizes the back end reads, the
// debug overlay drawn through the vertex batch, and texture pages and embedded images of the asset file.
#pragma once

// Fills every hook between the back end and the shell.
void App_InstallGraphicsHooks();
