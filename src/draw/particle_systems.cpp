// Particle systems: the table, particle creation, the per-step update, emitters and the systems' places on
// room layers. Every random number comes from the game's generator in a fixed order (the order of the
// fields of a new particle, then the update's spawns, then the streams), so a seeded run repeats exactly.
// Particles made while an update ages the others (spawned at a step or a death) are not aged and do not
// spawn until the next update: a type that spawns itself, or two types that spawn each other, could
// otherwise keep one update from ever ending.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/game_random.h"
#include "draw/particle_data.h"
#include "draw/particles.h"
#include "gfx/colour.h"
#include "runner/gen8_header.h"
#include "world/layers.h"
#include "world/room.h"
#include "core/fresh_state.h"

namespace {
// The system table, addressed by id (an empty slot is reused).
struct ParticleSystemTable {
    // Each system is held by pointer, so its address stays the same when the table grows; the id
    // is the index, so slots are never shifted.
    std::vector<std::unique_ptr<ParticleSystem>> systems;
};
ParticleSystemTable g_ParticleSystems;

constexpr float kDegToRad = 3.1415927f / 180.0f;

// A system holds at most this many particles: a larger count (a runaway script, damaged code) would ask
// for gigabytes. The particles past it are not made.
constexpr int32_t kMaxParticlesPerSystem = 1 << 20;
// n cut to the room left in the system; the console says so when it was cut.
int32_t RoomFor(const ParticleSystem& s, int32_t n) {
    // The inner min keeps the room from going below zero. With 1048570 particles alive the room is
    // 6, so a request for 10 returns 6. A negative n passes through unchanged, and the callers'
    // loops then make nothing.
    const int32_t room = kMaxParticlesPerSystem - std::min(s.count, kMaxParticlesPerSystem);
    if (n <= room) return n;
    MainConsole()->Output("part_particles_create :: a particle system holds at most %d particles\n",
                          kMaxParticlesPerSystem);
    return room;
}

// Systems have layer elements only in new-version mode.
bool LayersOn() { return Runner_NewerMode(); }

// A particle-system element for `system` in the running room, on `layer` or at `depth` (a layer is made
// there when needed); handed back to its pool when no layer takes it. Its id, or -1.
int32_t AddElement(int32_t system, CRoomLayer* layer, int32_t depth, bool onLayer) {
    CRoom* room = Room_Running();
    // A missing room or an unknown layer fails before an element is taken from the pool, so there
    // is nothing to hand back.
    if (!room || (onLayer && !layer)) return -1;
    CRoomLayerParticleSystem* e = Layer_NewParticleSystemElement();
    if (!e) return -1;
    e->system = system;
    const int32_t id =
        onLayer ? Layer_AddElement(room, layer, e, true) : Layer_AddElementAtDepth(room, depth, e, true, true);
    // No layer took the element, so it is still owned here and has to be returned.
    if (id == -1) Layer_GiveElement(e);
    return id;
}
int32_t AddAtDepth(int32_t ps, int32_t depth) { return AddElement(ps, nullptr, depth, false); }
int32_t AddToLayer(int32_t ps, int32_t layer) {
    return AddElement(ps, Layer_GetById(Room_Running(), layer), 0, true);
}
void DeleteElement(ParticleSystem* s) {
    // The id is forgotten even when no room is running, so later code sees the system as having no
    // element and may give it a new one.
    if (s->elementId != -1)
        if (CRoom* room = Room_Running()) Layer_DeleteElement(room, s->elementId, true);
    s->elementId = -1;
}
bool TargetRoomIsCurrent() { return Layer_GetTargetRoom() == Room_Running(); }
bool TargetRoomHasLayer(int32_t layer) { return Layer_GetById(Layer_GetTargetRoom(), layer) != nullptr; }
bool RoomRunning() { return Room_Running() != nullptr; }
bool CurrentRoomHasLayer(int32_t layer) { return Layer_GetById(Room_Running(), layer) != nullptr; }
int32_t LayerDepth(int32_t layer) {
    const CRoomLayer* l = Layer_GetById(Room_Running(), layer);
    return l ? l->depth : 0;
}

// A value in [min, max]: one draw only when the range is not empty.
float RangeF(float min, float max) {
    // An equal or reversed range returns min and uses no random number, so how many draws a
    // particle costs depends on its type. For 2 to 6, a draw of 0.25 gives 3.
    if (max - min > 0.0f) return float(double(min) + Random_Real(1.0) * (double(max) - double(min)));
    return min;
}
int32_t RangeI(float min, float max) { return Particle_Trunc(RangeF(min, max)); }
// Colour slots hold script integers: a negative channel stays negative (its low byte is used).
float Slot(uint32_t v) { return float(int32_t(v)); }

// Modes 3 to 5 pick a colour once at birth. The others start from the first slot, and for modes 1
// and 2 LookOverLife then recomputes it at each update.
uint32_t InitColour(const ParticleType& t) {
    switch (t.colourMode) {
    case 3: {
        // The three channels are drawn in separate statements because C++ does not fix the order
        // in which the operands of one expression are evaluated, and the draws must come red,
        // green, blue.
        const int32_t r = RangeI(Slot(t.colour[0]), Slot(t.colour[1]));
        const int32_t g = RangeI(Slot(t.colour[2]), Slot(t.colour[3]));
        const int32_t b = RangeI(Slot(t.colour[4]), Slot(t.colour[5]));
        // Red takes the low byte, so 255, 128, 0 packs to 0x0080FF. The mask keeps a channel from
        // spilling into its neighbours: -1 becomes 255.
        return (uint32_t(r) & 0xFF) | ((uint32_t(g) & 0xFF) << 8) | ((uint32_t(b) & 0xFF) << 16);
    }
    case 4: {
        SColourTriplet hsv;
        // The casts to a byte wrap in the same way as the masks of mode 3. The statement order
        // again fixes the order of the draws.
        hsv.c[0] = uint8_t(RangeI(Slot(t.colour[0]), Slot(t.colour[1])));
        hsv.c[1] = uint8_t(RangeI(Slot(t.colour[2]), Slot(t.colour[3])));
        hsv.c[2] = uint8_t(RangeI(Slot(t.colour[4]), Slot(t.colour[5])));
        return Colour_HSVToRGB(&hsv);
    }
    case 5: {
        // One draw places the particle between the two colours; both channels and brightness
        // therefore move together, unlike the separate ranges above.
        const double mix = Random_Real(1.0);
        return Colour_Merge(t.colour[0], t.colour[1], mix);
    }
    default:
        return t.colour[0];
    }
}

// The order of the drawing lines below is part of the behaviour: moving one changes every later
// random number of a seeded run.
void InitParticle(Particle& p, const ParticleType& t, int32_t type, float x, float y) {
    // The slot may still hold a dead particle, because the update lowers the count without wiping
    // the tail of the array.
    p = Particle{};
    p.alive = true;
    p.type = type;
    // The previous position starts equal to the current one, so a new particle has no apparent
    // movement before its first Move.
    p.x = p.xprev = x;
    p.y = p.yprev = y;
    p.speed = RangeF(t.speedMin, t.speedMax);
    p.direction = RangeF(t.dirMin, t.dirMax);
    p.angle = RangeF(t.angMin, t.angMax);
    p.life = RangeI(float(t.lifeMin), float(t.lifeMax));
    p.age = 0;
    p.colour = InitColour(t);
    p.alpha = t.alpha1;
    p.size = RangeF(t.sizeMin, t.sizeMax);
    // The image offset costs a draw only when the type asks for a random image, while the wiggle
    // seed below is drawn for each particle.
    p.imageOffset = t.randomImage ? Random_Int(10000) : 0;
    p.wiggleSeed = Random_Int(100000);
}

// Step and death numbers: n > 0 is n particles, a negative n one particle with a chance of 1 in |n|.
int32_t SpawnCount(int32_t n) {
    // Zero and positive numbers are returned without using a random number.
    if (n >= 0) return n;
    // The number is widened before it is negated, since the lowest int32 has no positive
    // counterpart. For n = -4 a draw of 0.2 gives 0.8, cut to 0, so one particle; a draw of 0.3
    // gives 1.2, so none.
    const double range = -double(n);
    return int64_t(Random_Real(1.0) * range) == 0 ? 1 : 0;
}

void LookOverLife(Particle& p, const ParticleType& t) {
    const float age = float(p.age), life = float(p.life);
    if (t.colourMode == 1) {
        // A particle of life 0 spawned in this update arrives with age 0, and 0/0 is not a number.
        // std::min then returns its first argument, so the limit has to stay first.
        const float k = std::min(1.0f, age / life);
        p.colour = Colour_Merge(t.colour[0], t.colour[1], k);
    } else if (t.colourMode == 2) {
        // k runs from 0 to 2, one unit for each half of the life. At age 30 of 40 it is 1.5,
        // halfway between the second and third colours.
        const float k = std::min(2.0f, 2.0f * age / life);
        p.colour = k < 1.0f ? Colour_Merge(t.colour[0], t.colour[1], k) : Colour_Merge(t.colour[1], t.colour[2], k - 1.0f);
    }
    // Alpha uses the same two halves: at age 10 of 40, m is 0.5 and the result is the average of
    // alpha1 and alpha2. A life below 1 would divide by zero or turn negative, so it gets m = 1,
    // which is alpha2.
    const float m = p.life >= 1 ? 2.0f * age / life : 1.0f;
    p.alpha = m < 1.0f ? (1.0f - m) * t.alpha1 + m * t.alpha2 : (2.0f - m) * t.alpha2 + (m - 1.0f) * t.alpha3;
}

void Move(Particle& p, const ParticleType& t) {
    p.xprev = p.x;
    p.yprev = p.y;
    p.speed += t.speedIncrease;
    // Slowing down ends at rest; a negative speed would send the particle backwards.
    if (p.speed < 0.0f) p.speed = 0.0f;
    p.direction += t.dirIncrease;
    p.angle += t.angIncrease;
    // Gravity is added as a vector, then the sum is turned back into direction and speed, so the
    // pull builds up over the updates. Direction 0 at speed 3 with a pull of 4 towards 270 becomes
    // speed 5 at about 306.9 degrees.
    if (t.gravityAmount != 0.0f) {
        const float d = p.direction * kDegToRad, g = t.gravityDirection * kDegToRad;
        const float vx = cosf(d) * p.speed + cosf(g) * t.gravityAmount;
        // Angles run counter-clockwise but y grows downwards, hence the negated sines here and the
        // subtraction when y is moved.
        const float vy = -sinf(d) * p.speed - sinf(g) * t.gravityAmount;
        if (vx != 0.0f) {
            const float a = atan2f(vy, vx) * (180.0f / 3.1415927f);
            // atan2f measures in the downward-y frame, so its sign is flipped back: 53.1 becomes
            // 306.9, and -90 becomes 90.
            p.direction = a <= 0.0f ? -a : 360.0f - a;
        } else if (vy > 0.0f) {
            // Straight down and straight up are set exactly. When both components are zero neither
            // branch runs and the particle keeps its old direction.
            p.direction = 270.0f;
        } else if (vy < 0.0f) {
            p.direction = 90.0f;
        }
        // Subtracting whole turns brings the angle back to the range starting at 0 and ending at
        // 360.
        p.direction -= floorf(p.direction / 360.0f) * 360.0f;
        p.speed = sqrtf(vx * vx + vy * vy);
    }
    // The wiggle works on copies, so it bends this one step and does not build up in the stored
    // direction and speed.
    float d = p.direction, s = p.speed;
    // The phase goes from 0 to just under 4 over 24 updates, and over 20 for speed below. The seed
    // shifts it, so particles born together do not sway together: age 10 with seed 5 gives 25 % 24
    // = 1, a phase of 1/6.
    if (t.dirWiggle != 0.0f) d += t.dirWiggle * Particle_Tri(float((p.age + 3 * p.wiggleSeed) % 24) / 6.0f);
    if (t.speedWiggle != 0.0f) s += t.speedWiggle * Particle_Tri(float((p.age + 4 * p.wiggleSeed) % 20) / 5.0f);
    d *= kDegToRad;
    p.x += cosf(d) * s;
    p.y -= sinf(d) * s;
}

// Remembers the last type looked up: particles of one type usually come in runs.
struct TypeCache {
    // The starting pair agrees with ParticleType_Get, which returns null for -1.
    int32_t index = -1;
    ParticleType* type = nullptr;
    ParticleType* Get(int32_t i) {
        if (i != index) {
            index = i;
            // A null answer is remembered too. The pointer is good only while the type exists, so
            // a cache must not be kept from one update to the next.
            type = ParticleType_Get(i);
        }
        return type;
    }
};

void ResetSystem(int32_t ps, ParticleSystem* s) {
    // This goes through the id, so ps has to be the index at which s is stored.
    ParticleSystem_ClearParticles(ps);
    s->emitters.clear();
    s->emitters.shrink_to_fit();
    s->oldToNew = true;
    s->depth = 0;
    s->x = s->y = 0;
    s->autoUpdate = s->autoDraw = true;
    if (LayersOn()) {
        DeleteElement(s);
        s->layerId = -1;
        // After a reset the system no longer goes away at the end of the room, even if it was
        // created as not persistent.
        s->destroyAtRoomEnd = false;
    }
}

// A destroyed emitter counts as missing although its slot remains. The pointer goes into the
// emitter array, so it must not be kept across a call that adds an emitter.
ParticleEmitter* EmitterInUse(int32_t ps, int32_t em) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (!s || em < 0 || size_t(em) >= s->emitters.size() || !s->emitters[size_t(em)].inUse) return nullptr;
    return &s->emitters[size_t(em)];
}

