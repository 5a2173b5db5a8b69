/*
 * Wraps one TCP or UDP socket: opens, binds and connects it, frames what goes out and turns what
 * comes in into script buffers and events. Blocking connects wait inside the call; non-blocking
 * ones only start there and are carried on by Poll, which also walks the login exchange through
 * HandshakeStep. Stream bytes gather in the receive window, which ReadStream fills and CutMessages
 * splits, and HandOver passes the pieces to the server or to Deliver. Datagrams skip the cutting.
 * The members accumulated and expected carry an unfinished message from one step to the next.
 */
#include "io/net_socket.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/timing.h"
#include "io/buffer.h"
#include "io/net_protocol.h"
#include "io/net_reliable.h"
#include "platform/os/os_clock.h"

namespace {
constexpr size_t kClientReceiveBytes = 4096;
// What one read of a stream takes in at most (a message longer than it grows the window to its size).
constexpr int64_t kStreamWindow = 65536;

// Milliseconds of the monotonic clock: the blocking waits are real waits on sockets, not game time.
int64_t WallMillis() { return OS_MonotonicNanos() / 1000000; }

// The size counts the payload alone: 5 bytes of data get a 5 here and take 17 on the wire.
void PutHeader(uint8_t* p, uint32_t size) {
    Net_PutU32(p, kNetDataMark);
    Net_PutU32(p + 4, kNetDataHeaderSize);
    Net_PutU32(p + 8, size);
}

bool IsDataHeader(const uint8_t* p, int64_t size) {
    return size >= kNetHeaderBytes && Net_GetU32(p) == kNetDataMark && Net_GetU32(p + 4) == kNetDataHeaderSize;
}

bool IsGreeting(const uint8_t* p) { return std::memcmp(p, kNetGreeting, kNetGreetingBytes) == 0; }

bool IsReply(const uint8_t* p) {
    return Net_GetU32(p) == kNetReplyA && Net_GetU32(p + 4) == kNetReplyB && Net_GetU32(p + 8) == 12;
}

void PutLogin(uint8_t* p) {
    Net_PutU32(p, kNetLoginA);
    Net_PutU32(p + 4, kNetLoginB);
    Net_PutU32(p + 8, 16);
}

// Network_ConnectTimeout counts milliseconds and Timing_Time microseconds: a time-out of 2000
// expires once more than 2000000 have passed.
bool ConnectExpired(int64_t start) { return Timing_Time() - start > int64_t(Network_ConnectTimeout()) * 1000; }
}  // namespace

qdSocket::qdSocket(int32_t k) : kind(k) {}

// Takes over a handle that is already open, as qdServer::Accept passes it; the destructor closes
// it.
qdSocket::qdSocket(int h, int32_t k, bool withBuffer) : handle(h), kind(k) {
    if (withBuffer) AllocReceiveBuffer(kClientReceiveBytes);
}

qdSocket::~qdSocket() {
    Net_Close(handle);
    Net_Close(broadcastHandle);
}

void qdSocket::AllocReceiveBuffer(size_t size) { receive.assign(size, 0); }

bool qdSocket::CreateHandle() {
    handle = Net_Socket(kind == 1);
    return handle >= 0;
}

