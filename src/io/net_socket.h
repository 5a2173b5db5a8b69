// Sockets, servers and the socket table that scripts hold ids into.
//
// A `qdSocket` is one TCP or UDP handle with its receive state; a `qdServer` a listening (TCP) or bound
// (UDP) socket with the clients it accepted. Both live in `NetworkSocketTable` (1,024 entries; the index
// is the id a script holds). Everything runs on the main thread: once per step `Network_Poll` completes
// connects and handshakes, lets servers accept and read, reads sockets and posts what scripts must hear
// of as Async Networking events (Other 68) through the asynchronous queue, which performs them in the
// same step's asynchronous phase. A data event's buffer is deleted after its event.
//
// Bounds kept against the outside: a framed message may announce at most kNetMaxMessage bytes (a larger
// one closes its connection); a header's size is trusted only up to the bytes that arrived, and a receive
// window grows only with bytes that arrived (at most twice them, up to the message's size), never with
// what a header announces; a server's client that has not logged in holds at most kNetLoginHold bytes
// (a longer message is a failed login); sends never read past the script's buffer.
//
// A step is never held by a peer that keeps sending: one poll reads at most kNetStepBytes and hands over
// at most kNetStepMessages messages (datagrams) from each socket, and leaves the rest, in order, with the
// system or in the socket's window for the next step. A window grown for a long message goes back to the
// read window's size once that message is handed over.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/net_posix.h"

class qdServer;

constexpr int kNetTableSize = 1024;
constexpr int kNetMaxServerClients = 1014;
constexpr int64_t kNetMaxMessage = int64_t(16) << 20;
constexpr int32_t kNetworkingEvent = 68;
constexpr int64_t kNetStepBytes = int64_t(1) << 20;
constexpr int32_t kNetStepMessages = 256;
constexpr int64_t kNetLoginHold = 4096;

enum NetSocketState : int32_t { kSocketNew = 0, kSocketLogin = 1, kSocketConnected = 2, kSocketClosed = 3 };

class qdSocket {
public:
    explicit qdSocket(int32_t kind);
    // A server's client: the accepted handle, with a 4,096-byte receive buffer when asked.
    qdSocket(int handle, int32_t kind, bool withBuffer);
    ~qdSocket();
    qdSocket(const qdSocket&) = delete;
    qdSocket& operator=(const qdSocket&) = delete;

    void AllocReceiveBuffer(size_t size);
    // A datagram handle for kind 1, a stream handle otherwise; false when the system refuses.
    bool CreateHandle();
    // Readies a server's main socket: 0 or a negative result.
    int Prepare();
    // Binds every interface (the loopback address alone when asked); when that fails, once more with
    // SO_REUSEADDR. The last bind's result.
    int Bind(uint16_t port, bool loopbackOnly = false);
    int Connect(const char* host, int32_t port);
    int ConnectWithHandshake(const char* host, int32_t port);
    void Close();
    int Pending() const { return Net_Pending(handle); }
    // 0 all sent, -2 failed, -3 partly sent, or the resolver's (positive) code.
    int SendTo(const char* host, int32_t port, const uint8_t* data, int32_t length);
    int Broadcast(int32_t port, const uint8_t* data, int32_t length);
    int SetTimeouts(int32_t receiveMs, int32_t sendMs);
    int SetLingerOn();
    void ReadPeerName();
    // The per-step progress of a connect and of the client handshake.
    void Poll();
    // Reads the datagrams waiting, within one step's budget.
    void ReceiveDatagrams();
    // Hands one message to scripts (a buffer and a data event).
    void Deliver(int64_t size, const uint8_t* data);
    int SendPacket(const uint8_t* data, int32_t length);
    int SendRaw(const uint8_t* data, int32_t length);
    // Every byte, waiting up to the time for room whenever the system takes none; false when it failed.
    bool SendAll(const uint8_t* data, int64_t length, int32_t milliseconds);
    int SendUDP(const char* host, int32_t port, const uint8_t* data, int32_t length, bool withHeader);
    // Bytes read within the time (0 when it ran out); polls every server while nothing comes.
    int WaitRead(int32_t milliseconds, int32_t count);
    // 0 failed (closed), 1 going on, 2 done.
    int HandshakeStep();

    enum class Read { kNothing, kGot, kDropped, kOversize };
    // Reads what the stream holds, within one step's budget, and hands over each complete message, to
    // the server when given; messages an earlier call cut but did not hand over go first.
    Read ReadStream(qdServer* server);
    // Whole messages wait in the window because the last read reached its budget: the next poll reads
    // this socket even when the system has nothing new for it.
    bool HoldsBacklog() const { return backlog; }

