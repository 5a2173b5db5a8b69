// The debugger link in process: a test client over the loopback address (the link ticked while the client
// waits) for the session token, the control commands and the batch; the read commands and serialisers
// answered into a packet buffer for their edge cases (pages of arrays, buffers, lists and grids, missing
// structures, edits out of range, instances without sprite or physics, globals sent once, null strings).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/debug_collect.h"
#include "core/error_report.h"
#include "core/ref_array.h"
#include "core/script_object.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "families/debug_link.h"
#include "families/debug_read.h"
#include "families/interaction.h"
#include "io/buffer.h"
#include "io/debug_packet.h"
#include "io/net_builtins.h"
#include "io/net_protocol.h"
#include "io/net_socket.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_tables.h"
#include "lib/fn_debug.h"
#include "lib/lib_state.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/net/net_posix.h"
#include "runner/dialogs.h"
#include "runner/gen8_header.h"
#include "support/console_capture.h"
#include "support/debug_client.h"
#include "support/world_fixture.h"
#include "world/instance.h"

namespace {
using testsupport::DebugBytes;
using testsupport::DebugClient;
using testsupport::DebugReply;

// ---------------------------------------------------------------- the link over a socket

class DebugLinkSocket : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs with an empty
    // token or port 0.
    void SetUp() override { ASSERT_TRUE(Debug_OpenLoopback(&token, &port)); }
    // Closes down whatever a test left behind, including a pause or an open connection, so that
    // the next SetUp opens a new link.
    void TearDown() override { DebugLink_ResetState(); }
    bool Connect(DebugClient& c) { return c.Connect(port); }
    std::string token;
    int32_t port = 0;
};

// Handed to DebugClient to be run while it waits. Client and link share one thread in most of
// these tests, so a wait that did not tick would get no answer.
void Tick() { Debug_Tick(); }

TEST_F(DebugLinkSocket, TheTokenOpensTheLinkAndAWrongOneIsRefused) {
    EXPECT_EQ(token.size(), 64u);
    testsupport::ConsoleCapture out(testsupport::ConsoleCapture::kMain | testsupport::ConsoleCapture::kDebug);
    {
        // The block ends this client's life before the next one connects.
        DebugClient wrong(Tick);
        ASSERT_TRUE(Connect(wrong));
        std::string bad = token;
        // Changes one character and keeps the length: an 'a' becomes 'b', anything else becomes
        // 'a', so the result differs from the token whatever it contains.
        bad[10] = bad[10] == 'a' ? 'b' : 'a';
        wrong.Send(kDebugCommandToken, DebugBytes().String(bad));
        EXPECT_TRUE(wrong.ClosedByPeer());
        EXPECT_FALSE(Debug_IsConnected());
        EXPECT_NE(out.Text().find("Debugger refused: wrong token\n"), std::string::npos);
    }
    {
        // A command before the token is refused the same way.
        DebugClient early(Tick);
        ASSERT_TRUE(Connect(early));
        // Command 15 is one the link answers after the login, as the batch test shows, so the
        // refusal is due to the missing token and not to the command.
        early.Send(15, DebugBytes());
        EXPECT_TRUE(early.ClosedByPeer());
    }
    DebugClient right(Tick);
    ASSERT_TRUE(Connect(right));
    // The right token still works after two refusals: a refused client does not use up the link.
    ASSERT_TRUE(right.ShowToken(token));
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_NE(out.Text().find("Debugger connected\n"), std::string::npos);
}