// Keeps a handle the socket already has. A failed option returns -1 and leaves the handle open for
// the destructor, while a failed switch to non-blocking mode is only logged.
int qdSocket::Prepare() {
    if (kind != 0 && kind != 1) return -1;
    if (handle < 0) handle = Net_Socket(kind == 1, kind == 1);
    if (handle < 0) {
        DebugConsole()->Output("Error: Can't create socket\n");
        return -1;
    }
    if (kind != 1) {
        if (Net_SetNoDelay(handle, true) != 0) {
            DebugConsole()->Output("Error (0x%8x): Could not set socket option\n", Net_LastError());
            return -1;
        }
        // Lingering depends on the debugger flag, so that flag has to be set before this call, as
        // qdServer::Open does.
        if (Net_SetLinger(handle, debugger, 0) != 0) {
            DebugConsole()->Output("Error (0x%08x): Could not set socket option\n", Net_LastError());
            return -1;
        }
    }
    if (Net_SetNonBlocking(handle, true) != 0) DebugConsole()->Output("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(receiveTimeout, sendTimeout);
}

int qdSocket::Bind(uint16_t p, bool loopbackOnly) {
    const auto bind = [&] { return loopbackOnly ? Net_BindLoopback(handle, p) : Net_Bind(handle, p); };
    int r = bind();
    if (r == 0) return 0;
    DebugConsole()->Output("Error (0x%8x): Can't bind port\n", Net_LastError());
    DebugConsole()->Output("Setting SO_REUSEADDR and retrying...");
    // The option is set only after a first failure, unless the caller set it earlier; the single
    // retry then decides the result.
    Net_SetReuseAddress(handle, true);
    r = bind();
    if (r != 0) DebugConsole()->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", Net_LastError());
    return r;
}

// Result 0 means connected in blocking mode but only started in non-blocking mode, where Poll
// reports the outcome as an event. The address and port are filled in before the attempt and stay
// after a failure.
int qdSocket::Connect(const char* host, int32_t p) {
    NetAddress to;
    if (Net_Resolve(host, &to) != 0) return -1;
    to.port = uint16_t(p);
    Net_FormatAddress(to, address, sizeof address);
    port = p;
    if (handle < 0) handle = Net_Socket(false);
    if (handle < 0) return -1;
    Net_SetNoDelay(handle, true);
    // Needed in both modes: a blocking connect too is started this way, so that the wait below can
    // end it at the time-out.
    if (Net_SetNonBlocking(handle, true) != 0) DebugConsole()->Output("ioctlsocket failed with error: %ld\n", -1L);
    if (Net_Connect(handle, to) < 0) {
        DebugConsole()->Output("Error (0x%8x): Could not set socket option\n", Net_LastError());
        Close();
        return -1;
    }
    if (Network_NonBlocking()) {
        connecting = true;
        connectFailed = false;
        connectStart = Timing_Time();
        return 0;
    }
    // A refused connect makes the handle ready too: only a handle without a pending error is connected.
    if (Net_WaitWritable(handle, Network_ConnectTimeout()) != 1 || Net_SocketError(handle) != 0) {
        DebugConsole()->Output("Socket timeout connecting\n");
        Close();
        return -1;
    }
    // Back to blocking for the sends and reads that follow; in non-blocking mode the handle stays
    // as it is.
    Net_SetNonBlocking(handle, false);
    return 0;
}

int qdSocket::ConnectWithHandshake(const char* host, int32_t p) {
    if (Network_NonBlocking()) {
        const int r = Connect(host, p);
        // Poll reads this once the connect is through and then begins the login instead of
        // reporting success.
        if (r == 0) handshakeRequested = true;
        return r;
    }
    if (const int r = Connect(host, p); r != 0) return r;
    if (WaitRead(5000, kNetGreetingBytes) != kNetGreetingBytes || !IsGreeting(receive.data())) {
        Close();
        return -1;
    }
    uint8_t login[kNetLoginBytes];
    PutLogin(login);
    Net_Send(handle, login, sizeof login);
    if (WaitRead(5000, kNetReplyBytes) < kNetReplyBytes || !IsReply(receive.data())) {
        Close();
        return -1;
    }
    DebugConsole()->Output("Socket Connected.\n");
    return 0;
}

// The -1 tells later calls that there is no handle. The broadcast handle stays open until the
// destructor.
void qdSocket::Close() {
    Net_Close(handle);
    handle = -1;
}

// Returns 0 when everything went out, -3 when fewer bytes did, -2 when the send failed or no
// handle could be made, or the nonzero code of Net_Resolve, which SendUDP recognises when it is
// positive.
int qdSocket::SendTo(const char* host, int32_t p, const uint8_t* data, int32_t length) {
    NetAddress to;
    if (const int r = Net_Resolve(host, &to); r != 0) return r;
    to.port = uint16_t(p);
    if (handle < 0 && !CreateHandle()) return -2;
    const long sent = Net_SendTo(handle, data, size_t(length), to);
    if (sent < 0) return -2;
    return sent < length ? -3 : 0;
}

int qdSocket::Broadcast(int32_t p, const uint8_t* data, int32_t length) {
    // Broadcasts use a handle of their own, opened for the first one and then kept, so the
    // broadcast option is not set on the main handle.
    if (broadcastHandle < 0) {
        broadcastHandle = Net_Socket(true);
        if (broadcastHandle < 0) return -1;
        Net_SetBroadcast(broadcastHandle, true);
    }
    NetAddress to = Net_BroadcastAddress();
    to.port = uint16_t(p);
    const long sent = Net_SendTo(broadcastHandle, data, size_t(length), to);
    if (sent < 0) return -2;
    return sent < length ? -3 : 0;
}

int qdSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs) {
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    // Without a handle the values are only remembered; Prepare applies them once it has opened
    // one.
    if (handle < 0) return 0;
    if (const int r = Net_SetReceiveTimeout(handle, receiveMs); r != 0) return r;
    return Net_SetSendTimeout(handle, sendMs);
}

