// The particle built-ins: read the arguments, call one particle operation. British and American spellings
// share one handler. The three layer built-ins exist only for games in new-version mode.
#include "core/builtin_handler.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "draw/particles.h"
#include "runner/gen8_header.h"
#include "world/layers.h"

namespace {

#define UNUSED_RESULT (void)result

// ---- types ----
QD_BUILTIN(F_PartTypeCreate) {
    (void)argc, (void)args;
    RValue_SetReal(&result, ParticleType_Create());
}
QD_BUILTIN(F_PartTypeDestroy) {
    UNUSED_RESULT;
    ParticleType_Destroy(BuiltinArgs{args, argc}.Int(0));
}
QD_BUILTIN(F_PartTypeExists) { RValue_SetReal(&result, ParticleType_Exists(BuiltinArgs{args, argc}.Int(0)) ? 1 : 0); }
QD_BUILTIN(F_PartTypeClear) {
    UNUSED_RESULT;
    ParticleType_Reset(BuiltinArgs{args, argc}.Int(0));
}
QD_BUILTIN(F_PartTypeShape) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0), shape = a.Int(0);
    ParticleType_Shape(t, shape);
}
QD_BUILTIN(F_PartTypeSprite) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0), sprite = a.Int(0);
    const bool animate = a.Bool(false), stretch = a.Bool(false), random = a.Bool(false);
    ParticleType_Sprite(t, sprite, animate, stretch, random);
}

using Set4 = void (*)(int32_t, float, float, float, float);
void Four(Set4 set, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const float v1 = a.Float(0), v2 = a.Float(0), v3 = a.Float(0), v4 = a.Float(0);
    set(t, v1, v2, v3, v4);
}
QD_BUILTIN(F_PartTypeSize) {
    UNUSED_RESULT;
    Four(ParticleType_Size, argc, args);
}
QD_BUILTIN(F_PartTypeSpeed) {
    UNUSED_RESULT;
    Four(ParticleType_Speed, argc, args);
}
QD_BUILTIN(F_PartTypeDirection) {
    UNUSED_RESULT;
    Four(ParticleType_Direction, argc, args);
}
QD_BUILTIN(F_PartTypeScale) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const float x = a.Float(0), y = a.Float(0);
    ParticleType_Scale(t, x, y);
}
QD_BUILTIN(F_PartTypeLife) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0), min = a.Int(0), max = a.Int(0);
    ParticleType_Life(t, min, max);
}
QD_BUILTIN(F_PartTypeStep) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0), number = a.Int(0), type = a.Int(0);
    ParticleType_Step(t, number, type);
}
QD_BUILTIN(F_PartTypeDeath) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0), number = a.Int(0), type = a.Int(0);
    ParticleType_Death(t, number, type);
}
QD_BUILTIN(F_PartTypeOrientation) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const float min = a.Float(0), max = a.Float(0), inc = a.Float(0), wiggle = a.Float(0);
    const bool relative = a.Bool(false);
    ParticleType_Orientation(t, min, max, inc, wiggle, relative);
}
QD_BUILTIN(F_PartTypeGravity) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const float amount = a.Float(0), direction = a.Float(0);
    ParticleType_Gravity(t, amount, direction);
}
QD_BUILTIN(F_PartTypeColourMix) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const uint32_t c1 = a.Uint(0), c2 = a.Uint(0);
    ParticleType_ColourMix(t, c1, c2);
}
using Set6 = void (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
void Six(Set6 set, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    int32_t v[6];
    for (int32_t& x : v) x = a.Int(0);
    set(t, v[0], v[1], v[2], v[3], v[4], v[5]);
}
QD_BUILTIN(F_PartTypeColourRGB) {
    UNUSED_RESULT;
    Six(ParticleType_ColourRGB, argc, args);
}
QD_BUILTIN(F_PartTypeColourHSV) {
    UNUSED_RESULT;
    Six(ParticleType_ColourHSV, argc, args);
}
QD_BUILTIN(F_PartTypeColour1) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const uint32_t c = a.Uint(0);
    ParticleType_Colour1(t, c);
}
QD_BUILTIN(F_PartTypeColour2) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const uint32_t c1 = a.Uint(0), c2 = a.Uint(0);
    ParticleType_Colour2(t, c1, c2);
}
QD_BUILTIN(F_PartTypeColour3) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const uint32_t c1 = a.Uint(0), c2 = a.Uint(0), c3 = a.Uint(0);
    ParticleType_Colour3(t, c1, c2, c3);
}
QD_BUILTIN(F_PartTypeAlpha1) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const float v = a.Float(0);
    ParticleType_Alpha1(t, v);
}
QD_BUILTIN(F_PartTypeAlpha2) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const float a1 = a.Float(0), a2 = a.Float(0);
    ParticleType_Alpha2(t, a1, a2);
}
QD_BUILTIN(F_PartTypeAlpha3) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const float a1 = a.Float(0), a2 = a.Float(0), a3 = a.Float(0);
    ParticleType_Alpha3(t, a1, a2, a3);
}
QD_BUILTIN(F_PartTypeBlend) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t t = a.Int(0);
    const bool additive = a.Bool(false);
    ParticleType_Blend(t, additive);
}

