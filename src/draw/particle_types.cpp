// The particle-type table: recipes addressed by slot. Setters store their arguments unchanged (a bad value
// shows when a particle is made or drawn); live particles read their type again at every update and draw.
#include <initializer_list>
#include <memory>
#include <vector>

#include "draw/particle_data.h"
#include "draw/particles.h"
#include "core/fresh_state.h"

namespace {
// The type table, addressed by slot (an empty slot is reused).
struct ParticleTypeTable {
    // Types are held by pointer, so a pointer to one stays good while others are created, until
    // that type itself is destroyed.
    std::vector<std::unique_ptr<ParticleType>> types;
};
ParticleTypeTable g_ParticleTypes;

// part_type_clear: the defaults, but the additive flag and colour slots 4-6 keep their values.
void ResetKeeping(ParticleType* t) {
    const bool additive = t->additive;
    // Slots 4 to 6 counted from one are indices 3 to 5. The first three slots and the colour mode
    // do go back to their defaults.
    const uint32_t c4 = t->colour[3], c5 = t->colour[4], c6 = t->colour[5];
    *t = ParticleType{};
    t->additive = additive;
    t->colour[3] = c4;
    t->colour[4] = c5;
    t->colour[5] = c6;
}
}  // namespace

ParticleType* ParticleType_Get(int32_t type) {
    // Callers rely on null for a negative id, an id past the end and an emptied slot alike, so
    // setters and updates can ignore a missing type.
    if (type < 0 || size_t(type) >= g_ParticleTypes.types.size()) return nullptr;
    return g_ParticleTypes.types[size_t(type)].get();
}

// Emptied slots are counted too, so this bounds the ids and is not the number of types that exist.
int32_t ParticleType_Count() { return int32_t(g_ParticleTypes.types.size()); }

int32_t ParticleType_Create() {
    // The lowest empty slot is taken. Live particles keep only the index, so those left from a
    // destroyed type take on the new recipe at their next update.
    size_t slot = 0;
    while (slot < g_ParticleTypes.types.size() && g_ParticleTypes.types[slot]) ++slot;
    if (slot == g_ParticleTypes.types.size()) g_ParticleTypes.types.emplace_back();
    g_ParticleTypes.types[slot] = std::make_unique<ParticleType>();
    return int32_t(slot);
}

void ParticleType_Destroy(int32_t type) {
    // The slot stays, which keeps the other ids unchanged. Particles of this type are not removed;
    // they go on aging without moving.
    if (ParticleType_Get(type)) g_ParticleTypes.types[size_t(type)].reset();
}

bool ParticleType_Exists(int32_t type) { return ParticleType_Get(type) != nullptr; }

void ParticleType_Reset(int32_t type) {
    if (ParticleType* t = ParticleType_Get(type)) ResetKeeping(t);
}

