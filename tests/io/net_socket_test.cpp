// Sockets, framing and servers over loopback: a test peer on the platform's sockets writes chosen pieces
// and the per-step poll must cut them into the messages scripts receive; servers accept, refuse, log in
// and notice disconnection; the built-ins' reports and results. Events are read from the asynchronous
// queue as the engine's phase would perform them.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/timing.h"
#include "io/async_events.h"
#include "io/buffer.h"
#include "io/io_lib_state.h"
#include "io/net_builtins.h"
#include "io/net_protocol.h"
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

struct NetEvent {
    std::map<std::string, std::string> v;
    std::string bytes;  // the data event's buffer, read while the event runs
    double Num(const char* key) const { return v.count(key) ? std::stod(v.at(key)) : -999; }
};
std::vector<NetEvent> g_Events;

void Perform(int32_t subtype, int32_t map) {
    if (subtype != kNetworkingEvent) return;
    NetEvent e;
    DsMap_Lookup(map)->ForEach([&](const DsMapEntry& entry) {
        const std::string key = RValue_GetText(&entry.key);
        if ((entry.value.kind & KIND_MASK) == VALUE_REAL) e.v[key] = std::to_string(entry.value.val);
        else e.v[key] = RValue_GetText(&entry.value) ? RValue_GetText(&entry.value) : "";
    });
    if (IBuffer* b = Buffer_Get(int32_t(e.Num("buffer"))); b && e.v.count("buffer"))
        e.bytes.assign(reinterpret_cast<const char*>(b->Data()), size_t(b->Size()));
    g_Events.push_back(e);
}
bool DestroyMap(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}
const AsyncDispatchHost kHost = {DsMutex_Lock, DsMutex_Unlock, Perform, DestroyMap, Async_HttpProgress};

int64_t g_Now = 0;
int64_t TestNow(void*) { return g_Now; }

std::string Frame(const std::string& payload, uint32_t headerSize = kNetDataHeaderSize, int64_t announced = -1) {
    uint8_t h[12];
    Net_PutU32(h, kNetDataMark);
    Net_PutU32(h + 4, headerSize);
    Net_PutU32(h + 8, announced < 0 ? uint32_t(payload.size()) : uint32_t(announced));
    return std::string(reinterpret_cast<char*>(h), 12) + payload;
}

// Waits (bounded) until the handle holds at least n readable bytes.
bool WaitPending(int fd, int n) {
    for (int i = 0; i < 2000; ++i) {
        if (Net_Pending(fd) >= n) return true;
        OS_SleepMicros(1000);
    }
    return false;
}

void SendAll(int fd, const std::string& bytes) { ASSERT_EQ(Net_Send(fd, bytes.data(), bytes.size()), long(bytes.size())); }

std::string RecvN(int fd, int n) {
    if (!WaitPending(fd, n)) return "";
    std::string s(size_t(n), '\0');
    return Net_Recv(fd, s.data(), s.size()) == n ? s : "";
}

// A listening handle of the test on a free port.
struct Listener {
    int fd = Net_Socket(false);
    int port = 0;
    Listener() {
        Net_Bind(fd, 0);
        Net_Listen(fd, 8);
        port = Net_LocalPort(fd);
    }
    ~Listener() { Net_Close(fd); }
    int Accept() {
        NetAddress peer;
        return Net_Accept(fd, &peer);
    }
};

// A client of the test connected to a port (blocking connect on loopback).
int Dial(int port) {
    const int fd = Net_Socket(false);
    NetAddress to;
    Net_Resolve("127.0.0.1", &to);
    to.port = uint16_t(port);
    Net_Connect(fd, to);
    return fd;
}

std::string LoginWords() {
    uint8_t w[16];
    Net_PutU32(w, kNetLoginA);
    Net_PutU32(w + 4, kNetLoginB);
    Net_PutU32(w + 8, 16);
    return std::string(reinterpret_cast<char*>(w), 16);
}
std::string ReplyWords() {
    uint8_t w[12];
    Net_PutU32(w, kNetReplyA);
    Net_PutU32(w + 4, kNetReplyB);
    Net_PutU32(w + 8, 12);
    return std::string(reinterpret_cast<char*>(w), 12);
}

