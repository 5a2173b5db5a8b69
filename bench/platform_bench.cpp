// The platform family's Base64 built-ins on 16 MB, beside coreutils base64 on the same bytes in the
// same run (the tool's time includes its start and its file reading and writing, so the ratio leans
// in the tool's favour only by that much).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "families/platform_register.h"

namespace {
constexpr size_t kPlatformBytes = 16u << 20;

// Non-zero bytes: base64_encode takes a text up to its terminator.
const std::string& PlainText() {
    static const std::string text = [] {
        std::string t(kPlatformBytes, 'a');
        uint32_t x = 2463534242u;
        for (char& c : t) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = static_cast<char>(1 + x % 255);
        }
        return t;
    }();
    return text;
}

const std::string& CodedText() {
    static const std::string coded = Platform_Base64Encode(PlainText().data(), PlainText().size());
    return coded;
}

std::string TempFile(const char* name, const std::string& bytes) {
    const std::string p = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

void BM_Base64Encode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Platform_Base64Encode(PlainText().data(), PlainText().size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPlatformBytes));
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Base64Decode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Platform_Base64Decode(CodedText().c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPlatformBytes));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoreutilsBase64(benchmark::State& state, bool decode) {
    static const std::string plain = TempFile("qd_platform_bench.bin", PlainText());
    static const std::string coded = TempFile("qd_platform_bench.b64", CodedText());
    const std::string command =
        std::string("base64 -w0 ") + (decode ? "-d " + coded : plain) + " > /dev/null";
    if (std::system(command.c_str()) != 0) state.SkipWithError("base64 missing");  // warms the page cache too
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPlatformBytes));
}
BENCHMARK_CAPTURE(BM_CoreutilsBase64, encode, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CoreutilsBase64, decode, true)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