// Distribution 1 gathers values around the middle, 2 towards both ends, and other values spread
// them evenly.
double DistributionRandom(double a, double b, int32_t distribution) {
    const double w = b - a;
    if (w <= 0.0) return a;
    if (distribution == 1 || distribution == 2) {
        float g;
        for (;;) {
            // Rejection sampling: a candidate between -3 and 3 is kept with a chance of
            // exp(-g*g/2), about 0.14 at g = 2. Each try uses two draws, so the total varies.
            g = float((Random_Real(1.0) - 0.5) * 6.0);
            const double e = std::exp(-0.5 * double(g) * double(g));
            if (e > Random_Real(1.0)) break;
        }
        // Both cases bring g into 0 to 6, which is then scaled to the range. Distribution 1 shifts
        // the peak to the middle. Distribution 2 swaps the halves: -0.5 becomes 5.5 and lands at
        // 0.92, while 0.5 lands at 0.08.
        if (distribution == 1) g += 3.0f;
        else if (g < 0.0f) g += 6.0f;
        return a + double(g) * 0.16666667 * w;
    }
    return a + Random_Real(1.0) * w;
}
}  // namespace

ParticleSystem* ParticleSystem_Get(int32_t ps) {
    if (ps < 0 || size_t(ps) >= g_ParticleSystems.systems.size()) return nullptr;
    return g_ParticleSystems.systems[size_t(ps)].get();
}

