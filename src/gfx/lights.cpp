/*
 * Keeps lights, ambient colour and the lighting switch in two places: a local table in shader
 * form, which the getters read, and the state manager's built-in lights. Each light setter updates
 * the local entry, then changes a copy of the built-in entry and hands it back whole, so fields it
 * does not touch survive. Setters ignore an index out of range.
 */
#include "gfx/lights.h"

#include <cmath>

#include "core/fresh_state.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"

namespace {
struct LightState {
    SShaderLight lights[kLightCount];
    uint32_t ambient = 0xFFFFFFFFu;
    bool lighting = false;
};
LightState g_Lights;

// The lowest byte goes to out[0]: 0x00FF8040 gives about 0.25, 0.5, 1 and 0.
void LightColourFloats(uint32_t c, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = float((c >> (8 * i)) & 0xFF) * (1.0f / 255.0f);
}

// The light table entry as the lighting buffer has it, changed and handed back whole.
SStateLight BuiltInLight(int index) { return GR_StateManager().lights[index]; }

// A light's kind (0 direction, 1 point) and opaque colour set in both tables; b is the built-in entry.
SShaderLight& DefineLight(int index, int kind, uint32_t colour, SStateLight* b) {
    // The enabled flag is left alone in both tables, so a light can be defined and enabled in
    // either order.
    SShaderLight& s = g_Lights.lights[index];
    *b = BuiltInLight(index);
    const uint32_t c = colour | 0xFF000000u;
    LightColourFloats(c, s.colour);
    LightColourFloats(c, b->colour);
    s.kind = kind;
    b->kind = kind;
    return s;
}
}  // namespace

void Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour) {
    if (index < 0 || index >= kLightCount) return;
    const float l = float(std::sqrt(double(dx * dx + dy * dy + dz * dz)));
    SStateLight b;
    SShaderLight& s = DefineLight(index, 0, colour, &b);
    for (float& v : s.posRange) v = 0.0f;
    // A zero vector has no direction: the light keeps the one it had.
    if (l > 0.0f && std::isfinite(l)) {
        const float inv = 1.0f / l;
        const float n[3] = {dx * inv, dy * inv, dz * inv};
        for (int i = 0; i < 3; ++i) {
            // The two tables hold opposite signs: (0, 0, 2) is stored as z = -1 for shaders and z
            // = 1 in the built-in entry.
            s.direction[i] = -n[i];
            b.vec[i] = n[i];
        }
    }
    s.direction[3] = 1.0f;
    StateManager_SetLight(index, b);
}

void Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour) {
    if (index < 0 || index >= kLightCount) return;
    SStateLight b;
    SShaderLight& s = DefineLight(index, 1, colour, &b);
    // The shader entry keeps either a direction or a position with range; defining one kind zeroes
    // the other.
    for (float& v : s.direction) v = 0.0f;
    const float p[4] = {x, y, z, range};
    for (int i = 0; i < 4; ++i) s.posRange[i] = p[i];
    b.vec[0] = x;
    b.vec[1] = y;
    b.vec[2] = z;
    b.range = range;
    StateManager_SetLight(index, b);
}

void Light_Enable(int index, bool on) {
    if (index < 0 || index >= kLightCount) return;
    g_Lights.lights[index].enable = on ? 1.0f : 0.0f;
    SStateLight b = BuiltInLight(index);
    b.enabled = on;
    StateManager_SetLight(index, b);
}

void Light_SetAmbient(uint32_t colour) {
    g_Lights.ambient = colour;
    float f[4];
    LightColourFloats(colour, f);
    // The state manager gets alpha 1, while Light_GetAmbient still returns the colour exactly as
    // it was given.
    f[3] = 1.0f;
    StateManager_SetAmbient(f);
}

uint32_t Light_GetAmbient() { return g_Lights.ambient; }

// An index out of range reads light 0, so the reference is always valid.
const SShaderLight& Light_Get(int index) { return g_Lights.lights[index < 0 || index >= kLightCount ? 0 : index]; }

// Packs the shader entry's floats back into bytes in the order LightColourFloats unpacked them,
// with red, green and blue not named apart from their position.
uint32_t Light_PackedColour(int index) {
    const SShaderLight& l = Light_Get(index);
    uint32_t c = 0;
    for (int i = 0; i < 4; ++i) c |= (uint32_t(int32_t(l.colour[i] * 255.0f)) & 0xFF) << (8 * i);
    return c;
}

void Light_SetLighting(bool on) {
    g_Lights.lighting = on;
    GR_D3D_SetLighting(on);
}

bool Light_GetLighting() { return g_Lights.lighting; }

// Only the local table is reset here; nothing is sent to the state manager.
void Lights_ResetState() { State_MakeFresh(&g_Lights); }
