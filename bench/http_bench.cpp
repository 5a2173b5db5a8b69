// HTTP downloads: 100 MB from a loopback server of this program, fetched by http_get_file (the HTTP
// workers, the body kept whole, the file written to the save area whole when the dispatch pass completes
// the request) beside the curl command writing the same URL to a file, in one run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "io/async_events.h"
#include "io/http_requests.h"
#include "io/io_lib_state.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "platform/net/net_posix.h"
#include "platform/os/os_clock.h"
#include "runner/async_queue.h"
#include "runner/save_area.h"

namespace fs = std::filesystem;

namespace {
// 100 * 1,048,576 = 104,857,600 bytes. The server announces this length and both benchmarks check
// their file against it.
constexpr size_t kBodyBytes = size_t(100) << 20;

// Answers every connection with the same 100 MB body, written in 1 MiB pieces.
class BodyServer {
public:
    BodyServer() : body_(size_t(1) << 20, 'q') {
        listener_ = Net_Socket(false);
        Net_SetReuseAddress(listener_, true);
        // Port 0 lets the system pick a free port, which is why the number is read back after
        // binding. The thread starts last because Serve uses the listener at once.
        Net_BindLoopback(listener_, 0);
        Net_Listen(listener_, 8);
        Net_SetNonBlocking(listener_, true);
        port_ = Net_LocalPort(listener_);
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread is joined before the listener closes, so Serve can't accept on a closed
    // descriptor.
    ~BodyServer() {
        stop_ = true;
        thread_.join();
        Net_Close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body"; }

private:
    // The listener doesn't block, so an idle server looks at stop_ again after each 500
    // microsecond sleep. Connections are answered one at a time, and a second client waits in the
    // backlog until the first has its body.
    void Serve() {
        while (!stop_) {
            NetAddress peer;
            const int fd = Net_Accept(listener_, &peer);
            if (fd < 0) {
                OS_SleepMicros(500);
                continue;
            }
            Answer(fd);
        }
    }
    void Answer(int fd) {
        // In blocking mode a send waits for buffer space, so a result of zero or less means the
        // connection is over rather than busy.
        Net_SetNonBlocking(fd, false);
        std::string request;
        char chunk[4096];
        // The whole text gathered so far is searched, so a blank line split between two reads is
        // still found.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const long n = Net_Recv(fd, chunk, sizeof chunk);
            if (n <= 0) return Net_Close(fd);
            request.append(chunk, size_t(n));
        }
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) +
                                 "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        bool ok = SendAll(fd, head.data(), head.size());
        // The one 1 MiB buffer is sent 100 times. A failed piece clears ok and ends the loop.
        for (size_t sent = 0; ok && sent < kBodyBytes; sent += body_.size())
            ok = SendAll(fd, body_.data(), std::min(body_.size(), kBodyBytes - sent));
        Net_Close(fd);
    }
    // A send may take only part of the data, so the pointer and the count advance by what was
    // accepted until nothing is left.
    static bool SendAll(int fd, const char* data, size_t n) {
        while (n > 0) {
            const long r = Net_Send(fd, data, n);
            if (r <= 0) return false;
            data += r;
            n -= size_t(r);
        }
        return true;
    }

    std::string body_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Started by the first call to Url and shared by both benchmarks; the destructor stops it at
// process exit.
BodyServer& Server() {
    static BodyServer s;
    return s;
}

// The process id in the name keeps two runs at the same time out of each other's files.
fs::path Folder() {
    static const fs::path f = fs::temp_directory_path() / ("qd_http_bench_" + std::to_string(getpid()));
    return f;
}

int32_t g_Status = 0;
bool g_Done = false;
// Called back from the dispatch pass. Progress events carry status 1 and are passed over; any
// other HTTP event ends the wait. A map that is gone or has no http_status gives -1, which the
// benchmark then reports as a failure.
void Perform(int32_t subtype, int32_t map) {
    if (subtype != kHttpEvent) return;
    CDS_Map* m = DsMap_Lookup(map);
    RValue key;
    RValue_InitString(&key, "http_status");
    const DsMapEntry* e = m ? m->Find(key) : nullptr;
    RValue_ReleaseToUndefined(&key);
    RValue statusKey;
    RValue_InitString(&statusKey, "status");
    const DsMapEntry* status = m ? m->Find(statusKey) : nullptr;
    RValue_ReleaseToUndefined(&statusKey);
    if (status && status->value.val == 1) return;  // a progress event
    g_Status = e ? int32_t(e->value.val) : -1;
    g_Done = true;
}
bool DestroyMap(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}
const AsyncDispatchHost kHost = {DsMutex_Lock, DsMutex_Unlock, Perform, DestroyMap, Async_HttpProgress};

void BM_HttpGetFile(benchmark::State& state) {
    const std::string url = Server().Url();
    FileIO_ResetState();
    fs::create_directories(Folder());
    LoadSave_SetFolders((Folder().string() + "/").c_str(), (Folder().string() + "/").c_str());
    for (auto _ : state) {
        // Cleared before the request starts, since the wait loop below ends as soon as Perform
        // sets it.
        g_Done = false;
        RValue args[2];
        RValue_InitString(&args[0], url.c_str());
        RValue_InitString(&args[1], "ours.bin");
        RValue result;
        F_HttpGetFile(result, nullptr, nullptr, 2, args);
        RValue_ReleaseToUndefined(&args[0]);
        RValue_ReleaseToUndefined(&args[1]);
        // The engine's asynchronous phase, once a millisecond as at a high frame rate.
        for (int i = 0; i < 600000 && !g_Done; ++i) {
            AsyncQueue_Dispatch(kHost);
            // The sleep is skipped once the request is done. 600,000 passes of at least 100
            // microseconds let a stuck download wait a minute or more before it counts as failed.
            if (!g_Done) OS_SleepMicros(100);
        }
        if (!g_Done || g_Status != 200 || fs::file_size(Folder() / "ours.bin") != kBodyBytes) {
            state.SkipWithError("the download did not complete");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodyBytes));
    FileIO_ResetState();
}
// Real time is used because the transfer runs largely outside this thread, whose CPU time would
// miss it.
BENCHMARK(BM_HttpGetFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peer: the curl command on the same URL, writing a file.
void BM_CurlCommand(benchmark::State& state) {
    const std::string file = (Folder() / "curl.bin").string();
    fs::create_directories(Folder());
    const std::string command = "curl -s -o '" + file + "' '" + Server().Url() + "'";
    for (auto _ : state) {
        // The time includes starting the shell and curl. Without a fail option curl exits with 0
        // even on an HTTP error status, so the size check is needed as well.
        if (std::system(command.c_str()) != 0 || fs::file_size(file) != kBodyBytes) {
            state.SkipWithError("curl did not complete");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodyBytes));
    // With an error code passed in, a failed removal doesn't throw. The folder also holds the
    // other benchmark's download, so this clears both files.
    std::error_code ec;
    fs::remove_all(Folder(), ec);
}
BENCHMARK(BM_CurlCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}  // namespace