// This is the number of slots, empty ones included, so it is a bound for ids and not a count of
// living systems.
int32_t ParticleSystem_Count() { return int32_t(g_ParticleSystems.systems.size()); }

int32_t ParticleSystem_Create(int32_t layerId, bool persistent) {
    size_t slot = 0;
    while (slot < g_ParticleSystems.systems.size() && g_ParticleSystems.systems[slot]) ++slot;
    // The id is settled before the system exists because the layer element has to carry it. The
    // table is changed only after the element succeeded, so a failure leaves it as it was.
    const int32_t ps = int32_t(slot);
    int32_t element = -1;
    float depth = 0;
    // Made before any room runs (the game's start-up code), a system gets its element at the first room
    // start instead of failing.
    if (LayersOn()) {
        // The layer is looked up in the target room, which can differ from the running one.
        if (layerId != -1 && !TargetRoomHasLayer(layerId)) return -1;
        if (RoomRunning()) {
            // A layer id has meaning only within its own room. When another room is the target,
            // the element goes to depth 0 of the running room.
            if (layerId != -1 && TargetRoomIsCurrent()) {
                element = AddToLayer(ps, layerId);
                if (element != -1) depth = float(LayerDepth(layerId));
            } else {
                element = AddAtDepth(ps, 0);
            }
            if (element == -1) return -1;
        }
    }
    if (slot == g_ParticleSystems.systems.size()) g_ParticleSystems.systems.emplace_back();
    g_ParticleSystems.systems[slot] = std::make_unique<ParticleSystem>();
    ParticleSystem* s = g_ParticleSystems.systems[slot].get();
    if (LayersOn()) {
        s->elementId = element;
        s->destroyAtRoomEnd = !persistent;
        if (layerId != -1) {
            // The layer is remembered even if the element went elsewhere, so a system that
            // outlives the room can be put on it at a later room start.
            s->layerId = layerId;
            s->depth = depth;
        }
    }
    return ps;
}