    int handle = -1;
    int broadcastHandle = -1;
    int32_t kind = 0;
    int32_t state = kSocketNew;
    bool debugger = false;
    bool connecting = false;
    bool connectFailed = false;  // the system refused the connect under way
    bool handshakeRequested = false;
    bool handshaking = false;
    bool reliable = false;
    bool dropped = false;  // a bad login: the server lets go of it after this read
    int32_t handshakeStep = 0;
    int64_t handshakeStart = 0;
    int64_t connectStart = 0;
    std::vector<uint8_t> receive;   // its size is the capacity
    std::vector<uint8_t> sendBuffer;
    int32_t id = -1;
    char address[64] = {};
    int32_t port = 0;
    int32_t otherPort = 0;
    int32_t receiveTimeout = 120, sendTimeout = 120;
    // The stream's window holds `accumulated` bytes read and not yet handed over; the first of them
    // begin a message of `expected` bytes with its header (0: none begun yet).
    int64_t expected = 0;
    int64_t accumulated = 0;
    bool backlog = false;

private:
    enum class Cut { kGoOn, kBudget, kDropped, kOversize };
    // What the system held when the window was last filled, which decides what a piece shorter than a
    // header at the window's end is: kMore, more was waiting (the piece waits for the rest); kDrained,
    // the read took everything, or kIdle, a step began with nothing new: unframed data, unless its bytes
    // begin a header (a header that a fast peer's segments cut waits for its rest, so that framing
    // never breaks).
    enum class Tail { kMore, kDrained, kIdle };
    // Hands over the whole messages at the front of the window, at most up to the step's message budget.
    Cut CutMessages(qdServer* server, Tail tail, int32_t* messages, bool* got);
    int64_t MessageSize(const uint8_t* p, int64_t available) const;
    void HandOver(qdServer* server, const uint8_t* data, int64_t n);
};

// What a debugger server's polling found, taken by the debugger link after each poll: a client that
// logged in, a complete packet of the connected client, the client's disconnection. The server itself
// reads no debugger packet (the link above it does).
struct DebugServerEvent {
    enum Kind { kLoggedIn, kPacket, kDisconnected } kind;
    qdSocket* client;  // not to be followed after kDisconnected
    std::vector<uint8_t> packet;
};

class qdServer {
public:
    explicit qdServer(bool raw);
    ~qdServer();  // the main socket goes; clients stay open
    qdServer(const qdServer&) = delete;
    qdServer& operator=(const qdServer&) = delete;

    int Open(int32_t kind, int32_t port, int32_t maxClients, bool debugger);
    void SetId(int32_t id);
    void Poll();
    // What a client's complete message means: its login, or data for scripts.
    void HandlePacket(qdSocket* client, const uint8_t* data, int64_t size);
    bool RemoveClient(qdSocket* client);
    bool HasClient(const qdSocket* client) const;

    qdSocket* mainSocket = nullptr;
    std::vector<qdSocket*> clients;  // the standing set: the main socket first, then slots in order
    std::vector<uint8_t> receive;
    int32_t id = -1;
    bool raw = false;
    int32_t kind = 0;
    int32_t maxClients = kNetMaxServerClients;
    int32_t clientCount = 0;
    // Binds the loopback address alone (the debugger link's server).
    bool loopbackOnly = false;
    std::vector<DebugServerEvent> debugEvents;
    // Closes a debugger client (the link refused it).
    void DropDebugger(qdSocket* client);

private:
    void PollStream();
    void PollDatagrams();
    void Accept();
    void Refuse(qdSocket* client);
    void Disconnect(qdSocket* client);
    bool AddClient(qdSocket* client);

    // A pass's work set (the standing set's sockets with their slots) and what the poll found, kept
    // from pass to pass so that a pass allocates nothing.
    struct Polled {
        size_t slot;
        qdSocket* socket;
    };
    std::vector<Polled> pollWork;
    std::vector<int> pollHandles;
    std::unique_ptr<bool[]> pollReady;
    size_t pollReadyCapacity = 0;
};

// The table.
int32_t NetworkSocketTable_Alloc();
void Network_InitTable();
// The socket of an id in use (a server's main socket for a server), or null.
qdSocket* Network_Socket(int32_t id);
qdServer* Network_Server(int32_t id);
bool Network_InUse(int32_t id);
void Network_SetSocket(int32_t id, qdSocket* socket, bool serverClient);
void Network_SetServer(int32_t id, qdServer* server);
void Network_Destroy(int32_t id);
int32_t Network_DestroyBySocket(qdSocket* socket);
// Frees an entry without destroying what it held.
void Network_FreeEntry(int32_t id);
void Network_Poll();
void Network_PollServers();
void Network_Shutdown();
// Everything closed and every setting back to its start.
void Network_ResetState();

// Settings of the layer (network_set_config 0 and 1).
int32_t Network_ConnectTimeout();
void Network_SetConnectTimeout(int32_t milliseconds);
bool Network_NonBlocking();
void Network_SetNonBlocking(bool on);

// Events.
void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                              const char* address, bool connected);
void Network_PostDataEvent(const qdSocket* socket, int32_t bufferId, int64_t size);
void Network_PostNonBlockingEvent(const qdSocket* socket, bool succeeded);

void Socket_ReportError();
void Socket_HexDump(const uint8_t* data, int64_t length);
bool Network_DebugOutput();
