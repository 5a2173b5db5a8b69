// Particles: types (recipes), systems (containers of live particles with their emitters), the ready-made
// effects and the drawing of systems. Types and systems are addressed by small integers, their slots in two
// tables; an index outside a table or an empty slot makes every operation do nothing or answer false, -1
// or 0. All particle randomness comes from the game's random generator, drawn in a fixed order, so a seeded
// run repeats. Main thread only.
//
// How the rest of the runner reaches this:
// - the step calls ParticleSystem_UpdateAll once after the End Step events;
// - the room drawing draws systems: in new-version mode a particle-system layer element calls
//   ParticleSystem_DrawIfAutomatic(element's system); otherwise it interleaves systems with the other
//   content by depth with ParticleSystem_MaxDrawDepth / ParticleSystem_NextDrawDepthBelow /
//   ParticleSystem_DrawAtDepth;
//   (ParticleSystem_AnyAutomaticDraw tells whether there is anything to interleave);
// - room start and end call ParticleSystem_RoomStart / ParticleSystem_RoomEnd (elements of systems) and
//   Effect_ClearAll (room start).
// The step's and the room drawing's hooks are filled with these by app/particle_install.cpp. Layer
// elements and the room's speed live in the world: ParticleHooks below.
// Internal records: draw/particle_data.h.
#pragma once
#include <cstdint>

// ---- what particles need of the world (filled by the composition root; null entries: none) ----------
struct ParticleHooks {
    // A new particle-system element holding `system`: in the current room at `depth` (a layer is made
    // there when needed) or on the layer `layerId` of the current room. Its id; -1 when it could not be
    // added (the layer refused it or does not exist).
    int32_t (*addElementAtDepth)(int32_t system, int32_t depth) = nullptr;
    int32_t (*addElementToLayer)(int32_t system, int32_t layerId) = nullptr;
    // Whether a room runs: with none (the game's start-up code), systems get their elements at room start.
    bool (*roomRunning)() = nullptr;
    // Deletes the element from the current room (a dynamic layer left empty goes with it).
    void (*deleteElement)(int32_t elementId) = nullptr;
    // The room the layer built-ins aim at: whether it exists, whether it is the current room, and a layer
    // of it by id or by name (case-insensitive): the layer's id, -1 when it has no such layer.
    bool (*targetRoomExists)() = nullptr;
    bool (*targetRoomIsCurrent)() = nullptr;
    int32_t (*targetRoomLayerById)(int32_t layerId) = nullptr;
    int32_t (*targetRoomLayerByName)(const char* name) = nullptr;
    // Whether the current room holds the layer, and the layer's depth there.
    bool (*currentRoomHasLayer)(int32_t layerId) = nullptr;
    int32_t (*layerDepth)(int32_t layerId) = nullptr;
    // The current room's speed (older timing mode); its size comes through the draw road's world hooks.
    int32_t (*roomSpeed)() = nullptr;
};
ParticleHooks& Particle_Hooks();

// ---- types ---------------------------------------------------------------------------------------
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
void ParticleType_Reset(int32_t type);
void ParticleType_Shape(int32_t type, int32_t shape);
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_Scale(int32_t type, float xscale, float yscale);
void ParticleType_Life(int32_t type, int32_t min, int32_t max);
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType);
void ParticleType_Death(int32_t type, int32_t number, int32_t deathType);
void ParticleType_Speed(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_Direction(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_Orientation(int32_t type, float min, float max, float increase, float wiggle, bool relative);
void ParticleType_Gravity(int32_t type, float amount, float direction);
void ParticleType_Colour1(int32_t type, uint32_t c);
void ParticleType_Colour2(int32_t type, uint32_t c1, uint32_t c2);
void ParticleType_Colour3(int32_t type, uint32_t c1, uint32_t c2, uint32_t c3);
void ParticleType_ColourMix(int32_t type, uint32_t c1, uint32_t c2);
void ParticleType_ColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax);
void ParticleType_ColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax);
void ParticleType_Alpha1(int32_t type, float a);
void ParticleType_Alpha2(int32_t type, float a1, float a2);
void ParticleType_Alpha3(int32_t type, float a1, float a2, float a3);
void ParticleType_Blend(int32_t type, bool additive);
void ParticleType_DestroyAll();
int32_t ParticleType_Count();  // slots in the table

// ---- systems -------------------------------------------------------------------------------------
int32_t ParticleSystem_Create(int32_t layerId, bool persistent);
void ParticleSystem_Destroy(int32_t ps);
bool ParticleSystem_Exists(int32_t ps);
void ParticleSystem_Reset(int32_t ps);
void ParticleSystem_SetDrawOrder(int32_t ps, bool oldToNew);
void ParticleSystem_SetDepth(int32_t ps, float depth);
void ParticleSystem_SetPosition(int32_t ps, float x, float y);
void ParticleSystem_SetAutomaticUpdate(int32_t ps, bool on);
void ParticleSystem_SetAutomaticDraw(int32_t ps, bool on);
void ParticleSystem_SetLayer(int32_t ps, int32_t layerId);
int32_t ParticleSystem_GetLayer(int32_t ps);
void ParticleSystem_Update(int32_t ps);
void ParticleSystem_CreateParticles(int32_t ps, float x, float y, int32_t type, int32_t n);
void ParticleSystem_CreateParticlesColour(int32_t ps, float x, float y, int32_t type, uint32_t colour, int32_t n);
void ParticleSystem_ClearParticles(int32_t ps);
int32_t ParticleSystem_ParticleCount(int32_t ps);
int32_t ParticleSystem_Count();  // slots in the table

int32_t ParticleEmitter_Create(int32_t ps);
void ParticleEmitter_Destroy(int32_t ps, int32_t em);
void ParticleEmitter_DestroyAll(int32_t ps);
bool ParticleEmitter_Exists(int32_t ps, int32_t em);
void ParticleEmitter_Clear(int32_t ps, int32_t em);
void ParticleEmitter_SetRegion(int32_t ps, int32_t em, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                               int32_t distribution);
void ParticleEmitter_SetStream(int32_t ps, int32_t em, int32_t type, int32_t number);
void ParticleEmitter_Burst(int32_t ps, int32_t em, int32_t type, int32_t n);

void ParticleSystem_UpdateAll();
void ParticleSystem_RoomStart();
void ParticleSystem_RoomEnd();
void Particle_StartUp();
void Particle_FreeAll();

// ---- effects -------------------------------------------------------------------------------------
void CreateEffect(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour);
void Effect_ClearAll();
float Effect_SpeedFactor();
int32_t Effect_System(bool below);  // -1 until the first request

// ---- drawing -------------------------------------------------------------------------------------
void ParticleSystem_Draw(int32_t ps);
void ParticleSystem_DrawIfAutomatic(int32_t ps);
bool ParticleSystem_AnyAutomaticDraw();  // some system is drawn with the room
void ParticleSystem_DrawAtDepth(float depth);
float ParticleSystem_MaxDrawDepth();
float ParticleSystem_NextDrawDepthBelow(float depth);
// The shape images of the game file (EMBI entries named after the shapes) and the 64 x 64 shape textures
// made from the runner's built-in images 1-14 (each made at its first draw, or all at once by
// Particle_CreateTextures); freed by Particle_FreeAll.
void Particle_LoadShapeSprites();
void Particle_CreateTextures();

// ---- built-ins -----------------------------------------------------------------------------------
void ParticleFunctions_Register();
