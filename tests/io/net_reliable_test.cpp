// Reliable UDP through a loopback relay of the test that drops, duplicates, reorders and flips bits
// between two reliable sockets of the runner, on a clock the test moves.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/crc_base64.h"
#include "core/timing.h"
#include "io/async_events.h"
#include "io/buffer.h"
#include "io/io_lib_state.h"
#include "io/net_builtins.h"
#include "io/net_protocol.h"
#include "io/net_reliable.h"
#include "io/net_socket.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "platform/net/net_posix.h"
#include "platform/os/os_clock.h"
#include "runner/async_queue.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"
#include "support/values.h"

namespace {
using testsupport::Call;
using testsupport::Num;
using testsupport::Str;

// Drives two sockets, a and b, through a relay that the test empties and fills by hand, so it
// decides which datagram arrives, how often and in what order. SendFromA sends, Take collects what
// reached the relay, Forward hands bytes to a socket, and Step polls and dispatches, which gathers
// delivered payloads in this list. Time for the reliable layer comes from g_RelyNow, in
// microseconds, so resends, acknowledgements and expiry run without real waiting. The last tests
// call the packet check directly, without the relay.
std::vector<std::string> g_RelyPayloads;
void RelyPerform(int32_t subtype, int32_t map) {
    if (subtype != kNetworkingEvent) return;
    CDS_Map* m = DsMap_Lookup(map);
    RValue key;
    RValue_InitString(&key, "buffer");
    const DsMapEntry* e = m->Find(key);
    // The key is needed only for the search; the entry found belongs to the map and outlives it.
    RValue_ReleaseToUndefined(&key);
    if (IBuffer* b = e ? Buffer_Get(int32_t(e->value.val)) : nullptr)
        g_RelyPayloads.emplace_back(reinterpret_cast<const char*>(b->Data()), size_t(b->Size()));
}
bool RelyDestroyMap(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}
const AsyncDispatchHost kRelyHost = {DsMutex_Lock, DsMutex_Unlock, RelyPerform, RelyDestroyMap, Async_HttpProgress};

int64_t g_RelyNow = 0;
int64_t RelyNow(void*) { return g_RelyNow; }

struct Datagram {
    std::string bytes;
    int fromPort = 0;
};

class Reliable : public ::testing::Test {
protected:
    void SetUp() override {
        FileIO_ResetState();
        g_RelyPayloads.clear();
        g_RelyNow = 5000000;
        // From here the runner's timers see only the value the test sets; the short sleeps in Take
        // and Forward still use real time.
        Timing_SetClock({RelyNow, nullptr, nullptr});
        relay = Net_Socket(true);
        // Port 0 lets the system choose a free port, which is then read back for the senders.
        Net_Bind(relay, 0);
        relayPort = Net_LocalPort(relay);
        a = MakeSocket(true);
        b = MakeSocket(true);
    }
    void TearDown() override {
        Net_Close(relay);
        FileIO_ResetState();
        // Removes the test's clock so that later tests do not run on its frozen time.
        Timing_SetClock({});
    }
    int32_t MakeSocket(bool reliable) {
        const int32_t id = int32_t(Call(F_NetworkCreateSocketExt, {Num(1), Num(0)}).val);
        // This setting is the only difference between a reliable socket and the plain one used
        // further down.
        if (reliable) Call(F_NetworkSetConfig, {Num(2), Num(id)});
        return id;
    }
    int Port(int32_t id) { return Net_LocalPort(Network_Socket(id)->handle); }
    // A script's send of n bytes (value i at byte i) from a to the relay.
    int SendFromA(int n) {
        const int32_t buffer = Buffer_Create(n, eBuffer_Fixed, 1);
        for (int i = 0; i < n; ++i) Buffer_Get(buffer)->Data()[i] = uint8_t(i);
        const int r = int(Call(F_NetworkSendUdp, {Num(a), Str("127.0.0.1"), Num(relayPort), Num(buffer), Num(n)}).val);
        // The buffer goes away right after the send although resends follow seconds later, so the
        // reliable layer must hold its own copy of the packet.
        Buffer_Delete(buffer);
        return r;
    }
    // The datagrams waiting at the relay (bounded wait for the first when one is expected).
    std::vector<Datagram> Take(bool expectOne = true) {
        std::vector<Datagram> out;
        if (expectOne) {
            // Waits at most about one second, 2000 times 500 microseconds, so a lost datagram
            // fails the test instead of hanging it.
            for (int i = 0; i < 2000 && Net_Pending(relay) == 0; ++i) OS_SleepMicros(500);
        }
        while (Net_Pending(relay) > 0) {
            // Larger than the biggest UDP datagram, so nothing read here is cut short.
            std::string s(70000, '\0');
            NetAddress from;
            const long n = Net_RecvFrom(relay, s.data(), s.size(), &from);
            if (n <= 0) break;
            s.resize(size_t(n));
            out.push_back({s, from.port});
        }
        return out;
    }
    // The receiver sees the relay as the sender, so its acknowledgements come back to the relay.
    // The wait ends as soon as something is pending at the target; when an earlier datagram still
    // waits there, it ends at once.
    void Forward(const std::string& bytes, int32_t to) {
        NetAddress dest;
        Net_Resolve("127.0.0.1", &dest);
        dest.port = uint16_t(Port(to));
        ASSERT_EQ(Net_SendTo(relay, bytes.data(), bytes.size(), dest), long(bytes.size()));
        for (int i = 0; i < 2000 && Net_Pending(Network_Socket(to)->handle) == 0; ++i) OS_SleepMicros(500);
    }
    std::vector<std::string> Step() {
        // Cleared first, so the result holds only what this step delivered.
        g_RelyPayloads.clear();
        Network_Poll();
        AsyncQueue_Dispatch(kRelyHost);
        return g_RelyPayloads;
    }
    // Layout of a data packet: the CRC in bytes 0 to 3, the type in byte 4, the sequence number
    // from byte 8 and the payload from byte 12.
    static uint8_t Type(const std::string& d) { return uint8_t(d[4]); }
    static uint32_t Word(const std::string& d, size_t at) { return Net_GetU32(reinterpret_cast<const uint8_t*>(d.data()) + at); }