// ---- systems ----
QD_BUILTIN(F_PartSystemCreate) {
    (void)argc, (void)args;
    RValue_SetReal(&result, ParticleSystem_Create(-1, true));
}
QD_BUILTIN(F_PartSystemDestroy) {
    UNUSED_RESULT;
    ParticleSystem_Destroy(BuiltinArgs{args, argc}.Int(0));
}
QD_BUILTIN(F_PartSystemExists) {
    RValue_SetReal(&result, ParticleSystem_Exists(BuiltinArgs{args, argc}.Int(0)) ? 1 : 0);
}
QD_BUILTIN(F_PartSystemClear) {
    UNUSED_RESULT;
    ParticleSystem_Reset(BuiltinArgs{args, argc}.Int(0));
}
QD_BUILTIN(F_PartSystemDrawOrder) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0);
    const bool oldToNew = a.Bool(false);
    ParticleSystem_SetDrawOrder(ps, oldToNew);
}
QD_BUILTIN(F_PartSystemDepth) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0);
    const float depth = a.Float(0);
    ParticleSystem_SetDepth(ps, depth);
}
QD_BUILTIN(F_PartSystemPosition) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0);
    const float x = a.Float(0), y = a.Float(0);
    ParticleSystem_SetPosition(ps, x, y);
}
QD_BUILTIN(F_PartSystemAutomaticUpdate) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0);
    const bool on = a.Bool(false);
    ParticleSystem_SetAutomaticUpdate(ps, on);
}
QD_BUILTIN(F_PartSystemAutomaticDraw) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0);
    const bool on = a.Bool(false);
    ParticleSystem_SetAutomaticDraw(ps, on);
}
QD_BUILTIN(F_PartSystemUpdate) {
    UNUSED_RESULT;
    ParticleSystem_Update(BuiltinArgs{args, argc}.Int(0));
}
QD_BUILTIN(F_PartSystemDrawit) {
    UNUSED_RESULT;
    ParticleSystem_Draw(BuiltinArgs{args, argc}.Int(0));
}

// A layer of the room the layer built-ins aim at, named by a text or by its id; -1 when there is none.
int32_t FindLayer(const RValue* args, int argc, int i) {
    if (i >= argc) return -1;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return -1;
    const CRoomLayer* layer = nullptr;
    if (args[i].Kind() == VALUE_STRING) {
        const char* name = BuiltinArgs{args, argc, i}.Text(nullptr);
        layer = name ? Layer_GetByName(room, name) : nullptr;
    } else {
        layer = Layer_GetById(room, BuiltinArgs{args, argc, i}.Int(0));
    }
    return layer ? layer->id : -1;
}
QD_BUILTIN(F_PartSystemCreateLayer) {
    const int32_t layer = FindLayer(args, argc, 0);
    if (layer == -1) {
        RValue_SetReal(&result, -1);
        return;
    }
    const bool persistent = argc >= 2 && BuiltinArgs{args, argc, 1}.Bool(false);
    RValue_SetReal(&result, ParticleSystem_Create(layer, persistent));
}
QD_BUILTIN(F_PartSystemGetLayer) { RValue_SetReal(&result, ParticleSystem_GetLayer(BuiltinArgs{args, argc}.Int(0))); }
QD_BUILTIN(F_PartSystemLayer) {
    RValue_SetReal(&result, -1);
    const int32_t ps = BuiltinArgs{args, argc, 0}.Int(0);
    const int32_t layer = FindLayer(args, argc, 1);
    if (layer != -1) ParticleSystem_SetLayer(ps, layer);
}

