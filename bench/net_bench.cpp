// Networking: framed 1 KB messages from a client socket to a server of the same process (the client's
// framed send, the server's poll, stream reader and delivery into a buffer and an event) beside a bare
// send/recv loop of the same bytes on a loopback TCP pair, in one run; and the posting of 10^5 and of
// 2 x 10^5 asynchronous events in one step, whose times must stand about 1 : 2 (an append that walked the
// list would make it 1 : 4).
#include <benchmark/benchmark.h>

#include <vector>

#include "io/io_lib_state.h"
#include "io/net_socket.h"
#include "platform/net/net_posix.h"
#include "runner/async_queue.h"

namespace {
constexpr int kMessageBytes = 1024;
constexpr int kBatch = 32;  // what loopback holds unread while one thread both sends and reads

void BM_FramedMessagesToServer(benchmark::State& state) {
    FileIO_ResetState();
    const int32_t serverId = NetworkSocketTable_Alloc();
    auto* server = new qdServer(false);
    server->Open(0, 0, 4, false);
    server->SetId(serverId);
    Network_SetServer(serverId, server);
    const int32_t clientId = NetworkSocketTable_Alloc();
    auto* client = new qdSocket(0);
    client->id = clientId;
    client->AllocReceiveBuffer(65536);
    Network_SetSocket(clientId, client, false);
    if (client->ConnectWithHandshake("127.0.0.1", server->mainSocket->port) != 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    AsyncQueue_Clear();
    const std::vector<uint8_t> message(kMessageBytes, 0x5A);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) client->SendPacket(message.data(), kMessageBytes);
        for (int polls = 0; AsyncQueue_Count() < kBatch && polls < 1000000; ++polls) Network_PollServers();
        AsyncQueue_Clear();  // each event's map and buffer go, as after the events ran
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * kMessageBytes);
    FileIO_ResetState();
}
BENCHMARK(BM_FramedMessagesToServer);

void BM_BareSendRecv(benchmark::State& state) {
    const int listener = Net_Socket(false);
    Net_Bind(listener, 0);
    Net_Listen(listener, 1);
    const int out = Net_Socket(false);
    NetAddress to;
    Net_Resolve("127.0.0.1", &to);
    to.port = uint16_t(Net_LocalPort(listener));
    Net_Connect(out, to);
    Net_SetNoDelay(out, true);
    NetAddress peer;
    const int in = Net_Accept(listener, &peer);
    std::vector<uint8_t> message(kMessageBytes, 0x5A), received(kBatch * kMessageBytes);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) Net_Send(out, message.data(), message.size());
        size_t got = 0;
        while (got < received.size()) {
            const long n = Net_Recv(in, received.data() + got, received.size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * kMessageBytes);
    Net_Close(out);
    Net_Close(in);
    Net_Close(listener);
}
BENCHMARK(BM_BareSendRecv);

void BM_PostEventsInOneStep(benchmark::State& state) {
    const int64_t count = state.range(0);
    AsyncQueue_Clear();
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, true, false);
            r->requestState = kAsyncComplete;
        }
        state.PauseTiming();
        AsyncQueue_Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PostEventsInOneStep)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
}  // namespace