int qdSocket::SetLingerOn() {
    if (Net_SetLinger(handle, true, 0) == 0) return 0;
    DebugConsole()->Output("Error (0x%08x): Could not set socket option\n", Net_LastError());
    return -1;
}

void qdSocket::ReadPeerName() {
    NetAddress peer;
    // A failed lookup leaves the previous address and port in place.
    if (!Net_PeerName(handle, &peer)) return;
    Net_FormatAddress(peer, address, sizeof address);
    otherPort = peer.port;
}

// Advances a non-blocking connect and does nothing when neither flag is set. Success is posted
// after the connect or, if a handshake was requested, after the server's reply.
void qdSocket::Poll() {
    if (connecting) {
        if (!connectFailed && Net_WaitWritable(handle, 0) == 1) {
            // A refused connect reads as writable with its error (which reading clears): it stays
            // connecting until the time-out.
            if (Net_SocketError(handle) != 0) {
                // Reading the error cleared it, so without this flag the next call would take the
                // handle for connected.
                connectFailed = true;
            } else {
                connectStart = 0;
                connecting = false;
                if (handshakeRequested) {
                    // The first handshake step runs in this same call, in the block further down.
                    handshakeStep = 0;
                    handshaking = true;
                } else {
                    Network_PostNonBlockingEvent(this, true);
                }
            }
        }
        if (connecting && ConnectExpired(connectStart)) {
            connecting = false;
            Close();
            Network_PostNonBlockingEvent(this, false);
        }
    }
    if (handshaking) {
        // A result of 1 means keep waiting: the flags stay and a later call goes on.
        const int r = HandshakeStep();
        if (r == 0) {
            connecting = false;
            connectStart = 0;
            Close();
            handshaking = false;
            handshakeRequested = false;
            Network_PostNonBlockingEvent(this, false);
        } else if (r == 2) {
            handshaking = false;
            handshakeRequested = false;
            Network_PostNonBlockingEvent(this, true);
        }
    }
}