void ParticleSystem_Destroy(int32_t ps) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return;
    // The reset comes first because it removes the layer element, which freeing the system alone
    // would leave in the room.
    ResetSystem(ps, s);
    g_ParticleSystems.systems[size_t(ps)].reset();
}

bool ParticleSystem_Exists(int32_t ps) { return ParticleSystem_Get(ps) != nullptr; }

void ParticleSystem_Reset(int32_t ps) {
    if (ParticleSystem* s = ParticleSystem_Get(ps)) ResetSystem(ps, s);
}

void ParticleSystem_SetDrawOrder(int32_t ps, bool oldToNew) {
    if (ParticleSystem* s = ParticleSystem_Get(ps)) s->oldToNew = oldToNew;
}

void ParticleSystem_SetDepth(int32_t ps, float depth) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return;
    s->depth = depth;
    if (LayersOn()) {
        DeleteElement(s);
        // Forgetting the layer makes the next room start use the depth instead of the old layer.
        s->layerId = -1;
        // The element gets a whole depth while the system keeps the fraction: 10.7 is stored as
        // given and placed at 10.
        s->elementId = AddAtDepth(ps, int32_t(depth));
    }
}

void ParticleSystem_SetPosition(int32_t ps, float x, float y) {
    if (ParticleSystem* s = ParticleSystem_Get(ps)) {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_SetAutomaticUpdate(int32_t ps, bool on) {
    if (ParticleSystem* s = ParticleSystem_Get(ps)) s->autoUpdate = on;
}

void ParticleSystem_SetAutomaticDraw(int32_t ps, bool on) {
    if (ParticleSystem* s = ParticleSystem_Get(ps)) s->autoDraw = on;
}

void ParticleSystem_SetLayer(int32_t ps, int32_t layerId) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (!s || !LayersOn()) return;
    DeleteElement(s);
    // The layer is stored before it is looked for. If the running room does not have it, the
    // system stays without an element until RoomStart or another call places it.
    s->layerId = layerId;
    if (TargetRoomIsCurrent() && CurrentRoomHasLayer(layerId)) {
        s->elementId = AddToLayer(ps, layerId);
        if (s->elementId == -1) s->elementId = AddAtDepth(ps, int32_t(s->depth));
    }
}

int32_t ParticleSystem_GetLayer(int32_t ps) {
    const ParticleSystem* s = ParticleSystem_Get(ps);
    return s ? s->layerId : -1;
}

void ParticleSystem_CreateParticles(int32_t ps, float x, float y, int32_t type, int32_t n) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) {
        MainConsole()->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    const ParticleType* t = ParticleType_Get(type);
    if (!t) {
        MainConsole()->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    n = RoomFor(*s, n);
    for (int32_t i = 0; i < n; ++i) {
        if (s->count >= s->capacity) {
            // Growing by 100 spares a reallocation for each particle. The resize can move the
            // array, so references to particles taken before this call are no longer valid.
            s->capacity = s->count + 100;
            s->particles.resize(size_t(s->capacity));
        }
        InitParticle(s->particles[size_t(s->count)], *t, type, x, y);
        ++s->count;
    }
}

void ParticleSystem_CreateParticlesColour(int32_t ps, float x, float y, int32_t type, uint32_t colour, int32_t n) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    // New particles are appended, so the old count marks the first of them, and a request cut by
    // the limit is still handled correctly.
    const int32_t first = s ? s->count : 0;
    ParticleSystem_CreateParticles(ps, x, y, type, n);
    if (!s) return;
    // The colour is overwritten after creation, so the type's own colour draws have already been
    // used. For types of colour modes 1 and 2 it lasts until the next update.
    for (int32_t i = first; i < s->count; ++i) s->particles[size_t(i)].colour = colour;
}

