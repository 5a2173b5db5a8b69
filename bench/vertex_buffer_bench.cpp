// Writing vertices with the release-mode writers: 10^6 vertices of position, colour and texture
// coordinate (20 bytes) through the registered vertex_position, vertex_colour and vertex_texcoord, called
// as compiled code calls them. Peer: a plain loop appending the same 20-byte vertices to a std::vector,
// in the same run. Also the floor of any writer made of one built-in call per element: the same three
// calls a vertex to a handler that does nothing, through the same kind of pointer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/function_registry.h"
#include "gfx/vertex_buffers.h"
#include "gfx/vertex_formats.h"

namespace {
constexpr int kVertices = 1000000;

struct Writers {
    BuiltinHandler position, colour, texcoord, begin, end;
    int32_t format, buffer;
    Writers() {
        int32_t id = -1;
        if (!Function_Find("vertex_begin", &id)) {
            VertexFormatFunctions_Register();
            VertexFunctions_Register();
        }
        VertexFunctions_SetReleaseMode(true);
        auto handler = [](const char* name) {
            int32_t i = -1;
            BuiltinHandler h = nullptr;
            Function_Find(name, &i);
            Function_Get(i, nullptr, &h, nullptr, nullptr);
            return h;
        };
        position = handler("vertex_position");
        colour = handler("vertex_colour");
        texcoord = handler("vertex_texcoord");
        begin = handler("vertex_begin");
        end = handler("vertex_end");
        VertexFormat_Begin();
        VertexFormat_AddFixed(VTYPE_FLOAT2, VUSAGE_POSITION, "vertex_format_add_position");
        VertexFormat_AddFixed(VTYPE_COLOUR, VUSAGE_COLOUR, "vertex_format_add_colour");
        VertexFormat_AddFixed(VTYPE_FLOAT2, VUSAGE_TEXCOORD, "vertex_format_add_texcoord");
        format = VertexFormat_End();
        buffer = VertexBuffer_Create(kVertexBufferDefaultSize);
    }
};
Writers& Env() {
    static Writers w;
    return w;
}

void BM_ReleaseModeWriters(benchmark::State& state) {
    Writers& w = Env();
    RValue result;
    RValue args[3] = {RValue(double(w.buffer)), RValue(0.0), RValue(0.0)};
    RValue begin[2] = {RValue(double(w.buffer)), RValue(double(w.format))};
    for (auto _ : state) {
        w.begin(result, nullptr, nullptr, 2, begin);
        for (int i = 0; i < kVertices; ++i) {
            args[1].val = i;
            args[2].val = 1.0;
            w.position(result, nullptr, nullptr, 3, args);
            args[1].val = 0xFFFFFF;
            w.colour(result, nullptr, nullptr, 3, args);
            args[1].val = 0.5;
            w.texcoord(result, nullptr, nullptr, 3, args);
        }
        w.end(result, nullptr, nullptr, 1, begin);
        benchmark::DoNotOptimize(VertexBuffer_Get(w.buffer)->data.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_ReleaseModeWriters)->Unit(benchmark::kMillisecond);

QD_BUILTIN(F_Nothing) {
    (void)result;
    (void)args;
    (void)argc;
}

void BM_EmptyHandlerCalls(benchmark::State& state) {
    // Read through a volatile so that the calls stay indirect, as the registry's are.
    BuiltinHandler volatile source = F_Nothing;
    const BuiltinHandler nothing = source;
    RValue result;
    RValue args[3] = {RValue(0.0), RValue(0.0), RValue(0.0)};
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i) {
            args[1].val = i;
            args[2].val = 1.0;
            nothing(result, nullptr, nullptr, 3, args);
            args[1].val = 0xFFFFFF;
            nothing(result, nullptr, nullptr, 3, args);
            args[1].val = 0.5;
            nothing(result, nullptr, nullptr, 3, args);
        }
        benchmark::DoNotOptimize(args);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_EmptyHandlerCalls)->Unit(benchmark::kMillisecond);

void BM_PeerVectorOfVertices(benchmark::State& state) {
    struct Vertex {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20);
    std::vector<Vertex> out;
    for (auto _ : state) {
        out.clear();
        for (int i = 0; i < kVertices; ++i) {
            const double x = i, y = 1.0, alpha = 1.0, u = 0.5, v = 1.0;
            out.push_back(Vertex{float(x), float(y), 0xFFFFFFu | uint32_t(alpha * 255) << 24, float(u), float(v)});
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PeerVectorOfVertices)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
