#include "app/particle_install.h"

#include "draw/particles.h"
#include "runner/shell_state.h"

void App_InstallParticles() {
    TKLFamily_Set(TKL_PARTICLE, ParticleFunctions_Register);
    // The step updates the systems after the End Step events; rooms place, remove and clear them.
}