TEST_F(DebugLinkSocket, BatchUnknownCommandAndQuit) {
    testsupport::ConsoleCapture out(testsupport::ConsoleCapture::kMain);
    DebugClient c(Tick);
    ASSERT_TRUE(Connect(c));
    ASSERT_TRUE(c.ShowToken(token));

    // Two picked-instance reads in one batch.
    c.Send(19, DebugBytes().S32(2).S32(15).S32(15));
    DebugReply r;
    ASSERT_TRUE(c.Receive(&r));
    EXPECT_EQ(r.U32(), kNetDebuggerMark);
    // The size counts the whole packet, header included. Here that is eight words, 32 bytes: mark,
    // size, 19, 2, and twice the pair of 15 and -1.
    EXPECT_EQ(r.U32(), r.bytes.size());
    EXPECT_EQ(r.U32(), 19u);
    EXPECT_EQ(r.U32(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.U32(), 15u);
        EXPECT_EQ(r.S32(), -1);
    }
    EXPECT_EQ(r.Left(), 0u);

    // A batch that claims more items than its bytes hold answers only what is there.
    c.Send(19, DebugBytes().S32(1000000).S32(15));
    ASSERT_TRUE(c.Receive(&r));
    // Skips mark, size and command, 4 bytes each, to reach the count. It is 1, the number of items
    // answered, and not the million that was claimed.
    r.at = 12;
    EXPECT_EQ(r.U32(), 1u);

    c.Send(5, DebugBytes());
    // An unknown command gets a console line but no reply. The client waits for that line, which
    // proves the command was handled, and must have received nothing by then.
    EXPECT_TRUE(c.SilentAfter(
        [&] { return out.Text().find("ProcessDebugPacket called with unknown command 5\n") != std::string::npos; }));
    c.Send(99, DebugBytes());
    EXPECT_TRUE(c.SilentAfter(
        [&] { return out.Text().find("ProcessDebugPacket called with unknown command 99\n") != std::string::npos; }));

    // Without a symbol file the command-21 packet is mark, 12, 0.
    c.Send(21, DebugBytes());
    ASSERT_TRUE(c.Receive(&r));
    // Unlike the other replies this one does not repeat its command number: after mark and size
    // comes the 0 at once.
    ASSERT_EQ(r.bytes.size(), 12u);
    EXPECT_EQ(r.U32(), kNetDebuggerMark);
    EXPECT_EQ(r.U32(), 12u);
    EXPECT_EQ(r.U32(), 0u);

    // Quit: the server stays while the debugger is connected and goes at the first tick after it left.
    c.Send(20, DebugBytes());
    EXPECT_TRUE(c.SilentAfter(
        [&] { return out.Text().find("Got Debugger quit command\n") != std::string::npos; }));
    // The quit command alone leaves the server open, since the debugger that sent it is still
    // connected.
    EXPECT_TRUE(Debug_ServerOpen());
    EXPECT_EQ(out.Text().find("Killing debug server\n"), std::string::npos);
    c.Close();
    // The loop is bounded, so a server that fails to close makes the test fail instead of hang.
    for (int i = 0; i < 200 && Debug_ServerOpen(); ++i) {
        Debug_Tick();
        testsupport::DebugClient::Nap();
    }
    EXPECT_FALSE(Debug_ServerOpen());
    const size_t left = out.Text().find("Debugger disconnected\n");
    const size_t killed = out.Text().find("Killing debug server\n");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(killed, std::string::npos);
    // Both lines must be there, and in this order: the disconnect is noticed first and the server
    // is shut down because of it.
    EXPECT_LT(left, killed);
}

TEST_F(DebugLinkSocket, PauseAndResumeHoldTheGameAndADisconnectLetsItGo) {
    DebugClient c(Tick);
    ASSERT_TRUE(Connect(c));
    ASSERT_TRUE(c.ShowToken(token));
    c.Send(3, DebugBytes());
    // Command 3 pauses and command 4 resumes. Neither is answered, so the test watches the pause
    // state instead of waiting for a reply.
    EXPECT_TRUE(c.SilentAfter([] { return Debug_IsPaused(); }));
    c.Send(4, DebugBytes());
    EXPECT_TRUE(c.SilentAfter([] { return !Debug_IsPaused(); }));
    c.Send(3, DebugBytes());
    EXPECT_TRUE(c.SilentAfter([] { return Debug_IsPaused(); }));
    // The client leaves while the game is held. With nobody left to send command 4, the link
    // itself has to lift the pause.
    c.Close();
    for (int i = 0; i < 200 && Debug_IsConnected(); ++i) {
        Debug_Tick();
        testsupport::DebugClient::Nap();
    }
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Debug_IsPaused());
}

TEST_F(DebugLinkSocket, MalformedFramingClosesTheConnection) {
    DebugClient c(Tick);
    ASSERT_TRUE(Connect(c));
    ASSERT_TRUE(c.ShowToken(token));
    // A header that names a size smaller than the header itself.
    c.SendRaw(DebugBytes().U32(kNetDebuggerMark).U32(kNetDebuggerHeaderSize).U32(8).U32(1).bytes);
    EXPECT_TRUE(c.ClosedByPeer());
}

// A modal dialog that runs the test's exchange with the debugger while it is "open".
class ExchangingDialog : public IDialogDriver {
public:
    explicit ExchangingDialog(std::function<void()> whileOpen) : whileOpen_(std::move(whileOpen)) {}
    // Runs the exchange to its end before returning, so the results it stores are complete when
    // the dialog call comes back. The outcome is reported as accepted.
    bool RunModal(const DialogText&, DialogOutcome* out) override {
        whileOpen_();
        out->ok = true;
        return true;
    }
    // The modeless and file entries are here because the interface asks for them; they open
    // nothing and report nothing.
    int OpenModeless(const DialogText&) override { return 0; }
    bool PollModeless(int, DialogOutcome*) override { return false; }
    bool ChooseFile(std::string*) override { return false; }

private:
    std::function<void()> whileOpen_;
};