class Net : public ::testing::Test {
protected:
    void SetUp() override {
        FileIO_ResetState();
        g_Events.clear();
        g_Now = 1000000;
        Timing_SetClock({TestNow, nullptr, nullptr});
    }
    void TearDown() override {
        FileIO_ResetState();
        Timing_SetClock({});
    }
    std::vector<NetEvent> Step() {
        g_Events.clear();
        Network_Poll();
        AsyncQueue_Dispatch(kHost);
        return g_Events;
    }
    int32_t Real(BuiltinHandler h, std::vector<RValue> args) { return int32_t(Call(h, std::move(args)).val); }
    // A script's TCP socket connected (raw, blocking) to the test's listener; the test's end in *peer.
    int32_t ConnectedSocket(Listener& l, int* peer) {
        const int32_t id = Real(F_NetworkCreateSocket, {Num(0)});
        EXPECT_EQ(Real(F_NetworkConnectRaw, {Num(id), Str("127.0.0.1"), Num(l.port)}), 0);
        *peer = l.Accept();
        return id;
    }
    int32_t Server(int kind, int maxClients, bool raw, int* port) {
        const int32_t id = Real(raw ? F_NetworkCreateServerRaw : F_NetworkCreateServer, {Num(kind), Num(0), Num(maxClients)});
        *port = id >= 0 ? Net_LocalPort(Network_Socket(id)->handle) : 0;
        return id;
    }
};

TEST_F(Net, StreamReaderCutsWhatThePeerWritesIntoMessages) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;  // written one poll apart
        std::vector<std::string> messages;  // what the polls deliver, in order
    };
    const std::string big(300, 'x'), huge(70000, 'h');
    // Eleven messages of 6,553 bytes with their headers: ten fill a 64 KiB read but 6 bytes, so a
    // read of everything there ends inside the last one's header.
    std::string many;
    std::vector<std::string> manyMessages;
    for (int i = 0; i < 11; ++i) {
        manyMessages.push_back(std::string(6541, char('a' + i)));
        many += Frame(manyMessages.back());
    }
    const Case cases[] = {
        {"a message longer than a read's window comes whole", {Frame(huge)}, {huge}},
        {"messages past a read's window, one header cut by it", {many}, manyMessages},
        {"an empty message is an empty buffer", {Frame("")}, {""}},
        {"two messages in one poll", {Frame("one") + Frame("second")}, {"one", "second"}},
        {"a split message is handed over once", {Frame(big).substr(0, 100), Frame(big).substr(100)}, {big}},
        {"fewer than 12 bytes are unframed data", {"short"}, {"short"}},
        {"a header cut after its first 5 bytes waits for its rest", {Frame("abc").substr(0, 5), Frame("abc").substr(5)}, {"abc"}},
        {"a wrong header size is unframed data", {Frame("abcd", 13)}, {Frame("abcd", 13)}},
        {"unframed bytes stay whole", {"plain text without a header"}, {"plain text without a header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener l;
        int peer = -1;
        const int32_t id = ConnectedSocket(l, &peer);
        std::vector<std::string> got;
        for (const std::string& piece : c.pieces) {
            SendAll(peer, piece);
            ASSERT_TRUE(WaitPending(Network_Socket(id)->handle, 1));
            for (const NetEvent& e : Step()) {
                EXPECT_EQ(e.Num("type"), 3);
                EXPECT_EQ(e.Num("id"), id);
                EXPECT_EQ(e.v.at("ip"), "127.0.0.1");
                EXPECT_EQ(e.Num("size"), double(e.bytes.size()));
                got.push_back(e.bytes);
            }
        }
        // What the system had not yet passed on when the last piece's poll ran comes with later polls.
        for (int i = 0; i < 500 && got.size() < c.messages.size(); ++i) {
            OS_SleepMicros(1000);
            for (const NetEvent& e : Step()) got.push_back(e.bytes);
        }
        EXPECT_EQ(got, c.messages);
        Net_Close(peer);
        Call(F_NetworkDestroy, {Num(id)});
    }
}

TEST_F(Net, DataEventBufferIsGoneAfterTheEvent) {
    Listener l;
    int peer = -1;
    const int32_t id = ConnectedSocket(l, &peer);
    SendAll(peer, Frame("payload"));
    ASSERT_TRUE(WaitPending(Network_Socket(id)->handle, 19));
    const auto events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, "payload");
    EXPECT_EQ(Buffer_Get(int32_t(events[0].Num("buffer"))), nullptr);
    Net_Close(peer);
}