// Returns 0 when the handshake failed, 1 while it goes on and 2 once the reply is in. Step 0
// starts the clock, step 1 waits for the greeting and answers it, step 3 waits for the reply;
// there is no step 2. Incomplete words are left with the system until the rest is there.
int qdSocket::HandshakeStep() {
    tagIConsole* log = DebugConsole();
    switch (handshakeStep) {
    case 0:
        handshakeStart = Timing_Time();
        log->Output("handshake start %lld\n", static_cast<long long>(handshakeStart));
        handshakeStep = 1;
        return 1;
    case 1: {
        const bool expired = ConnectExpired(handshakeStart);
        const int pending = Pending();
        log->Output("handshake wait1 peek %d\n", pending);
        if (expired && pending == 0) {
            log->Output("handshake wait1 time_expired %lld %lld\n", static_cast<long long>(handshakeStart),
                        static_cast<long long>(Timing_Time()));
            Close();
            return 0;
        }
        if (!expired && pending < kNetGreetingBytes) {
            log->Output("handshake wait1 %d < %d\n", pending, kNetGreetingBytes);
            return 1;
        }
        // Reached with 18 bytes or more, or with 1 to 17 after the time-out. Exactly 18 is
        // required, since the server sends nothing after its greeting until it has the login.
        if (pending != kNetGreetingBytes) {
            Close();
            return 0;
        }
        uint8_t greeting[kNetGreetingBytes];
        const long got = Net_Recv(handle, greeting, sizeof greeting);
        log->Output("handshake wait1 read %d\n", int(got));
        if (got < kNetGreetingBytes || !IsGreeting(greeting)) {
            Close();
            return 0;
        }
        uint8_t login[kNetLoginBytes];
        PutLogin(login);
        Net_Send(handle, login, sizeof login);
        // The reply gets a full time-out of its own.
        handshakeStart = Timing_Time();
        handshakeStep = 3;
        return 1;
    }
    case 3: {
        const bool expired = ConnectExpired(handshakeStart);
        const int pending = Pending();
        log->Output("handshake wait2 peek %d\n", pending);
        // More than 12 bytes are accepted here, because messages can follow the reply at once; the
        // read below takes just the reply and leaves them for ReadStream.
        if (pending < kNetReplyBytes) {
            if (!expired) return 1;
            Close();
            return 0;
        }
        uint8_t reply[kNetReplyBytes];
        if (Net_Recv(handle, reply, sizeof reply) == kNetReplyBytes && IsReply(reply)) {
            log->Output("Socket Connected.\n");
            return 2;
        }
        Close();
        return 0;
    }
    default: Close(); return 0;
    }
}

// Returns as soon as some bytes have come, at most count and possibly fewer, or 0 after the
// time-out; callers compare the result with what they need. The bytes land at the front of the
// receive window and accumulated is not touched, so this must not run while ReadStream holds an
// unfinished message there.
int qdSocket::WaitRead(int32_t milliseconds, int32_t count) {
    const int64_t start = WallMillis();
    int64_t read = 0;
    if (receive.empty()) AllocReceiveBuffer(kClientReceiveBytes);
    for (;;) {
        bool got = false;
        for (int pending = Pending(); pending > 0; pending = Pending()) {
            const int64_t room = int64_t(receive.size()) - read;
            // With 6000 bytes waiting and 4096 of room in a window of 4096, it grows to 4096 +
            // 1904 + 16384 = 22384.
            if (pending > room) receive.resize(receive.size() + size_t(pending - room) + 16384);
            const int64_t want = std::min<int64_t>(count - read, int64_t(receive.size()) - read);
            if (want <= 0) break;
            const long r = Net_Recv(handle, receive.data() + read, size_t(want));
            if (r <= 0) break;
            read += r;
            got = true;
            if (read >= count) break;
        }
        if (got) return int(read);
        Network_PollServers();  // a server of this runner may be the one to answer
        if (WallMillis() - start > milliseconds) return int(read);
        OS_SleepMicros(1000);
    }
}

// The size of the message that starts at p (its header included), -1 for unframed data.
int64_t qdSocket::MessageSize(const uint8_t* p, int64_t available) const {
    // The size in a data header leaves the header out, while a debugger's counts the whole packet:
    // 100 gives 112 for data and 100 for the debugger. The latter is raised to at least 12,
    // because an expected of 0 stands for no header read yet and would cut off nothing. The sum is
    // made in 64 bits, so a size near the top of u32 does not wrap.
    if (available < kNetHeaderBytes) return -1;
    const uint32_t mark = Net_GetU32(p), headerSize = Net_GetU32(p + 4);
    const uint32_t size = Net_GetU32(p + 8);
    if (mark == kNetDataMark && headerSize == kNetDataHeaderSize) return int64_t(size) + kNetHeaderBytes;
    if (mark == kNetDebuggerMark && headerSize == kNetDebuggerHeaderSize) return std::max<int64_t>(size, kNetHeaderBytes);
    return -1;
}

