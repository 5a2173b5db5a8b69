// Static GPU buffers on the OpenGL device (run under a virtual X server, Mesa's software rasteriser),
// each beside the raw OpenGL program of peers/raw_gl_static_buffer.h drawing the same vertex bytes from
// one static buffer, on its own context on the same window, frame for frame in the same run:
// - a 3-D model of 5,000 triangles drawn 100 times a frame with d3d_model_draw, in the 3-D mode with an
//   orthographic projection; the peer draws the model's own recorded vertices 100 times. The model is
//   replayed by its first draw only (checked: the bench fails when a later draw replays).
// - a frozen buffer of 100,000 vertices (position and colour) submitted once a frame with vertex_submit;
//   the peer draws the same bytes once a frame.
// A frame is the clear, the draws, the swap (interval 0) and glFinish. Reported for each side: frames per
// second over its own frames; ratio = ours / peer in frames per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "peers/raw_gl_static_buffer.h"
#include "core/function_registry.h"
#include "draw/d3d_models.h"
#include "gfx/batcher.h"
#include "gfx/d3d_transforms.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/graphics_recorder.h"
#include "gfx/render_state.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "gfx/vertex_buffers.h"
#include "gfx/vertex_formats.h"

namespace {
constexpr int kWidth = 800, kHeight = 600;

SDL_Window* Window() {
    static SDL_Window* w = [] {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        return SDL_CreateWindow("static buffers", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    }();
    return w;
}

// The two sides on one window: the peer's context first, then ours (the device's own).
struct Sides {
    RawGLStaticBuffer raw;
    SDL_GLContext rawContext = nullptr, ourContext = nullptr;
    double peerMs = 0, ourMs = 0;

    bool Open(benchmark::State& state) {
        GR_Display_ResetState();
        GR_Display_SetClientSize(kWidth, kHeight);
        if (!Window() || !GR_D3D_Init(Window(), kWidth, kHeight, 0)) {
            state.SkipWithError("no GL device");
            return false;
        }
        ourContext = SDL_GL_GetCurrentContext();
        return true;
    }
    bool OpenPeer(benchmark::State& state, const void* bytes, size_t size, RawGLStaticBuffer::Layout layout, bool depth) {
        if (!raw.Init(Window(), kWidth, kHeight, bytes, size, layout, depth)) {
            state.SkipWithError("no GL context for the peer");
            return false;
        }
        rawContext = SDL_GL_GetCurrentContext();
        return true;
    }
    template <typename Frame>
    static double Time(Frame&& frame) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    // The pixel at window (x, y) of the back buffer just drawn, 0xRRGGBB.
    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadBuffer(GL_BACK);
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
    // One frame of each side, not timed (shaders are compiled on first use), with the pixel at (x, y)
    // of each side's frame checked to be drawn; false (the bench skipped) when one side drew nothing.
    template <typename Peer, typename Ours>
    bool WarmUp(benchmark::State& state, Peer&& peer, Ours&& ours, int x, int y) {
        SDL_GL_MakeCurrent(Window(), rawContext);
        peer(false);
        glFinish();
        const uint32_t peerPixel = Pixel(x, y);
        SDL_GL_MakeCurrent(Window(), ourContext);
        ours(false);
        glFinish();
        const uint32_t ourPixel = Pixel(x, y);
        state.counters["peer_pixel"] = peerPixel;
        state.counters["ours_pixel"] = ourPixel;
        if (peerPixel == 0 || ourPixel == 0) {
            state.SkipWithError("a side drew nothing");
            return false;
        }
        return true;
    }
    template <typename Peer, typename Ours>
    void Run(benchmark::State& state, Peer&& peer, Ours&& ours) {
        for (auto _ : state) {
            SDL_GL_MakeCurrent(Window(), rawContext);
            peerMs += Time([&] { peer(true); });
            SDL_GL_MakeCurrent(Window(), ourContext);
            ourMs += Time([&] { ours(true); });
        }
        const double n = double(state.iterations());
        state.counters["peer_fps"] = peerMs > 0 ? n * 1e3 / peerMs : 0;
        state.counters["ours_fps"] = ourMs > 0 ? n * 1e3 / ourMs : 0;
        state.counters["ratio"] = ourMs > 0 ? peerMs / ourMs : 0;
    }
    void Close() {
        SDL_GL_MakeCurrent(Window(), ourContext);
        Models_ResetState();
        VertexBuffer_FreeAll();
        GR_Texture_FreeAll();
        GR_D3D_Close();
        if (rawContext) {
            SDL_GL_MakeCurrent(Window(), rawContext);
            raw.Shutdown();
        }
    }
};

std::vector<std::pair<float, float>> Offsets() {
    std::vector<std::pair<float, float>> at;
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) at.emplace_back(10.0f + float(i) * 78.0f, 10.0f + float(j) * 58.0f);
    return at;
}

// A model of 5,000 small triangles: a 50 x 50 grid of cells of 1.4 pixels, two triangles each.
int32_t MakeModel() {
    const int32_t m = Model_Create();
    Model_AddPrimitive(m, MODEL_BEGIN, {double(PRIM_TRIANGLELIST)});
    const double cell = 1.4;
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 50; ++i) {
            const double x0 = i * cell, y0 = j * cell, x1 = x0 + cell, y1 = y0 + cell;
            const double colour = double(0x20C040 + (i * 3 + j) % 64);
            for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}})
                Model_AddPrimitive(m, MODEL_VERTEX_COLOUR, {x, y, 0.0, colour, 1.0});
        }
    Model_AddPrimitive(m, MODEL_END, {});
    return m;
}