TEST_F(Net, AnnouncedSizeAboveTheLimitClosesTheConnection) {
    Listener l;
    int peer = -1;
    const int32_t id = ConnectedSocket(l, &peer);
    SendAll(peer, Frame("tiny", kNetDataHeaderSize, kNetMaxMessage + 1));
    ASSERT_TRUE(WaitPending(Network_Socket(id)->handle, 16));
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    EXPECT_TRUE(Step().empty());
    EXPECT_EQ(Network_Socket(id)->handle, -1);
    EXPECT_NE(debug.Text().find("refused, connection closed"), std::string::npos);
    // The receive buffer never grew towards the announced size.
    EXPECT_LT(Network_Socket(id)->receive.size(), size_t(1) << 20);
    Net_Close(peer);
}

TEST_F(Net, DatagramWithADataHeaderIsTrustedOnlyUpToItsBytes) {
    const int32_t rx = Real(F_NetworkCreateSocketExt, {Num(1), Num(0)});
    ASSERT_GE(rx, 0);
    const int port = Net_LocalPort(Network_Socket(rx)->handle);
    const int tx = Net_Socket(true);
    NetAddress to;
    Net_Resolve("127.0.0.1", &to);
    to.port = uint16_t(port);
    const std::string lying = Frame("four", kNetDataHeaderSize, 100000);
    ASSERT_EQ(Net_SendTo(tx, lying.data(), lying.size(), to), long(lying.size()));
    ASSERT_TRUE(WaitPending(Network_Socket(rx)->handle, 1));
    const auto events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, "four");
    EXPECT_EQ(events[0].Num("port"), Net_LocalPort(tx));
    Net_Close(tx);
}

TEST_F(Net, BroadcastReachesASocketBoundToThePortAndUdpSendsReturnWhatWentOut) {
    NetAddress loopbackBroadcast;
    Net_Resolve("127.255.255.255", &loopbackBroadcast);
    Net_SetBroadcastAddress(loopbackBroadcast);
    const int32_t rx = Real(F_NetworkCreateSocketExt, {Num(1), Num(0)});
    const int port = Net_LocalPort(Network_Socket(rx)->handle);
    const int32_t tx = Real(F_NetworkCreateSocket, {Num(1)});
    const int32_t buffer = Buffer_Create(6, eBuffer_Fixed, 1);
    std::memcpy(Buffer_Get(buffer)->Data(), "beacon", 6);
    EXPECT_EQ(Real(F_NetworkSendBroadcast, {Num(tx), Num(port), Num(buffer), Num(6)}), 6);
    EXPECT_EQ(Real(F_NetworkSendUdp, {Num(tx), Str("127.0.0.1"), Num(port), Num(buffer), Num(6)}), 18);
    EXPECT_EQ(Real(F_NetworkSendUdpRaw, {Num(tx), Str("127.0.0.1"), Num(port), Num(buffer), Num(99)}), 6);
    EXPECT_EQ(Real(F_NetworkSendUdp, {Num(tx), Str("no.such.host.invalid"), Num(port), Num(buffer), Num(6)}), -1);
    std::vector<std::string> got;
    for (int i = 0; i < 200 && got.size() < 3; ++i) {
        for (const NetEvent& e : Step()) got.push_back(e.bytes);
        OS_SleepMicros(1000);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"beacon", "beacon", "beacon"}));
    Net_SetBroadcastAddress(NetAddress{{255, 255, 255, 255}, 0});
}

