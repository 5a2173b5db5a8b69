#include "families/debug_link.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/code.h"
#include "core/mutex.h"
#include "core/thread.h"
#include "core/vm_exec.h"
#include "core/console.h"
#include "core/fresh_state.h"
#include "core/debug_collect.h"
#include "core/debugger_hooks.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "core/vm_buffer.h"
#include "families/debug_read.h"
#include "io/buffer.h"
#include "io/debug_packet.h"
#include "io/net_protocol.h"
#include "io/net_socket.h"
#include "core/timing.h"
#include "draw/window_ops.h"
#include "input/io_state.h"
#include "input/window_proc.h"
#include "platform/os/os_signals.h"
#include "runner/debug_overlay.h"
#include "runner/gen8_header.h"
#include "runner/message_pump.h"
#include "runner/save_area.h"
#include "runner/window.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/room.h"

namespace {
constexpr size_t kRequestHeader = 16;
constexpr size_t kFrameSamples = 128;
// The debug loop offers a poll every so many instructions; the link polls when this long has passed.
constexpr int64_t kPollGapMicros = 500000;
// The pause loop's wait between polls, so that a held game does not spin a core.
constexpr int64_t kPauseNapMicros = 1000;
// The poll thread's wait between polls while a modal dialog holds the main thread.
constexpr int64_t kPollThreadNapMicros = 16000;
// The debugger is pinged at most this often.
constexpr int64_t kPingGapMicros = 500000;

// Serves the debugger while a modal dialog blocks the main thread. The main thread does nothing else
// meanwhile (it waits in the dialog and joins the thread before it goes on), so the packets are served
// as if by the main thread; the stop flag is read and written under the thread's own mutex.
struct PollThread {
    Thread thread;
    Mutex mutex{"DebugPollMutex"};
    bool stop = false;
};

struct LinkState {
    std::unique_ptr<qdServer> server;
    std::string token;
    qdSocket* pending = nullptr;    // logged in, its token not yet shown
    qdSocket* connection = nullptr;  // the debugger, once its token was right
    bool paused = false;
    bool quitRequested = false;
    bool pacingOff = false;
    int32_t picked = -1;
    std::unique_ptr<IBuffer> packet;
    int64_t lastPoll = 0;  // Timing_Time, microseconds
    bool serving = false;
    // The condition bytes of each breakpoint that has one, by its instruction.
    std::map<const uint8_t*, std::vector<uint8_t>> conditions;
    // The real frame rate sampled at each tick: up to 128 in the newer mode, else a sum and a count.
    std::vector<float> samples;
    double sampleSum = 0.0;
    int32_t sampleCount = 0;
    std::unique_ptr<PollThread> pollThread;
    // The ping of a debugger that has not logged in yet: a UDP socket of the network table sends
    // "TKS:Ping" to its address.
    bool ping = false;
    int32_t pingSocket = -1;
    std::string pingAddress;
    int32_t pingPort = 0;
    int64_t lastPing = INT64_MIN;
};
LinkState g_link;
// Set on the poll thread, which serves while a modal dialog holds the main thread.
thread_local bool t_onPollThread = false;

// The interpreter's calls into the link while it is open.
void InstallHooks(bool on);

IBuffer* PacketBuffer() {
    if (!g_link.packet) g_link.packet = std::make_unique<IBuffer>(4096, eBuffer_Grow, 1);
    return g_link.packet.get();
}

std::string MakeToken() {
    std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 8; ++i) {
        const uint32_t r = device();
        for (int k = 0; k < 8; ++k) t += kHex[(r >> (4 * k)) & 0xF];
    }
    return t;
}

void Send(qdSocket* socket, IBuffer* reply) {
    // The reply is what was written from the start (the buffer is reused: bytes past it are old).
    if (socket && reply->Position() > 0 && !socket->SendAll(reply->Data(), reply->Position(), 5000))
        DebugConsole()->Output("Debug link: a reply could not be sent\n");
}
// Sends the packet `write` fills.
template <typename Write>
void SendWritten(qdSocket* socket, IBuffer* reply, Write write) {
    DebugPacket out(reply);
    write(out);
    Send(socket, reply);
}

void SetConnected(qdSocket* client) {
    g_link.connection = client;
    if (client) {
        Debug_DestroyPingSocket();
        MainConsole()->Output("Debugger connected\n");
        return;
    }
    MainConsole()->Output("Debugger disconnected\n");
    g_link.pacingOff = false;
    Profiler_Enable(false);
}

