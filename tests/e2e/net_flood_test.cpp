// The runner program against hostile peers on the loopback address: a peer that floods a game's raw
// server with framed 100-byte messages, and a server that floods a game connected to it, for 3 s as fast
// as the socket takes them; 40 connections that each announce a 16 MiB message and send nothing more; a
// game that hosted with a client connected, ended and hosts again on the same port. The game prints its
// step count every 10 steps and how many messages came in order; the peer is this test.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "io/net_protocol.h"
#include "support/process_output.h"

namespace fs = std::filesystem;

namespace {
// One game for every run; FLOOD_MODE chooses: "raw" a raw server, "server" a server with the login,
// "host" a raw server that ends the game at its first client, "client" a raw client of FLOOD_PORT.
constexpr const char* kFloodGame = R"([GEN8]
bytecode_version = 17
major_version = 2
game_name = NetFlood
room_order = 0

[CODE tkl_GlobalScript_init]
asm = init.asm
[CODE tkl_Object_oNet_Create_0]
asm = create.asm
[CODE tkl_Object_oNet_Step_0]
asm = step.asm
[CODE tkl_Object_oNet_Other_68]
asm = network.asm

[OBJT oNet]
event = 0 0 tkl_Object_oNet_Create_0
event = 3 0 tkl_Object_oNet_Step_0
event = 7 68 tkl_Object_oNet_Other_68

[ROOM rMain]

[GLOB]
code = tkl_GlobalScript_init
)";

constexpr const char* kFloodInit = R"(push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
)";

constexpr const char* kFloodCreate = R"(push.i 0
conv.i.v
pop.v.v $seq$ scope=global
push.i 0
conv.i.v
pop.v.v $bad$ scope=global
push.i 0
conv.i.v
pop.v.v $steps$ scope=global
push.s "FLOOD_PORT"
conv.s.v
call.i environment_get_variable argc=1
call.i real argc=1
pop.v.v $port$ scope=global
push.s "FLOOD_MODE"
conv.s.v
call.i environment_get_variable argc=1
pop.v.v $mode$ scope=global
push.v $mode$ scope=global
push.s "client"
conv.s.v
set.v.v eq
bt client
push.v $mode$ scope=global
push.s "server"
conv.s.v
set.v.v eq
bt login
push.i 64
conv.i.v
push.v $port$ scope=global
push.i 0
conv.i.v
call.i network_create_server_raw argc=3
pop.v.v $net$ scope=global
b made
login:
push.i 64
conv.i.v
push.v $port$ scope=global
push.i 0
conv.i.v
call.i network_create_server argc=3
pop.v.v $net$ scope=global
made:
push.s "listening "
conv.s.v
push.v $net$ scope=global
push.i 0
conv.i.v
set.v.v ge
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
b end
client:
push.i 0
conv.i.v
call.i network_create_socket argc=1
pop.v.v $net$ scope=global
push.s "connected "
conv.s.v
push.v $port$ scope=global
push.s "127.0.0.1"
conv.s.v
push.v $net$ scope=global
call.i network_connect_raw argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
end:
)";

constexpr const char* kFloodStep = R"(push.v $steps$ scope=global
push.i 1
conv.i.v
add.v.v
pop.v.v $steps$ scope=global
push.v $steps$ scope=global
push.i 10
conv.i.v
mod.v.v
push.i 0
conv.i.v
set.v.v eq
bf skip
push.s "step "
conv.s.v
push.v $steps$ scope=global
call.i string argc=1
add.v.v
push.s " got "
conv.s.v
add.v.v
push.v $seq$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
skip:
)";

// A connect ends a "host" game; a data message numbered 999999999 ends any game with the count of
// messages that came in order and of those that did not (or were not 100 bytes).
constexpr const char* kFloodNetwork = R"(.builtin async_load
push.s "type"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
pop.v.v $t$ scope=local
push.v $t$ scope=local
push.i 1
conv.i.v
set.v.v eq
bf notconnect
push.v $mode$ scope=global
push.s "host"
conv.s.v
set.v.v eq
bf done
push.s "client came"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
b done
notconnect:
push.v $t$ scope=local
push.i 3
conv.i.v
set.v.v eq
bf done
push.i 5
conv.i.v
push.s "buffer"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i buffer_read argc=2
pop.v.v $n$ scope=local
push.v $n$ scope=local
push.i 999999999
conv.i.v
set.v.v eq
bf data
push.s "done "
conv.s.v
push.v $seq$ scope=global
call.i string argc=1
add.v.v
push.s " bad "
conv.s.v
add.v.v
push.v $bad$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
b done
data:
push.v $n$ scope=local
push.v $seq$ scope=global
set.v.v ne
bt wrong
push.s "size"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.i 100
conv.i.v
set.v.v eq
bt right
wrong:
push.v $bad$ scope=global
push.i 1
conv.i.v
add.v.v
pop.v.v $bad$ scope=global
right:
push.v $n$ scope=local
push.i 1
conv.i.v
add.v.v
pop.v.v $seq$ scope=global
done:
)";