TEST_F(Net, ServerLogsClientsInRefusesBeyondItsMaximumAndReportsDisconnects) {
    int port = 0;
    const int32_t server = Server(0, 2, false, &port);
    ASSERT_GE(server, 0);
    int peers[3];
    for (int& p : peers) p = Dial(port);
    for (int i = 0; i < 3 && Network_Server(server)->clientCount < 2; ++i) Step();
    Step();
    EXPECT_EQ(RecvN(peers[0], kNetGreetingBytes), std::string(kNetGreeting, kNetGreetingBytes));
    EXPECT_EQ(RecvN(peers[1], kNetGreetingBytes), std::string(kNetGreeting, kNetGreetingBytes));
    EXPECT_EQ(RecvN(peers[2], kNetRefusalBytes), std::string(kNetRefusal, kNetRefusalBytes));
    EXPECT_EQ(Network_Server(server)->clientCount, 2);

    // No login, no connect event; a login gets the reply and the connect event.
    EXPECT_TRUE(Step().empty());
    SendAll(peers[0], LoginWords());
    std::vector<NetEvent> events;
    for (int i = 0; i < 200 && events.empty(); ++i) {
        OS_SleepMicros(1000);
        events = Step();
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(RecvN(peers[0], kNetReplyBytes), ReplyWords());
    const NetEvent connect = events[0];
    EXPECT_EQ(connect.Num("type"), 1);
    EXPECT_EQ(connect.Num("id"), server);
    EXPECT_EQ(connect.Num("port"), port);
    EXPECT_EQ(connect.v.at("ip"), "127.0.0.1");
    const int32_t client = int32_t(connect.Num("socket"));
    EXPECT_TRUE(Network_InUse(client));

    // Closing it: a disconnect event with the same ids, ports and address.
    Net_Close(peers[0]);
    events.clear();
    for (int i = 0; i < 200 && events.empty(); ++i) {
        OS_SleepMicros(1000);
        events = Step();
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Num("type"), 2);
    for (const char* key : {"id", "socket", "port", "other_port", "ip"}) EXPECT_EQ(events[0].v.at(key), connect.v.at(key)) << key;
    EXPECT_FALSE(Network_InUse(client));
    EXPECT_EQ(Network_Server(server)->clientCount, 1);

    // The one that never logged in goes without events.
    Net_Close(peers[1]);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(Step().empty());
    Net_Close(peers[2]);
}

TEST_F(Net, RawServerDeliversLoginWordsAsData) {
    int port = 0;
    const int32_t server = Server(0, 4, true, &port);
    const int peer = Dial(port);
    std::vector<NetEvent> events;
    for (int i = 0; i < 200 && events.empty(); ++i) events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Num("type"), 1);
    SendAll(peer, LoginWords());
    events.clear();
    for (int i = 0; i < 200 && events.empty(); ++i) {
        OS_SleepMicros(1000);
        events = Step();
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Num("type"), 3);
    EXPECT_EQ(events[0].bytes, LoginWords());
    EXPECT_EQ(Net_Pending(peer), 0);  // no reply
    // Destroying the server keeps its client's id valid.
    const int32_t client = int32_t(events[0].Num("id"));
    Call(F_NetworkDestroy, {Num(server)});
    EXPECT_TRUE(Network_InUse(client));
    Net_Close(peer);
}