TEST_F(DebugLinkSocket, AModalDialogKeepsTheLinkServedAndOnlyWhileItIsOpen) {
    bool ticking = true;
    // The client's wait goes on calling this after ticking is switched off, but then it does
    // nothing. Any later answer must come from elsewhere.
    DebugClient c([&] {
        if (ticking) Tick();
    });
    ASSERT_TRUE(Connect(c));
    ASSERT_TRUE(c.ShowToken(token));
    // Throws away tags collected so far, so that the list taken after the dialog holds the
    // dialog's own tag and no other.
    Debug_TakeTags();
    ticking = false;  // from here only the poll thread answers

    bool threadRan = false, answered = false;
    ExchangingDialog dialog([&] {
        threadRan = Debug_PollThreadRunning();
        DebugReply r;
        // The chain stops at the first step that fails, so an absent reply is not read. Setting
        // r.at to 8 skips mark and size; the command and the -1 follow.
        answered = c.Send(15, DebugBytes()) && c.Receive(&r) && (r.at = 8, r.U32() == 15u) && r.S32() == -1;
        // A pause sent while the dialog is open holds the game once it closes.
        c.Send(3, DebugBytes());
        // The pause has no reply to wait for, so the dialog stays open until the pause is seen.
        // Closing at once could end the serving before the command was read.
        for (int i = 0; i < 5000 && !Debug_IsPaused(); ++i) DebugClient::Nap();
    });
    // The dialog is a local object, so the former driver is put back before it goes out of scope;
    // otherwise the runner would keep a pointer to a dead one.
    IDialogDriver* before = InputQuery_Driver();
    InputQuery_SetDriver(&dialog);
    Interaction_ShowMessage("held");
    InputQuery_SetDriver(before);

    EXPECT_TRUE(threadRan);
    EXPECT_TRUE(answered) << "nothing answered the debugger while the dialog was open";
    EXPECT_TRUE(Debug_IsPaused());
    // The poll thread lives as long as the dialog: it was seen running inside RunModal and has to
    // be gone by now.
    EXPECT_FALSE(Debug_PollThreadRunning());
    const std::vector<DebugTag> tags = Debug_TakeTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].type, 1u);
    EXPECT_EQ(tags[0].text, "Show modal dialog");
    // The dialog closed: without a tick nobody answers.
    c.Send(15, DebugBytes());
    EXPECT_TRUE(c.Silent(50));
}

TEST_F(DebugLinkSocket, ARuntimeErrorHoldsTheGameWithItsTextUntilTheDebuggerResumes) {
    testsupport::ConsoleCapture out(testsupport::ConsoleCapture::kMain);
    // Atomic because the client's callback reads it on the debugger thread started below, while it
    // is set on this one.
    std::atomic<bool> ticking{true};
    DebugClient c([&] {
        if (ticking) Tick();
    });
    ASSERT_TRUE(Connect(c));
    ASSERT_TRUE(c.ShowToken(token));
    // Off before the error is raised: from now on the client's waits do not tick, so answers
    // depend on Error_Show serving the link while it holds this thread.
    ticking = false;

    // The debugger works on its own thread: this one is held inside the error, serving it.
    std::string first, second;
    std::atomic<bool> printedWhileHeld{false};
    std::thread debugger([&] {
        // Asks once with command 11 and returns the pending message, which may be empty, or one of
        // two markers: "<no reply>" when the exchange failed, "<not held>" when the word after the
        // header is not 1.
        auto pending = [&] {
            DebugReply r;
            if (!c.Send(11, DebugBytes().S32(0)) || !c.Receive(&r)) return std::string("<no reply>");
            r.at = 12;
            if (r.U32() != 1) return std::string("<not held>");
            const std::string bytes(r.bytes.begin(), r.bytes.end());
            // The message is the last field and ends with a zero byte. For a packet of n bytes
            // ending in "boom", end is n-1 and the zero before the text is at n-6, so 4 characters
            // are taken from n-5. An empty message gives two zeros in a row and length 0.
            const size_t end = bytes.size() - 1;
            const size_t start = bytes.rfind('\0', end - 1);
            return bytes.substr(start + 1, end - start - 1);
        };
        // The thread may ask before Error_Show has begun to hold the game, so "<not held>" is
        // asked again. Any other result, a failed exchange included, ends the loop.
        for (int i = 0; i < 2000; ++i) {
            first = pending();
            if (first != "<not held>") break;
            DebugClient::Nap();
        }
        // Asked while the game is still held: the first reply took the message, so this one has to
        // be empty.
        second = pending();
        // Looked up before the resume is sent; afterwards the line may appear at any moment and
        // the check would prove nothing.
        printedWhileHeld = out.Text().find("ERROR!!! :: boom") != std::string::npos;
        // Lets Error_Show return on the test's own thread. Without it that thread stays held and
        // the join is not reached.
        c.Send(4, DebugBytes());
    });
    Error_Show("boom", false);
    // The two strings are written by the other thread without a lock, so they may be read only
    // after this join.
    debugger.join();
    EXPECT_EQ(first, "boom");
    EXPECT_EQ(second, "") << "the message is sent once";
    EXPECT_FALSE(printedWhileHeld) << "the error went on before the debugger let it";
    EXPECT_NE(out.Text().find("ERROR!!! :: boom"), std::string::npos);
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_EQ(Debug_TakePendingMessage(), "");
    Error_ResetState();
}