using FloodClock = std::chrono::steady_clock;

double FloodSeconds(FloodClock::time_point since) { return std::chrono::duration<double>(FloodClock::now() - since).count(); }

std::string FloodFileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void FloodPutU32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}

// A framed message: the data header (mark, 12, payload size) and a 100-byte payload starting with n.
std::string FloodMessage(uint32_t n, uint32_t announced = 100) {
    std::string m(112, char('a' + n % 26));
    FloodPutU32(m.data(), kNetDataMark);
    FloodPutU32(m.data() + 4, 12);
    FloodPutU32(m.data() + 8, announced);
    FloodPutU32(m.data() + 12, n);
    return m;
}

int FloodFreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

int FloodDial(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the bytes of `bytes` from *at on, moving *at past what went, waiting for room at most until
// `deadline`; false when the time ran out or the connection failed. A stream must go on from *at: a
// message begun and dropped would cut the framing of all that follows.
bool FloodSendFrom(int fd, const std::string& bytes, size_t* at, FloodClock::time_point deadline) {
    while (*at < bytes.size()) {
        const long n = send(fd, bytes.data() + *at, bytes.size() - *at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            *at += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (FloodClock::now() >= deadline) return false;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 20);
    }
    return true;
}
bool FloodSendBy(int fd, const std::string& bytes, FloodClock::time_point deadline) {
    size_t at = 0;
    return FloodSendFrom(fd, bytes, &at, deadline);
}

class NetFlood : public ::testing::Test {
protected:
    fs::path dir;
    pid_t pid = 0;

    void SetUp() override {
        dir = fs::path(QD_BINARY_DIR) / "e2e" / ("net_flood_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::pair<const char*, const char*> files[] = {{"game.txt", kFloodGame}, {"init.asm", kFloodInit}, {"create.asm", kFloodCreate},
                                                             {"step.asm", kFloodStep}, {"network.asm", kFloodNetwork}};
        for (const auto& [name, text] : files) std::ofstream(dir / name) << text;
        const pid_t packer = testsupport::SpawnAsUsersDo({QD_BINARY_DIR "/tools/packer", "game.txt", "game.win"}, dir);
        int st = 0;
        ASSERT_NE(packer, 0);
        waitpid(packer, &st, 0);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    void TearDown() override {
        if (pid) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    void Start(const char* mode, int port) {
        fs::remove(dir / "out.txt");
        // A small quarantine: the sanitizer's hold on freed blocks is not the runner's memory.
        pid = testsupport::SpawnAsUsersDo({QD_BINARY_DIR "/runner", "-headless", "-game", "game.win", "-output", "out.txt",
                                           "-debugoutput", "debug.txt"},
                                          dir,
                                          {std::string("FLOOD_MODE=") + mode, "FLOOD_PORT=" + std::to_string(port),
                                           "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=8:thread_local_quarantine_size_kb=64"});
        ASSERT_NE(pid, 0);
    }
    std::string Output() const { return FloodFileText(dir / "out.txt"); }
    bool WaitForOutput(const std::string& text, double seconds) const {
        const auto start = FloodClock::now();
        while (FloodSeconds(start) < seconds) {
            if (Output().find(text) != std::string::npos) return true;
            testsupport::SleepMs(10);
        }
        return false;
    }
    // The last step count the game printed (-1 before the first).
    long LastStep() const {
        const std::string out = Output();
        const size_t at = out.rfind("step ");
        return at == std::string::npos ? -1 : std::atol(out.c_str() + at + 5);
    }
    long ResidentKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }
    // The runner's exit status once it ends within the time; -1 when it did not.
    int WaitForExit(double seconds) {
        const auto start = FloodClock::now();
        for (bool first = true; pid && (first || FloodSeconds(start) < seconds); first = false) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = 0;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            testsupport::SleepMs(5);
        }
        return -1;
    }

    struct Flood {
        uint32_t sent = 0;  // messages begun: what rest holds of them is still to be written
        std::string rest;
        long peakKb = 0;
        bool stepsAdvanced = true;  // every second's check saw a newer step count
        std::string stalls;
        int exitStatus = -1;      // after SIGTERM: the runner's status, and how long after the signal
        double exitAfter = -1;
    };
    // Writes numbered messages as fast as the socket takes them for `seconds`, checking every second
    // that the game's step count moved and sampling its resident memory; with `term` set, SIGTERM is
    // sent after that many seconds and the flood goes on until the runner has ended.
    Flood FloodFor(int fd, double seconds, double term = -1) {
        Flood f;
        const auto start = FloodClock::now();
        auto nextCheck = start + std::chrono::seconds(1);
        long lastStep = LastStep();
        bool termSent = false;
        FloodClock::time_point termAt;
        std::string chunk;
        size_t at = 0;
        while (FloodSeconds(start) < seconds) {
            if (termSent) {
                int st = 0;
                if (waitpid(pid, &st, WNOHANG) == pid) {
                    pid = 0;
                    f.exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                    f.exitAfter = FloodSeconds(termAt);
                    break;
                }
            }
            if (at == chunk.size()) {
                chunk.clear();
                for (uint32_t i = 0; i < 64; ++i) chunk += FloodMessage(f.sent + i);
                f.sent += 64;
                at = 0;
            }
            FloodSendFrom(fd, chunk, &at, FloodClock::now() + std::chrono::milliseconds(termSent ? 20 : 200));
            if (FloodClock::now() >= nextCheck) {
                nextCheck += std::chrono::seconds(1);
                const long step = LastStep();
                if (step <= lastStep) {
                    f.stepsAdvanced = false;
                    f.stalls += " at " + std::to_string(FloodSeconds(start)) + " s step " + std::to_string(step);
                }
                lastStep = step;
            }
            f.peakKb = std::max(f.peakKb, ResidentKb());
            if (term >= 0 && !termSent && FloodSeconds(start) >= term) {
                kill(pid, SIGTERM);
                termSent = true;
                termAt = FloodClock::now();
            }
        }
        f.rest = chunk.substr(at);
        return f;
    }
};

// The game's server, then the game as a client of this test's server: 3 s of flood with the step count
// moving every second and the memory held, then every message comes in order; and SIGTERM sent during
// a flood ends the runner with 143 within a second.
TEST_F(NetFlood, AFloodNeitherFreezesTheGameNorLosesAMessage) {
    struct Case {
        const char* name;
        bool gameIsServer;
        bool terminate;
    };
    const Case cases[] = {
        {"a peer floods the game's raw server", true, false},
        {"a server floods the game connected to it", false, false},
        {"SIGTERM during a flood of the game's server", true, true},
        {"SIGTERM during a flood of the game's client", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int port = FloodFreePort();
        int fd = -1;
        if (c.gameIsServer) {
            Start("raw", port);
            ASSERT_TRUE(WaitForOutput("listening 1", 60)) << Output();
            fd = FloodDial(port);
        } else {
            const int listener = socket(AF_INET, SOCK_STREAM, 0);
            const int on = 1;
            setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(port));
            ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            listen(listener, 1);
            Start("client", port);
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 60000) == 1) fd = accept(listener, nullptr, nullptr);
            close(listener);
            ASSERT_TRUE(WaitForOutput("connected 0", 60)) << Output();
        }
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WaitForOutput("step ", 60)) << Output();
        const long startKb = ResidentKb();
        if (c.terminate) {
            const Flood f = FloodFor(fd, 2.0, 1.0);
            EXPECT_EQ(f.exitStatus, 143) << "no end within a second of SIGTERM";
            EXPECT_GE(f.exitAfter, 0.0);
            EXPECT_LE(f.exitAfter, 1.0);
            RecordProperty(c.gameIsServer ? "server_term_ms" : "client_term_ms", int(f.exitAfter * 1000));
            close(fd);
            continue;
        }
        const Flood f = FloodFor(fd, 3.0);
        RecordProperty(c.gameIsServer ? "server_sent" : "client_sent", int(f.sent));
        RecordProperty(c.gameIsServer ? "server_growth_kb" : "client_growth_kb", int(f.peakKb - startKb));
        EXPECT_TRUE(f.stepsAdvanced) << "the step count stood still" << f.stalls;
        EXPECT_LT(f.peakKb - startKb, 64 * 1024) << "from " << startKb << " kB to " << f.peakKb << " kB";
        EXPECT_GT(f.sent, 1000u);
        // The end mark goes after everything (the rest of a message cut short first); the game counts
        // what came in order.
        ASSERT_TRUE(FloodSendBy(fd, f.rest + FloodMessage(999999999), FloodClock::now() + std::chrono::seconds(60)));
        const std::string done = "done " + std::to_string(f.sent) + " bad 0";
        EXPECT_TRUE(WaitForOutput("done ", 120)) << "sent " << f.sent << "\n" << Output().substr(Output().size() > 400 ? Output().size() - 400 : 0);
        EXPECT_NE(Output().find(done), std::string::npos) << "sent " << f.sent << "\n" << Output().substr(Output().rfind("step "));
        EXPECT_EQ(WaitForExit(30), 0);
        close(fd);
    }
}

