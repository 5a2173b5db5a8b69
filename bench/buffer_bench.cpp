// Buffers: 10^7 u32 typed writes into a grow buffer beside std::vector<uint32_t>::push_back, MD5 and
// SHA-1 of 256 MB beside coreutils md5sum and sha1sum on the same bytes (read from a file in the page
// cache), and buffer_compress of 64 MiB beside zlib's compress2 called on the same bytes at the same level
// (goal: at most 1.05x, five rounds), all in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/buffer.h"
#include "io/digest.h"
#include "ratio_rounds.h"

#include <zlib.h>

namespace {
constexpr int kWrites = 10000000;
constexpr size_t kHashBytes = size_t(256) << 20;

void BM_BufferU32Writes(benchmark::State& state) {
    const RValue values[2] = {RValue(1234567.0), RValue(7.0)};
    for (auto _ : state) {
        IBuffer b(1, eBuffer_Grow, 1);
        for (int i = 0; i < kWrites; ++i) b.Write(eBuffer_U32, values[i & 1]);
        benchmark::DoNotOptimize(b.Data());
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_BufferU32Writes)->Unit(benchmark::kMillisecond);

void BM_VectorPushBack(benchmark::State& state) {
    const double values[2] = {1234567.0, 7.0};
    for (auto _ : state) {
        std::vector<uint32_t> v;
        for (int i = 0; i < kWrites; ++i) v.push_back(uint32_t(values[i & 1]));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_VectorPushBack)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& HashBytes() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kHashBytes);
        uint32_t x = 2463534242u;
        for (uint8_t& c : b) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = uint8_t(x);
        }
        return b;
    }();
    return bytes;
}

const std::string& HashFile() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "qd_buffer_bench.bin").string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(HashBytes().data()), std::streamsize(kHashBytes));
        return p;
    }();
    return path;
}

// Wall time, like the tools' (whose CPU time is a child's and not counted): compare on a quiet machine.
template <class Digest>
void DigestAll(benchmark::State& state, Digest make()) {
    const std::vector<uint8_t>& bytes = HashBytes();
    for (auto _ : state) {
        Digest d = make();
        d.Update(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(d.HexDigest());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kHashBytes));
}
void BM_Md5(benchmark::State& state) {
    DigestAll<Md5>(state, [] { return Md5(); });
}
void BM_Sha1(benchmark::State& state) {
    DigestAll<Sha1>(state, [] { return Sha1(Sha1::Path::Best); });
}
// The rounds every processor runs; BM_Sha1 takes the SHA instructions where there are any.
void BM_Sha1Portable(benchmark::State& state) {
    DigestAll<Sha1>(state, [] { return Sha1(Sha1::Path::Portable); });
}
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha1Portable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoreutilsTool(benchmark::State& state, const char* tool) {
    const std::string command = std::string(tool) + " " + HashFile() + " > /dev/null";
    if (std::system(command.c_str()) != 0) state.SkipWithError("tool missing");  // warms the page cache too
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kHashBytes));
}
BENCHMARK_CAPTURE(BM_CoreutilsTool, md5sum, "md5sum")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CoreutilsTool, sha1sum, "sha1sum")->Unit(benchmark::kMillisecond)->UseRealTime();

// Text-like bytes that compress as game data does (words, numbers, repeats), 64 MiB.
constexpr size_t kCompressBytes = size_t(64) << 20;
void BM_BufferCompressBesideZlib(benchmark::State& state) {
    IBuffer b(int64_t(kCompressBytes), eBuffer_Fixed, 1);
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < kCompressBytes; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b.Data()[i] = uint8_t((x % 7 == 0) ? ' ' : 'a' + (x >> 8) % 12);
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        double t0 = bench_rounds::Seconds();
        int64_t length = 0;
        uint8_t* block = b.Compress(0, int64_t(kCompressBytes), &length);
        ours += bench_rounds::Seconds() - t0;
        std::free(block);
        // The peer as a caller of zlib writes it: a fresh block of compressBound bytes, then compress2.
        t0 = bench_rounds::Seconds();
        uLongf capacity = compressBound(uLong(kCompressBytes));
        auto* out = static_cast<uint8_t*>(std::malloc(capacity));
        const int rc = out ? compress2(out, &capacity, b.Data(), uLong(kCompressBytes), Z_DEFAULT_COMPRESSION) : Z_MEM_ERROR;
        theirs += bench_rounds::Seconds() - t0;
        std::free(out);
        if (rc != Z_OK || int64_t(capacity) != length) state.SkipWithError("the outputs differ");
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n * 1e3;
    state.counters["peer_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel("goal: ratio<=1.05");
}
BENCHMARK(BM_BufferCompressBesideZlib)
    ->Apply([](benchmark::internal::Benchmark* bm) { bench_rounds::Rounds(bm); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