// Tokens are compared in full, whatever their first difference.
bool SameToken(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= unsigned(uint8_t(a[i]) ^ uint8_t(b[i]));
    return diff == 0;
}

void HandleToken(qdSocket* client, const std::vector<uint8_t>& packet) {
    DebugReader in(packet.data(), packet.size());
    in.Skip(12);
    const uint32_t command = in.U32();
    std::string token;
    const bool read = in.String(&token);
    if (command != kDebugCommandToken || !read || !SameToken(token, g_link.token)) {
        DebugConsole()->Output("Debugger refused: wrong token\n");
        g_link.pending = nullptr;
        g_link.server->DropDebugger(client);
        return;
    }
    g_link.pending = nullptr;
    SetConnected(client);
    IBuffer* reply = PacketBuffer();
    reply->Seek(0, 0);
    DebugPacket out(reply);
    out.U32(kNetDebuggerMark);
    out.U32(16);
    out.U32(kDebugCommandToken);
    out.U32(1);
    Send(client, reply);
}

void Disconnected(qdSocket* client) {
    if (client == g_link.pending) g_link.pending = nullptr;
    if (client != g_link.connection) return;
    VM_DisarmBreakpoints();
    VM_ClearBreakpoints();
    g_link.conditions.clear();
    Debug_SetPaused(false);
    SetConnected(nullptr);
}

void GenericReply(uint32_t command, qdSocket* socket, IBuffer* reply, const uint8_t* request, size_t size) {
    DebugReader in(request, size);
    in.Skip(kRequestHeader);
    DebugPacket out(reply);
    out.U32(kNetDebuggerMark);
    const int64_t sizeAt = out.Mark();
    out.U32(0);
    out.U32(command);
    if (command == 19) {
        const int32_t n = in.S32();
        // Each sub-command takes at least its own word: no more of them than the request holds.
        const uint32_t count = n > 0 ? std::min<uint32_t>(uint32_t(n), uint32_t(in.Remaining() / 4)) : 0;
        out.U32(count);
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t sub = in.S32();
            out.U32(uint32_t(sub));
            Debug_ReadCommand(uint32_t(sub), out, in, nullptr);
        }
    } else {
        Debug_ReadCommand(command, out, in, nullptr);
    }
    out.PatchU32(sizeAt, uint32_t(out.Mark()));
    Send(socket, reply);
}

// A breakpoint's address must be an instruction start inside the bytecode of a code entry.
bool InstructionStart(uint64_t address, uint8_t** out) {
    for (CCode* c = Code_ListHead(); c; c = c->next) {
        VMBuffer* b = c->code;
        if (!b || !b->code || b->size <= 0) continue;
        const uint64_t base = uint64_t(reinterpret_cast<uintptr_t>(b->code));
        if (address < base || address >= base + uint64_t(b->size)) continue;
        const int32_t offset = int32_t(address - base);
        // Instruction starts are known once the code was decoded (it is at its first run).
        if (!b->handlers) b->Predecode();
        if (!b->wordMap || b->IndexAt(offset) < 0) return false;
        *out = b->code + offset;
        return true;
    }
    return false;
}

void SetBreakpoints(const uint8_t* request, size_t size) {
    DebugReader in(request, size);
    in.Skip(kRequestHeader);
    const bool conditions = Runner_NewerMode();
    const uint32_t count = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / (conditions ? 16 : 12)));
    VM_DisarmBreakpoints();
    for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
        const uint64_t address = in.U64();
        const uint32_t set = in.U32();
        const uint8_t* condition = nullptr;
        uint32_t length = 0;
        if (conditions) {
            length = in.U32();
            condition = length <= in.Remaining() ? in.Take(length) : nullptr;
            if (!condition) break;
        }
        uint8_t* word = nullptr;
        if (!InstructionStart(address, &word)) continue;
        // A breakpoint set again takes its new condition; the link keeps the bytes while it stands.
        VM_RemoveBreakpoint(word);
        g_link.conditions.erase(word);
        if (!set) continue;
        const uint8_t* kept = nullptr;
        if (length > 0 && length <= uint32_t(INT32_MAX)) {
            std::vector<uint8_t>& bytes = g_link.conditions[word];
            bytes.assign(condition, condition + length);
            kept = bytes.data();
        }
        VM_SetBreakpoint(word, kept ? int32_t(length) : 0, kept);
        // A full table took nothing: its condition goes too.
        if (!VM_FindBreakpoint(word)) g_link.conditions.erase(word);
    }
    VM_ArmBreakpoints();
}

}  // namespace