namespace {
// A setter as data: the fields its values go to, in order (a field is a member or a colour slot, written
// as its member's type; the RGB and HSV ranges are integers kept in colour slots), and what it sets beside
// them: the colour mode (-1: none) and, for a shape, the sprite cleared.
struct TypeField {
    // One of the four is set in each field that is used. Set tests the member pointers in this
    // order and takes the colour slot when all three are null.
    int32_t ParticleType::*i = nullptr;
    float ParticleType::*f = nullptr;
    bool ParticleType::*b = nullptr;
    int colourSlot = -1;
};
// The overloads choose the pointer from the member's own type, so the tables below cannot store a
// value as the wrong type.
constexpr TypeField Field(int32_t ParticleType::*m) { return {m, nullptr, nullptr, -1}; }
constexpr TypeField Field(float ParticleType::*m) { return {nullptr, m, nullptr, -1}; }
constexpr TypeField Field(bool ParticleType::*m) { return {nullptr, nullptr, m, -1}; }
constexpr TypeField Colour(int slot) { return {nullptr, nullptr, nullptr, slot}; }
struct TypeSetter {
    // Six is what the RGB and HSV ranges need. The count says how many are used, and Set does not
    // look at the rest.
    TypeField fields[6];
    int count;
    int32_t colourMode = -1;
    bool clearsSprite = false;
};
using P = ParticleType;
// A shape clears the sprite, so the last of the two calls decides the look. Setting a sprite
// leaves the shape stored.
const TypeSetter kShape = {{Field(&P::shape)}, 1, -1, true};
const TypeSetter kSprite = {{Field(&P::sprite), Field(&P::animate), Field(&P::stretch), Field(&P::randomImage)}, 4};
const TypeSetter kSize = {{Field(&P::sizeMin), Field(&P::sizeMax), Field(&P::sizeIncrease), Field(&P::sizeWiggle)}, 4};
const TypeSetter kScale = {{Field(&P::xscale), Field(&P::yscale)}, 2};
const TypeSetter kLife = {{Field(&P::lifeMin), Field(&P::lifeMax)}, 2};
const TypeSetter kStep = {{Field(&P::stepNumber), Field(&P::stepType)}, 2};
const TypeSetter kDeath = {{Field(&P::deathNumber), Field(&P::deathType)}, 2};
const TypeSetter kSpeed = {{Field(&P::speedMin), Field(&P::speedMax), Field(&P::speedIncrease), Field(&P::speedWiggle)}, 4};
const TypeSetter kDirection = {{Field(&P::dirMin), Field(&P::dirMax), Field(&P::dirIncrease), Field(&P::dirWiggle)}, 4};
const TypeSetter kOrientation = {
    {Field(&P::angMin), Field(&P::angMax), Field(&P::angIncrease), Field(&P::angWiggle), Field(&P::angRelative)}, 5};
const TypeSetter kGravity = {{Field(&P::gravityAmount), Field(&P::gravityDirection)}, 2};
// The last number is the colour mode. Mode 0 has no case of its own when a particle is made, so
// the first slot is used and the colour stays the same for life.
const TypeSetter kColour1 = {{Colour(0)}, 1, 0};
const TypeSetter kColour2 = {{Colour(0), Colour(1)}, 2, 1};
const TypeSetter kColour3 = {{Colour(0), Colour(1), Colour(2)}, 3, 2};
// The slots go in pairs of minimum and maximum, one pair for each channel, in the order InitColour
// reads them. HSV uses the same layout and differs only in the mode.
const TypeSetter kColourRGB = {{Colour(0), Colour(1), Colour(2), Colour(3), Colour(4), Colour(5)}, 6, 3};
const TypeSetter kColourHSV = {{Colour(0), Colour(1), Colour(2), Colour(3), Colour(4), Colour(5)}, 6, 4};
// The same two slots as kColour2, but mode 5 picks one fixed blend at birth where mode 1 fades
// from one to the other over the life.
const TypeSetter kColourMix = {{Colour(0), Colour(1)}, 2, 5};
const TypeSetter kAlpha = {{Field(&P::alpha1), Field(&P::alpha2), Field(&P::alpha3)}, 3};
const TypeSetter kBlend = {{Field(&P::additive)}, 1};

// Values arrive as doubles, which hold every int32, uint32 and float exactly.
void Set(int32_t type, const TypeSetter& s, std::initializer_list<double> values) {
    ParticleType* t = ParticleType_Get(type);
    if (!t) return;
    // Values match fields by position, and their number is not checked against the count, so each
    // setter must pass at least that many in the order of its table.
    const double* v = values.begin();
    for (int k = 0; k < s.count; ++k) {
        const TypeField& f = s.fields[k];
        // For a colour slot, a negative value goes through int32 because converting a negative
        // double straight to unsigned is undefined: -1 is stored as 0xFFFFFFFF. Values from
        // 2147483648 up do not fit int32 and are converted directly.
        if (f.i) t->*f.i = int32_t(v[k]);
        else if (f.f) t->*f.f = float(v[k]);
        else if (f.b) t->*f.b = v[k] != 0;
        else t->colour[f.colourSlot] = v[k] < 0 ? uint32_t(int32_t(v[k])) : uint32_t(v[k]);
    }
    // Setters that are not about colour carry -1 here and leave the mode alone.
    if (s.colourMode >= 0) t->colourMode = s.colourMode;
    if (s.clearsSprite) t->sprite = -1;
}
}  // namespace