void qdSocket::HandOver(qdServer* server, const uint8_t* data, int64_t n) {
    // The server takes out the login and the debugger packets; what is left reaches Deliver from
    // there.
    if (server) server->HandlePacket(this, data, n);
    else Deliver(n, data);
}

namespace {
// True when the bytes could be the start of a data or debugger header (mark, then header size).
bool BeginsHeader(const uint8_t* p, int64_t n) {
    // Compares as many of the first 8 bytes as there are: a lone 0xD1 could begin a data header, a
    // lone 0x61 a debugger's. The size field can hold any value, so it is left out.
    uint8_t data[8], debugger[8];
    Net_PutU32(data, kNetDataMark);
    Net_PutU32(data + 4, kNetDataHeaderSize);
    Net_PutU32(debugger, kNetDebuggerMark);
    Net_PutU32(debugger + 4, kNetDebuggerHeaderSize);
    const size_t k = size_t(std::min<int64_t>(n, 8));
    return std::memcmp(p, data, k) == 0 || std::memcmp(p, debugger, k) == 0;
}
}  // namespace

// Hands over the messages at the front of the window, in order, then moves the remainder to the
// start. The counters messages and got belong to the caller, so several calls in one step share
// one limit. kGoOn lets ReadStream read more, kBudget ends the step with data left, and the other
// two results end the connection.
qdSocket::Cut qdSocket::CutMessages(qdServer* server, Tail tail, int32_t* messages, bool* got) {
    backlog = false;
    Cut result = Cut::kGoOn;
    int64_t start = 0;
    while (start < accumulated) {
        if (*messages >= kNetStepMessages) {
            // The step's share is handed over; the rest waits in the window, in order, for the next one.
            backlog = true;
            result = Cut::kBudget;
            break;
        }
        const uint8_t* at = receive.data() + start;
        const int64_t available = accumulated - start;
        // expected is 0 until a header has been looked at, -1 for unframed data, and otherwise the
        // full size of the message. Five bytes that cannot begin a header wait under kMore but go
        // out as data once nothing more is pending.
        if (expected == 0) {
            // A header cut by the window's end waits for the read that completes it.
            if (available < kNetHeaderBytes && (tail == Tail::kMore || BeginsHeader(at, available))) break;
            // Fewer than a header's bytes, or no known header: the bytes there are are unframed data.
            expected = MessageSize(at, available);
            if (expected > kNetMaxMessage + kNetHeaderBytes) {
                // Refused before the window could grow towards the announced size. With
                // accumulated cleared, Disconnect has no unfinished message to report.
                DebugConsole()->Output("Message of %lld bytes from %s refused, connection closed\n",
                                       static_cast<long long>(expected), address);
                expected = accumulated = 0;
                return Cut::kOversize;
            }
            // Before its login a client has nothing to send but the login's 16 bytes.
            if (server && state == kSocketLogin && expected > kNetLoginHold) {
                // The login itself has no known header, so its expected is -1 and it does not end
                // up here.
                DebugConsole()->Output("ERROR: login failed\n");
                expected = accumulated = 0;
                dropped = true;
                return Cut::kDropped;
            }
        }
        int64_t n;
        // Unframed data has no length to go by, so everything present goes out as one piece. An
        // incomplete framed message leaves expected set, and the next call continues without
        // reading its header again.
        if (expected < 0) n = available;
        else if (available >= expected) n = expected;
        else break;  // the rest of the message comes later
        expected = 0;
        start += n;
        ++*messages;
        *got = true;
        HandOver(server, at, n);
        // The poll removes a dropped client, so the window is not tidied first.
        if (dropped) return Cut::kDropped;
    }
    // The start of an unfinished message moves to the front.
    if (start > 0) {
        // The two ranges can overlap, which memcpy does not allow.
        std::memmove(receive.data(), receive.data() + start, size_t(accumulated - start));
        accumulated -= start;
    }
    // A window grown for a long message goes back to the read window's size once that message is out.
    if (int64_t(receive.size()) > kStreamWindow && accumulated <= kStreamWindow && expected <= kStreamWindow) {
        // No held bytes are lost, since at most 65536 are left. While a longer message is still
        // expected, the condition keeps the larger window.
        receive.resize(size_t(kStreamWindow));
        receive.shrink_to_fit();
    }
    return result;
}