void ParticleSystem_ClearParticles(int32_t ps) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return;
    s->particles.clear();
    s->particles.shrink_to_fit();
    s->capacity = 0;
    s->count = 0;
}

int32_t ParticleSystem_ParticleCount(int32_t ps) {
    const ParticleSystem* s = ParticleSystem_Get(ps);
    return s ? s->count : 0;
}

void ParticleSystem_Update(int32_t ps) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return;
    TypeCache types;
    // Pass one: aging and spawning, over the particles alive when the update began.
    const int32_t aged = s->count;
    for (int32_t i = 0; i < aged; ++i) {
        Particle& p = s->particles[size_t(i)];
        const ParticleType* t = types.Get(p.type);
        ++p.age;
        if (!t) {
            // A particle whose type is gone still ages and dies on time, but it neither spawns nor
            // moves.
            if (p.age >= p.life) p.alive = false;
            continue;
        }
        // Spawning may grow the array: copy what it needs first.
        const int32_t own = p.type;
        const float x = p.x, y = p.y;
        if (p.age >= p.life) {
            // The flag must be set before the spawn, which may move the array and leave p
            // dangling.
            p.alive = false;
            const int32_t n = SpawnCount(t->deathNumber);
            // A death may make particles of its own type; the check further down concerns steps
            // only.
            if (n > 0) ParticleSystem_CreateParticles(ps, x, y, t->deathType, n);
            continue;
        }
        const int32_t n = SpawnCount(t->stepNumber);
        if (n < 1) continue;
        if (t->stepType == own) {
            Error_Report("Error: a particle cannot spawn another of the same type", false);
            continue;
        }
        ParticleSystem_CreateParticles(ps, x, y, t->stepType, n);
    }
    // The dead go; the living keep their order.
    int32_t kept = 0;
    // The pointer is taken after the spawning, and nothing grows the array again before the
    // streams, so it serves all the loops in between.
    Particle* all = s->particles.data();
    for (int32_t i = 0; i < s->count; ++i) {
        if (!all[i].alive) continue;
        if (i != kept) all[kept] = all[i];
        ++kept;
    }
    s->count = kept;
    // Pass two, motion; pass three, size, colour and alpha.
    types = TypeCache{};
    // Particles spawned in pass one are included, so they move and get their look at age 0. Those
    // from the streams come later and stay where they were born until the next update.
    for (int32_t i = 0; i < kept; ++i) {
        Particle& p = all[i];
        if (const ParticleType* t = types.Get(p.type)) Move(p, *t);
    }
    for (int32_t i = 0; i < kept; ++i) {
        Particle& p = all[i];
        const ParticleType* t = types.Get(p.type);
        if (!t) continue;
        p.size += t->sizeIncrease;
        if (p.size < 0.0f) p.size = 0.0f;
        LookOverLife(p, *t);
    }
    // Streams.
    for (size_t e = 0; e < s->emitters.size(); ++e) {
        // A copy is taken so that the burst does not depend on the emitter's slot.
        const ParticleEmitter em = s->emitters[e];
        if (em.inUse && em.streamNumber != 0) ParticleEmitter_Burst(ps, int32_t(e), em.streamType, em.streamNumber);
    }
}

