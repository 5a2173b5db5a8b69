// The fixed-function light table: eight lights (directional or point with a range), the ambient colour and
// the lighting switch. Each light is kept in two forms: the built-in shaders' (the state manager's lighting
// buffer, rebuilt when its dirty bit is set) and the user shaders' (the values the tk_Lights_* uniforms and
// the script read-out take). Main thread only.
#pragma once
#include <cstdint>

constexpr int kLightCount = 8;

// The user-shader form of one light.
struct SShaderLight {
    int32_t kind = 0;        // 0 directional, 1 point
    float enable = 0.0f;     // 1.0 enabled
    float direction[4] = {};  // (-unit direction, 1) of a directional light, else 0
    float posRange[4] = {};   // (position, range) of a point light, else 0
    float colour[4] = {};
};

// Callers check the index (0..7) and report it.
void Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour);
void Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour);
void Light_Enable(int index, bool on);
void Light_SetAmbient(uint32_t colour);
uint32_t Light_GetAmbient();
const SShaderLight& Light_Get(int index);
// The colour of a light's user-shader form packed again as 0xAABBGGRR.
uint32_t Light_PackedColour(int index);
void Light_SetLighting(bool on);
bool Light_GetLighting();
void Lights_ResetState();