void ParticleType_Shape(int32_t type, int32_t shape) { Set(type, kShape, {double(shape)}); }
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random) {
    // Integers and flags are converted by hand because a braced list does not allow int or bool to
    // narrow to double implicitly; floats widen without a cast. The flags arrive as 0 or 1.
    Set(type, kSprite, {double(sprite), double(animate), double(stretch), double(random)});
}
void ParticleType_Size(int32_t type, float min, float max, float increase, float wiggle) {
    Set(type, kSize, {min, max, increase, wiggle});
}
void ParticleType_Scale(int32_t type, float xscale, float yscale) { Set(type, kScale, {xscale, yscale}); }
void ParticleType_Life(int32_t type, int32_t min, int32_t max) { Set(type, kLife, {double(min), double(max)}); }
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType) {
    // A positive number is a count for each step, and a negative one a chance: -5 means one
    // particle in about one step out of five.
    Set(type, kStep, {double(number), double(stepType)});
}
void ParticleType_Death(int32_t type, int32_t number, int32_t deathType) {
    Set(type, kDeath, {double(number), double(deathType)});
}
void ParticleType_Speed(int32_t type, float min, float max, float increase, float wiggle) {
    // The range is used once at birth. The increase is added at each update, and the wiggle only
    // sways the step without changing the stored speed.
    Set(type, kSpeed, {min, max, increase, wiggle});
}
void ParticleType_Direction(int32_t type, float min, float max, float increase, float wiggle) {
    Set(type, kDirection, {min, max, increase, wiggle});
}
void ParticleType_Orientation(int32_t type, float min, float max, float increase, float wiggle, bool relative) {
    Set(type, kOrientation, {min, max, increase, wiggle, double(relative)});
}
// The amount is added to the velocity at each update, and 0 switches the pull off whatever the
// direction.
void ParticleType_Gravity(int32_t type, float amount, float direction) { Set(type, kGravity, {amount, direction}); }
void ParticleType_Colour1(int32_t type, uint32_t c) { Set(type, kColour1, {double(c)}); }
void ParticleType_Colour2(int32_t type, uint32_t c1, uint32_t c2) { Set(type, kColour2, {double(c1), double(c2)}); }
void ParticleType_Colour3(int32_t type, uint32_t c1, uint32_t c2, uint32_t c3) {
    Set(type, kColour3, {double(c1), double(c2), double(c3)});
}
void ParticleType_ColourMix(int32_t type, uint32_t c1, uint32_t c2) { Set(type, kColourMix, {double(c1), double(c2)}); }
// The ranges are stored as given: a negative bound keeps its bits.
void ParticleType_ColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax) {
    Set(type, kColourRGB, {double(rmin), double(rmax), double(gmin), double(gmax), double(bmin), double(bmax)});
}
void ParticleType_ColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax) {
    // The hue, saturation and value ranges overwrite the same six slots as the RGB ranges, so only
    // the last call counts.
    Set(type, kColourHSV, {double(hmin), double(hmax), double(smin), double(smax), double(vmin), double(vmax)});
}

// Three equal values make both halves of the fade flat.
void ParticleType_Alpha1(int32_t type, float a) { ParticleType_Alpha3(type, a, a, a); }

// The midpoint joins the two halves into one straight fade: from 1 to 0 it stores 0.5 in the
// middle, so a quarter of the way through life the alpha is 0.75.
void ParticleType_Alpha2(int32_t type, float a1, float a2) { ParticleType_Alpha3(type, a1, (a1 + a2) / 2.0f, a2); }

void ParticleType_Alpha3(int32_t type, float a1, float a2, float a3) { Set(type, kAlpha, {a1, a2, a3}); }

// This flag is kept by ParticleType_Reset, so turning it off takes another call here.
void ParticleType_Blend(int32_t type, bool additive) { Set(type, kBlend, {double(additive)}); }

void ParticleType_DestroyAll() {
    State_MakeFresh(&g_ParticleTypes);
    // The effects are told after the table is renewed, since type ids handed out earlier no longer
    // stand for the same types.
    Effect_ForgetTypes();
}
