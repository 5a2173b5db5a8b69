// The particle family's registration (names and order, the layer names only in new-version mode) and its
// handlers as scripts call them: aliases, results, and the layer built-ins through the layer hooks.
#include <gtest/gtest.h>

#include <algorithm>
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

std::vector<std::string> Registered(bool newerMode) {
    Function_FreeAll();
    GeneralHeader_SetNewerMode(newerMode);
    ParticleFunctions_Register();
    std::vector<std::string> names;
    for (int32_t i = 0; i < Function_Count(); ++i) names.emplace_back(Function_Records()[i].name);
    return names;
}

TEST(ParticleFunctions, SixtyFourNamesLayerNamesOnlyInNewVersionMode) {
    const std::vector<std::string> newer = Registered(true);
    EXPECT_EQ(newer.size(), 64u);
    const std::vector<std::string> older = Registered(false);
    EXPECT_EQ(older.size(), 61u);
    for (const char* layerName : {"part_system_create_layer", "part_system_get_layer", "part_system_layer"}) {
        EXPECT_NE(std::find(newer.begin(), newer.end(), layerName), newer.end()) << layerName;
        EXPECT_EQ(std::find(older.begin(), older.end(), layerName), older.end()) << layerName;
    }
    // American colour setters come first, then the British ones in the same order; effects come last.
    EXPECT_EQ(newer[15], "part_type_color_mix");
    EXPECT_EQ(newer[21], "part_type_color");
    EXPECT_EQ(newer[22], "part_type_colour_mix");
    EXPECT_EQ(newer[28], "part_type_colour");
    EXPECT_EQ(newer[45], "part_system_create_layer");
    EXPECT_EQ(newer.back(), "effect_clear");
    // Aliases share one handler.
    int32_t a = -1, b = -1;
    ASSERT_TRUE(Function_Find("part_type_color", &a));
    ASSERT_TRUE(Function_Find("part_type_colour3", &b));
    EXPECT_EQ(Function_Records()[a].handler, Function_Records()[b].handler);
    Function_FreeAll();
}

class ParticleCalls : public ::testing::Test {
protected:
    void SetUp() override {
        Registered(true);
        Particle_StartUp();
    }
    void TearDown() override {
        Particle_StartUp();
        Room_SetRunning(nullptr);
        Room_ResetTables();
        Function_FreeAll();
        GeneralHeader_SetNewerMode(false);
    }
    static double N(const RValue& v) { return v.val; }
    testsupport::ErrorsReturn errors;
};

TEST_F(ParticleCalls, ScriptsMakeTypesSystemsAndParticles) {
    const double t = N(CallByName("part_type_create", {}));
    EXPECT_EQ(N(CallByName("part_type_exists", {RValue(t)})), 1);
    CallByName("part_type_color", {RValue(t), RValue(1), RValue(2), RValue(3)});
    EXPECT_EQ(ParticleType_Get(int32_t(t))->colourMode, 2);
    EXPECT_EQ(ParticleType_Get(int32_t(t))->colour[2], 3u);
    CallByName("part_type_alpha", {RValue(t), RValue(1.0), RValue(0.5), RValue(0.25)});
    EXPECT_FLOAT_EQ(ParticleType_Get(int32_t(t))->alpha3, 0.25f);

    const double ps = N(CallByName("part_system_create", {}));
    CallByName("part_particles_create_color", {RValue(ps), RValue(1), RValue(2), RValue(t), RValue(0xFF), RValue(7)});
    EXPECT_EQ(N(CallByName("part_particles_count", {RValue(ps)})), 7);
    EXPECT_EQ(ParticleSystem_Get(int32_t(ps))->particles[6].colour, 0xFFu);
    EXPECT_EQ(N(CallByName("part_particles_count", {RValue(99)})), 0);
    EXPECT_EQ(N(CallByName("part_emitter_create", {RValue(99)})), -1);
    const double em = N(CallByName("part_emitter_create", {RValue(ps)}));
    EXPECT_EQ(N(CallByName("part_emitter_exists", {RValue(ps), RValue(em)})), 1);
    CallByName("part_particles_clear", {RValue(ps)});
    EXPECT_EQ(N(CallByName("part_particles_count", {RValue(ps)})), 0);
    CallByName("part_system_destroy", {RValue(ps)});
    EXPECT_EQ(N(CallByName("part_system_exists", {RValue(ps)})), 0);
}

TEST_F(ParticleCalls, LayerBuiltinsFindLayersByNameOrId) {
    // A running room with a layer named "fx".
    CRoom* room = Room_Get(Room_Add());
    Room_SetRunning(room);
    const CRoomLayer* fx = Layer_Create(room, 40, "fx");
    ASSERT_NE(fx, nullptr);
    const double id = fx->id;

    EXPECT_EQ(N(CallByName("part_system_create_layer", {testsupport::Str("nope")})), -1);
    EXPECT_EQ(ParticleSystem_Count(), 0);
    const double ps = N(CallByName("part_system_create_layer", {testsupport::Str("fx")}));
    ASSERT_EQ(ps, 0);
    EXPECT_TRUE(ParticleSystem_Get(0)->destroyAtRoomEnd);  // persistent defaults to false
    EXPECT_EQ(N(CallByName("part_system_get_layer", {RValue(ps)})), id);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(0)->depth, 40.0f);  // the layer's depth
    CRoomLayer* holder = nullptr;
    const CRoomLayerElement* e = Layer_GetElementById(room, ParticleSystem_Get(0)->elementId, &holder);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, LAYER_ELEMENT_PARTICLES);
    EXPECT_EQ(holder, fx);
    const double kept = N(CallByName("part_system_create_layer", {RValue(id), RValue(1)}));
    EXPECT_FALSE(ParticleSystem_Get(int32_t(kept))->destroyAtRoomEnd);

    // part_system_layer answers -1 even when it moved the system.
    const double plain = N(CallByName("part_system_create", {}));
    EXPECT_EQ(N(CallByName("part_system_layer", {RValue(plain), RValue(id)})), -1);
    EXPECT_EQ(ParticleSystem_GetLayer(int32_t(plain)), int32_t(id));
}

}  // namespace