// ---- particles ----
QD_BUILTIN(F_PartParticlesCreate) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0);
    const float x = a.Float(0), y = a.Float(0);
    const int32_t type = a.Int(0), n = a.Int(0);
    ParticleSystem_CreateParticles(ps, x, y, type, n);
}
QD_BUILTIN(F_PartParticlesCreateColour) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0);
    const float x = a.Float(0), y = a.Float(0);
    const int32_t type = a.Int(0);
    const uint32_t colour = a.Uint(0);
    const int32_t n = a.Int(0);
    ParticleSystem_CreateParticlesColour(ps, x, y, type, colour, n);
}
QD_BUILTIN(F_PartParticlesClear) {
    UNUSED_RESULT;
    ParticleSystem_ClearParticles(BuiltinArgs{args, argc}.Int(0));
}
QD_BUILTIN(F_PartParticlesCount) {
    RValue_SetReal(&result, ParticleSystem_ParticleCount(BuiltinArgs{args, argc}.Int(0)));
}

// ---- emitters ----
QD_BUILTIN(F_PartEmitterCreate) { RValue_SetReal(&result, ParticleEmitter_Create(BuiltinArgs{args, argc}.Int(0))); }
QD_BUILTIN(F_PartEmitterDestroy) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0), em = a.Int(0);
    ParticleEmitter_Destroy(ps, em);
}
QD_BUILTIN(F_PartEmitterDestroyAll) {
    UNUSED_RESULT;
    ParticleEmitter_DestroyAll(BuiltinArgs{args, argc}.Int(0));
}
QD_BUILTIN(F_PartEmitterExists) {
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0), em = a.Int(0);
    RValue_SetReal(&result, ParticleEmitter_Exists(ps, em) ? 1 : 0);
}
QD_BUILTIN(F_PartEmitterClear) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0), em = a.Int(0);
    ParticleEmitter_Clear(ps, em);
}
QD_BUILTIN(F_PartEmitterRegion) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0), em = a.Int(0);
    const float xmin = a.Float(0), xmax = a.Float(0), ymin = a.Float(0), ymax = a.Float(0);
    const int32_t shape = a.Int(0), distribution = a.Int(0);
    ParticleEmitter_SetRegion(ps, em, xmin, xmax, ymin, ymax, shape, distribution);
}
QD_BUILTIN(F_PartEmitterBurst) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0), em = a.Int(0), type = a.Int(0), n = a.Int(0);
    ParticleEmitter_Burst(ps, em, type, n);
}
QD_BUILTIN(F_PartEmitterStream) {
    UNUSED_RESULT;
    BuiltinArgs a{args, argc};
    const int32_t ps = a.Int(0), em = a.Int(0), type = a.Int(0), n = a.Int(0);
    ParticleEmitter_SetStream(ps, em, type, n);
}

// ---- effects ----
void Effect(bool below, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t kind = a.Int(0);
    const float x = a.Float(0), y = a.Float(0);
    const int32_t size = a.Int(0);
    const uint32_t colour = a.Uint(0);
    CreateEffect(below, kind, x, y, size, colour);
}
QD_BUILTIN(F_EffectCreateBelow) {
    UNUSED_RESULT;
    Effect(true, argc, args);
}
QD_BUILTIN(F_EffectCreateAbove) {
    UNUSED_RESULT;
    Effect(false, argc, args);
}
QD_BUILTIN(F_EffectClear) {
    UNUSED_RESULT;
    (void)argc, (void)args;
    Effect_ClearAll();
}

const BuiltinRow kTypeRows[] = {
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
const BuiltinRow kLayerRows[] = {
    {"part_system_create_layer", F_PartSystemCreateLayer, -1},
    {"part_system_get_layer", F_PartSystemGetLayer, 1},
    {"part_system_layer", F_PartSystemLayer, 2},
};
const BuiltinRow kParticleRows[] = {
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
}  // namespace

void ParticleFunctions_Register() {
    Function_AddRows(kTypeRows);
    if (Runner_NewerMode()) Function_AddRows(kLayerRows);
    Function_AddRows(kParticleRows);
}