void ParticleSystem_UpdateAll() {
    for (size_t i = 0; i < g_ParticleSystems.systems.size(); ++i)
        if (g_ParticleSystems.systems[i] && g_ParticleSystems.systems[i]->autoUpdate) ParticleSystem_Update(int32_t(i));
}

// ---- emitters ----

int32_t ParticleEmitter_Create(int32_t ps) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return -1;
    size_t slot = 0;
    while (slot < s->emitters.size() && s->emitters[slot].inUse) ++slot;
    if (slot == s->emitters.size()) s->emitters.emplace_back();
    // A reused slot still holds the former emitter's region and stream, so it is set back to
    // defaults first.
    s->emitters[slot] = ParticleEmitter{};
    s->emitters[slot].inUse = true;
    return int32_t(slot);
}

void ParticleEmitter_Destroy(int32_t ps, int32_t em) {
    // Only the flag changes: removing the slot would shift the ids of the emitters after it.
    if (ParticleEmitter* e = EmitterInUse(ps, em)) e->inUse = false;
}

void ParticleEmitter_DestroyAll(int32_t ps) {
    if (ParticleSystem* s = ParticleSystem_Get(ps)) {
        s->emitters.clear();
        s->emitters.shrink_to_fit();
    }
}

bool ParticleEmitter_Exists(int32_t ps, int32_t em) { return EmitterInUse(ps, em) != nullptr; }