// The non-blocking client handshake against a test peer acting as the server.
TEST_F(Net, NonBlockingHandshakeOutcomes) {
    Call(F_NetworkSetConfig, {Num(1), Num(1)});
    Call(F_NetworkSetConfig, {Num(0), Num(200)});
    struct Case {
        const char* name;
        std::string greeting;
        bool reply;
        std::string after;  // written with the reply
        double succeeded;
    };
    const std::string greeting(kNetGreeting, kNetGreetingBytes);
    const Case cases[] = {
        {"good greeting and reply", greeting, true, "", 1},
        {"a message right after the reply comes through the poll", greeting, true, Frame("late"), 1},
        {"more than 18 bytes before the client reads", greeting + "xx", false, "", 0},
        {"a wrong greeting", std::string(kNetGreetingBytes, 'q'), false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener l;
        const int32_t id = Real(F_NetworkCreateSocket, {Num(0)});
        EXPECT_EQ(Real(F_NetworkConnect, {Num(id), Str("127.0.0.1"), Num(l.port)}), 0);
        const int peer = l.Accept();
        SendAll(peer, c.greeting);
        std::vector<NetEvent> events;
        for (int i = 0; i < 300 && events.empty(); ++i) {
            events = Step();
            if (c.reply && Net_Pending(peer) >= kNetLoginBytes) {
                EXPECT_EQ(RecvN(peer, kNetLoginBytes), LoginWords());
                SendAll(peer, ReplyWords() + c.after);
            }
            OS_SleepMicros(1000);
        }
        // The message that followed the reply is read by the same step's poll, after the handshake.
        ASSERT_EQ(events.size(), c.after.empty() ? 1u : 2u);
        EXPECT_EQ(events[0].Num("type"), 4);
        EXPECT_EQ(events[0].Num("socket"), id);
        EXPECT_EQ(events[0].Num("succeeded"), c.succeeded);
        if (!c.after.empty()) {
            EXPECT_EQ(events[1].bytes, "late");
        }
        Net_Close(peer);
        Call(F_NetworkDestroy, {Num(id)});
    }
}

TEST_F(Net, NonBlockingConnectSucceedsAtOnceOrFailsOnlyAfterTheTimeOut) {
    Call(F_NetworkSetConfig, {Num(1), Num(1)});
    Call(F_NetworkSetConfig, {Num(0), Num(500)});
    {
        Listener l;
        const int32_t id = Real(F_NetworkCreateSocket, {Num(0)});
        EXPECT_EQ(Real(F_NetworkConnectRaw, {Num(id), Str("127.0.0.1"), Num(l.port)}), 0);
        std::vector<NetEvent> events;
        for (int i = 0; i < 200 && events.empty(); ++i) events = Step();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Num("type"), 4);
        EXPECT_EQ(events[0].Num("succeeded"), 1);
    }
    // A port where nothing listens: silent until the connect time-out has passed on the game clock.
    int closedPort = 0;
    {
        Listener gone;
        closedPort = gone.port;
    }
    const int32_t id = Real(F_NetworkCreateSocket, {Num(0)});
    EXPECT_EQ(Real(F_NetworkConnectRaw, {Num(id), Str("127.0.0.1"), Num(closedPort)}), 0);
    for (int i = 0; i < 5; ++i) {
        g_Now += 100000;
        EXPECT_TRUE(Step().empty());
    }
    g_Now += 100001;
    const auto events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Num("succeeded"), 0);
    EXPECT_EQ(Network_Socket(id)->handle, -1);
}

TEST_F(Net, BlockingConnectWithHandshakeToAServerOfTheSameRunner) {
    int port = 0;
    const int32_t server = Server(0, 1, false, &port);
    const int32_t client = Real(F_NetworkCreateSocket, {Num(0)});
    EXPECT_EQ(Real(F_NetworkConnect, {Num(client), Str("localhost"), Num(port)}), 0);
    const int32_t buffer = Buffer_Create(8, eBuffer_Fixed, 1);
    // Sends never read past the buffer: a larger size is cut to it.
    EXPECT_EQ(Real(F_NetworkSendPacket, {Num(client), Num(buffer), Num(1000)}), 8 + 12);
    EXPECT_EQ(Real(F_NetworkSendRaw, {Num(client), Num(buffer), Num(3)}), 3);
    EXPECT_EQ(Real(F_NetworkSendPacket, {Num(client), Num(buffer + 1), Num(3)}), -1);
    std::vector<NetEvent> all;
    for (int i = 0; i < 200 && all.size() < 3; ++i) {
        for (const NetEvent& e : Step()) all.push_back(e);
        OS_SleepMicros(1000);
    }
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Num("type"), 1);
    EXPECT_EQ(all[0].Num("id"), server);
    EXPECT_EQ(all[1].bytes, std::string(8, '\0'));
    EXPECT_EQ(all[2].bytes, std::string(3, '\0'));
}

