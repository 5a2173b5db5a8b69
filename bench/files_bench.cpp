// Files and JSON: json_decode of a 5 MB document beside json-c's bare json_tokener_parse of the same text,
// and a 50 MB text file read line by line with file_text_readln beside std::getline on an ifstream, all in
// one run (the goal: within 2x of each peer).
#include <benchmark/benchmark.h>

#include <json-c/json.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/memory_manager.h"
#include "io/file_builtins.h"
#include "lib/ds_builtins.h"
#include "lib/json_value.h"
#include "runner/save_area.h"

namespace fs = std::filesystem;

namespace {
// Objects of a name, a score, a flag and a short list, about 5 MB in all.
const std::string& JsonText() {
    static const std::string text = [] {
        std::string s = "{ \"items\": [";
        for (int i = 0; s.size() < (size_t(5) << 20); ++i) {
            if (i) s += ", ";
            s += "{ \"name\": \"item" + std::to_string(i) + "\", \"score\": " + std::to_string(i * 1.5) +
                 ", \"flag\": true, \"list\": [ 1, 2, 3 ] }";
        }
        return s + "] }";
    }();
    return text;
}

void BM_JsonDecode(benchmark::State& state) {
    MemoryManager_EnablePools();  // as the runner does at process start: maps, lists and texts come from the pools
    const std::string& text = JsonText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(JSON_DecodeText(text.c_str()));
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonDecode)->Unit(benchmark::kMillisecond);

void BM_JsonTokenerParse(benchmark::State& state) {
    const std::string& text = JsonText();
    for (auto _ : state) {
        json_object* j = json_tokener_parse(text.c_str());
        benchmark::DoNotOptimize(j);
        json_object_put(j);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonTokenerParse)->Unit(benchmark::kMillisecond);

// A 50 MB file of lines of 20 to 100 characters, in a save area of its own.
const fs::path& TextFile() {
    static const fs::path path = [] {
        const fs::path dir = fs::temp_directory_path() / ("qd_files_bench_" + std::to_string(getpid()));
        fs::create_directories(dir);
        LoadSave_SetFolders((dir.string() + "/").c_str(), (dir.string() + "/").c_str());
        std::ofstream out(dir / "big.txt", std::ios::binary);
        size_t written = 0;
        for (int i = 0; written < (size_t(50) << 20); ++i) {
            const std::string line = std::string(20 + i % 80, char('a' + i % 26)) + "\r\n";
            out << line;
            written += line.size();
        }
        return dir / "big.txt";
    }();
    return path;
}

void BM_FileTextReadln(benchmark::State& state) {
    MemoryManager_EnablePools();  // as the runner does at process start
    TextFile();
    RValue name;
    RValue_InitString(&name, "big.txt");
    for (auto _ : state) {
        RValue handle;
        F_FileTextOpenRead(handle, nullptr, nullptr, 1, &name);
        int64_t lines = 0;
        RValue line, eof;
        for (;;) {
            F_FileTextEof(eof, nullptr, nullptr, 1, &handle);
            if (eof.val != 0) break;
            F_FileTextReadln(line, nullptr, nullptr, 1, &handle);
            ++lines;
        }
        RValue_ReleaseToUndefined(&line);
        RValue none;
        F_FileTextClose(none, nullptr, nullptr, 1, &handle);
        benchmark::DoNotOptimize(lines);
    }
    RValue_ReleaseToUndefined(&name);
    state.SetBytesProcessed(int64_t(state.iterations() * fs::file_size(TextFile())));
}
BENCHMARK(BM_FileTextReadln)->Unit(benchmark::kMillisecond);

void BM_IfstreamGetline(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(TextFile(), std::ios::binary);
        std::string line;
        int64_t lines = 0;
        while (std::getline(in, line)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * fs::file_size(TextFile())));
}
BENCHMARK(BM_IfstreamGetline)->Unit(benchmark::kMillisecond);
}  // namespace
