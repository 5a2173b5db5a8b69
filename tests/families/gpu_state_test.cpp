// The GPU-state built-ins through their registered names: which games see them, the result of every
// setter, the sampler setters and getters per stage, and the state map both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "core/debug_collect.h"
#include "core/function_registry.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "families/d3d_register.h"
#include "gfx/d3d_transforms.h"
#include "gfx/render_state.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"
#include "runner/gen8_header.h"
#include "support/builtin_calls.h"

using testsupport::CallByName;

namespace {
RValue GNum(double d) { return RValue(d); }

class GpuStateBuiltins : public ::testing::Test {
protected:
    testsupport::ErrorsReturn errors;
    void SetUp() override {
        int32_t id = -1;
        if (!Function_Find("gpu_set_blendenable", &id)) D3DFunctions_Register(true);
        GR_RS_SetDefaults();
    }
    void TearDown() override { GR_RS_SetDefaults(); }
    static double Call(const char* name, std::vector<RValue> args = {}) { return CallByName(name, std::move(args)).val; }
};

// Each kind of game sees its own names: legacy games the 3-D mode and no matrix stack or GPU state,
// newer ones the reverse; both the script matrices. Newer games also start in opaque white with the
// identity on the matrix stack; legacy games keep opaque black.
TEST_F(GpuStateBuiltins, RegistrationPerKindOfGame) {
    struct Case {
        bool newVersion;
        int count;
        std::vector<const char*> found, missing;
        uint32_t colour;
    };
    const Case cases[] = {
        {false, 103, {"d3d_start", "d3d_model_draw", "d3d_light_define_direction", "matrix_build", "draw_flush"},
         {"matrix_stack_push", "gpu_set_blendenable", "draw_light_define_direction"}, 0xFF000000u},
        {true, 104, {"matrix_stack_push", "gpu_set_blendenable", "draw_light_define_direction", "matrix_build", "draw_flush"},
         {"d3d_start", "d3d_model_draw", "d3d_light_define_direction"}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        Function_FreeAll();
        GR_Draw_SetPackedColour(0xFF000000u);
        MatrixStack_Push(nullptr);
        D3DFunctions_Register(c.newVersion);
        EXPECT_EQ(Function_Count(), c.count) << c.newVersion;
        int32_t id = -1;
        for (const char* name : c.found) EXPECT_TRUE(Function_Find(name, &id)) << name;
        for (const char* name : c.missing) EXPECT_FALSE(Function_Find(name, &id)) << name;
        EXPECT_EQ(GR_Draw_GetColour(), c.colour) << c.newVersion;
        if (c.newVersion) {
            SMatrix identity;
            Matrix_BuildIdentity(&identity);
            EXPECT_EQ(MatrixStack_Depth(), 0);
            EXPECT_EQ(memcmp(&MatrixStack_Top(), &identity, sizeof identity), 0);
        }
    }
    Function_FreeAll();
    D3DFunctions_Register(true);
}

TEST_F(GpuStateBuiltins, EverySetterGivesMinusOne) {
    const char* one[] = {"gpu_set_blendenable", "gpu_set_ztestenable", "gpu_set_zfunc", "gpu_set_zwriteenable",
                         "gpu_set_cullmode", "gpu_set_blendmode", "gpu_set_alphatestenable", "gpu_set_alphatestref",
                         "gpu_set_alphatestfunc", "gpu_set_texfilter", "gpu_set_tex_repeat", "gpu_set_tex_mip_filter",
                         "gpu_set_tex_mip_bias", "gpu_set_tex_min_mip", "gpu_set_tex_max_mip", "gpu_set_tex_max_aniso",
                         "gpu_set_tex_mip_enable"};
    for (const char* name : one) {
        EXPECT_EQ(Call(name, {GNum(1)}), -1) << name;
        EXPECT_EQ(Call(name, {}), -1) << name << " without its argument";
    }
    EXPECT_EQ(Call("gpu_set_blendmode_ext", {GNum(5), GNum(6)}), -1);
    EXPECT_EQ(Call("gpu_set_colourwriteenable", {GNum(1), GNum(0), GNum(1), GNum(0)}), -1);
    EXPECT_EQ(Call("gpu_set_tex_filter_ext", {GNum(9), GNum(1)}), -1);
}

// The setters of several values take them as arguments or as one array (the blend pair also from a longer
// one); another count is reported under the setter's name and sets nothing; fog switched off keeps its colour.
TEST_F(GpuStateBuiltins, ManyValueSettersTakeArgumentsOrOneArray) {
    const auto array = [](std::vector<double> v) {
        RValue r;
        MakeRealArrayResult(r, int(v.size()), v.data());
        return r;
    };
    const auto state = [](int index) { return uint32_t(GR_RenderStates().GetRenderState(index)); };
    EXPECT_EQ(Call("gpu_set_blendmode_ext", {array({2, 4, 9})}), -1);
    EXPECT_EQ(state(RS_SRCBLEND), 2u);
    EXPECT_EQ(state(RS_DESTBLENDALPHA), 4u);
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Call("gpu_set_blendmode_ext_sepalpha", {array({1, 2, 3})}), -1);
    EXPECT_EQ(errors.Last(), "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    EXPECT_EQ(state(RS_SRCBLENDALPHA), 2u);
    errors.Clear();
    EXPECT_EQ(Call("gpu_set_colourwriteenable", {GNum(1), GNum(1)}), -1);
    EXPECT_EQ(errors.Last(), "gpu_set_colourwriteenable() - should be passed four parameters");
    EXPECT_EQ(state(RS_COLORWRITEENABLE), 15u);
    errors.Clear();
    Call("gpu_set_fog", {array({1, 0x0000FF, 10, 100})});
    EXPECT_EQ(state(RS_FOGENABLE), 1u);
    EXPECT_EQ(state(RS_FOGCOLOR), 0xFF0000FFu);
    Call("gpu_set_fog", {GNum(0), GNum(0x00FF00), GNum(1), GNum(2)});
    EXPECT_EQ(state(RS_FOGENABLE), 0u);
    EXPECT_EQ(state(RS_FOGCOLOR), 0xFF0000FFu);
    EXPECT_EQ(errors.Last(), "");
}

TEST_F(GpuStateBuiltins, SamplerSettersAndGettersPerStage) {
    Call("gpu_set_colorwriteenable", {GNum(1), GNum(0), GNum(1), GNum(0)});
    EXPECT_EQ(GR_RenderStates().GetRenderState(RS_COLORWRITEENABLE), 5);
    Call("gpu_set_tex_max_aniso", {GNum(0)});  // outside 1..16: nothing
    EXPECT_EQ(Call("gpu_get_tex_max_aniso"), 16);
    Call("gpu_set_tex_max_aniso_ext", {GNum(9), GNum(4)});  // stage outside 0..7: nothing
    Call("gpu_set_tex_max_aniso_ext", {GNum(3), GNum(4)});
    EXPECT_EQ(Call("gpu_get_tex_max_aniso_ext", {GNum(3)}), 4);
    EXPECT_EQ(Call("gpu_get_tex_max_aniso_ext", {GNum(2)}), 16);
    Call("gpu_set_tex_mip_bias", {GNum(-0.5)});
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {GNum(7)}), -0.5);
    EXPECT_EQ(Call("gpu_get_texrepeat_ext", {GNum(8)}), 0);
    EXPECT_EQ(errors.Last(), "");
}

