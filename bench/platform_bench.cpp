// The platform family's Base64 built-ins on 16 MB, beside coreutils base64 on the same bytes in the
// same run (the tool's time includes its start and its file reading and writing, so the ratio leans
// in the tool's favour only by that much); directory_destroy of a 10,000-file tree beside rm -rf of the
// same tree, made afresh before each timed removal.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "families/platform_register.h"
#include "io/file_system_builtins.h"
#include "runner/save_area.h"
#include "core/value.h"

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

// The inputs are made before the timed loop (made in it, the first iterations would time their making).
void BM_Base64Encode(benchmark::State& state) {
    const std::string& plain = PlainText();
    for (auto _ : state) benchmark::DoNotOptimize(Platform_Base64Encode(plain.data(), plain.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPlatformBytes));
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Base64Decode(benchmark::State& state) {
    const std::string& coded = CodedText();
    for (auto _ : state) benchmark::DoNotOptimize(Platform_Base64Decode(coded.c_str()));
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
// 100 folders of 100 small files: the shape of a game's saved levels or caches.
constexpr int kTreeFolders = 100, kTreeFiles = 100;

const std::filesystem::path& TreeRoot() {
    static const std::filesystem::path root = std::filesystem::temp_directory_path() / "qd_platform_bench_save";
    return root;
}

void MakeTree(const std::filesystem::path& tree) {
    for (int f = 0; f < kTreeFolders; ++f) {
        const std::filesystem::path folder = tree / ("level" + std::to_string(f));
        std::filesystem::create_directories(folder);
        for (int i = 0; i < kTreeFiles; ++i) std::ofstream(folder / ("part" + std::to_string(i) + ".dat")) << i;
    }
}

void BM_DirectoryDestroy(benchmark::State& state) {
    std::filesystem::create_directories(TreeRoot());
    LoadSave_SetFolders((TreeRoot().string() + "/").c_str(), (TreeRoot().string() + "/").c_str());
    for (auto _ : state) {
        state.PauseTiming();
        MakeTree(TreeRoot() / "tree");
        RValue name, result;
        RValue_InitString(&name, "tree");
        state.ResumeTiming();
        F_DirectoryDestroy(result, nullptr, nullptr, 1, &name);
        state.PauseTiming();
        RValue_ReleaseToUndefined(&name);
        if (std::filesystem::exists(TreeRoot() / "tree")) state.SkipWithError("tree left");
        state.ResumeTiming();
    }
    LoadSave_SetFolders("", "");
    state.SetItemsProcessed(state.iterations() * kTreeFolders * kTreeFiles);
}
BENCHMARK(BM_DirectoryDestroy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RmRf(benchmark::State& state) {
    const std::filesystem::path tree = TreeRoot() / "copy";
    const std::string command = "rm -rf " + tree.string();
    for (auto _ : state) {
        state.PauseTiming();
        MakeTree(tree);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("rm failed");
    }
    state.SetItemsProcessed(state.iterations() * kTreeFolders * kTreeFiles);
}
BENCHMARK(BM_RmRf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}  // namespace

BENCHMARK_MAIN();