TEST_F(Net, BuiltInReportsAndLimits) {
    testsupport::ErrorsReturn errors;
    struct Case {
        const char* name;
        BuiltinHandler h;
        std::vector<double> args;
        double result;
        const char* message;  // null: no report
    };
    const Case cases[] = {
        {"server maximum 1,015", F_NetworkCreateServer, {0, 0, 1015}, -1,
         "Maximum number of clients for server must be less than 1014 on this platform"},
        {"server maximum 0", F_NetworkCreateServer, {0, 0, 0}, -1, "Maximum number of clients for server cannot be less than 1"},
        {"unknown option", F_NetworkSetConfig, {7, 0}, -1, "network_set_config : unknown parameter"},
        {"send on a free id", F_NetworkSendRaw, {900, 0, 1}, -1, nullptr},
        {"timeout on a free id", F_NetworkSetTimeout, {900, 10, 10}, 0, nullptr},
        {"connect on a negative id", F_NetworkConnectRaw, {-1, 0, 1}, 0, "Illegal socket index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.Clear();
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        if (c.h == F_NetworkConnectRaw) args[1] = Str("127.0.0.1");
        EXPECT_EQ(Call(c.h, args).val, c.result);
        if (c.message) EXPECT_NE(errors.Last().find(c.message), std::string::npos) << errors.Last();
        else EXPECT_EQ(errors.Last(), "");
    }
    int port = 0;
    EXPECT_GE(Server(0, kNetMaxServerClients, false, &port), 0);
    RValue resolved = Call(F_NetworkResolve, {Str("localhost")});
    EXPECT_STREQ(RValue_GetText(&resolved), "127.0.0.1");
    RValue unresolved = Call(F_NetworkResolve, {Str("no.such.host.invalid")});
    EXPECT_STREQ(RValue_GetText(&unresolved), "");
    RValue_ReleaseToUndefined(&resolved);
    RValue_ReleaseToUndefined(&unresolved);
}
// 10^5 packets, whole, cut short, with wrong header sizes or random bytes, written into one connection in
// pieces of up to 64 KiB: the reader never hands over more than came and keeps the connection.
TEST_F(Net, RandomAndTruncatedPacketsThroughTheStreamReader) {
    std::mt19937 rng(11);
    std::string stream;
    for (int n = 0; n < 100000; ++n) {
        const std::string payload(rng() % 24, char(rng()));
        switch (rng() % 4) {
        case 0: stream += Frame(payload); break;
        case 1: stream += Frame(payload, kNetDataHeaderSize, int64_t(payload.size() + rng() % 40)); break;
        case 2: stream += Frame(payload, uint32_t(rng() % 32)).substr(0, rng() % 16); break;
        default: stream += payload;
        }
    }
    Listener l;
    int peer = -1;
    const int32_t id = ConnectedSocket(l, &peer);
    size_t delivered = 0;
    for (size_t at = 0; at < stream.size();) {
        const size_t n = std::min<size_t>(stream.size() - at, 1 + rng() % 65536);
        SendAll(peer, stream.substr(at, n));
        at += n;
        ASSERT_TRUE(WaitPending(Network_Socket(id)->handle, 1));
        for (const NetEvent& e : Step()) delivered += e.bytes.size();
    }
    for (int i = 0; i < 200 && Net_Pending(Network_Socket(id)->handle) > 0; ++i)
        for (const NetEvent& e : Step()) delivered += e.bytes.size();
    EXPECT_GT(delivered, 0u);
    EXPECT_LE(delivered, stream.size());
    ASSERT_NE(Network_Socket(id), nullptr);
    Net_Close(peer);
    Call(F_NetworkDestroy, {Num(id)});
}
// A message of `size` bytes in all (header included) whose payload starts with its number.
std::string Numbered(uint32_t n, size_t size = 112) {
    std::string payload(size - kNetHeaderBytes, char('a' + n % 26));
    Net_PutU32(reinterpret_cast<uint8_t*>(payload.data()), n);
    return Frame(payload);
}
uint32_t NumberOf(const std::string& bytes) {
    return bytes.size() >= 4 ? Net_GetU32(reinterpret_cast<const uint8_t*>(bytes.data())) : ~0u;
}

// Writes every byte of `bytes` on a blocking handle, short writes included.
bool WriteWhole(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const long n = Net_Send(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) return false;
        at += size_t(n);
    }
    return true;
}