void BM_ModelDrawnManyTimes(benchmark::State& state) {
    Sides sides;
    if (!sides.Open(state)) return;
    const int32_t model = MakeModel();
    auto at = Offsets();
    at.resize(size_t(state.range(0)));
    auto ours = [&](bool present) {
        Start_Frame();
        GR_D3D_Set3DMode(true);
        GR_D3D_SetCulling(false);
        GR_D3D_SetProjectionOrtho(0, 0, kWidth, kHeight, 0);
        GR_D3D_Clear(0, 1.0f, 0, 3);
        for (const auto& [x, y] : at) Model_Draw(model, x, y, 0, -1);
        GR_D3D_Set3DMode(false);
        End_Frame(present);
    };
    Sides::Time([&] { ours(false); });  // the first draw records the model
    const uint64_t replays = Model_ReplayCount();
    const CRecorderNode* node = Model_Node(model, 0);
    if (!node || node->triangles.vertices.size() != 15000) {
        state.SkipWithError("the model did not record 5,000 triangles");
        sides.Close();
        return;
    }
    const std::vector<SVertexPNCT> vertices = node->triangles.vertices;
    if (!sides.OpenPeer(state, vertices.data(), vertices.size() * sizeof(SVertexPNCT),
                        {int(sizeof(SVertexPNCT)), 3, int(offsetof(SVertexPNCT, colour))}, true)) {
        sides.Close();
        return;
    }
    auto peer = [&](bool present) { sides.raw.Frame(at, present); };
    if (sides.WarmUp(state, peer, ours, 10 + 35, 10 + 35)) sides.Run(state, peer, ours);
    if (Model_ReplayCount() != replays) state.SkipWithError("a later draw replayed the model");
    state.counters["triangles_per_frame"] = 500000;
    sides.Close();
}
BENCHMARK(BM_ModelDrawnManyTimes)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_FrozenBufferSubmitted(benchmark::State& state) {
    Sides sides;
    if (!sides.Open(state)) return;
    if (int32_t id = -1; !Function_Find("vertex_submit", &id)) {
        VertexFormatFunctions_Register();
        VertexFunctions_Register();
    }
    VertexFormat_Begin();
    VertexFormat_AddFixed(VTYPE_FLOAT2, VUSAGE_POSITION, "vertex_format_add_position");
    VertexFormat_AddFixed(VTYPE_COLOUR, VUSAGE_COLOUR, "vertex_format_add_colour");
    const int32_t format = VertexFormat_End();
    // 100,000 vertices: one small triangle in each 3-pixel cell of a 200-cell-wide grid.
    struct V {
        float x, y;
        uint32_t colour;
    };
    std::vector<V> bytes;
    for (int k = 0; bytes.size() < 100000; ++k) {
        const float x = float(k % 200) * 3.0f + 50.0f, y = float(k / 200) * 3.0f + 40.0f;
        const uint32_t c = 0xFF000000u | uint32_t(0x4080C0 + k % 97);
        for (const V& v : {V{x, y, c}, V{x + 2.5f, y, c}, V{x, y + 2.5f, c}})
            if (bytes.size() < 100000) bytes.push_back(v);
    }
    const CVertexFormat* f = VertexFormat_Find(format);
    const int32_t buffer = VertexBuffer_CreateFrom(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   uint32_t(bytes.size() * sizeof(V)), 0, *f, int32_t(bytes.size()));
    auto handler = [](const char* name) {
        int32_t i = -1;
        BuiltinHandler h = nullptr;
        Function_Find(name, &i);
        Function_Get(i, nullptr, &h, nullptr, nullptr);
        return h;
    };
    RValue result;
    RValue freezeArgs[1] = {RValue(double(buffer))};
    handler("vertex_freeze")(result, nullptr, nullptr, 1, freezeArgs);
    if (!VertexBuffer_Get(buffer)->frozen) {
        state.SkipWithError("the buffer did not freeze");
        sides.Close();
        return;
    }
    const BuiltinHandler submit = handler("vertex_submit");
    RValue submitArgs[3] = {RValue(double(buffer)), RValue(double(PRIM_TRIANGLELIST)), RValue(-1.0)};
    auto ours = [&](bool present) {
        Start_Frame();
        GR_D3D_Clear(0, 1.0f, 0, 1);
        submit(result, nullptr, nullptr, 3, submitArgs);
        End_Frame(present);
    };
    if (!sides.OpenPeer(state, bytes.data(), bytes.size() * sizeof(V), {int(sizeof(V)), 2, 8}, false)) {
        sides.Close();
        return;
    }
    const std::vector<std::pair<float, float>> once = {{0.0f, 0.0f}};
    auto peer = [&](bool present) { sides.raw.Frame(once, present); };
    if (sides.WarmUp(state, peer, ours, 50, 40)) sides.Run(state, peer, ours);
    sides.Close();
}
BENCHMARK(BM_FrozenBufferSubmitted)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
