// Whole decoding of a 60-second stereo Ogg Vorbis file: DecompressOgg (the integer decoder into a
// library buffer) beside the reference command-line decoder writing the same file to /dev/null, in the
// same run. The file is written by sox and encoded by oggenc once per run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/al_library.h"
#include "audio/audio_engine.h"
#include "audio/audio_ogg.h"
#include "audio/sound_table.h"

namespace {
namespace fs = std::filesystem;

struct Fixture {
    fs::path ogg;
    std::vector<uint8_t> bytes;
    bool ok = false;
    Fixture() {
        const fs::path dir = fs::temp_directory_path() / ("qd_ogg_bench_" + std::to_string(getpid()));
        fs::create_directories(dir);
        const fs::path wav = dir / "long.wav";
        ogg = dir / "long.ogg";
        const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth 60 sine 440 sine 660 && oggenc -Q -o '" +
                                 ogg.string() + "' '" + wav.string() + "'";
        if (std::system(make.c_str()) != 0) return;
        std::ifstream in(ogg, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
        Sound_StartSystem();
        ok = !bytes.empty();
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_DecompressOgg60sStereo(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) return state.SkipWithError("sox or oggenc is missing");
    for (auto _ : state) {
        CAudioSound s;
        s.audoEntry = f.bytes.data();
        s.audoSize = uint32_t(f.bytes.size());
        int buffer = DecompressOgg(&s);
        benchmark::DoNotOptimize(buffer);
        alDeleteBuffers(1, &buffer);
        s.audoEntry = nullptr;
    }
}
BENCHMARK(BM_DecompressOgg60sStereo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OggdecPeer60sStereo(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) return state.SkipWithError("sox or oggenc is missing");
    const std::string cmd = "oggdec -Q -o /dev/null '" + f.ogg.string() + "'";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_OggdecPeer60sStereo)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
