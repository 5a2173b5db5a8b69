// Start-up of a run up to "game prepared" (runtime initialisation, loading and both chunk passes of
// a 100 KB writer-made asset file, preparation) and its release, against the peer: only reading the
// same file whole into memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/function_registry.h"
#include "core/runner_flags.h"
#include "packer/lib/asset_writer.h"
#include "runner/command_line.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/startup.h"

namespace {
void Noop(RValue&, CInstance*, CInstance*, int, RValue*) {}

// About 100 KB: 300 code entries that each read a variable and call a built-in, 600 strings,
// 300 variables, 300 scripts and 500 texture-page items.
const std::string& GameFile() {
    static const std::string path = [] {
        packer::AssetWriter w;
        w.header.gameName = "Bench";
        w.variInstances = 300;
        w.writeOptions = true;
        for (int i = 0; i < 600; ++i) w.StringIndex("string number " + std::to_string(i) + " of the bench game");
        for (int i = 0; i < 300; ++i) {
            const std::string var = "var_" + std::to_string(i);
            w.AddVariable({var, -1, i});
            packer::CodeSpec c;
            c.name = "tkl_Script_s" + std::to_string(i);
            // push.v self.var; call show_debug_message(1); popz.v
            c.bytecode = {0xFF, 0xFF, 0x05, 0xC0, 0, 0, 0, 0xA0, 0x01, 0x00, 0x02, 0xD9, 0, 0, 0, 0,
                          0x00, 0x00, 0x05, 0x9E};
            c.bytecode.resize(88, 0);  // padding to the size of a real body
            c.varRefs = {{0, var}};
            c.funcRefs = {{8, "show_debug_message"}};
            const int code = w.AddCode(c);
            w.AddScript("s" + std::to_string(i), code);
        }
        for (int i = 0; i < 500; ++i) w.AddTexturePageItem({});
        const std::string p = "/tmp/qd_startup_bench_" + std::to_string(getpid()) + ".win";
        w.WriteFile(p);
        return p;
    }();
    return path;
}

struct Quiet {
    DummyConsole dummy;
    Quiet() {
        g_Headless = true;
        MainConsole = DebugConsole = QuietConsole = &dummy;
        TKLFamily_Set(TKL_MISC, [] { Function_Add("show_debug_message", Noop, 1, 0); });
    }
};

void BM_StartUpToGamePrepared(benchmark::State& state) {
    static Quiet quiet;
    const std::string& path = GameFile();
    for (auto _ : state) {
        g_GameFilePath = path;
        Runner_InitRuntime();
        if (!Runner_StartUp()) state.SkipWithError("start-up failed");
        Run_SetRunningState(0);
        ReleaseAllSubsystems();
        Run_FreeState();
    }
    FILE* f = fopen(path.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    state.counters["file_bytes"] = double(ftell(f));
    fclose(f);
}
BENCHMARK(BM_StartUpToGamePrepared)->Unit(benchmark::kMillisecond);

void BM_Peer_ReadFileWhole(benchmark::State& state) {
    const std::string& path = GameFile();
    std::vector<char> buffer;
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        fseek(f, 0, SEEK_END);
        buffer.resize(size_t(ftell(f)));
        fseek(f, 0, SEEK_SET);
        benchmark::DoNotOptimize(fread(buffer.data(), 1, buffer.size(), f));
        fclose(f);
    }
}
BENCHMARK(BM_Peer_ReadFileWhole)->Unit(benchmark::kMillisecond);
}  // namespace
