#include "app/particle_install.h"

#include "draw/draw_hooks.h"
#include "draw/particles.h"
#include "runner/startup.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
void (*g_PreviousPreInit)() = nullptr;
}  // namespace

void App_InstallParticles() {
    TKLFamily_Set(TKL_PARTICLE, ParticleFunctions_Register);
    // Every run starts with no types and no systems; the draw road's own pre-initialisation comes first.
    g_PreviousPreInit = Startup_Hooks().runtimePreInit;
    Startup_Hooks().runtimePreInit = [] {
        if (g_PreviousPreInit) g_PreviousPreInit();
        Particle_StartUp();
    };
    Startup_Hooks().particleTextures = [] {
        Particle_LoadShapeSprites();
        Particle_CreateTextures();
    };
    ReleaseStep_Set(RELEASE_PARTICLES, Particle_FreeAll);

    g_WorldHooks.particlesUpdate = ParticleSystem_UpdateAll;
    g_WorldHooks.particlesRoomStart = ParticleSystem_RoomStart;
    g_WorldHooks.particlesRoomEnd = ParticleSystem_RoomEnd;
    g_WorldHooks.clearEffectSystems = Effect_ClearAll;

    Particle_Hooks().roomSpeed = [] {
        const CRoom* room = Room_Running();
        return room ? room->speed : 30;
    };
    // The running room's size (the effects' rain and snow read it).
    g_DrawWorldHooks.roomSize = [](int32_t* width, int32_t* height) {
        const CRoom* room = Room_Running();
        if (!room) return false;
        *width = room->width;
        *height = room->height;
        return true;
    };
    // Particle-system layer elements: the layer module connects ParticleHooks' element entries; until
    // then systems have no elements and the room drawing interleaves them by depth.
}
