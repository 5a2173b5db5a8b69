// The particle built-ins: read the arguments, call one particle operation. British and American spellings
// share one handler. The three layer built-ins exist only for games in new-version mode.
#include "core/builtin_handler.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "draw/builtin_args.h"
#include "draw/particles.h"
#include "runner/gen8_header.h"

namespace {
using namespace assetargs;

struct Args {
    const RValue* a;
    int argc;
    int i = 0;
    int32_t I() { return Int(a, argc, i++); }
    uint32_t C() { return uint32_t(Int(a, argc, i++)); }
    float F() { return Float(a, argc, i++); }
    bool B() { return Bool(a, argc, i++); }
};

#define PARTICLE_FN(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
#define UNUSED_RESULT (void)result

// ---- types ----
PARTICLE_FN(F_PartTypeCreate) {
    (void)argc, (void)args;
    Number(result, ParticleType_Create());
}
PARTICLE_FN(F_PartTypeDestroy) {
    UNUSED_RESULT;
    ParticleType_Destroy(Args{args, argc}.I());
}
PARTICLE_FN(F_PartTypeExists) { Number(result, ParticleType_Exists(Args{args, argc}.I()) ? 1 : 0); }
PARTICLE_FN(F_PartTypeClear) {
    UNUSED_RESULT;
    ParticleType_Reset(Args{args, argc}.I());
}
PARTICLE_FN(F_PartTypeShape) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I(), shape = a.I();
    ParticleType_Shape(t, shape);
}
PARTICLE_FN(F_PartTypeSprite) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I(), sprite = a.I();
    const bool animate = a.B(), stretch = a.B(), random = a.B();
    ParticleType_Sprite(t, sprite, animate, stretch, random);
}

using Set4 = void (*)(int32_t, float, float, float, float);
void Four(Set4 set, int argc, RValue* args) {
    Args a{args, argc};
    const int32_t t = a.I();
    const float v1 = a.F(), v2 = a.F(), v3 = a.F(), v4 = a.F();
    set(t, v1, v2, v3, v4);
}
PARTICLE_FN(F_PartTypeSize) {
    UNUSED_RESULT;
    Four(ParticleType_Size, argc, args);
}
PARTICLE_FN(F_PartTypeSpeed) {
    UNUSED_RESULT;
    Four(ParticleType_Speed, argc, args);
}
PARTICLE_FN(F_PartTypeDirection) {
    UNUSED_RESULT;
    Four(ParticleType_Direction, argc, args);
}
PARTICLE_FN(F_PartTypeScale) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const float x = a.F(), y = a.F();
    ParticleType_Scale(t, x, y);
}
PARTICLE_FN(F_PartTypeLife) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I(), min = a.I(), max = a.I();
    ParticleType_Life(t, min, max);
}
PARTICLE_FN(F_PartTypeStep) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I(), number = a.I(), type = a.I();
    ParticleType_Step(t, number, type);
}
PARTICLE_FN(F_PartTypeDeath) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I(), number = a.I(), type = a.I();
    ParticleType_Death(t, number, type);
}
PARTICLE_FN(F_PartTypeOrientation) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const float min = a.F(), max = a.F(), inc = a.F(), wiggle = a.F();
    const bool relative = a.B();
    ParticleType_Orientation(t, min, max, inc, wiggle, relative);
}
PARTICLE_FN(F_PartTypeGravity) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const float amount = a.F(), direction = a.F();
    ParticleType_Gravity(t, amount, direction);
}
PARTICLE_FN(F_PartTypeColourMix) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const uint32_t c1 = a.C(), c2 = a.C();
    ParticleType_ColourMix(t, c1, c2);
}
using Set6 = void (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
void Six(Set6 set, int argc, RValue* args) {
    Args a{args, argc};
    const int32_t t = a.I();
    int32_t v[6];
    for (int32_t& x : v) x = a.I();
    set(t, v[0], v[1], v[2], v[3], v[4], v[5]);
}
PARTICLE_FN(F_PartTypeColourRGB) {
    UNUSED_RESULT;
    Six(ParticleType_ColourRGB, argc, args);
}
PARTICLE_FN(F_PartTypeColourHSV) {
    UNUSED_RESULT;
    Six(ParticleType_ColourHSV, argc, args);
}
PARTICLE_FN(F_PartTypeColour1) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const uint32_t c = a.C();
    ParticleType_Colour1(t, c);
}
PARTICLE_FN(F_PartTypeColour2) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const uint32_t c1 = a.C(), c2 = a.C();
    ParticleType_Colour2(t, c1, c2);
}
PARTICLE_FN(F_PartTypeColour3) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const uint32_t c1 = a.C(), c2 = a.C(), c3 = a.C();
    ParticleType_Colour3(t, c1, c2, c3);
}
PARTICLE_FN(F_PartTypeAlpha1) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const float v = a.F();
    ParticleType_Alpha1(t, v);
}
PARTICLE_FN(F_PartTypeAlpha2) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const float a1 = a.F(), a2 = a.F();
    ParticleType_Alpha2(t, a1, a2);
}
PARTICLE_FN(F_PartTypeAlpha3) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const float a1 = a.F(), a2 = a.F(), a3 = a.F();
    ParticleType_Alpha3(t, a1, a2, a3);
}
PARTICLE_FN(F_PartTypeBlend) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t t = a.I();
    const bool additive = a.B();
    ParticleType_Blend(t, additive);
}