// Reads what is waiting, within one step's limit of bytes and messages, and cuts it after each
// read. Without a server, as on a client's own connection, the login rules do not apply and data
// goes straight to Deliver.
qdSocket::Read qdSocket::ReadStream(qdServer* server) {
    if (receive.empty()) AllocReceiveBuffer(kClientReceiveBytes);
    bool got = false;
    int32_t messages = 0;
    int64_t budget = kNetStepBytes;
    int pending = Pending();
    Cut cut = Cut::kGoOn;
    // Whole messages an earlier step left in the window go before anything newer.
    if (accumulated > 0) cut = CutMessages(server, pending > 0 ? Tail::kMore : Tail::kIdle, &messages, &got);
    while (cut == Cut::kGoOn && budget > 0 && pending > 0) {
        // The window grows with what is waiting, up to the message being assembled (a client that has
        // not logged in keeps its first window): never to the size a header announces before it came.
        const int64_t take = std::min<int64_t>(pending, budget);
        const int64_t size = int64_t(receive.size());
        const int64_t cap = server && state == kSocketLogin ? kNetLoginHold : std::max<int64_t>(kStreamWindow, expected);
        // Doubling saves repeated small growth. With 60000 bytes held, 30000 to take, a window of
        // 65536 and an expected of 100012, doubling gives 131072 and the cap brings it down to
        // 100012.
        if (accumulated + take > size && size < cap)
            receive.resize(size_t(std::min<int64_t>(std::max<int64_t>(accumulated + take, size * 2), cap)));
        const int64_t room = int64_t(receive.size()) - accumulated;
        // The window is full at its cap: what is waiting stays with the system.
        if (room <= 0) break;
        const long r = Net_Recv(handle, receive.data() + accumulated, size_t(std::min<int64_t>(room, take)));
        if (r <= 0) break;
        accumulated += r;
        budget -= r;
        got = true;
        // Nothing more was waiting when this read was made: a piece shorter than a header is data.
        cut = CutMessages(server, r >= pending ? Tail::kDrained : Tail::kMore, &messages, &got);
        pending = Pending();
    }
    if (cut == Cut::kDropped) return Read::kDropped;
    if (cut == Cut::kOversize) return Read::kOversize;
    // On a ready handle, kNothing makes PollStream disconnect, as a closed stream is readable
    // without bytes. Messages handed over from the backlog count as got, so they go out before
    // that happens.
    return got ? Read::kGot : Read::kNothing;
}