    int relay = -1, relayPort = 0;
    int32_t a = -1, b = -1;
};

TEST_F(Reliable, DataPacketCarriesItsCrcAndArrivesOnceDespiteFlipsDuplicatesAndReordering) {
    EXPECT_EQ(SendFromA(100), 100);
    auto wire = Take();
    ASSERT_EQ(wire.size(), 1u);
    const std::string packet = wire[0].bytes;
    // 100 bytes of payload after a header of 12.
    ASSERT_EQ(packet.size(), 112u);
    // The CRC covers what follows it: 112 - 4 = 108 bytes.
    EXPECT_EQ(Word(packet, 0), CRC32_Buffer(packet.data() + 4, 108));
    EXPECT_EQ(Type(packet), 1);
    const uint32_t sequence = Word(packet, 8);

    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    std::string flipped = packet;
    // One changed bit in the payload. The damaged copy must not count as received, or the intact
    // packet sent next would be dropped as a duplicate.
    flipped[50] = char(flipped[50] ^ 0x10);
    Forward(flipped, b);
    EXPECT_TRUE(Step().empty());
    EXPECT_NE(debug.Text().find("RELY: crc on incoming packet from 127.0.0.1:" + std::to_string(relayPort) +
                                " does not match, discarding!\n"),
              std::string::npos);

    Forward(packet, b);
    Forward(packet, b);
    const auto delivered = Step();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], packet.substr(12));
    EXPECT_NE(debug.Text().find("Already received packet " + std::to_string(sequence) + " from 127.0.0.1:" +
                                std::to_string(relayPort) + "\n"),
              std::string::npos);

    // Two packets forwarded in reverse order both arrive.
    EXPECT_EQ(SendFromA(3), 3);
    EXPECT_EQ(SendFromA(4), 4);
    wire = Take();
    // The first call may return before the second datagram has arrived, so it waits once more.
    if (wire.size() < 2) {
        for (const Datagram& d : Take()) wire.push_back(d);
    }
    ASSERT_EQ(wire.size(), 2u);
    Forward(wire[1].bytes, b);
    Forward(wire[0].bytes, b);
    // Payloads come out in order of arrival, not of sequence number. The lengths are given because
    // the bytes start with a zero.
    EXPECT_EQ(Step(), (std::vector<std::string>{std::string("\0\1\2\3", 4), std::string("\0\1\2", 3)}));
}