TEST_F(DebugLinkSocket, ThePingReachesALoopbackDebuggerAtMostTwiceASecondUntilItLogsIn) {
    testsupport::ConsoleCapture out(testsupport::ConsoleCapture::kMain | testsupport::ConsoleCapture::kDebug);
    // Only a numeric loopback address is pinged.
    for (const char* refused : {"10.0.0.1", "localhost", "127.0.0.1x", "", "128.0.0.1"})
        EXPECT_FALSE(Debug_ArmPing(-1, refused, 6510)) << refused;
    EXPECT_FALSE(Debug_ArmPing(-1, "127.0.0.1", 0));
    EXPECT_FALSE(Debug_PingArmed());

    // The debugger's UDP port, and a UDP socket of the network table to ping from.
    const int listener = Net_Socket(true);
    ASSERT_GE(listener, 0);
    // Port 0 lets the system pick a free port, which is read back below. A fixed number could
    // clash with another process.
    ASSERT_EQ(Net_BindLoopback(listener, 0), 0);
    // The receive loop below and the check for a second ping both need a call that returns at once
    // when nothing has arrived.
    Net_SetNonBlocking(listener, true);
    const int udpPort = Net_LocalPort(listener);
    RValue made;
    RValue kind[1] = {RValue(1.0)};
    F_NetworkCreateSocket(made, nullptr, nullptr, 1, kind);
    // The built-in returns the socket's index in the network table as a number; a negative one
    // means that no socket was made.
    const int32_t socketId = int32_t(made.val);
    ASSERT_GE(socketId, 0);
    ASSERT_TRUE(Debug_ArmPing(socketId, "127.0.0.1", udpPort));

    // Two ticks in a row ping once.
    Debug_Tick();
    Debug_Tick();
    std::vector<uint8_t> got(64);
    NetAddress from;
    long n = -1;
    // The datagram may arrive a moment after it was sent, so the listener is polled with naps, and
    // given up on after 2000 tries.
    for (int i = 0; i < 2000 && n <= 0; ++i) {
        n = Net_RecvFrom(listener, got.data(), got.size(), &from);
        if (n <= 0) DebugClient::Nap();
    }
    // The datagram is the network layer's header and the 8 characters of "TKS:Ping", without a
    // terminating zero.
    ASSERT_EQ(n, long(kNetHeaderBytes + 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()) + kNetHeaderBytes, 8), "TKS:Ping");
    EXPECT_LT(Net_RecvFrom(listener, got.data(), got.size(), &from), 1) << "pinged twice within half a second";
    const std::string pinged = "PingIP 127.0.0.1 Port:" + std::to_string(udpPort) + "\n";
    EXPECT_NE(out.Text().find(pinged), std::string::npos);
    // The first and the last occurrence are at the same place, so the line was printed once
    // although there were two ticks.
    EXPECT_EQ(out.Text().find(pinged), out.Text().rfind(pinged));
    EXPECT_NE(out.Text().find("---sent= " + std::to_string(kNetHeaderBytes + 8) + "\n"), std::string::npos);

    // The login ends the ping and destroys its socket.
    DebugClient c(Tick);
    ASSERT_TRUE(Connect(c));
    ASSERT_TRUE(c.ShowToken(token));
    EXPECT_FALSE(Debug_PingArmed());
    // The login has already destroyed the sending socket, so the test closes only its own
    // listener.
    EXPECT_FALSE(Network_InUse(socketId));
    EXPECT_NE(out.Text().find("DebuggerDestroyIPSocket " + std::to_string(socketId) + "\n"), std::string::npos);
    Net_Close(listener);
}

// ---------------------------------------------------------------- read commands into a packet buffer

class DebugReads : public WorldFixture {
protected:
    void TearDown() override {
        // The link and the library state are cleared first, while the world still stands; the base
        // class takes that down last.
        DebugLink_ResetState();
        Lib_ResetState();
        WorldFixture::TearDown();
    }
    // The generic reply of one read command: the body after {mark, size, command}.
    DebugReply Read(uint32_t command, const DebugBytes& body) {
        DebugBytes request;
        // A request has four header words and then the body, and its size word counts all of it: a
        // body of 4 bytes gives 20. The reply checked below has three header words.
        request.U32(kNetDebuggerMark).U32(44).U32(uint32_t(16 + body.bytes.size())).U32(command).Raw(body.bytes);
        // There is no connection, hence the null first argument; the answer is left in the reply
        // buffer.
        ProcessDebugPacket(nullptr, &reply, request.bytes.data(), request.bytes.size());
        DebugReply r;
        // The write position marks the end of the answer. The buffer is used again for the next
        // read and may be larger than what was written.
        r.bytes.assign(reply.Data(), reply.Data() + reply.Position());
        EXPECT_EQ(r.U32(), kNetDebuggerMark);
        EXPECT_EQ(r.U32(), r.bytes.size());
        EXPECT_EQ(r.U32(), command);
        return r;
    }
    // Grows on demand, so the starting size of 64 does not limit how long an answer can be.
    IBuffer reply{64, eBuffer_Grow, 1};
};

// Each item's value equals its position, so the first value on a page tells where the page
// started.
int32_t NewList(int32_t items) {
    const int32_t id = DsList_NewIndex();
    DS_Put(id, new CDS_List());
    for (int32_t i = 0; i < items; ++i) DS_ListTable().Get(id)->Add(RValue(double(i)));
    return id;
}

