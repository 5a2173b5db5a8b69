/*
 * Numbers outgoing UDP packets, keeps a copy of them until they are acknowledged, and filters what
 * comes in. A send goes through Packet, SendRaw and Queue. An incoming datagram has its CRC
 * checked, then RecordReceived notes its number in the sender's ring, from which FlushAcks later
 * builds an acknowledgement. Reliable_FlushDue and Reliable_ResendDue do the timed work and have
 * to be called regularly, or lost packets are not repeated. The state sits in g_Reliable and is
 * shared by all sockets.
 */
#include "io/net_reliable.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/crc_base64.h"
#include "core/timing.h"
#include "io/net_protocol.h"
#include "io/net_socket.h"

namespace {
constexpr int64_t kAckIntervalMicros = 1000000;
constexpr int64_t kResendIntervalMicros = 3000000;

// One remote end, told apart by socket, address and port together. Slots from read up to write
// hold numbers still to be acknowledged; older ones stay in the ring so that repeats can be
// recognised.
struct ReliablePeer {
    std::string address;
    int32_t port = 0;
    int32_t socketId = -1;
    uint32_t ring[kReliableRingSize] = {};
    int read = 0, write = 0;
    int64_t lastFlush = 0;
    int64_t lastHeard = 0;

    // The ring wraps: with read 250 and write 3 the count is 3 - 250 + 255 = 8.
    int Pending() const { return write >= read ? write - read : write - read + kReliableRingSize; }
};

// Names its socket by id, not by pointer, so SendRaw looks the socket up afresh at each resend.
struct ResendEntry {
    uint32_t sequence = 0;
    std::vector<uint8_t> datagram;
    std::string host;
    int32_t port = 0;
    int32_t socketId = -1;
    int64_t lastSend = 0;
    int resends = 0;
};

struct ReliableState {
    // Starts at 1 because a new ring is filled with zeros, where the duplicate search would find
    // 0.
    uint32_t sequence = 1;
    std::list<ReliablePeer> peers;    // in order of creation
    std::list<ResendEntry> resends;   // oldest send first
};
ReliableState g_Reliable;

uint32_t TakeSequence() { return g_Reliable.sequence++; }

// The datagram of a header of that type and number before the body, its CRC in place.
std::vector<uint8_t> Packet(uint8_t type, uint32_t sequence, const uint8_t* body, size_t length) {
    std::vector<uint8_t> d(kReliableHeaderBytes + length, 0);
    d[4] = type;
    Net_PutU32(d.data() + 8, sequence);
    if (length > 0) std::memcpy(d.data() + kReliableHeaderBytes, body, length);
    Net_PutU32(d.data(), CRC32_Buffer(d.data() + 4, int64_t(d.size()) - 4));
    return d;
}

int SendRaw(int32_t socketId, const char* host, int32_t port, const std::vector<uint8_t>& datagram) {
    qdSocket* s = Network_Socket(socketId);
    if (!s) return -1;
    return s->SendUDP(host, port, datagram.data(), int32_t(datagram.size()), false);
}

void Queue(int32_t socketId, const char* host, int32_t port, uint32_t sequence, std::vector<uint8_t> datagram) {
    ResendEntry e;
    e.sequence = sequence;
    e.datagram = std::move(datagram);
    e.host = host ? host : "";
    e.port = port;
    e.socketId = socketId;
    e.lastSend = Timing_Time();
    g_Reliable.resends.push_back(std::move(e));
}

void FlushAcks(ReliablePeer& peer) {
    std::vector<uint8_t> list;
    for (int i = peer.read; i != peer.write; i = (i + 1) % kReliableRingSize) {
        uint8_t word[4];
        Net_PutU32(word, peer.ring[i]);
        list.insert(list.end(), word, word + 4);
    }
    if (!list.empty()) {
        const uint32_t sequence = TakeSequence();
        std::vector<uint8_t> d = Packet(2, sequence, list.data(), list.size());
        // The acknowledgement is queued like data, since the peer acknowledges it too; the queue
        // also repeats it if this send fails.
        SendRaw(peer.socketId, peer.address.c_str(), peer.port, d);
        Queue(peer.socketId, peer.address.c_str(), peer.port, sequence, std::move(d));
    }
    peer.read = peer.write;
    peer.lastFlush = Timing_Time();
}

ReliablePeer* NewPeer(int32_t socketId, const char* address, int32_t port) {
    if (int(g_Reliable.peers.size()) >= kReliableMaxPeers) {
        // The peer heard from longest ago makes room.
        auto oldest = std::min_element(g_Reliable.peers.begin(), g_Reliable.peers.end(),
                                       [](const ReliablePeer& a, const ReliablePeer& b) { return a.lastHeard < b.lastHeard; });
        g_Reliable.peers.erase(oldest);
    }
    ReliablePeer& p = g_Reliable.peers.emplace_back();
    p.address = address;
    p.port = port;
    p.socketId = socketId;
    p.lastFlush = p.lastHeard = Timing_Time();
    return &p;
}

bool RecordReceived(int32_t socketId, const char* address, int32_t port, uint32_t sequence) {
    ReliablePeer* peer = nullptr;
    for (ReliablePeer& p : g_Reliable.peers)
        if (p.socketId == socketId && p.port == port && p.address == address) peer = &p;
    // A repeat is not entered again: the acknowledgement with its number is either still to be
    // flushed or was queued for resending when it went out.
    if (peer && std::find(std::begin(peer->ring), std::end(peer->ring), sequence) != std::end(peer->ring)) {
        DebugConsole()->Output("Already received packet %d from %s:%d\n", int(sequence), address, port);
        return false;
    }
    if (!peer) peer = NewPeer(socketId, address, port);
    peer->lastHeard = Timing_Time();
    peer->ring[peer->write] = sequence;
    peer->write = (peer->write + 1) % kReliableRingSize;
    // One slot stays free: with 255 numbers pending, write would meet read again and look like
    // none, so 254 are flushed at once.
    if (peer->Pending() == kReliableRingSize - 1) FlushAcks(*peer);
    return true;
}

bool Acknowledge(uint32_t sequence) {
    auto& q = g_Reliable.resends;
    auto it = std::find_if(q.begin(), q.end(), [&](const ResendEntry& e) { return e.sequence == sequence; });
    if (it == q.end()) return false;
    q.erase(it);
    return true;
}
}  // namespace