void Debug_InitRemoteInterface() {}

bool Debug_OpenLoopback(std::string* token, int32_t* port) {
    if (g_link.server) return false;
    auto server = std::make_unique<qdServer>(false);
    server->loopbackOnly = true;
    if (server->Open(0, 0, 1, true) != 0 || !server->mainSocket) return false;
    g_link.server = std::move(server);
    g_link.token = MakeToken();
    InstallHooks(true);
    *token = g_link.token;
    *port = g_link.server->mainSocket->port;
    return true;
}

bool Debug_OpenFromEnvironment() {
    const char* file = std::getenv("QD_DEBUG_LINK");
    if (!file || !*file) return false;
    std::string token;
    int32_t port = 0;
    if (!Debug_OpenLoopback(&token, &port)) {
        DebugConsole()->Output("Debug link could not be opened\n");
        return false;
    }
    const std::string text = std::to_string(port) + " " + token + "\n";
    // The token lets whoever reads it drive the game: the file is its owner's alone from its making on.
    if (!LoadSave_ReplaceFile(file, text.data(), text.size(), true)) {
        DebugConsole()->Output("Debug link: %s could not be written\n", file);
        DebugLink_ResetState();
        return false;
    }
    return true;
}

bool Debug_ServerOpen() { return g_link.server != nullptr; }
bool Debug_IsConnected() { return g_link.connection != nullptr; }
bool Debug_IsPaused() { return g_link.paused; }
bool Debug_PacingOff() { return g_link.pacingOff; }
void Debug_SetPacing(bool on) { g_link.pacingOff = !on; }
int32_t Debug_PickedInstance() { return g_link.picked; }

void Debug_SetStep(int32_t mode) {
    VM_StartStep(mode);
    g_link.paused = false;
    Profiler_Pause(false);
}

void Debug_SetPaused(bool paused) {
    Profiler_Pause(paused);
    g_link.paused = paused;
    VM_SetStep(VMStepState{});
    // The window belongs to the main thread: the poll thread leaves it alone.
    if (!paused && !t_onPollThread) Win32_BringToFront();
}

namespace {
// One poll of the server with every packet it brought served. Read commands see the game's own code: the
// break words are out while they are answered.
void Serve() {
    // A watch's code runs inside a command and offers polls of its own: the packets wait for this turn.
    if (g_link.serving) return;
    g_link.serving = true;
    g_link.lastPoll = Timing_Time();
    VM_DisarmBreakpoints();
    g_link.server->Poll();
    std::vector<DebugServerEvent> events;
    events.swap(g_link.server->debugEvents);
    for (DebugServerEvent& e : events) {
        switch (e.kind) {
        case DebugServerEvent::kLoggedIn: g_link.pending = e.client; break;
        case DebugServerEvent::kDisconnected: Disconnected(e.client); break;
        case DebugServerEvent::kPacket:
            if (e.client == g_link.pending) {
                HandleToken(e.client, e.packet);
            } else if (e.client == g_link.connection) {
                ProcessDebugPacket(e.client, PacketBuffer(), e.packet.data(), e.packet.size());
            }
            break;
        }
        if (!g_link.server) break;
    }
    // The events of a server let go of while they were served.
    if (g_link.server) g_link.server->debugEvents.clear();
    VM_ArmBreakpoints();
    g_link.serving = false;
}

void SampleFrameRate() {
    const float fps = DebugOverlay_RealFps();
    if (Runner_NewerMode()) {
        if (g_link.samples.size() < kFrameSamples) g_link.samples.push_back(fps);
        return;
    }
    g_link.sampleSum += double(fps);
    ++g_link.sampleCount;
}

// The first live instance of the running room, in list order, whose precise point test holds at the
// mouse's room position.
void PickInstance() {
    g_link.picked = -1;
    CRoom* room = Room_Running();
    if (!room) return;
    int32_t x = 0, y = 0;
    GR_Window_DeviceMouseToRoom(0, &x, &y);
    for (CInstance* i = room->activeInstances.first; i; i = i->listNext) {
        if (!i->Live() || !Collision_Point(i, float(x), float(y), true)) continue;
        g_link.picked = i->id;
        return;
    }
}

// Holds the game where a break stopped it, serving the debugger, until it resumes (false) or asks for a
// step (true). A disconnect, the end of the link or a quit of the window lets the game go.
bool PauseLoop() {
    VM_SetBreakRequest(false);
    Debug_SetPaused(true);
    for (;;) {
        if (IO_MouseButtonPressed(1, 0)) PickInstance();
        Win32_ProcessMessages();
        if (g_link.server) Serve();
        if (VM_Step().mode >= 0) return true;
        if (!g_link.paused || !g_link.server || !g_link.connection || Run_GetQuitRequested() ||
            OS_TerminationSignal()) {
            if (g_link.paused) Debug_SetPaused(false);
            return false;
        }
        Timing_SleepFor(kPauseNapMicros);
    }
}

// A runtime error while a debugger is connected: its text is the pending message, and the game is held
// until the debugger lets it go. Not while packets are served (the error came from a command, and the
// loop could not serve the packet that ends it) nor on the poll thread.
bool HoldOnError(const char* text) {
    if (!g_link.server || !g_link.connection || g_link.serving || g_link.pollThread) return false;
    Debug_SetPendingMessage(text);
    const bool step = PauseLoop();
    Debug_TakePendingMessage();
    // A step goes on in the debug loop: code in the fast loop moves there at its next look.
    if (step) VM_RequestInterrupt();
    return true;
}

bool BreakpointCondition(const uint8_t* bytes, int32_t length) {
    DebugReader in(bytes, size_t(length));
    RValue value;
    value.kind = VALUE_UNSET;
    const bool evaluated = Debug_EvaluateBlock(in, &value);
    const bool stop = evaluated && value.Kind() == VALUE_REAL && value.val > 0.5;
    RValue_ReleaseToUndefined(&value);
    return stop;
}

// While long code runs in the debug loop the debugger is still answered, at most every half second.
void PollFromInterpreter() {
    if (g_link.server && Timing_Time() - g_link.lastPoll > kPollGapMicros) Serve();
}

void InstallHooks(bool on) {
    VMDebuggerHooks h;
    h.pauseLoop = on ? PauseLoop : nullptr;
    h.condition = on ? BreakpointCondition : nullptr;
    h.poll = on ? PollFromInterpreter : nullptr;
    h.errorHold = on ? HoldOnError : nullptr;
    VM_SetDebuggerHooks(h);
}
}  // namespace