int32_t NewGrid(int32_t w, int32_t h) {
    const int32_t id = DS_Reserve<CDS_Grid>();
    DS_Put(id, new CDS_Grid(w, h));
    return id;
}

TEST_F(DebugReads, ListPagesAndGridColumns) {
    const int32_t list = NewList(120);
    struct Case {
        int32_t start;
        uint32_t count;
        double first;
    } cases[] = {{-1, 0, 0}, {100, 20, 100}, {0, 50, 0}, {119, 1, 119}, {120, 0, 0}, {500, 0, 0}};
    // A page holds up to 50 of the 120 items: 50 from 0, the last 20 from 100, one from 119, none
    // from 120 or 500. A start of -1 asks for the size alone and gets no items.
    for (const Case& c : cases) {
        DebugReply r = Read(13, DebugBytes().U32(1).U32(0).U32(uint32_t(list)).S32(c.start));
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.U32(), uint32_t(list));
        // A negative start comes back as 0, while one past the end, such as 500, comes back as it
        // was sent.
        EXPECT_EQ(r.U32(), uint32_t(std::max(c.start, 0)));
        EXPECT_EQ(r.U32(), 120u) << c.start;
        EXPECT_EQ(r.U32(), c.count) << c.start;
        if (c.count) {
            EXPECT_EQ(r.U32(), uint32_t(VALUE_REAL));
            EXPECT_EQ(r.F64(), c.first);
        }
    }
    // 20 x 20 from -1: every column; 30 x 20: none; a start past the columns: none.
    struct GridCase {
        int32_t w, h, start;
        uint32_t columns;
    } grids[] = {{20, 20, -1, 20}, {30, 20, -1, 0}, {5, 4, 2, 1}, {5, 4, 5, 0}};
    // Start -1 asks for the whole grid, which is granted for 400 cells and answered without
    // columns for 600. A start from 0 up asks for that one column, so 2 gives one and 5, past the
    // last column of five, gives none.
    for (const GridCase& g : grids) {
        const int32_t id = NewGrid(g.w, g.h);
        DebugReply r = Read(13, DebugBytes().U32(1).U32(5).U32(uint32_t(id)).S32(g.start));
        // Skips the four words that repeat the request: count, kind, index and start.
        r.at += 16;
        EXPECT_EQ(r.U32(), uint32_t(g.w));
        EXPECT_EQ(r.U32(), uint32_t(g.h));
        EXPECT_EQ(r.U32(), g.columns) << g.w << "x" << g.h << " from " << g.start;
        // Each column's cells are values of 12 bytes (kind and f64).
        EXPECT_EQ(r.Left(), size_t(g.columns) * size_t(g.h) * 12);
    }
    // Unknown indices and kinds: the missing-structure word.
    for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 9u}) {
        DebugReply r = Read(13, DebugBytes().U32(1).U32(kind).U32(777).S32(0));
        r.at += 16;
        // This word stands where the size would be and nothing follows it. Kind 9 is answered the
        // same way as a known kind with an unused index.
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << kind;
        EXPECT_EQ(r.Left(), 0u);
    }
}

TEST_F(DebugReads, SetValueStoresOnlyInsideTheStructure) {
    const int32_t grid = NewGrid(4, 3);
    const int32_t list = NewList(5);
    struct Case {
        uint32_t kind, index, position, row;
        uint32_t stored;
    } cases[] = {
        {5, uint32_t(grid), 3, 2, 1}, {5, uint32_t(grid), 1, 3, 0},     {5, uint32_t(grid), 4, 0, 0},
        {5, 999, 0, 0, 0},            {0, uint32_t(list), 4, 0, 1},     {0, uint32_t(list), 5, 0, 0},
        {0, uint32_t(list), 0xFFFFFFFF, 0, 0}, {1, 0, 0, 0, 0},         {7, 0, 0, 0, 0},
    };
    // For a grid, position is the column and row the row, so in a 4 by 3 grid (3, 2) is the last
    // cell and row 3 or column 4 is just outside. In the list of 5, position 4 is the last, and 5
    // and 0xFFFFFFFF are refused.
    for (const Case& c : cases) {
        // The word before the value gives its form: 0 is followed by an f64, 1 by a string as in
        // the request further down.
        DebugReply r = Read(17, DebugBytes().U32(c.kind).U32(c.index).U32(c.position).U32(c.row).U32(0).F64(42));
        EXPECT_EQ(r.U32(), c.stored) << c.kind << " " << c.position << " " << c.row;
    }
    EXPECT_EQ(DS_GridTable().Get(grid)->Cell(3, 2)->val, 42);
    EXPECT_EQ(DS_ListTable().Get(list)->GetItem(4)->val, 42);
    // A string value.
    DebugReply r = Read(17, DebugBytes().U32(0).U32(uint32_t(list)).U32(1).U32(0).U32(1).String("seven"));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_STREQ(RValue_GetText(DS_ListTable().Get(list)->GetItem(1)), "seven");
    // A request cut short stores nothing.
    r = Read(17, DebugBytes().U32(0).U32(uint32_t(list)).U32(2).U32(0).U32(0));
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(DS_ListTable().Get(list)->GetItem(2)->val, 2);
}