// Each sampling setting has four forms that agree: setting all stages shows in both getters, setting one
// stage leaves the others, and a wrong argument count is reported under the form's own name.
TEST_F(GpuStateBuiltins, EverySamplingSettingHasFourFormsThatAgree) {
    struct Case {
        const char* name;  // as in gpu_set_tex_<name>
        double value;
    };
    const Case cases[] = {{"filter", 1}, {"repeat", 1},  {"mip_filter", 2},   {"mip_bias", -0.25},
                          {"min_mip", 1.5}, {"max_mip", 3}, {"max_aniso", 8}, {"mip_enable", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.Clear();
        const std::string set = std::string("gpu_set_tex_") + c.name, get = std::string("gpu_get_tex_") + c.name;
        GR_RS_SetDefaults();
        const double before = Call((get + "_ext").c_str(), {GNum(3)});
        EXPECT_EQ(Call(set.c_str(), {GNum(c.value)}), -1);
        EXPECT_EQ(Call(get.c_str()), c.value);
        EXPECT_EQ(Call((get + "_ext").c_str(), {GNum(7)}), c.value);
        GR_RS_SetDefaults();
        EXPECT_EQ(Call((set + "_ext").c_str(), {GNum(2), GNum(c.value)}), -1);
        EXPECT_EQ(Call((get + "_ext").c_str(), {GNum(2)}), c.value);
        EXPECT_EQ(Call((get + "_ext").c_str(), {GNum(3)}), before);
        EXPECT_EQ(errors.Last(), "");

        std::string compact = c.name;  // the messages spell the name without underscores
        compact.erase(std::remove(compact.begin(), compact.end(), '_'), compact.end());
        const std::pair<std::string, std::vector<RValue>> wrongCounts[] = {
            {set, {}}, {set + "_ext", {GNum(1)}}, {get, {GNum(1)}}, {get + "_ext", {}}};
        for (const auto& [form, args] : wrongCounts) {
            errors.Clear();
            Call(form.c_str(), args);
            const std::string owner = form.substr(0, 11) + compact + (form.ends_with("_ext") ? "_ext()" : "()");
            EXPECT_EQ(errors.Last().rfind(owner, 0), 0u) << form << ": " << errors.Last();
        }
    }
    errors.Clear();
}

// A map names the states to set; stages outside 0..7 and keys of no state are passed over.
TEST_F(GpuStateBuiltins, StateMapsRoundTripAndSetOnlyWhatTheyName) {
    const int32_t full = int32_t(Call("gpu_get_state"));
    CDS_Map* map = DsMap_Lookup(full);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 98);
    uint32_t render[35];
    GR_RenderStates().WriteToBuffer(render);
    Call("gpu_set_state", {GNum(full)});
    uint32_t after[35];
    GR_RenderStates().WriteToBuffer(after);
    EXPECT_EQ(std::vector<uint32_t>(render, render + 35), std::vector<uint32_t>(after, after + 35));

    const int32_t some = DsMap_CreateFromPairs(0, nullptr);
    DsMap_AddReal(some, "zfunc", 3);
    DsMap_AddReal(some, "addressu2", 1);
    DsMap_AddReal(some, "addressv99", 0);
    DsMap_AddReal(some, "mipbias", 2);  // no stage number: stage 0
    DsMap_AddReal(some, "unknown", 5);
    EXPECT_EQ(Call("gpu_set_state", {GNum(some)}), -1);
    GR_RenderStates().WriteToBuffer(after);
    int changed = 0;
    for (int i = 0; i < 35; ++i) changed += render[i] != after[i];
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(GR_RenderStates().GetRenderState(RS_ZFUNC), 3);
    EXPECT_EQ(GR_RenderStates().GetSamplerState(2, SS_ADDRESSU), 1);
    EXPECT_EQ(GR_RenderStates().GetSamplerState(3, SS_ADDRESSU), 0);
    EXPECT_EQ(Call("gpu_get_tex_mip_bias"), 2);
    Call("gpu_set_state", {GNum(-5)});
    EXPECT_EQ(errors.Last(), "gpu_set_state() - ds_map index is invalid");
    DsMap_Destroy(full);
    DsMap_Destroy(some);
}