void Debug_Tick() {
    if (!g_link.server) return;
    // References are good while the game is held; a step may free what they name.
    if (!g_link.paused) Debug_ForgetReferences();
    Serve();
    if (g_link.ping) Debug_PingIP();
    if (g_link.server && g_link.paused) PickInstance();
    if (g_link.server && !g_link.paused) SampleFrameRate();
    if (!g_link.connection && g_link.quitRequested && g_link.server) {
        MainConsole()->Output("Killing debug server\n");
        g_link.quitRequested = false;
        DebugLink_ResetState();
    }
}

std::vector<float> Debug_TakeFrameSamples() {
    std::vector<float> out;
    out.swap(g_link.samples);
    return out;
}

int32_t Debug_TakeFrameRateAverage() {
    const int32_t average = g_link.sampleCount > 0 ? int32_t(g_link.sampleSum / double(g_link.sampleCount)) : 0;
    g_link.sampleSum = 0.0;
    g_link.sampleCount = 0;
    return average;
}

bool Debug_PauseLoop() { return g_link.server && g_link.connection ? PauseLoop() : false; }

void Debug_PickInstance() {
    if (g_link.server) PickInstance();
}

namespace {
int PollThreadBody(Thread* thread) {
    auto* poll = static_cast<PollThread*>(thread->userData);
    t_onPollThread = true;
    for (;;) {
        Serve();
        {
            MutexLock lock(poll->mutex);
            if (poll->stop) return 0;
        }
        Timing_SleepFor(kPollThreadNapMicros);
    }
}
}  // namespace

void Debug_StartPollThread() {
    Profiler_Pause(true);
    if (g_link.pollThread || !g_link.server) return;
    VMStepState step = VM_Step();
    step.breakRequest = false;
    VM_SetStep(step);
    auto poll = std::make_unique<PollThread>();
    if (!poll->thread.Start(PollThreadBody, poll.get(), 1)) {
        DebugConsole()->Output("Debug link: the poll thread could not start\n");
        return;
    }
    g_link.pollThread = std::move(poll);
}

void Debug_StopPollThread() {
    Profiler_Pause(false);
    if (!g_link.pollThread) return;
    {
        MutexLock lock(g_link.pollThread->mutex);
        g_link.pollThread->stop = true;
    }
    g_link.pollThread->thread.Join();
    g_link.pollThread.reset();
}