TEST_F(DebugReads, BufferPages) {
    const int32_t id = Buffer_Create(2500, eBuffer_Fixed, 1);
    IBuffer* b = Buffer_Get(id);
    for (int64_t i = 0; i < 2500; ++i) b->Data()[i] = uint8_t(i * 7);
    struct Case {
        uint32_t page, offset, count;
    } cases[] = {{5, 2048, 452}, {1, 1024, 1024}, {0, 0, 1024}, {2, 2048, 452}, {0xFFFFFFFF, 2048, 452}};
    // Pages are 1024 bytes long, so 2500 bytes make two full ones and a last one of 452 at offset
    // 2048. A page past the end, 5 or 0xFFFFFFFF, is answered with that last page.
    for (const Case& c : cases) {
        DebugReply r = Read(16, DebugBytes().S32(1).S32(id).U32(c.page));
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), uint32_t(id));
        EXPECT_EQ(r.U32(), 2500u);
        EXPECT_EQ(r.U32(), uint32_t(eBuffer_Fixed));
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.U32(), c.offset) << c.page;
        EXPECT_EQ(r.U32(), c.count) << c.page;
        ASSERT_EQ(r.Left(), c.count);
        EXPECT_EQ(r.bytes[r.at], uint8_t(c.offset * 7));
    }
    // Two requests in one body, each an id and a page. Each is answered with its id and the
    // missing word, so an unknown buffer does not stop the one after it.
    DebugReply r = Read(16, DebugBytes().S32(2).S32(9999).U32(0).S32(-4).U32(0));
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 9999u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.S32(), -4);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    Buffer_Delete(id);
}

TEST_F(DebugReads, ArraysOnlyThroughReferencesHandedOut) {
    RValue arr;
    RefArray* a = RefArray_New(&arr);
    arr.kind = VALUE_ARRAY;
    arr.pRefArray = a;
    RefArray_EnsureRows(a, 25);
    for (int32_t row = 0; row < 25; ++row) {
        a->rows[row].length = 1;
        a->rows[row].cells = static_cast<RValue*>(QD_ALLOC(sizeof(RValue), true));
        // The cell is raw memory, so the value is constructed in place. Each row holds its own
        // number, which lets the cases below recognise the first row of a page.
        new (&a->rows[row].cells[0]) RValue(double(row));
    }
    // On the wire an array is named by its address widened to 64 bits.
    const uint64_t ref = uint64_t(reinterpret_cast<uintptr_t>(a));
    // Not handed out yet: no rows.
    DebugReply r = Read(12, DebugBytes().U32(1).U64(ref).S32(0));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U64(), ref);
    EXPECT_EQ(r.U32(), 0u);

    IBuffer scratch(16, eBuffer_Grow, 1);
    DebugPacket p(&scratch);
    // Writing the value into a packet is what hands the reference out. The packet itself is not
    // looked at; the reads below work because of this call.
    Debug_WriteRValue(p, arr);
    struct Case {
        int32_t start;
        uint32_t writtenStart, rows;
        double first;
    } cases[] = {{20, 20, 5, 20}, {-3, 0, 10, 0}, {24, 24, 1, 24}, {25, 25, 0, 0}, {1000, 1000, 0, 0}};
    // A page holds up to 10 of the 25 rows: 10 from 0, the last 5 from 20, one from 24. A negative
    // start counts as 0; a start at or past the end is repeated and brings no rows.
    for (const Case& c : cases) {
        r = Read(12, DebugBytes().U32(1).U64(ref).S32(c.start));
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U64(), ref);
        EXPECT_EQ(r.U32(), 25u);
        EXPECT_EQ(r.U32(), c.writtenStart);
        EXPECT_EQ(r.U32(), c.rows) << c.start;
        if (c.rows) {
            // A row is its length, 1 here, followed by its cells, each a kind and a value.
            EXPECT_EQ(r.U32(), 1u);
            EXPECT_EQ(r.U32(), uint32_t(VALUE_REAL));
            EXPECT_EQ(r.F64(), c.first);
        }
    }
    Debug_ForgetReferences();
    r = Read(12, DebugBytes().U32(1).U64(ref).S32(0));
    r.at += 12;
    // The array is still alive, but once the references are forgotten its address is answered like
    // an unknown one again.
    EXPECT_EQ(r.U32(), 0u);
    // Released after the last read, so that the address stays that of a live array throughout the
    // test.
    RValue_ReleaseToUndefined(&arr);
}