// Every render state and every sampler state of every stage, in one list, to count what a map changed.
std::vector<int32_t> AllStates() {
    std::vector<int32_t> all;
    for (int i = 0; i < CRenderStateCache::kRenderStates; ++i) all.push_back(GR_RenderStates().GetRenderState(i));
    for (int stage = 0; stage < CRenderStateCache::kStages; ++stage)
        for (int kind = 0; kind < CRenderStateCache::kSamplerKinds; ++kind)
            all.push_back(GR_RenderStates().GetSamplerState(stage, kind));
    return all;
}
int SamplerEntry(int stage, int kind) {
    return CRenderStateCache::kRenderStates + stage * CRenderStateCache::kSamplerKinds + kind;
}

// A map changes exactly the entries its keys name, across all 36 render and 80 sampler states: a key of
// no state, a stage past 7 or a negative one changes nothing, and the first matching name wins
// ("addressu" before "addressv").
TEST_F(GpuStateBuiltins, StateMapChangesExactlyTheEntriesItNames) {
    struct Key {
        const char* key;
        double value;
    };
    struct Case {
        std::vector<Key> keys;
        std::vector<int> changed;  // entries of AllStates(), each set to the value of the key at the same place
    };
    const std::vector<int32_t> defaults = AllStates();
    // Values that differ from the defaults, so that each named entry visibly changes.
    const double zfunc = defaults[RS_ZFUNC] + 1, addressu = defaults[size_t(SamplerEntry(2, SS_ADDRESSU))] + 1;
    const double mipenable = defaults[size_t(SamplerEntry(7, SS_MIPENABLE))] + 1;
    const Case cases[] = {
        {{{"zfunc", zfunc}, {"addressu2", addressu}, {"no such state", 5}}, {RS_ZFUNC, SamplerEntry(2, SS_ADDRESSU)}},
        {{{"mipenable7", mipenable}, {"mipenable8", mipenable}, {"mipenable-1", mipenable}, {"fogenabled", 1}},
         {SamplerEntry(7, SS_MIPENABLE)}},
        {{{"addressv99", 3}, {"", 4}}, {}},
    };
    for (const Case& c : cases) {
        GR_RS_SetDefaults();
        const int32_t map = DsMap_CreateFromPairs(0, nullptr);
        for (const Key& k : c.keys) DsMap_AddReal(map, k.key, k.value);
        EXPECT_EQ(Call("gpu_set_state", {GNum(map)}), -1);
        const std::vector<int32_t> after = AllStates();
        std::vector<int> changed;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != defaults[i]) changed.push_back(int(i));
        EXPECT_EQ(changed, c.changed) << c.keys[0].key;
        for (size_t i = 0; i < c.changed.size() && i < changed.size(); ++i)
            EXPECT_EQ(after[size_t(changed[i])], int32_t(c.keys[i].value)) << c.keys[i].key;
        DsMap_Destroy(map);
    }
    EXPECT_EQ(errors.Last(), "");
}

