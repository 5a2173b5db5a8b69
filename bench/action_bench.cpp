// The drag-and-drop actions beside the plain code they stand for, in the same run, on the null device:
// 10,000 instances each running relative action_set_hspeed(2) and relative action_draw_sprite(spr, 0, 0, 0)
// (both through the built-in registry, as compiled game code calls them), beside the same work written
// as `hspeed += 2; draw_sprite(spr, 0, x, y)` (the built-in variables' getter and setter, then draw_sprite
// through the registry). The figure to read is the ratio of the two times (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "core/variable_registry.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "families/action_functions.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/object_type.h"
#include "world/room.h"
#include "engine/game_step.h"

namespace {
constexpr int kInstances = 10000;
constexpr int kW = 16, kH = 16;

struct Scene {
    STexturePageItem item{};
    STexturePageItem* items[1] = {&item};
    int32_t sprite = -1;
    int32_t setHspeed = -1, drawAction = -1, drawSprite = -1;
    int32_t hspeed = -1, x = -1, y = -1;  // built-in variable ids
    std::vector<CInstance*> instances;

    bool Open() {
        MemoryManager_EnablePools();
        Runner_SetHeadless(true);
        GR_Display_ResetState();
        GR_Display_SetClientSize(800, 600);
        if (!GR_D3D_Init(nullptr, 800, 600, 0)) return false;
        GR_Text_ResetDrawState();
        GR_Draw_InitCirclePrecision();
        Function_FreeAll();
        GraphicFunctions_Register();
        ActionFunctions_Register();
        if (!Function_Find("draw_sprite", &drawSprite) || !Function_Find("action_set_hspeed", &setHspeed) ||
            !Function_Find("action_draw_sprite", &drawAction))
            return false;
        Variable_BuiltIn_Init();
        hspeed = BuiltinVariable_Find("hspeed");
        x = BuiltinVariable_Find("x");
        y = BuiltinVariable_Find("y");
        if (hspeed < 0 || x < 0 || y < 0) return false;
        static const std::vector<uint32_t> px(kW * kH, 0xFFC0A080u);
        const int tex = GR_Texture_CreateFromPixels(kW, kH, reinterpret_cast<const uint8_t*>(px.data()), kW * kH * 4);
        item = STexturePageItem{0, 0, kW, kH, 0, 0, kW, kH, kW, kH, int16_t(tex)};
        Sprite_ClearTable();
        sprite = Sprite_CreateEmpty();
        CSprite* s = Sprite_Get(sprite);
        s->frameCount = 1;
        s->width = kW;
        s->height = kH;
        s->pageItems = items;
        s->pageItemCount = 1;
        s->ownsPageItems = 0;
        s->ComputeCullRadius();

        Instance_SetWorld(World_InstanceWorld());
        Object_Init();
        const int32_t obj = Object_Add();
        Room_SetOrder({Room_Add()});
        Run_StartGame();
        for (int i = 0; i < kInstances; ++i)
            instances.push_back(Command_InstanceCreateDepth(obj, float(i % 100) * 8, float(i / 100) * 6, 0));
        return true;
    }
    void Close() {
        if (CSprite* s = Sprite_Get(sprite)) {
            s->pageItems = nullptr;
            s->pageItemCount = 0;
        }
        Sprite_ClearTable();
        RoomCopies_FreeAll();
        Room_ResetTables();
        Room_SetRunning(nullptr);
        CInstance_DeleteAll();
        PendingLists_Free();
        ObjectLists_Free();
        Object_FreeAll();
        BuiltinVariable_FreeAll();
        Function_FreeAll();
        GR_Texture_FreeAll();
        GR_D3D_Close();
    }
    // A call as compiled code makes it: arguments in values, their pointers in an array.
    static void Call(CInstance* self, int32_t index, std::initializer_list<double> values) {
        RValue a[4], result;
        RValue* args[4];
        int n = 0;
        for (double v : values) {
            a[n] = RValue{v};
            args[n] = &a[n];
            ++n;
        }
        Function_CallByIndex(self, self, result, n, index, args);
    }
    // One event's actions for every instance, the relative flag on for the event as the action sets it.
    void Actions() {
        for (CInstance* inst : instances) {
            Event_SetRelative(true);
            Call(inst, setHspeed, {2.0});
            Call(inst, drawAction, {double(sprite), 0.0, 0.0, 0.0});
            Event_SetRelative(false);
        }
    }
    // The same work as plain code: hspeed += 2; draw_sprite(spr, 0, x, y).
    void Plain() {
        const auto& records = BuiltinVariable_Records();
        for (CInstance* inst : instances) {
            RValue h, px, py;
            records[hspeed].getter(inst, INT32_MIN, &h);
            RValue sum{h.val + 2.0};
            records[hspeed].setter(inst, INT32_MIN, &sum);
            records[x].getter(inst, INT32_MIN, &px);
            records[y].getter(inst, INT32_MIN, &py);
            Call(inst, drawSprite, {double(sprite), 0.0, px.val, py.val});
        }
    }
};

void Run(benchmark::State& state, bool actions) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) {
        Start_Frame();
        if (actions) scene.Actions();
        else scene.Plain();
        End_Frame(false);
        // Keep the speeds from growing without bound between runs of the loop.
        for (CInstance* inst : scene.instances) inst->SetHspeed(0);
    }
    state.counters["ns_per_instance"] = benchmark::Counter(double(state.iterations()) * kInstances,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.Close();
}
void BM_PlainHspeedAndDrawSprite(benchmark::State& state) { Run(state, false); }
void BM_ActionsRelativeHspeedAndDrawSprite(benchmark::State& state) { Run(state, true); }

// Peer and ours in turn, three times, so that the ratio is read from neighbouring runs.
const bool g_Registered = [] {
    for (int round = 0; round < 3; ++round) {
        benchmark::RegisterBenchmark("BM_PlainHspeedAndDrawSprite", BM_PlainHspeedAndDrawSprite)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ActionsRelativeHspeedAndDrawSprite", BM_ActionsRelativeHspeedAndDrawSprite)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
}  // namespace