// A peer that keeps sending: one poll takes at most its share of messages from a socket and leaves the
// rest, in order, for the next. 100,000 framed 100-byte messages are written to a script's TCP socket and
// to a raw server's client while the polls run; the first poll comes once more than a share is waiting.
TEST_F(Net, APollTakesAtMostItsShareOfAStreamAndTheRestComesInOrder) {
    constexpr uint32_t kCount = 100000;
    std::string flood;
    for (uint32_t n = 0; n < kCount; ++n) flood += Numbered(n);
    for (const bool serverSide : {false, true}) {
        SCOPED_TRACE(serverSide ? "a raw server's client" : "a script's socket");
        Listener l;
        int peer = -1, port = 0;
        int32_t id = -1, server = -1;
        if (serverSide) {
            server = Server(0, 4, true, &port);
            peer = Dial(port);
            for (int i = 0; i < 200 && id < 0; ++i)
                for (const NetEvent& e : Step()) id = int32_t(e.Num("socket"));
        } else {
            id = ConnectedSocket(l, &peer);
        }
        ASSERT_GE(id, 0);
        const int handle = Network_Socket(id)->handle;
        // Room in the system for more than one share, so that one poll could take more than its own.
        const int room = 4 << 20;
        setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        std::thread sender([&] { WriteWhole(peer, flood); });
        const int share = kNetStepMessages * 112;
        EXPECT_TRUE(WaitPending(handle, share + 112)) << Net_Pending(handle);
        g_Events.clear();
        Network_Poll();
        AsyncQueue_Dispatch(kHost);
        EXPECT_EQ(g_Events.size(), size_t(kNetStepMessages));
        EXPECT_GT(Net_Pending(handle), 0);
        uint32_t next = 0, outOfOrder = 0;
        for (const NetEvent& e : g_Events) outOfOrder += NumberOf(e.bytes) != next++;
        size_t largest = 0;
        for (int i = 0; i < 100000 && next < kCount; ++i) {
            const std::vector<NetEvent> events = Step();
            largest = std::max(largest, events.size());
            for (const NetEvent& e : events) outOfOrder += NumberOf(e.bytes) != next++ || e.bytes.size() != 100;
            if (events.empty()) OS_SleepMicros(200);
        }
        sender.join();
        EXPECT_EQ(next, kCount);
        EXPECT_EQ(outOfOrder, 0u);
        EXPECT_LE(largest, size_t(kNetStepMessages));
        Net_Close(peer);
        Call(F_NetworkDestroy, {Num(id)});
        if (server >= 0) Call(F_NetworkDestroy, {Num(server)});
    }
}

// Datagrams sent without pause while a poll runs: the poll takes at most its share and returns; what it
// takes comes in the order sent.
TEST_F(Net, APollTakesAtMostItsShareOfDatagramsFromAPeerThatKeepsSending) {
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "a UDP server" : "a UDP socket");
        int port = 0;
        int32_t id = -1;
        if (server) {
            id = Server(1, 4, false, &port);
        } else {
            id = Real(F_NetworkCreateSocketExt, {Num(1), Num(0)});
            port = Net_LocalPort(Network_Socket(id)->handle);
        }
        ASSERT_GE(id, 0);
        const int tx = Net_Socket(true);
        NetAddress to;
        Net_Resolve("127.0.0.1", &to);
        to.port = uint16_t(port);
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            for (uint32_t n = 0; n < 2000000 && !stop; ++n) {
                const std::string d = Numbered(n);
                Net_SendTo(tx, d.data(), d.size(), to);
            }
        });
        EXPECT_TRUE(WaitPending(Network_Socket(id)->handle, 1));
        g_Events.clear();
        Network_Poll();
        stop = true;
        sender.join();
        AsyncQueue_Dispatch(kHost);
        EXPECT_GT(g_Events.size(), 0u);
        EXPECT_LE(g_Events.size(), size_t(kNetStepMessages));
        for (size_t i = 1; i < g_Events.size(); ++i) EXPECT_LT(NumberOf(g_Events[i - 1].bytes), NumberOf(g_Events[i].bytes));
        Net_Close(tx);
        Call(F_NetworkDestroy, {Num(id)});
    }
}

