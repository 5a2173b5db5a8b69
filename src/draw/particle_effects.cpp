// Effects: ready-made bursts in two systems of their own (below and above the room's content) from 35
// types that every request configures anew. Speeds and size changes scale with the speed factor so an
// effect looks the same whatever the game's frame rate; lives scale inversely.
#include <cmath>

#include "core/game_random.h"
#include "core/run_state.h"
#include "draw/draw_hooks.h"
#include "draw/particle_data.h"
#include "draw/particles.h"
#include "core/run_state.h"
#include "runner/gen8_header.h"
#include "world/room.h"

namespace {
// The effects' two systems and their types.
struct ParticleEffectState {
    bool effectTypesMade = false;  // the effects' types exist; ParticleType_DestroyAll clears it
    int32_t effectBelow = -1, effectAbove = -1;  // the effects' systems below and above the instances
    // Explosions take two slots per size (0 to 5), the next nine kinds one slot per size (6 to
    // 32), rain and snow one slot each (33 and 34). DrawSystem reads the type at every draw, so
    // separate slots keep one effect's settings from altering live particles of another.
    int32_t effectTypes[kEffectTypes] = {};
};
ParticleEffectState g_ParticleEffects;

// Shape numbers, in the order of kShapeNames in particle_draw.cpp.
enum : int32_t { kPixel, kDisk, kSquare, kLine, kStar, kCircle, kRing, kSphere, kFlare, kSpark, kExplosion, kCloud,
                 kSmoke, kSnow };
// The first type of each kind in g_ParticleEffects.effectTypes.
enum : int32_t { kExpl = 0, kRingT = 6, kEllipseT = 9, kFireworkT = 12, kSmokeT = 15, kSmokeUpT = 18, kStarT = 21,
                 kSparkT = 24, kFlareT = 27, kCloudT = 30, kRainT = 33, kSnowT = 34 };

void Prepare() {
    // Each system is checked separately, so if just one was destroyed, just that one is made
    // again.
    if (!ParticleSystem_Exists(g_ParticleEffects.effectBelow)) {
        g_ParticleEffects.effectBelow = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(g_ParticleEffects.effectBelow, Runner_NewerMode() ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(g_ParticleEffects.effectAbove)) {
        g_ParticleEffects.effectAbove = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(g_ParticleEffects.effectAbove, Runner_NewerMode() ? -15000.0f : -100000.0f);
    }
    // The types are tracked by this flag alone, without an existence check, so whoever destroys
    // them must call Effect_ForgetTypes.
    if (!g_ParticleEffects.effectTypesMade) {
        g_ParticleEffects.effectTypesMade = true;
        for (int32_t& t : g_ParticleEffects.effectTypes) t = ParticleType_Create();
    }
}

// One effect request. The constants are per-step values for 30 steps a second, where F is 1. At F
// = 0.5 a speed of 4 becomes 2 and a life of 12 becomes 24 steps, so the particle still covers 48
// pixels.
struct Maker {
    int32_t ps;
    float x, y;
    int32_t size;  // 0 small, 1 medium, 2 large
    uint32_t colour;
    float F;

    // Rounds to the nearest step. F comes from Effect_SpeedFactor, which gives a value above 0 and
    // at most 1, so the division is defined and lives do not get shorter.
    int32_t L(float k) const { return int32_t(std::lrint(k / F)); }
    template <typename T> T Pick(T small, T medium, T large) const { return size == 0 ? small : size == 2 ? large : medium; }
    void Make(int32_t type, int32_t n, uint32_t c) const { ParticleSystem_CreateParticlesColour(ps, x, y, type, c, n); }
    void Make(int32_t type, int32_t n) const { Make(type, n, colour); }

    void Explosion() const {
        // Size 2 uses slots 4 and 5: a for the 20 flying particles, b for the single centre, which
        // is given no speed.
        const int32_t a = g_ParticleEffects.effectTypes[kExpl + 2 * size], b = g_ParticleEffects.effectTypes[kExpl + 2 * size + 1];
        const float sz = Pick(0.1f, 0.3f, 0.4f);
        ParticleType_Shape(a, kExplosion);
        ParticleType_Size(a, sz, sz, Pick(0.05f, 0.1f, 0.2f) * F, 0);
        ParticleType_Orientation(a, 0, 360, 0, 0, false);
        ParticleType_Direction(a, 0, 360, 0, 0);
        const float speed = Pick(2.0f, 4.0f, 7.0f) * F;
        ParticleType_Speed(a, speed, speed, Pick(-0.1f, -0.18f, -0.2f) * F, 0);
        ParticleType_Alpha2(a, 0.6f, 0);
        ParticleType_Life(a, L(Pick(10.0f, 12.0f, 15.0f)), L(Pick(15.0f, 17.0f, 20.0f)));
        Make(a, 20);
        ParticleType_Shape(b, kExplosion);
        ParticleType_Size(b, sz, sz, Pick(0.1f, 0.2f, 0.4f) * F, 0);
        ParticleType_Orientation(b, 0, 360, 0, 0, false);
        ParticleType_Alpha2(b, 0.8f, 0);
        const int32_t life = L(Pick(15.0f, 17.0f, 20.0f));
        ParticleType_Life(b, life, life);
        Make(b, 1, 0);  // a black centre
    }
    void Ring(bool ellipse) const {
        const int32_t t = g_ParticleEffects.effectTypes[(ellipse ? kEllipseT : kRingT) + size];
        ParticleType_Shape(t, kRing);
        ParticleType_Alpha2(t, 1, 0);
        const float grow = ellipse ? Pick(0.2f, 0.35f, 0.6f) : Pick(0.15f, 0.25f, 0.4f);
        // Starts at nothing and grows: a small ring gains 0.15 a step, so after 10 steps it has
        // size 1.5, or 96 pixels with the built-in 64-pixel texture.
        ParticleType_Size(t, 0, 0, grow * F, 0);
        // The half height stays set on the type, which is why ellipses cannot share the ring
        // slots.
        if (ellipse) ParticleType_Scale(t, 1, 0.5f);
        ParticleType_Life(t, L(Pick(10.0f, 13.0f, 18.0f)), L(Pick(12.0f, 15.0f, 20.0f)));
        Make(t, 1);
    }
    void Firework() const {
        // All three sizes share the middle slot; the size changes just the speed, gravity, life
        // and count set below.
        const int32_t t = g_ParticleEffects.effectTypes[kFireworkT + 1];
        ParticleType_Shape(t, kFlare);
        ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
        // The wide speed range fills the burst, where one speed would give a hollow circle.
        // Gravity at 270 degrees pulls straight down.
        ParticleType_Speed(t, 0.5f * F, Pick(3.0f, 6.0f, 8.0f) * F, 0, 0);
        ParticleType_Direction(t, 0, 360, 0, 0);
        ParticleType_Alpha2(t, 1, 0.4f);
        ParticleType_Gravity(t, Pick(0.1f, 0.15f, 0.17f) * F, 270);
        ParticleType_Life(t, L(Pick(15.0f, 20.0f, 30.0f)), L(Pick(25.0f, 30.0f, 40.0f)));
        Make(t, Pick(75, 150, 250));
    }
    void Smoke(bool up) const {
        const int32_t t = g_ParticleEffects.effectTypes[(up ? kSmokeUpT : kSmokeT) + size];
        ParticleType_Shape(t, kExplosion);
        ParticleType_Size(t, Pick(0.2f, 0.4f, 0.4f), Pick(0.4f, 0.7f, 1.0f), -0.01f * F, 0);
        ParticleType_Alpha2(t, 0.4f, 0);
        const int32_t life = L(Pick(25.0f, 30.0f, 50.0f));
        ParticleType_Life(t, life, life);
        // Rising smoke alone gets a speed, straight up at 90 degrees, so it needs slots apart from
        // the still smoke.
        if (up) {
            ParticleType_Speed(t, Pick(3.0f, 5.0f, 6.0f) * F, Pick(4.0f, 6.0f, 7.0f) * F, 0, 0);
            ParticleType_Direction(t, 90, 90, 0, 0);
        }
        const int32_t h = Pick(5, 15, 30), n = Pick(6, 11, 16);
        for (int32_t i = 0; i < n; ++i) {
            // Puffs scatter over a square of side 2 * h around (x, y), about 15 pixels each way
            // for medium. y takes its random number before x, so swapping the lines moves the
            // puffs for a given seed.
            const float py = y - float(h) + float(Random_Int(2 * h));
            const float px = x - float(h) + float(Random_Int(2 * h));
            ParticleSystem_CreateParticlesColour(ps, px, py, t, colour, 1);
        }
    }
    void Star(int32_t first, int32_t shape) const {
        const int32_t t = g_ParticleEffects.effectTypes[first + size];
        ParticleType_Shape(t, shape);
        const float sz = Pick(0.4f, 0.75f, 1.2f);
        // The shrink uses up the size just as the life ends: medium loses 0.03 over 25 steps,
        // which is 0.75; small loses 0.02 over 20 and large 0.04 over 30.
        ParticleType_Size(t, sz, sz, Pick(-0.02f, -0.03f, -0.04f) * F, 0);
        ParticleType_Orientation(t, 0, 360, 0, 0, false);
        const int32_t life = L(Pick(20.0f, 25.0f, 30.0f));
        ParticleType_Life(t, life, life);
        Make(t, 1);
    }
    void Cloud() const {
        const int32_t t = g_ParticleEffects.effectTypes[kCloudT + size];
        ParticleType_Shape(t, kCloud);
        const float sz = Pick(2.0f, 4.0f, 8.0f);
        ParticleType_Size(t, sz, sz, 0, 0);
        ParticleType_Scale(t, 1, 0.5f);
        // Fades in from nothing to 0.3 and out again, so the cloud neither pops up nor vanishes
        // abruptly.
        ParticleType_Alpha3(t, 0, 0.3f, 0);
        const int32_t life = L(100.0f);
        ParticleType_Life(t, life, life);
        Make(t, 1);
    }
    // Ignores x and y and covers the room's width. One call adds a few particles, so lasting rain
    // or snow takes repeated requests; the size changes just their number.
    void Weather(bool snow) const {
        int32_t w = 0, h = 0;
        Draw_RoomSize(&w, &h);
        const int32_t t = g_ParticleEffects.effectTypes[snow ? kSnowT : kRainT];
        if (snow) {
            ParticleType_Shape(t, kSnow);
            ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
            ParticleType_Alpha1(t, 0.6f);
            ParticleType_Orientation(t, 0, 360, 0, 0, false);
            ParticleType_Speed(t, 2.5f * F, 3.0f * F, 0, 0);
            ParticleType_Direction(t, 240, 300, 0, 20);
        } else {
            ParticleType_Shape(t, kLine);
            ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
            // The relative angle makes DrawSystem add the particle's direction, so the line lies
            // along its fall.
            ParticleType_Orientation(t, 0, 0, 0, 0, true);
            ParticleType_Speed(t, 7.0f * F, 7.0f * F, 0, 0);
            ParticleType_Direction(t, 260, 260, 0, 0);
            ParticleType_Alpha1(t, 0.4f);
        }
        // Long enough to cross the room: with a height of 700 and F = 1, rain lives 140 steps at 7
        // pixels, 980 in all. Dividing by F cancels the slower speed at higher rates.
        const int32_t life = int32_t(std::lrint(float(h) * (snow ? 0.5f : 0.2f) / F));
        ParticleType_Life(t, life, life);
        const int32_t n = snow ? Pick(1, 3, 7) : Pick(2, 5, 9);
        for (int32_t i = 0; i < n; ++i) {
            const float py = float(Random_Real(20.0) - 30.0);
            // Starts spread over 1.2 room widths because particles drift sideways: rain at 260
            // degrees falls slightly left, so the surplus lies to the right. Snow drifts both ways
            // and starts 60 pixels further left. In a room 1000 wide, rain starts between 0 and
            // 1200, snow between -60 and 1140.
            const float px = float(Random_Real(1.0) * 1.2 * double(w) - (snow ? 60.0 : 0.0));
            ParticleSystem_CreateParticlesColour(ps, px, py, t, colour, 1);
        }
    }
};
}  // namespace

float Effect_SpeedFactor() {
    int32_t rate = 0;
    if (Runner_NewerMode()) rate = int32_t(Run_GameSpeed());
    else if (const CRoom* room = Room_Running()) rate = room->speed;
    else rate = 30;
    const int32_t fps = Run_Fps();
    // Leaves effects unscaled at 30 or below, and keeps a zero frame rate out of the divisions
    // below.
    if (rate <= 30 || fps <= 30) return 1.0f;
    // While the game roughly keeps its set rate, that rate counts: 60 set and 60 reached give 0.5.
    // When it lags by a fifth or more, the reached rate counts: 60 set and 40 reached give 0.75.
    if (float(rate) / float(fps) < 1.2f) return 30.0f / float(rate);
    return 30.0f / float(fps);
}

void CreateEffect(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
    // Must come first: m copies the system's number, and its methods read the type numbers that
    // this fills in.
    Prepare();
    // Sizes other than 0 and 2 become 1, because the size is added to slot numbers and must stay
    // within 0 to 2.
    const Maker m{below ? g_ParticleEffects.effectBelow : g_ParticleEffects.effectAbove, x, y, size == 0 ? 0 : size == 2 ? 2 : 1, colour, Effect_SpeedFactor()};
    switch (kind) {
    case 0: m.Explosion(); break;
    case 1: m.Ring(false); break;
    case 2: m.Ring(true); break;
    case 3: m.Firework(); break;
    case 4: m.Smoke(false); break;
    case 5: m.Smoke(true); break;
    case 6: m.Star(kStarT, kStar); break;
    case 7: m.Star(kSparkT, kSpark); break;
    case 8: m.Star(kFlareT, kFlare); break;
    case 9: m.Cloud(); break;
    case 10: m.Weather(false); break;
    case 11: m.Weather(true); break;
    // An unknown kind creates no particles, though Prepare has already run.
    default: break;
    }
}

void Effect_ClearAll() {
    // The systems and types stay, so the next effect reuses them.
    ParticleSystem_ClearParticles(g_ParticleEffects.effectBelow);
    ParticleSystem_ClearParticles(g_ParticleEffects.effectAbove);
}

// Gives -1 before the first effect and after Effect_Forget.
int32_t Effect_System(bool below) { return below ? g_ParticleEffects.effectBelow : g_ParticleEffects.effectAbove; }

void Effect_Forget() { g_ParticleEffects.effectBelow = g_ParticleEffects.effectAbove = -1; }
// The old numbers stay in effectTypes, but Prepare overwrites them before an effect reads them.
void Effect_ForgetTypes() { g_ParticleEffects.effectTypesMade = false; }