TEST_F(Reliable, UnacknowledgedPacketsAreResentOnePerStepEveryThreeSecondsUpToTheLimit) {
    SendFromA(10);
    SendFromA(20);
    EXPECT_EQ(Take().size() + Take(false).size(), 2u);
    // 2.9 seconds is short of the three-second interval; the 0.2 added below makes 3.1 and both
    // packets are due.
    g_RelyNow += 2900000;
    Step();
    EXPECT_TRUE(Take(false).empty());
    g_RelyNow += 200000;
    Step();
    auto resent = Take();
    ASSERT_EQ(resent.size(), 1u);
    // The older packet goes first: 10 + 12 = 22 bytes, then 20 + 12 = 32 in the next step.
    EXPECT_EQ(resent[0].bytes.size(), 22u);
    Step();
    resent = Take();
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0].bytes.size(), 32u);
    // Both were just resent, so their intervals have started again and a third step sends nothing.
    Step();
    EXPECT_TRUE(Take(false).empty());
    // Nothing was forwarded, so no acknowledgement came and both are still held.
    EXPECT_EQ(Reliable_PendingResends(), 2);
    // Resends stop after the limit.
    for (int i = 0; i < 2 * kReliableMaxResends + 4; ++i) {
        g_RelyNow += 3100000;
        Step();
        Step();
    }
    Take(false);
    EXPECT_EQ(Reliable_PendingResends(), 0);
}

TEST_F(Reliable, PeersAcknowledgeEachOthersAcknowledgementsAboutOnceASecond) {
    SendFromA(8);
    int acksToA = 0, acksToB = 0;
    for (const Datagram& d : Take()) Forward(d.bytes, b);
    EXPECT_EQ(Step().size(), 1u);
    // Ten simulated seconds in steps of 100 ms; the relay carries everything across.
    for (int i = 0; i < 100; ++i) {
        g_RelyNow += 100000;
        Step();
        for (const Datagram& d : Take(false)) {
            const bool fromA = d.fromPort == Port(a);
            // Type 2 is an acknowledgement; one sent by a is meant for b.
            if (Type(d.bytes) == 2) ++(fromA ? acksToB : acksToA);
            Forward(d.bytes, fromA ? b : a);
        }
    }
    // Each side acknowledges what it heard at most once a second, and keeps doing so.
    EXPECT_GE(acksToA, 4);
    EXPECT_LE(acksToA, 10);
    EXPECT_GE(acksToB, 4);
    EXPECT_LE(acksToB, 10);
    // Acknowledgements have been crossing for ten seconds, and the packets held for resending must
    // not pile up with them.
    EXPECT_LE(Reliable_PendingResends(), 2);
}