void ParticleEmitter_Clear(int32_t ps, int32_t em) {
    if (ParticleEmitter* e = EmitterInUse(ps, em)) {
        *e = ParticleEmitter{};
        // The flag is set again after the defaults, as in Create, so that the id stays in use.
        e->inUse = true;
    }
}

void ParticleEmitter_SetRegion(int32_t ps, int32_t em, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                               int32_t distribution) {
    if (ParticleEmitter* e = EmitterInUse(ps, em)) {
        // The bounds may be given in reverse, since Burst only interpolates: from 100 to 0, u =
        // 0.25 gives 75.
        e->xmin = xmin;
        e->xmax = xmax;
        e->ymin = ymin;
        e->ymax = ymax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

void ParticleEmitter_SetStream(int32_t ps, int32_t em, int32_t type, int32_t number) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) {
        MainConsole()->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    if (em < 0 || size_t(em) >= s->emitters.size()) {
        MainConsole()->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    // Nothing is made here. The stream runs at the end of each update of the system, and a number
    // of 0 turns it off.
    s->emitters[size_t(em)].streamType = type;
    s->emitters[size_t(em)].streamNumber = number;
}

void ParticleEmitter_Burst(int32_t ps, int32_t em, int32_t type, int32_t n) {
    ParticleSystem* s = ParticleSystem_Get(ps);
    const ParticleEmitter* e = EmitterInUse(ps, em);
    if (!s || !e) return;
    const ParticleEmitter region = *e;
    if (n < 0) {
        if (Random_Int(n) != 0) return;
        n = 1;
    }
    n = RoomFor(*s, n);
    // Room for the whole burst is made at once, so CreateParticles does not have to grow the array
    // on the way. With 40 alive, capacity 50 and n = 30, the capacity becomes 70.
    if (int64_t(s->capacity) <= int64_t(s->count) + n) {
        s->capacity = s->count + n;
        s->particles.resize(size_t(s->capacity));
    }
    for (int32_t i = 0; i < n; ++i) {
        double u, v;
        // Points are drawn in the unit square until one falls inside the shape, so the random
        // numbers used depend on the shape as well as the distribution.
        for (;;) {
            u = DistributionRandom(0.0, 1.0, region.distribution);
            v = DistributionRandom(0.0, 1.0, region.distribution);
            // With both coordinates near an end, the points would crowd the four corners. Making
            // one of them even again spreads the points along the four sides.
            if (region.distribution == 2 && region.shape != 3) {
                if (Random_Real(1.0) < 0.5) u = Random_Real(1.0);
                else v = Random_Real(1.0);
            }
            // Shape 1 keeps the circle of radius 0.5, which the region stretches to an ellipse,
            // and shape 2 the diamond inside it. The point (0.1, 0.1) fails both, with 0.32 over
            // 0.25 and 0.8 over 0.5.
            if (region.shape == 1 && (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) > 0.25) continue;
            if (region.shape == 2 && std::fabs(u - 0.5) + std::fabs(v - 0.5) > 0.5) continue;
            break;
        }
        // A line runs from (xmin, ymin) to (xmax, ymax), so both coordinates share one value. The
        // draw for v has been used all the same.
        if (region.shape == 3) v = u;
        const float x = float(region.xmin + (region.xmax - region.xmin) * u);
        const float y = float(region.ymin + (region.ymax - region.ymin) * v);
        ParticleSystem_CreateParticles(ps, x, y, type, 1);
    }
}

// ---- rooms, start-up and shutdown ----

void ParticleSystem_RoomEnd() {
    if (!LayersOn()) return;
    for (size_t i = 0; i < g_ParticleSystems.systems.size(); ++i) {
        ParticleSystem* s = g_ParticleSystems.systems[i].get();
        if (!s) continue;
        // The element is removed from the running room, so this has to be called while the room
        // that ends is still the running one.
        DeleteElement(s);
        // The slot is emptied but not removed, so the loop's indices stay right; s must not be
        // used after this.
        if (s->destroyAtRoomEnd) ParticleSystem_Destroy(int32_t(i));
    }
}

void ParticleSystem_RoomStart() {
    if (!LayersOn()) return;
    for (size_t i = 0; i < g_ParticleSystems.systems.size(); ++i) {
        ParticleSystem* s = g_ParticleSystems.systems[i].get();
        // Systems created after the room began running already have an element and are left alone.
        if (!s || s->elementId != -1) continue;
        const int32_t ps = int32_t(i);
        if (s->layerId != -1 && CurrentRoomHasLayer(s->layerId)) s->elementId = AddToLayer(ps, s->layerId);
        // This covers both systems without a layer and those whose layer is missing here. The
        // layer id is kept, so the layer is tried again in the next room.
        if (s->elementId == -1) s->elementId = AddAtDepth(ps, int32_t(s->depth));
    }
}

namespace {
void DestroyAllSystems() {
    for (size_t i = 0; i < g_ParticleSystems.systems.size(); ++i)
        if (g_ParticleSystems.systems[i]) ParticleSystem_Destroy(int32_t(i));
    State_MakeFresh(&g_ParticleSystems);
}
}  // namespace

void Particle_StartUp() {
    // The types may go first: particles refer to them by index, and destroying a system looks up
    // no type.
    ParticleType_DestroyAll();
    DestroyAllSystems();
    Effect_Forget();
}

void Particle_FreeAll() {
    DestroyAllSystems();
    Effect_Forget();
    ParticleType_DestroyAll();
    Particle_FreeTextures();
}