TEST_F(DebugReads, ValuesAndStrings) {
    IBuffer b(16, eBuffer_Grow, 1);
    DebugPacket p(&b);
    RValue nullText;
    nullText.kind = VALUE_STRING;
    nullText.v64 = 0;
    p.String(nullptr);
    RValue i32;
    i32.kind = VALUE_INT32;
    i32.v32 = -5;
    Debug_WriteRValue(p, i32);
    Debug_WriteRValue(p, RValue::Undefined());
    DebugReply r;
    r.bytes.assign(b.Data(), b.Data() + b.Position());
    EXPECT_EQ(r.String(), "<null>");
    EXPECT_EQ(r.U32(), uint32_t(VALUE_INT32));
    EXPECT_EQ(r.S32(), -5);
    // An undefined value is its kind alone, with no payload, so the packet ends here.
    EXPECT_EQ(r.U32(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(r.Left(), 0u);
    // A byte block is padded to a multiple of 4.
    b.Seek(0, 0);
    p.Block("abcde", 5);
    // The position was rewound first, so it measures the block alone: 4 bytes of length, then 5
    // bytes padded to 8, which makes 12.
    EXPECT_EQ(b.Position(), 4 + 8);
}

TEST_F(DebugReads, InstanceWithoutSpriteOrPhysicsSendsZeros) {
    const int32_t object = AddObject("oPlain");
    StartGame();
    CInstance* inst = Create(object, 12.5f, 7.0f);
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(inst->physicsObject, nullptr);
    // Asks for two ids, one of them unknown. The answer gives each id with a word that is 1 when
    // the instance follows and 0 when it does not.
    DebugReply r = Read(7, DebugBytes().U32(2).U32(uint32_t(inst->id)).U32(123456));
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), uint32_t(inst->id));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), uint32_t(inst->id));
    EXPECT_EQ(r.U32(), uint32_t(object));
    EXPECT_EQ(r.F32(), 12.5f);
    EXPECT_EQ(r.F32(), 7.0f);
    // Skips 48 fields of 4 bytes, 192 in all. The id, the object and the two coordinates read
    // above are fields 1 to 4.
    r.at += 4 * 48;  // fields 5 to 52
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.F32(), 0.0f) << "sprite field " << i;
    for (int i = 0; i < 18; ++i) EXPECT_EQ(r.U32(), 0u) << "physics field " << i;
    EXPECT_EQ(r.S32(), -1);  // timeline_index
    r.at += 4 * 4;
    // This word is there in the newer mode alone; skipping it in both would shift all that is read
    // after it.
    if (Runner_NewerMode()) r.at += 4;  // layer
    EXPECT_EQ(r.U32(), 0u);             // no variables set
    EXPECT_EQ(r.U32(), 123456u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebugReads, AGlobalNameIsSentOnce) {
    // One slot out of four gets a value and the others stay unset, so a report of the globals has
    // to count 1 variable and name index 2.
    QDObjectBase* global = QDObjectBase_Alloc(4, VALUE_UNSET, true);
    Variable_SetGlobalObject(global);
    *global->GetSlot(2) = RValue(5.0);
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    // The mode is shared by the whole process, so it is restored at the end for the tests that
    // follow.
    const bool wasNewer = Runner_NewerMode();
    for (bool newer : {false, true}) {
        GeneralHeader_SetNewerMode(newer);
        // Forgets which names were sent, so the second mode does not start with the first one's
        // marks.
        DebugRead_ResetState();
        IBuffer b(16, eBuffer_Grow, 1);
        DebugPacket p(&b);
        // The structure report marks the names it sent: with no name table, none are; then each global's
        // name goes with its first value only.
        Debug_WriteGameStructure(p);
        // Rewinds over the structure report, which was needed for its effect on the marks and is
        // not compared.
        b.Seek(0, 0);
        Debug_WriteGlobals(p, true);
        Debug_WriteGlobals(p, true);
        DebugReply r;
        r.bytes.assign(b.Data(), b.Data() + b.Position());
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(r.U32(), 1u);
            EXPECT_EQ(r.S32(), 2);
            // In the newer mode the first report carries the name, "<null>" as there is no name
            // table, and the second a 0 in its place. The older mode sends neither.
            if (newer && pass == 0) {
                EXPECT_EQ(r.String(), "<null>");
            }
            if (newer && pass == 1) {
                EXPECT_EQ(r.U32(), 0u);
            }
            EXPECT_EQ(r.U32(), uint32_t(VALUE_REAL));
            EXPECT_EQ(r.F64(), 5.0);
        }
        EXPECT_EQ(r.Left(), 0u) << newer;
    }
    EXPECT_NE(debug.Text().find("Sending global name: varind:2 name:<null>\n"), std::string::npos);
    GeneralHeader_SetNewerMode(wasNewer);
    // The runner's pointer to the object is cleared before the object is freed, so it does not
    // dangle in between.
    Variable_SetGlobalObject(nullptr);
    QDObjectBase_Free(global);
}

