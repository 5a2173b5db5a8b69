#include "app/particle_install.h"

#include "draw/particles.h"
#include "world/layers.h"
#include "world/room.h"
#include "world/world_hooks.h"
#include "runner/shell_state.h"

namespace {
// A particle-system element for `system`, handed back to its pool when no layer takes it.
int32_t AddElement(int32_t system, CRoomLayer* layer, int32_t depth, bool onLayer) {
    CRoom* room = Room_Running();
    if (!room || (onLayer && !layer)) return -1;
    CRoomLayerParticleSystem* e = Layer_NewParticleSystemElement();
    if (!e) return -1;
    e->system = system;
    const int32_t id = onLayer ? Layer_AddElement(room, layer, e, true) : Layer_AddElementAtDepth(room, depth, e, true, true);
    if (id == -1) Layer_GiveElement(e);
    return id;
}

// Systems on room layers, in the room the layer built-ins aim at and in the running room.
void InstallLayerElements() {
    ParticleHooks& h = Particle_Hooks();
    h.roomRunning = [] { return Room_Running() != nullptr; };
    h.addElementAtDepth = [](int32_t system, int32_t depth) { return AddElement(system, nullptr, depth, false); };
    h.addElementToLayer = [](int32_t system, int32_t layerId) {
        return AddElement(system, Layer_GetById(Room_Running(), layerId), 0, true);
    };
    h.deleteElement = [](int32_t element) {
        if (CRoom* room = Room_Running()) Layer_DeleteElement(room, element, true);
    };
    h.targetRoomExists = [] { return Layer_GetTargetRoom() != nullptr; };
    h.targetRoomIsCurrent = [] { return Layer_GetTargetRoom() == Room_Running(); };
    h.targetRoomLayerById = [](int32_t id) {
        const CRoomLayer* l = Layer_GetById(Layer_GetTargetRoom(), id);
        return l ? l->id : -1;
    };
    h.targetRoomLayerByName = [](const char* name) {
        const CRoomLayer* l = Layer_GetByName(Layer_GetTargetRoom(), name);
        return l ? l->id : -1;
    };
    h.currentRoomHasLayer = [](int32_t id) { return Layer_GetById(Room_Running(), id) != nullptr; };
    h.layerDepth = [](int32_t id) {
        const CRoomLayer* l = Layer_GetById(Room_Running(), id);
        return l ? l->depth : 0;
    };
}
}  // namespace

void App_InstallParticles() {
    TKLFamily_Set(TKL_PARTICLE, ParticleFunctions_Register);
    ReleaseStep_Set(RELEASE_PARTICLES, Particle_FreeAll);

    // The step updates the systems after the End Step events; rooms place, remove and clear them.

    Particle_Hooks().roomSpeed = [] {
        const CRoom* room = Room_Running();
        return room ? room->speed : 30;
    };
    InstallLayerElements();
}