TEST_F(Reliable, ShortAndMalformedDatagramsAreDroppedAndPlainSocketsDeliverWhole) {
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    Forward("tiny", b);
    std::string headerless(10, '\0');
    // Type 1 with a correct CRC but only 10 bytes, so it is the missing part of the 12-byte header
    // that gets it dropped.
    headerless[4] = 1;
    const uint32_t crc = CRC32_Buffer(headerless.data() + 4, 6);
    // The CRC is stored with its lowest byte first.
    for (int i = 0; i < 4; ++i) headerless[size_t(i)] = char(crc >> (8 * i));
    Forward(headerless, b);
    std::string unknown(12, '\0');
    // Complete header and correct CRC, so only the type can be the reason for the drop.
    unknown[4] = 9;
    const uint32_t crc2 = CRC32_Buffer(unknown.data() + 4, 8);
    for (int i = 0; i < 4; ++i) unknown[size_t(i)] = char(crc2 >> (8 * i));
    Forward(unknown, b);
    EXPECT_TRUE(Step().empty());
    EXPECT_NE(debug.Text().find("(unknown type).  discarding!"), std::string::npos);

    const int32_t plain = MakeSocket(false);
    SendFromA(5);
    const auto wire = Take();
    ASSERT_EQ(wire.size(), 1u);
    Forward(wire[0].bytes, plain);
    const auto got = Step();
    ASSERT_EQ(got.size(), 1u);
    // A plain socket does not interpret the header, so the script gets 5 + 12 = 17 bytes.
    EXPECT_EQ(got[0], wire[0].bytes);
}

TEST_F(Reliable, PeerRecordsAreCappedAndExpire) {
    // Numbers from many senders, checked as a reliable socket would (the socket id names no socket, so
    // acknowledgements go nowhere).
    for (int p = 0; p < kReliableMaxPeers + 40; ++p) {
        std::string d(12, '\0');
        d[4] = 1;
        // The same sequence number from each port is accepted, since what was received is tracked
        // per sender.
        d[8] = 1;
        const uint32_t crc = CRC32_Buffer(d.data() + 4, 8);
        for (int i = 0; i < 4; ++i) d[size_t(i)] = char(crc >> (8 * i));
        int64_t offset = 0;
        // A header with no payload still counts as a valid packet.
        EXPECT_TRUE(Reliable_CheckIncoming(900, reinterpret_cast<const uint8_t*>(d.data()), 12, "10.0.0.1", 1000 + p, &offset));
    }
    // The 40 senders beyond the cap had their packets accepted, yet the number of records stays at
    // the cap.
    EXPECT_EQ(Reliable_PeerCount(), kReliableMaxPeers);
    // After half the expiry time the records remain; with the full period added below, 1.5 periods
    // have passed and they are gone.
    g_RelyNow += kReliablePeerExpiryMicros / 2;
    Reliable_FlushDue();  // acknowledges everything pending
    EXPECT_EQ(Reliable_PeerCount(), kReliableMaxPeers);
    g_RelyNow += kReliablePeerExpiryMicros;
    Reliable_FlushDue();
    EXPECT_EQ(Reliable_PeerCount(), 0);
}

// Random and truncated datagrams never crash the check, whatever their header claims.
TEST_F(Reliable, RandomAndTruncatedDatagramsAreCheckedSafely) {
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    // A fixed seed, so a failure comes back with the same datagram.
    std::mt19937 rng(7);
    std::vector<uint8_t> d;
    for (int n = 0; n < 100000; ++n) {
        d.resize(rng() % 40);
        for (uint8_t& byte : d) byte = uint8_t(rng());
        if (d.size() >= 8) {
            d[4] = uint8_t(rng() % 4);
            // Random bytes would almost never match their CRC, so about half get a correct one and
            // reach the checks behind it.
            if (rng() % 2) Net_PutU32(d.data(), CRC32_Buffer(d.data() + 4, int64_t(d.size()) - 4));
        }
        // Starts out of range, so accepting a datagram without setting the offset fails the
        // checks.
        int64_t offset = -1;
        if (Reliable_CheckIncoming(901, d.data(), int64_t(d.size()), "10.0.0.2", 7, &offset)) {
            ASSERT_GE(offset, 8);
            // An offset equal to the size means an empty payload; a larger one would make the
            // payload length negative.
            ASSERT_LE(offset, int64_t(d.size()));
        }
    }
    EXPECT_LE(Reliable_PeerCount(), kReliableMaxPeers);
}
}  // namespace