TEST_F(DebugReads, FrameStatusTakesSamplesTagsAndOutputAndSwitchesPacing) {
    testsupport::ConsoleCapture main(testsupport::ConsoleCapture::kMain);
    std::string token;
    int32_t port = 0;
    // Opened for the ticks below. No client connects, and the status is asked for through Read.
    ASSERT_TRUE(Debug_OpenLoopback(&token, &port));
    const bool wasNewer = Runner_NewerMode();
    for (const bool newer : {true, false}) {
        GeneralHeader_SetNewerMode(newer);
        // Each tick samples the real frame rate: the newer mode sends them all, the older their average.
        for (int i = 0; i < 3; ++i) Debug_Tick();
        // The text reaches the tag through a plain "%s" and contains format marks itself; it must
        // come back from the status unchanged.
        Debug_AddTag(1, "%s", "%s%n");
        Debug_AppendOutput("line\n");
        // The first word is echoed; the second, 2 here, switches the frame pacing off, and the 0
        // in the later request switches it back on.
        DebugReply r = Read(1, DebugBytes().U32(77).S32(2));
        EXPECT_EQ(r.U32(), 0u);   // not paused
        EXPECT_EQ(r.U32(), 77u);  // echo
        if (newer) {
            ASSERT_EQ(r.U32(), 3u);
            // Real frame rates vary from run to run, so the samples are counted and checked for
            // sign alone.
            for (int i = 0; i < 3; ++i) EXPECT_GE(r.F32(), 0.0f);
            r.S32();  // frames of the last second
        } else {
            EXPECT_GE(r.S32(), 0);
        }
        r.U32();
        r.U64();  // memory
        if (newer) {
            EXPECT_EQ(r.U16(), 1u);
            EXPECT_EQ(r.U16(), 1u);
            EXPECT_EQ(r.String(), "%s%n");
        }
        EXPECT_EQ(r.String(), "line\n");
        EXPECT_EQ(r.S32(), 0);  // no profile
        EXPECT_EQ(r.Left(), 0u) << newer;
        EXPECT_TRUE(Debug_PacingOff());
        // The samples were taken: the next status has none until the next tick.
        r = Read(1, DebugBytes().U32(0).S32(0));
        // Skips the three header words, the pause word and the echo, 20 bytes, to reach the number
        // of samples.
        r.at = 20;
        if (newer) {
            EXPECT_EQ(r.U32(), 0u);
        }
        EXPECT_FALSE(Debug_PacingOff());
        // The older mode's status does not send tags, so they are dropped here instead of being
        // left to later tests.
        Debug_TakeTags();
    }
    GeneralHeader_SetNewerMode(wasNewer);
}

// Every line of the runner's consoles is kept for a debugger, whether or not one is connected.
TEST_F(DebugReads, ConsoleLinesGoIntoTheOutputText) {
    tagIConsole* const savedMain = MainConsole();
    tagIConsole* const savedDebug = DebugConsole();
    static TConsole mainConsole(false), debugConsole(true);
    Console_SetMain(&mainConsole);
    Console_SetDebug(&debugConsole);
    // Drops text gathered before, so that the comparison below sees these two lines alone.
    Debug_TakeOutput();
    MainConsole()->Output("first %d\n", 1);
    DebugConsole()->Output("second\n");
    // The saved consoles go back before the check, so a failure cannot leave the test's own ones
    // in place.
    Console_SetMain(savedMain);
    Console_SetDebug(savedDebug);
    // Both consoles feed one text, in the order of the calls, with the number already formatted
    // into the first line.
    EXPECT_EQ(Debug_TakeOutput(), "first 1\nsecond\n");
}

TEST_F(DebugReads, MessageAndEventTextsAreNeverAFormat) {
    testsupport::ConsoleCapture main(testsupport::ConsoleCapture::kMain);
    Debug_TakeTags();
    RValue text;
    // Used as a format, these marks would call for arguments that nobody passed.
    RValue_SetString(&text, "%s%n%d");
    ShowDebugMessage(&text);
    RValue result;
    F_DebugEvent(result, nullptr, nullptr, 1, &text);
    // Two calls but one printed line, while the tags below show that each call added one.
    EXPECT_EQ(main.Text(), "%s%n%d\n");
    const std::vector<DebugTag> tags = Debug_TakeTags();
    ASSERT_EQ(tags.size(), 2u);
    for (const DebugTag& t : tags) {
        EXPECT_EQ(t.type, 1u);
        EXPECT_EQ(t.text, "%s%n%d");
    }
}

TEST_F(DebugReads, TagsPastTheCapSayItOnce) {
    testsupport::ConsoleCapture main(testsupport::ConsoleCapture::kMain);
    // Ten more than the cap: the extra tags are dropped, and the console line about it appears
    // once and not ten times.
    for (int i = 0; i < kDebugMaxTags + 10; ++i) Debug_AddTag(1, "tag %d", i);
    EXPECT_EQ(Debug_TagCount(), kDebugMaxTags);
    const std::string said = "Tag name array exceeds max length of 4096 per frame (reduce calls to debug_event)\n";
    EXPECT_EQ(main.Text(), said);
    // Taking the tags starts a new count and lets the message appear again, which the next
    // overflow, by a single tag, brings out.
    Debug_TakeTags();
    for (int i = 0; i < kDebugMaxTags + 1; ++i) Debug_AddTag(1, "again");
    EXPECT_EQ(main.Text(), said + said);
    // Empties the full collection, so that later tests do not begin at the cap.
    Debug_ResetCollectors();
}

}  // namespace