// ---- systems ----
PARTICLE_FN(F_PartSystemCreate) {
    (void)argc, (void)args;
    Number(result, ParticleSystem_Create(-1, true));
}
PARTICLE_FN(F_PartSystemDestroy) {
    UNUSED_RESULT;
    ParticleSystem_Destroy(Args{args, argc}.I());
}
PARTICLE_FN(F_PartSystemExists) { Number(result, ParticleSystem_Exists(Args{args, argc}.I()) ? 1 : 0); }
PARTICLE_FN(F_PartSystemClear) {
    UNUSED_RESULT;
    ParticleSystem_Reset(Args{args, argc}.I());
}
PARTICLE_FN(F_PartSystemDrawOrder) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I();
    const bool oldToNew = a.B();
    ParticleSystem_SetDrawOrder(ps, oldToNew);
}
PARTICLE_FN(F_PartSystemDepth) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I();
    const float depth = a.F();
    ParticleSystem_SetDepth(ps, depth);
}
PARTICLE_FN(F_PartSystemPosition) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I();
    const float x = a.F(), y = a.F();
    ParticleSystem_SetPosition(ps, x, y);
}
PARTICLE_FN(F_PartSystemAutomaticUpdate) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I();
    const bool on = a.B();
    ParticleSystem_SetAutomaticUpdate(ps, on);
}
PARTICLE_FN(F_PartSystemAutomaticDraw) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I();
    const bool on = a.B();
    ParticleSystem_SetAutomaticDraw(ps, on);
}
PARTICLE_FN(F_PartSystemUpdate) {
    UNUSED_RESULT;
    ParticleSystem_Update(Args{args, argc}.I());
}
PARTICLE_FN(F_PartSystemDrawit) {
    UNUSED_RESULT;
    ParticleSystem_Draw(Args{args, argc}.I());
}

// A layer of the room the layer built-ins aim at, named by a text or by its id; -1 when there is none.
int32_t FindLayer(const RValue* args, int argc, int i) {
    const ParticleHooks& h = Particle_Hooks();
    if (i >= argc) return -1;
    if (h.targetRoomExists && !h.targetRoomExists()) return -1;
    if (args[i].Kind() == VALUE_STRING) {
        const char* name = Text(args, argc, i);
        return name && h.targetRoomLayerByName ? h.targetRoomLayerByName(name) : -1;
    }
    const int32_t id = Int(args, argc, i);
    return h.targetRoomLayerById ? h.targetRoomLayerById(id) : -1;
}
PARTICLE_FN(F_PartSystemCreateLayer) {
    const int32_t layer = FindLayer(args, argc, 0);
    if (layer == -1) {
        Number(result, -1);
        return;
    }
    const bool persistent = argc >= 2 && Bool(args, argc, 1);
    Number(result, ParticleSystem_Create(layer, persistent));
}
PARTICLE_FN(F_PartSystemGetLayer) { Number(result, ParticleSystem_GetLayer(Args{args, argc}.I())); }
PARTICLE_FN(F_PartSystemLayer) {
    Number(result, -1);
    const int32_t ps = Int(args, argc, 0);
    const int32_t layer = FindLayer(args, argc, 1);
    if (layer != -1) ParticleSystem_SetLayer(ps, layer);
}

