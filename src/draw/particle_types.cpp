// The particle-type table: recipes addressed by slot. Setters store their arguments unchanged (a bad value
// shows when a particle is made or drawn); live particles read their type again at every update and draw.
#include <memory>
#include <vector>

#include "draw/particle_data.h"
#include "draw/particles.h"
#include "core/fresh_state.h"

namespace {
// The type table, addressed by slot (an empty slot is reused).
struct ParticleTypeTable {
    std::vector<std::unique_ptr<ParticleType>> types;
};
ParticleTypeTable g_ParticleTypes;

// part_type_clear: the defaults, but the additive flag and colour slots 4-6 keep their values.
void ResetKeeping(ParticleType* t) {
    const bool additive = t->additive;
    const uint32_t c4 = t->colour[3], c5 = t->colour[4], c6 = t->colour[5];
    *t = ParticleType{};
    t->additive = additive;
    t->colour[3] = c4;
    t->colour[4] = c5;
    t->colour[5] = c6;
}
}  // namespace

ParticleType* ParticleType_Get(int32_t type) {
    if (type < 0 || size_t(type) >= g_ParticleTypes.types.size()) return nullptr;
    return g_ParticleTypes.types[size_t(type)].get();
}

int32_t ParticleType_Count() { return int32_t(g_ParticleTypes.types.size()); }

int32_t ParticleType_Create() {
    size_t slot = 0;
    while (slot < g_ParticleTypes.types.size() && g_ParticleTypes.types[slot]) ++slot;
    if (slot == g_ParticleTypes.types.size()) g_ParticleTypes.types.emplace_back();
    g_ParticleTypes.types[slot] = std::make_unique<ParticleType>();
    return int32_t(slot);
}

void ParticleType_Destroy(int32_t type) {
    if (ParticleType_Get(type)) g_ParticleTypes.types[size_t(type)].reset();
}

bool ParticleType_Exists(int32_t type) { return ParticleType_Get(type) != nullptr; }

void ParticleType_Reset(int32_t type) {
    if (ParticleType* t = ParticleType_Get(type)) ResetKeeping(t);
}

void ParticleType_Shape(int32_t type, int32_t shape) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->shape = shape;
        t->sprite = -1;
    }
}

void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->randomImage = random;
    }
}

void ParticleType_Size(int32_t type, float min, float max, float increase, float wiggle) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncrease = increase;
        t->sizeWiggle = wiggle;
    }
}

void ParticleType_Scale(int32_t type, float xscale, float yscale) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->xscale = xscale;
        t->yscale = yscale;
    }
}

void ParticleType_Life(int32_t type, int32_t min, int32_t max) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->lifeMin = min;
        t->lifeMax = max;
    }
}

void ParticleType_Step(int32_t type, int32_t number, int32_t stepType) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->stepNumber = number;
        t->stepType = stepType;
    }
}

void ParticleType_Death(int32_t type, int32_t number, int32_t deathType) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->deathNumber = number;
        t->deathType = deathType;
    }
}

void ParticleType_Speed(int32_t type, float min, float max, float increase, float wiggle) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncrease = increase;
        t->speedWiggle = wiggle;
    }
}

void ParticleType_Direction(int32_t type, float min, float max, float increase, float wiggle) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->dirMin = min;
        t->dirMax = max;
        t->dirIncrease = increase;
        t->dirWiggle = wiggle;
    }
}

void ParticleType_Orientation(int32_t type, float min, float max, float increase, float wiggle, bool relative) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->angMin = min;
        t->angMax = max;
        t->angIncrease = increase;
        t->angWiggle = wiggle;
        t->angRelative = relative;
    }
}

void ParticleType_Gravity(int32_t type, float amount, float direction) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->gravityAmount = amount;
        t->gravityDirection = direction;
    }
}

void ParticleType_Colour1(int32_t type, uint32_t c) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->colourMode = 0;
        t->colour[0] = c;
    }
}

void ParticleType_Colour2(int32_t type, uint32_t c1, uint32_t c2) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->colourMode = 1;
        t->colour[0] = c1;
        t->colour[1] = c2;
    }
}

void ParticleType_Colour3(int32_t type, uint32_t c1, uint32_t c2, uint32_t c3) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->colourMode = 2;
        t->colour[0] = c1;
        t->colour[1] = c2;
        t->colour[2] = c3;
    }
}

void ParticleType_ColourMix(int32_t type, uint32_t c1, uint32_t c2) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->colourMode = 5;
        t->colour[0] = c1;
        t->colour[1] = c2;
    }
}

namespace {
void SetRanges(int32_t type, int32_t mode, const int32_t v[6]) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->colourMode = mode;
        for (int i = 0; i < 6; ++i) t->colour[i] = uint32_t(v[i]);
    }
}
}  // namespace

void ParticleType_ColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax) {
    const int32_t v[6] = {rmin, rmax, gmin, gmax, bmin, bmax};
    SetRanges(type, 3, v);
}

void ParticleType_ColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax) {
    const int32_t v[6] = {hmin, hmax, smin, smax, vmin, vmax};
    SetRanges(type, 4, v);
}

void ParticleType_Alpha1(int32_t type, float a) { ParticleType_Alpha3(type, a, a, a); }

void ParticleType_Alpha2(int32_t type, float a1, float a2) { ParticleType_Alpha3(type, a1, (a1 + a2) / 2.0f, a2); }

void ParticleType_Alpha3(int32_t type, float a1, float a2, float a3) {
    if (ParticleType* t = ParticleType_Get(type)) {
        t->alpha1 = a1;
        t->alpha2 = a2;
        t->alpha3 = a3;
    }
}

void ParticleType_Blend(int32_t type, bool additive) {
    if (ParticleType* t = ParticleType_Get(type)) t->additive = additive;
}

void ParticleType_DestroyAll() {
    State_MakeFresh(&g_ParticleTypes);
    Effect_ForgetTypes();
}