// draw_texture_flush tells a debugger it flushed, in newer games whose header leaves the debugger on.
TEST_F(GpuStateBuiltins, TextureFlushTagsOnlyNewerGamesWithTheDebuggerOn) {
    struct Case {
        bool newer;
        uint8_t debuggerDisabled;
        bool tagged;
    };
    const Case cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}, {false, 1, false}};
    const bool savedNewer = Runner_NewerMode();
    const bool savedDisabled = Runner_GeneralHeader().debuggerDisabled != 0;
    for (const Case& c : cases) {
        GeneralHeader_SetNewerMode(c.newer);
        GeneralHeader_SetDebuggerDisabled(c.debuggerDisabled);
        Debug_ResetCollectors();
        EXPECT_EQ(Call("draw_texture_flush"), 0);
        const std::vector<DebugTag> tags = Debug_TakeTags();
        ASSERT_EQ(tags.size(), c.tagged ? 1u : 0u) << c.newer << int(c.debuggerDisabled);
        if (c.tagged) {
            EXPECT_EQ(tags[0].type, 4u);
            EXPECT_EQ(tags[0].text, "Flushed all textures");
        }
    }
    GeneralHeader_SetNewerMode(savedNewer);
    GeneralHeader_SetDebuggerDisabled(savedDisabled);
    Debug_ResetCollectors();
}
}  // namespace