// ---- particles ----
PARTICLE_FN(F_PartParticlesCreate) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I();
    const float x = a.F(), y = a.F();
    const int32_t type = a.I(), n = a.I();
    ParticleSystem_CreateParticles(ps, x, y, type, n);
}
PARTICLE_FN(F_PartParticlesCreateColour) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I();
    const float x = a.F(), y = a.F();
    const int32_t type = a.I();
    const uint32_t colour = a.C();
    const int32_t n = a.I();
    ParticleSystem_CreateParticlesColour(ps, x, y, type, colour, n);
}
PARTICLE_FN(F_PartParticlesClear) {
    UNUSED_RESULT;
    ParticleSystem_ClearParticles(Args{args, argc}.I());
}
PARTICLE_FN(F_PartParticlesCount) { Number(result, ParticleSystem_ParticleCount(Args{args, argc}.I())); }

// ---- emitters ----
PARTICLE_FN(F_PartEmitterCreate) { Number(result, ParticleEmitter_Create(Args{args, argc}.I())); }
PARTICLE_FN(F_PartEmitterDestroy) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I(), em = a.I();
    ParticleEmitter_Destroy(ps, em);
}
PARTICLE_FN(F_PartEmitterDestroyAll) {
    UNUSED_RESULT;
    ParticleEmitter_DestroyAll(Args{args, argc}.I());
}
PARTICLE_FN(F_PartEmitterExists) {
    Args a{args, argc};
    const int32_t ps = a.I(), em = a.I();
    Number(result, ParticleEmitter_Exists(ps, em) ? 1 : 0);
}
PARTICLE_FN(F_PartEmitterClear) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I(), em = a.I();
    ParticleEmitter_Clear(ps, em);
}
PARTICLE_FN(F_PartEmitterRegion) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I(), em = a.I();
    const float xmin = a.F(), xmax = a.F(), ymin = a.F(), ymax = a.F();
    const int32_t shape = a.I(), distribution = a.I();
    ParticleEmitter_SetRegion(ps, em, xmin, xmax, ymin, ymax, shape, distribution);
}
PARTICLE_FN(F_PartEmitterBurst) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I(), em = a.I(), type = a.I(), n = a.I();
    ParticleEmitter_Burst(ps, em, type, n);
}
PARTICLE_FN(F_PartEmitterStream) {
    UNUSED_RESULT;
    Args a{args, argc};
    const int32_t ps = a.I(), em = a.I(), type = a.I(), n = a.I();
    ParticleEmitter_SetStream(ps, em, type, n);
}

// ---- effects ----
void Effect(bool below, int argc, RValue* args) {
    Args a{args, argc};
    const int32_t kind = a.I();
    const float x = a.F(), y = a.F();
    const int32_t size = a.I();
    const uint32_t colour = a.C();
    CreateEffect(below, kind, x, y, size, colour);
}
PARTICLE_FN(F_EffectCreateBelow) {
    UNUSED_RESULT;
    Effect(true, argc, args);
}
PARTICLE_FN(F_EffectCreateAbove) {
    UNUSED_RESULT;
    Effect(false, argc, args);
}
PARTICLE_FN(F_EffectClear) {
    UNUSED_RESULT;
    (void)argc, (void)args;
    Effect_ClearAll();
}

struct Row {
    const char* name;
    BuiltinHandler handler;
    int32_t argc;
};

const Row kTypeRows[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_color", F_PartTypeColour3, 4},
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_colour3", F_PartTypeColour3, 4},
    {"part_type_colour", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_alpha", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
};
const Row kLayerRows[] = {
    {"part_system_create_layer", F_PartSystemCreateLayer, -1},
    {"part_system_get_layer", F_PartSystemGetLayer, 1},
    {"part_system_layer", F_PartSystemLayer, 2},
};
const Row kParticleRows[] = {
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

template <size_t N> void AddRows(const Row (&rows)[N]) {
    for (const Row& r : rows) Function_Add(r.name, r.handler, r.argc, 0);
}
}  // namespace

void ParticleFunctions_Register() {
    AddRows(kTypeRows);
    if (g_NewerMode) AddRows(kLayerRows);
    AddRows(kParticleRows);
}