// 40 connections that each announce a message of 16 MiB - 1 bytes and send nothing more: the runner
// claims no memory for what never came, whether its server logs clients in (such a client is dropped
// at once: only the login may come before it) or is raw (the clients stay, holding what came).
TEST_F(NetFlood, FortyAnnouncedLongMessagesClaimNoMemory) {
    for (const char* mode : {"server", "raw"}) {
        SCOPED_TRACE(mode);
        const int port = FloodFreePort();
        Start(mode, port);
        ASSERT_TRUE(WaitForOutput("step ", 60)) << Output();
        const long startKb = ResidentKb();
        std::vector<int> peers;
        for (int i = 0; i < 40; ++i) {
            const int fd = FloodDial(port);
            ASSERT_GE(fd, 0);
            const std::string header = FloodMessage(0, (16u << 20) - 1).substr(0, 12);
            ASSERT_TRUE(FloodSendBy(fd, header, FloodClock::now() + std::chrono::seconds(10)));
            peers.push_back(fd);
        }
        // Thirty steps later every connection was read.
        const long sentAt = LastStep();
        const auto start = FloodClock::now();
        while (LastStep() < sentAt + 30 && FloodSeconds(start) < 60) testsupport::SleepMs(10);
        ASSERT_GE(LastStep(), sentAt + 30);
        const long kb = ResidentKb();
        RecordProperty(std::string(mode) + "_growth_kb", int(kb - startKb));
        RecordProperty(std::string(mode) + "_start_kb", int(startKb));
        EXPECT_LT(kb - startKb, 16 * 1024) << "from " << startKb << " kB to " << kb << " kB";
        if (std::string(mode) == "server") {
            // Each was dropped: after the greeting its connection ends.
            int ended = 0;
            for (int fd : peers) {
                char bytes[64];
                pollfd p{fd, POLLIN, 0};
                long n = 1;
                while (n > 0 && poll(&p, 1, 5000) == 1) n = recv(fd, bytes, sizeof bytes, 0);
                ended += n <= 0;
            }
            EXPECT_EQ(ended, 40);
            EXPECT_NE(FloodFileText(dir / "debug.txt").find("ERROR: login failed"), std::string::npos);
        }
        for (int fd : peers) close(fd);
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitForExit(30), 143);
    }
}

// A game that hosted with a client connected ends (its side closes first, so the port's last connection
// waits in TIME_WAIT) and is started again: it hosts on the same port at once.
TEST_F(NetFlood, AGameStartedAgainHostsOnItsPortAtOnce) {
    const int port = FloodFreePort();
    Start("host", port);
    ASSERT_TRUE(WaitForOutput("listening 1", 60)) << Output();
    const int fd = FloodDial(port);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WaitForExit(60), 0);
    EXPECT_NE(Output().find("client came"), std::string::npos) << Output();
    // The runner's side closed first: read to the end, then close this side.
    char byte;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 5000) == 1 && recv(fd, &byte, 1, 0) > 0) {
    }
    close(fd);
    Start("raw", port);
    EXPECT_TRUE(WaitForOutput("listening ", 60));
    EXPECT_NE(Output().find("listening 1"), std::string::npos) << Output() << FloodFileText(dir / "debug.txt");
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(30), 143);
}

}  // namespace