void qdSocket::ReceiveDatagrams() {
    int64_t budget = kNetStepBytes;
    for (int32_t n = 0; n < kNetStepMessages && budget > 0; ++n) {
        const int pending = Pending();
        if (pending <= 0) break;
        while (pending > int(receive.size())) receive.resize(receive.size() + 32768);
        NetAddress from;
        // The window has been grown to what is pending first, because a datagram read into too
        // small a buffer loses its tail.
        const long r = Net_RecvFrom(handle, receive.data(), receive.size(), &from);
        if (r <= 0) break;
        budget -= r;
        // The socket takes on the sender's address and port before delivery: the event is posted
        // from this socket, and the reliable check finds its peer by them.
        Net_FormatAddress(from, address, sizeof address);
        port = otherPort = from.port;
        if (!reliable) {
            Deliver(r, receive.data());
            continue;
        }
        int64_t offset = 0;
        // The offset skips the reliable header, 8 bytes for a plain packet and 12 for data.
        // Acknowledgements, repeats and corrupt datagrams stop here without an event.
        if (Reliable_CheckIncoming(id, receive.data(), r, address, port, &offset)) Deliver(r - offset, receive.data() + offset);
    }
}

// Strips a data header if there is one and copies the payload into a new script buffer, because
// the receive window is reused for the next read. If no buffer can be made, the data is dropped
// and no event is posted.
void qdSocket::Deliver(int64_t size, const uint8_t* data) {
    if (Network_DebugOutput()) {
        DebugConsole()->Output("RCV : ");
        Socket_HexDump(data, size);
    }
    const uint8_t* payload = data;
    int64_t payloadSize = size;
    // A datagram of 112 bytes whose header claims 500 gives a payload of 100.
    if (IsDataHeader(payload, size)) {
        // The header's size is trusted only up to the bytes that came.
        payloadSize = std::min<int64_t>(Net_GetU32(payload + 8), size - kNetHeaderBytes);
        payload += kNetHeaderBytes;
    }
    const int32_t buffer = Buffer_Create(payloadSize, eBuffer_Fixed, 1);
    if (buffer < 0) return;
    if (payloadSize > 0) std::memcpy(Buffer_Get(buffer)->Data(), payload, size_t(payloadSize));
    Network_PostDataEvent(this, buffer, payloadSize);
}

int qdSocket::SendPacket(const uint8_t* data, int32_t length) {
    if (Network_DebugOutput()) {
        DebugConsole()->Output("WRI : ");
        Socket_HexDump(data, length);
    }
    // Header and payload are joined so that one send carries both. The result counts both too: 5
    // bytes of data give 17 when everything is taken.
    sendBuffer.resize(size_t(length) + kNetHeaderBytes);
    PutHeader(sendBuffer.data(), uint32_t(length));
    if (length > 0) std::memcpy(sendBuffer.data() + kNetHeaderBytes, data, size_t(length));
    return int(Net_Send(handle, sendBuffer.data(), sendBuffer.size()));
}

int qdSocket::SendRaw(const uint8_t* data, int32_t length) { return int(Net_Send(handle, data, size_t(length))); }

// The time limit applies to each wait for room, not to the whole send, so a peer that keeps taking
// a little can hold the call much longer. A false result can come after part of the data has gone
// out.
bool qdSocket::SendAll(const uint8_t* data, int64_t length, int32_t milliseconds) {
    int64_t sent = 0;
    while (sent < length) {
        const long r = Net_Send(handle, data + sent, size_t(length - sent));
        if (r > 0) {
            sent += r;
            continue;
        }
        if (r < 0 && Net_LastError() != 10035) return false;  // not "would block": the connection failed
        if (Net_WaitWritable(handle, milliseconds) != 1) return false;
    }
    return true;
}

// Reliable_Send passes a finished datagram with withHeader false, so no data header is put before
// its own. The result counts the header: 17 for 5 bytes of framed data.
int qdSocket::SendUDP(const char* host, int32_t p, const uint8_t* data, int32_t length, bool withHeader) {
    const int32_t head = withHeader ? kNetHeaderBytes : 0;
    sendBuffer.resize(size_t(length) + size_t(head));
    if (withHeader) PutHeader(sendBuffer.data(), uint32_t(length));
    if (length > 0) std::memcpy(sendBuffer.data() + head, data, size_t(length));
    const int r = SendTo(host, p, sendBuffer.data(), length + head);
    if (r > 0) return -1;  // the name did not resolve: nothing went out
    return r < 0 ? r : length + head;
}
