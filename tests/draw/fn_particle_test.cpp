// The particle family's registration (names and order, the layer names only in new-version mode) and its
// handlers as scripts call them: aliases, results, and the layer built-ins through the layer hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/function_registry.h"
#include "draw/particle_data.h"
#include "draw/particles.h"
#include "runner/gen8_header.h"
#include "world/layers.h"
#include "world/room.h"
#include "support/builtin_calls.h"
#include "support/values.h"

namespace {
using testsupport::CallByName;

// Checks the particle built-ins from two sides: the names that registration leaves in the function
// table, and what calls by name do to particle types, systems, emitters and room layers.
// Registered empties the table, sets the version mode and only then registers, because the mode
// decides which names are added. It leaves the table filled, and the ParticleCalls fixture relies
// on that to make its calls. The tests pass the numeric handles from the create calls to
// ParticleType_Get and ParticleSystem_Get to look at the stored data.
std::vector<std::string> Registered(bool newerMode) {
    Function_FreeAll();
    GeneralHeader_SetNewerMode(newerMode);
    ParticleFunctions_Register();
    std::vector<std::string> names;
    // Each name is copied into a string, so the list outlives the Function_FreeAll of the next
    // call.
    for (int32_t i = 0; i < Function_Count(); ++i) names.emplace_back(Function_Records()[i].name);
    return names;
}

TEST(ParticleFunctions, SixtyFourNamesLayerNamesOnlyInNewVersionMode) {
    const std::vector<std::string> newer = Registered(true);
    EXPECT_EQ(newer.size(), 64u);
    // This call replaces the table, so the handler lookups at the end of the test run against the
    // older set.
    const std::vector<std::string> older = Registered(false);
    EXPECT_EQ(older.size(), 61u);
    for (const char* layerName : {"part_system_create_layer", "part_system_get_layer", "part_system_layer"}) {
        EXPECT_NE(std::find(newer.begin(), newer.end(), layerName), newer.end()) << layerName;
        EXPECT_EQ(std::find(older.begin(), older.end(), layerName), older.end()) << layerName;
    }
    // American colour setters come first, then the British ones in the same order; effects come last.
    EXPECT_EQ(newer[15], "part_type_color_mix");
    // Indices 15 to 21 hold seven American names, and each British twin sits seven places later:
    // 15 + 7 = 22 and 21 + 7 = 28.
    EXPECT_EQ(newer[21], "part_type_color");
    EXPECT_EQ(newer[22], "part_type_colour_mix");
    EXPECT_EQ(newer[28], "part_type_colour");
    EXPECT_EQ(newer[45], "part_system_create_layer");
    EXPECT_EQ(newer.back(), "effect_clear");
    // Aliases share one handler.
    int32_t a = -1, b = -1;
    // One name is American without a number, the other British with a 3, so a shared handler
    // covers both the spelling and the suffix.
    ASSERT_TRUE(Function_Find("part_type_color", &a));
    ASSERT_TRUE(Function_Find("part_type_colour3", &b));
    EXPECT_EQ(Function_Records()[a].handler, Function_Records()[b].handler);
    // The mode is already off from the second Registered call, so only the table needs emptying.
    Function_FreeAll();
}

// Fixture for calls by name, registered in new-version mode because the layer built-ins exist only
// there. The errors member lives as long as the test, so errors.Last() gives the latest report
// made during it, or an empty string if there was none.
class ParticleCalls : public ::testing::Test {
protected:
    void SetUp() override {
        Registered(true);
        Particle_StartUp();
    }
    void TearDown() override {
        // The same call serves as setup and as cleanup. Handles have to start again from 0 in each
        // test: the layer test expects its first system to be 0.
        Particle_StartUp();
        // The running room is cleared before the tables are reset, so it is not left pointing at a
        // room that has gone.
        Room_SetRunning(nullptr);
        Room_ResetTables();
        Function_FreeAll();
        GeneralHeader_SetNewerMode(false);
    }
    // Takes the number without checking the kind. Handles come back as doubles, hence the int32_t
    // casts wherever one is looked up directly.
    static double N(const RValue& v) { return v.val; }
    testsupport::ErrorsReturn errors;
};

TEST_F(ParticleCalls, ScriptsMakeTypesSystemsAndParticles) {
    const double t = N(CallByName("part_type_create", {}));
    EXPECT_EQ(N(CallByName("part_type_exists", {RValue(t)})), 1);
    CallByName("part_type_color", {RValue(t), RValue(1), RValue(2), RValue(3)});
    // The mode follows from the setter: one colour gives 0, two give 1, three give 2, rgb gives 3,
    // hsv gives 4 and mix gives 5.
    EXPECT_EQ(ParticleType_Get(int32_t(t))->colourMode, 2);
    EXPECT_EQ(ParticleType_Get(int32_t(t))->colour[2], 3u);
    CallByName("part_type_alpha", {RValue(t), RValue(1.0), RValue(0.5), RValue(0.25)});
    EXPECT_FLOAT_EQ(ParticleType_Get(int32_t(t))->alpha3, 0.25f);

    const double ps = N(CallByName("part_system_create", {}));
    // The arguments are system, x, y, type, colour and count. Seven particles are made, so index 6
    // below is the last one.
    CallByName("part_particles_create_color", {RValue(ps), RValue(1), RValue(2), RValue(t), RValue(0xFF), RValue(7)});
    EXPECT_EQ(N(CallByName("part_particles_count", {RValue(ps)})), 7);
    EXPECT_EQ(ParticleSystem_Get(int32_t(ps))->particles[6].colour, 0xFFu);
    // No system has handle 99. Counting its particles answers 0, while making an emitter in it
    // answers -1.
    EXPECT_EQ(N(CallByName("part_particles_count", {RValue(99)})), 0);
    EXPECT_EQ(N(CallByName("part_emitter_create", {RValue(99)})), -1);
    const double em = N(CallByName("part_emitter_create", {RValue(ps)}));
    EXPECT_EQ(N(CallByName("part_emitter_exists", {RValue(ps), RValue(em)})), 1);
    CallByName("part_particles_clear", {RValue(ps)});
    EXPECT_EQ(N(CallByName("part_particles_count", {RValue(ps)})), 0);
    CallByName("part_system_destroy", {RValue(ps)});
    // A count of 0 cannot tell an empty system from a missing one, so the destruction is checked
    // through part_system_exists.
    EXPECT_EQ(N(CallByName("part_system_exists", {RValue(ps)})), 0);
}

// Every type setter as scripts call it: each argument lands in its own field, in order, with the colour
// mode its name sets; a shape clears the sprite, and a negative colour range keeps its bits.
TEST_F(ParticleCalls, TypeSettersSendEachArgumentToItsField) {
    struct Case {
        const char* name;
        std::vector<double> values;  // after the type
        std::function<void(const ParticleType&)> check;
    };
    // All cases run in order on one type, so settings pile up. The sprite case stores 7 first,
    // which means that the -1 expected after part_type_shape shows the sprite being cleared.
    const Case cases[] = {
        {"part_type_sprite", {7, 0, 1, 1}, [](const ParticleType& p) {
             EXPECT_EQ(p.sprite, 7);
             EXPECT_FALSE(p.animate);
             EXPECT_TRUE(p.stretch && p.randomImage);
         }},
        {"part_type_shape", {4}, [](const ParticleType& p) { EXPECT_TRUE(p.shape == 4 && p.sprite == -1); }},
        {"part_type_size", {1, 2, 3, 4}, [](const ParticleType& p) {
             // The four values differ, so two swapped arguments would fail, and comparing whole
             // lists prints all four fields when they do.
             EXPECT_EQ(std::vector<float>({p.sizeMin, p.sizeMax, p.sizeIncrease, p.sizeWiggle}),
                       std::vector<float>({1, 2, 3, 4}));
         }},
        {"part_type_scale", {2, 3}, [](const ParticleType& p) { EXPECT_TRUE(p.xscale == 2 && p.yscale == 3); }},
        {"part_type_life", {5, 9}, [](const ParticleType& p) { EXPECT_TRUE(p.lifeMin == 5 && p.lifeMax == 9); }},
        {"part_type_step", {2, 11}, [](const ParticleType& p) { EXPECT_TRUE(p.stepNumber == 2 && p.stepType == 11); }},
        {"part_type_death", {3, 12}, [](const ParticleType& p) { EXPECT_TRUE(p.deathNumber == 3 && p.deathType == 12); }},
        {"part_type_speed", {1, 2, 3, 4}, [](const ParticleType& p) {
             EXPECT_EQ(std::vector<float>({p.speedMin, p.speedMax, p.speedIncrease, p.speedWiggle}),
                       std::vector<float>({1, 2, 3, 4}));
         }},
        {"part_type_direction", {5, 6, 7, 8}, [](const ParticleType& p) {
             EXPECT_EQ(std::vector<float>({p.dirMin, p.dirMax, p.dirIncrease, p.dirWiggle}),
                       std::vector<float>({5, 6, 7, 8}));
         }},
        {"part_type_orientation", {1, 2, 3, 4, 1}, [](const ParticleType& p) {
             EXPECT_EQ(std::vector<float>({p.angMin, p.angMax, p.angIncrease, p.angWiggle}),
                       std::vector<float>({1, 2, 3, 4}));
             EXPECT_TRUE(p.angRelative);
         }},
        {"part_type_gravity", {0.5, 90}, [](const ParticleType& p) {
             // 0.5 is exact in binary, so comparing the float with == holds here.
             EXPECT_TRUE(p.gravityAmount == 0.5f && p.gravityDirection == 90);
         }},
        {"part_type_colour1", {0x10}, [](const ParticleType& p) { EXPECT_TRUE(p.colourMode == 0 && p.colour[0] == 0x10); }},
        {"part_type_colour2", {0x10, 0x20}, [](const ParticleType& p) {
             EXPECT_TRUE(p.colourMode == 1 && p.colour[1] == 0x20);
         }},
        {"part_type_colour_mix", {0x10, 0xFFFFFFFF}, [](const ParticleType& p) {
             // 0xFFFFFFFF is above the largest signed 32-bit value, 2147483647, yet all its bits
             // have to arrive.
             EXPECT_TRUE(p.colourMode == 5 && p.colour[1] == 0xFFFFFFFFu);
         }},
        {"part_type_colour_rgb", {-1, 2, 3, 4, 5, 6}, [](const ParticleType& p) {
             EXPECT_EQ(p.colourMode, 3);
             // -1 has to arrive as 0xFFFFFFFF. C++ leaves a direct conversion of a negative double
             // to an unsigned type undefined, so the setter has to go through a signed integer.
             EXPECT_EQ(std::vector<uint32_t>(p.colour, p.colour + 6), std::vector<uint32_t>({0xFFFFFFFFu, 2, 3, 4, 5, 6}));
         }},
        {"part_type_colour_hsv", {1, 2, 3, 4, 5, 6}, [](const ParticleType& p) {
             EXPECT_TRUE(p.colourMode == 4 && p.colour[5] == 6);
         }},
        {"part_type_alpha2", {1, 0}, [](const ParticleType& p) {
             // Two alphas fill three fields: the middle one is the mean, (1 + 0) / 2 = 0.5.
             EXPECT_TRUE(p.alpha1 == 1 && p.alpha2 == 0.5f && p.alpha3 == 0);
         }},
        {"part_type_blend", {1}, [](const ParticleType& p) { EXPECT_TRUE(p.additive); }},
    };
    const double t = N(CallByName("part_type_create", {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The type handle goes first, since the values of a case leave it out.
        std::vector<RValue> args{RValue(t)};
        for (double v : c.values) args.emplace_back(v);
        const RValue r = CallByName(c.name, args);
        EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
        c.check(*ParticleType_Get(int32_t(t)));
    }
    // A missing type is no error: the arguments are read and nothing changes.
    const ParticleType before = *ParticleType_Get(int32_t(t));
    // Only one type was made here, so t + 1 names none. The size case left sizeMin at 1, so a
    // stray write of 9 would be seen.
    CallByName("part_type_size", {RValue(t + 1), RValue(9), RValue(9), RValue(9), RValue(9)});
    EXPECT_EQ(ParticleType_Get(int32_t(t))->sizeMin, before.sizeMin);
    EXPECT_EQ(errors.Last(), "");
}

TEST_F(ParticleCalls, LayerBuiltinsFindLayersByNameOrId) {
    // A running room with a layer named "fx".
    CRoom* room = Room_Get(Room_Add());
    // The layer built-ins look in the running room, so it has to be set before any of them is
    // called.
    Room_SetRunning(room);
    const CRoomLayer* fx = Layer_Create(room, 40, "fx");
    ASSERT_NE(fx, nullptr);
    const double id = fx->id;

    // An unknown layer is found out before a system is made, which is why the count below is still
    // 0.
    EXPECT_EQ(N(CallByName("part_system_create_layer", {testsupport::Str("nope")})), -1);
    EXPECT_EQ(ParticleSystem_Count(), 0);
    const double ps = N(CallByName("part_system_create_layer", {testsupport::Str("fx")}));
    ASSERT_EQ(ps, 0);
    EXPECT_TRUE(ParticleSystem_Get(0)->destroyAtRoomEnd);  // persistent defaults to false
    EXPECT_EQ(N(CallByName("part_system_get_layer", {RValue(ps)})), id);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(0)->depth, 40.0f);  // the layer's depth
    // Receives the layer that owns the element, which shows that the system was put on fx and not
    // merely given its depth.
    CRoomLayer* holder = nullptr;
    const CRoomLayerElement* e = Layer_GetElementById(room, ParticleSystem_Get(0)->elementId, &holder);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, LAYER_ELEMENT_PARTICLES);
    EXPECT_EQ(holder, fx);
    // This time the layer is given by id, and the second argument makes the system persistent, so
    // it is kept at room end.
    const double kept = N(CallByName("part_system_create_layer", {RValue(id), RValue(1)}));
    EXPECT_FALSE(ParticleSystem_Get(int32_t(kept))->destroyAtRoomEnd);

    // part_system_layer answers -1 even when it moved the system.
    const double plain = N(CallByName("part_system_create", {}));
    EXPECT_EQ(N(CallByName("part_system_layer", {RValue(plain), RValue(id)})), -1);
    EXPECT_EQ(ParticleSystem_GetLayer(int32_t(plain)), int32_t(id));
}

}  // namespace
