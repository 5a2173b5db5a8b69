// Packets from the network: the input's first byte picks the piece size in which a test peer writes
// the rest into a loopback TCP connection that the per-step poll reads (framing, the size limit, the
// deliveries), and the whole input is checked as a reliable datagram.
#include <cstdint>
#include <cstddef>

#include "io/io_lib_state.h"
#include "io/net_reliable.h"
#include "io/net_socket.h"
#include "platform/net/net_posix.h"
#include "runner/async_queue.h"

namespace {
struct Loopback {
    int listener = Net_Socket(false);
    int port = 0;
    Loopback() {
        Net_Bind(listener, 0);
        Net_Listen(listener, 16);
        port = Net_LocalPort(listener);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Loopback loop;
    if (size == 0) return 0;
    const size_t piece = size_t(data[0] % 64) + 1;
    ++data;
    --size;

    const int32_t id = NetworkSocketTable_Alloc();
    auto* s = new qdSocket(0);
    s->id = id;
    s->AllocReceiveBuffer(4096);
    Network_SetSocket(id, s, false);
    if (s->Connect("127.0.0.1", loop.port) == 0) {
        NetAddress peerAddress;
        const int peer = Net_Accept(loop.listener, &peerAddress);
        for (size_t at = 0; at < size && s->handle >= 0; at += piece) {
            const size_t n = size - at < piece ? size - at : piece;
            if (Net_Send(peer, data + at, n) < 0) break;
            Network_Poll();
        }
        Network_Poll();
        Net_Close(peer);
    }
    int64_t offset = 0;
    Reliable_CheckIncoming(1, data, int64_t(size), "127.0.0.1", 1, &offset);
    // Events, their maps and buffers, the socket and the reliable records all go.
    FileIO_ResetState();
    return 0;
}