// A header announcing a long message claims nothing: the window grows with the bytes that came, the
// message comes whole once its last byte is there, and the window then goes back to its read size.
TEST_F(Net, AWindowGrowsWithTheBytesThatCameAndShrinksAfterALongMessage) {
    Listener l;
    int peer = -1;
    const int32_t id = ConnectedSocket(l, &peer);
    const std::string message = Frame(std::string(3 << 20, 'L'));
    SendAll(peer, message.substr(0, 112));
    ASSERT_TRUE(WaitPending(Network_Socket(id)->handle, 112));
    EXPECT_TRUE(Step().empty());
    EXPECT_LE(Network_Socket(id)->receive.size(), size_t(65536));
    std::thread sender([&] { WriteWhole(peer, message.substr(112)); });
    std::vector<NetEvent> got;
    size_t largestWindow = 0;
    for (int i = 0; i < 20000 && got.empty(); ++i) {
        got = Step();
        largestWindow = std::max(largestWindow, Network_Socket(id)->receive.size());
        if (got.empty()) OS_SleepMicros(200);
    }
    sender.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes.size(), size_t(3 << 20));
    EXPECT_GT(largestWindow, size_t(65536));
    EXPECT_LE(largestWindow, message.size());
    EXPECT_EQ(Network_Socket(id)->receive.size(), size_t(65536));
    Net_Close(peer);
}

// Before its login a server's client may send nothing longer than the login: a header announcing the
// largest message is a failed login at once, and the client never holds more than its first window.
TEST_F(Net, AClientThatHasNotLoggedInHoldsNoMoreThanItsFirstWindow) {
    int port = 0;
    const int32_t server = Server(0, 8, false, &port);
    const int peer = Dial(port);
    for (int i = 0; i < 200 && Network_Server(server)->clientCount < 1; ++i) Step();
    ASSERT_EQ(Network_Server(server)->clientCount, 1);
    EXPECT_EQ(RecvN(peer, kNetGreetingBytes), std::string(kNetGreeting, kNetGreetingBytes));
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    SendAll(peer, Frame("", kNetDataHeaderSize, kNetMaxMessage - 1) + std::string(5000, 'z'));
    for (int i = 0; i < 200 && Network_Server(server)->clientCount > 0; ++i) {
        EXPECT_TRUE(Step().empty());
        for (qdSocket* c : Network_Server(server)->clients)
            if (c && c != Network_Server(server)->mainSocket) {
                EXPECT_LE(c->receive.size(), size_t(kNetLoginHold));
            }
        OS_SleepMicros(1000);
    }
    EXPECT_EQ(Network_Server(server)->clientCount, 0);
    EXPECT_NE(debug.Text().find("ERROR: login failed"), std::string::npos);
    Net_Close(peer);
}

// A server opened on a port whose last connection is still in TIME_WAIT takes it at once: the server's
// side closed first, as a game that ends with a client connected does.
TEST_F(Net, AServerTakesAPortItsLastConnectionStillHolds) {
    int port = 0;
    const int32_t server = Server(0, 4, true, &port);
    const int peer = Dial(port);
    int32_t client = -1;
    for (int i = 0; i < 200 && client < 0; ++i)
        for (const NetEvent& e : Step()) client = int32_t(e.Num("socket"));
    ASSERT_GE(client, 0);
    Call(F_NetworkDestroy, {Num(client)});
    Call(F_NetworkDestroy, {Num(server)});
    char byte;
    for (int i = 0; i < 2000 && Net_Recv(peer, &byte, 1) != 0; ++i) OS_SleepMicros(1000);
    Net_Close(peer);
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    const int32_t again = Real(F_NetworkCreateServerRaw, {Num(0), Num(port), Num(4)});
    EXPECT_GE(again, 0) << debug.Text();
    EXPECT_EQ(debug.Text().find("cannot bind port "), std::string::npos);
    // A port another server holds stays refused, in the same words as before.
    const int32_t twice = Real(F_NetworkCreateServerRaw, {Num(0), Num(port), Num(4)});
    EXPECT_LT(twice, 0);
    EXPECT_NE(debug.Text().find("cannot bind port "), std::string::npos);
}

}  // namespace