bool Debug_PollThreadRunning() { return g_link.pollThread != nullptr; }

bool Debug_ArmPing(int32_t socketId, const char* address, int32_t port) {
    // The ping never leaves this machine: only a numeric loopback address is taken.
    unsigned a = 0, b = 0, c = 0, d = 0;
    char extra = 0;
    if (!address || std::sscanf(address, "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &extra) != 4 || a != 127 || b > 255 ||
        c > 255 || d > 255 || port <= 0 || port > 65535)
        return false;
    g_link.ping = true;
    g_link.pingSocket = socketId;
    g_link.pingAddress = address;
    g_link.pingPort = port;
    g_link.lastPing = INT64_MIN;
    return true;
}

bool Debug_PingArmed() { return g_link.ping; }

void Debug_PingIP() {
    const int64_t now = Timing_Time();
    if (g_link.lastPing != INT64_MIN && now - g_link.lastPing < kPingGapMicros) return;
    g_link.lastPing = now;
    MainConsole()->Output("PingIP %s Port:%d\n", g_link.pingAddress.c_str(), int(g_link.pingPort));
    qdSocket* socket = Network_InUse(g_link.pingSocket) ? Network_Socket(g_link.pingSocket) : nullptr;
    if (!socket) return;
    static const uint8_t kPing[] = {'T', 'K', 'S', ':', 'P', 'i', 'n', 'g'};
    const int sent = socket->SendUDP(g_link.pingAddress.c_str(), g_link.pingPort, kPing, int32_t(sizeof kPing), true);
    DebugConsole()->Output("---sent= %d\n", sent);
}

void Debug_DestroyPingSocket() {
    if (g_link.pingSocket >= 0) {
        MainConsole()->Output("DebuggerDestroyIPSocket %d\n", int(g_link.pingSocket));
        Network_Destroy(g_link.pingSocket);
        g_link.pingSocket = -1;
    }
    g_link.ping = false;
}

void ProcessDebugPacket(qdSocket* socket, IBuffer* reply, const uint8_t* request, size_t size) {
    reply->Seek(0, 0);
    if (size < kRequestHeader) return;
    const uint32_t command = Net_GetU32(request + 12);
    switch (command) {
    case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 16: case 17: case 18: case 19:
        GenericReply(command, socket, reply, request, size);
        break;
    case 2:
        SendWritten(socket, reply, Debug_WriteGameStructure);
        break;
    case 3:
        Profiler_Pause(true);
        g_link.paused = true;
        VM_SetStep(VMStepState{});
        break;
    case 4:
        Debug_SetPaused(false);
        break;
    case 6: {
        const uint32_t mode = size >= kRequestHeader + 4 ? Net_GetU32(request + kRequestHeader) : 0xFFFFFFFFu;
        if (mode <= uint32_t(VM_STEP_OUT)) Debug_SetStep(int32_t(mode));
        break;
    }
    case 9:
        SetBreakpoints(request, size);
        break;
    case 14:
        Run_RequestRoomChange(ROOM_CHANGE_RESTART);
        Debug_AddTag(2, "Game restarted");
        break;
    case 15:
        SendWritten(socket, reply, [](DebugPacket& out) {
            out.U32(kNetDebuggerMark);
            out.U32(16);
            out.U32(15);
            out.U32(uint32_t(g_link.picked));
        });
        break;
    case 20:
        MainConsole()->Output("Got Debugger quit command\n");
        g_link.quitRequested = true;
        break;
    case 21:
        SendWritten(socket, reply, Debug_WriteQDDebug);
        break;
    default:
        MainConsole()->Output("ProcessDebugPacket called with unknown command %d\n", int(command));
        break;
    }
}

void DebugLink_ResetState() {
    if (g_link.pollThread) Debug_StopPollThread();
    if (g_link.server) {
        // The server's destructor closes its main socket only: its clients go first.
        for (qdSocket* c : std::vector<qdSocket*>(g_link.server->clients))
            if (c && c != g_link.server->mainSocket) g_link.server->DropDebugger(c);
    }
    if (g_link.paused) Profiler_Pause(false);
    // The breakpoints' conditions go with the link: so do the breakpoints.
    if (!g_link.conditions.empty() || g_link.server) {
        VM_DisarmBreakpoints();
        VM_ClearBreakpoints();
    }
    InstallHooks(false);
    VM_SetStep(VMStepState{});
    State_MakeFresh(&g_link);
    DebugRead_ResetState();
}
