// Particles in the runner: the particle built-ins, their tables' start-up and release, the shape textures,
// the update after the End Step events, the systems' room start and end, and what they read of the world.
#pragma once

void App_InstallParticles();