int Reliable_Send(int32_t socketId, const char* host, int32_t port, const uint8_t* data, int32_t size) {
    const uint32_t sequence = TakeSequence();
    std::vector<uint8_t> d = Packet(1, sequence, data, size_t(std::max(size, 0)));
    const int r = SendRaw(socketId, host, port, d);
    // Queued whatever the send returned, so a packet that failed at first gets another try.
    Queue(socketId, host, port, sequence, std::move(d));
    // Five payload bytes make a datagram of 17 and a result of 5; an empty payload makes 12 and
    // gives -4, though its packet is queued as well.
    if (r > kReliableHeaderBytes) return r - kReliableHeaderBytes;
    return r >= 0 ? -4 : r;
}

bool Reliable_CheckIncoming(int32_t socketId, const uint8_t* d, int64_t size, const char* address, int32_t port,
                            int64_t* payloadOffset) {
    if (size < 8) return false;
    if (CRC32_Buffer(d + 4, size - 4) != Net_GetU32(d)) {
        DebugConsole()->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
        return false;
    }
    const uint8_t type = d[4];
    // A plain packet carries no number: its payload starts at 8, and nothing is recorded or
    // acknowledged.
    if (type == 0) {
        *payloadOffset = 8;
        return true;
    }
    if (type == 1 || type == 2) {
        if (size < kReliableHeaderBytes) return false;
        // Data and acknowledgements are both recorded, so both get acknowledged and both are
        // dropped when repeated.
        if (!RecordReceived(socketId, address, port, Net_GetU32(d + 8))) return false;
        if (type == 1) {
            *payloadOffset = kReliableHeaderBytes;
            return true;
        }
        // A datagram of 20 bytes carries two numbers, at 12 and 16; one that is no longer queued
        // is ignored.
        for (int64_t at = kReliableHeaderBytes; at + 4 <= size; at += 4) Acknowledge(Net_GetU32(d + at));
        return false;
    }
    DebugConsole()->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
    return false;
}

void Reliable_FlushDue() {
    // No clock reading without peers: a step that does no networking reads no time.
    if (g_Reliable.peers.empty()) return;
    const int64_t now = Timing_Time();
    for (auto it = g_Reliable.peers.begin(); it != g_Reliable.peers.end();) {
        // Flushing comes before the expiry check, since a peer is erased only with nothing
        // pending.
        if (now - it->lastFlush > kAckIntervalMicros && it->Pending() > 0) FlushAcks(*it);
        if (it->Pending() == 0 && now - it->lastHeard > kReliablePeerExpiryMicros) it = g_Reliable.peers.erase(it);
        else ++it;
    }
}

void Reliable_ResendDue() {
    auto& q = g_Reliable.resends;
    if (q.empty()) return;
    const int64_t now = Timing_Time();
    // Entries join at the back with the current time, so the front is the oldest and the loop can
    // stop at the first one not due.
    while (!q.empty() && now - q.front().lastSend > kResendIntervalMicros) {
        ResendEntry e = std::move(q.front());
        q.pop_front();
        // After 20 resends the packet waits one more interval and is then given up unsent.
        if (e.resends >= kReliableMaxResends) continue;
        // A failed send, for example when the socket is gone, drops the packet and the loop tries
        // the next; a successful one goes to the back and ends this call.
        if (SendRaw(e.socketId, e.host.c_str(), e.port, e.datagram) >= 0) {
            e.lastSend = now;
            ++e.resends;
            q.push_back(std::move(e));
            break;
        }
    }
}

void Reliable_ResetState() { g_Reliable = ReliableState{}; }
int Reliable_PeerCount() { return int(g_Reliable.peers.size()); }
int Reliable_PendingResends() { return int(g_Reliable.resends.size()); }
