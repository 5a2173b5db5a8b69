/*
 * Lets scripts open sockets and servers and send buffer bytes through them, each named by an id in
 * a shared table. Creating one reserves an id, builds the object and stores it under that id;
 * later calls look the id up and pass the work to the socket. Many calls set a failure result
 * first, so an early return already carries it. Network_Register prepares the table and publishes
 * the functions under their script names.
 */
#include "io/net_builtins.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/error_report.h"
#include "core/function_registry.h"
#include "io/buffer.h"
#include "io/net_protocol.h"
#include "io/net_reliable.h"
#include "io/net_socket.h"

namespace {
void Report(const char* text) { Error_Report(text, false); }

// The bytes of a send: at most the buffer's size (a size beyond it is cut to it, a negative one is none).
int32_t SendSize(const IBuffer* b, int32_t size) {
    // With a 200-byte buffer, a size of 500 gives 200 and -5 gives 0. The senders pair this count
    // with Data(), so bytes are taken from the start of the buffer.
    return int32_t(std::clamp<int64_t>(size, 0, b->Size()));
}

// A free id for a new socket of `kind` (Bluetooth is reported and goes on as the others); -1 with `full`
// reported when the table has none.
int32_t NewSocketId(int32_t kind, const char* full) {
    if (kind == 2) Report("Error: Bluetooth not yet implemented");
    const int32_t id = NetworkSocketTable_Alloc();
    if (id < 0) Report(full);
    return id;
}

// Reserves an id and stores a new socket under it with a 65536-byte receive buffer. CreateHandle
// and Bind are left to the callers, which use Network_Socket(id) without a null check because the
// entry has just been filled.
int32_t MakeSocket(int32_t kind) {
    const int32_t id = NewSocketId(kind, "Cannot allocate any more sockets");
    if (id < 0) return -1;
    auto* s = new qdSocket(kind);
    s->id = id;
    s->AllocReceiveBuffer(65536);
    Network_SetSocket(id, s, false);
    return id;
}

int32_t CreateServer(int32_t kind, int32_t port, int32_t maximum, bool raw) {
    // Both limits are checked before an id is reserved, so a refused maximum leaves nothing to
    // give back.
    if (maximum > kNetMaxServerClients) {
        char text[128];
        std::snprintf(text, sizeof text, "Maximum number of clients for server must be less than %d on this platform",
                      kNetMaxServerClients);
        Report(text);
        return -1;
    }
    if (maximum < 1) {
        Report("Maximum number of clients for server cannot be less than 1");
        return -1;
    }
    const int32_t id = NewSocketId(kind, "Cannot allocate anymore sockets");
    if (id < 0) return -1;
    auto* server = new qdServer(raw);
    if (server->Open(kind, port, maximum, false) < 0) {
        // The server is not in the table yet, so it is deleted directly and the reserved id is
        // released separately. Without the release, the failed open would keep a table entry
        // taken.
        delete server;
        Network_FreeEntry(id);
        return -1;
    }
    server->SetId(id);
    Network_SetServer(id, server);
    return id;
}

int NetworkSendUDP(int32_t id, const char* host, int32_t port, int32_t bufferId, int32_t size, bool header) {
    qdSocket* s = Network_Socket(id);
    IBuffer* b = Buffer_Get(bufferId);
    if (!s || !b || !host) return -1;
    const int32_t n = SendSize(b, size);
    // Reliable delivery needs three things: the framed form, an id that is not a server's, and the
    // socket's reliable flag, set by option 2 of network_set_config. Everything else, including
    // each raw send, goes straight to SendUDP.
    if (header && !Network_Server(id) && s->reliable) return Reliable_Send(id, host, port, b->Data(), n);
    return s->SendUDP(host, port, b->Data(), n, header);
}

// A socket id that names a plain socket (connects need one; a server's listening socket is not one).
qdSocket* ConnectSocket(int32_t id) {
    // Servers are ruled out first because Network_Socket can also return a server's listening
    // socket.
    if (Network_Server(id)) return nullptr;
    return Network_Socket(id);
}
}  // namespace

QD_BUILTIN(F_NetworkCreateSocket) {
    BuiltinArgs a{args, argc};
    const int32_t kind = a.Int();
    RValue_SetReal(&result, -1);
    const int32_t id = MakeSocket(kind);
    if (id < 0) return;
    // Kinds 1 and 4 get their handle now; for other kinds this call only makes the table entry.
    if (kind == 1 || kind == 4) Network_Socket(id)->CreateHandle();
    RValue_SetReal(&result, id);
}

QD_BUILTIN(F_NetworkCreateSocketExt) {
    BuiltinArgs a{args, argc};
    // Each read takes the next argument. Declarators in one statement are evaluated left to right,
    // so kind comes before port; the same reads placed inside a call's argument list would have no
    // fixed order.
    const int32_t kind = a.Int(), port = a.Int();
    RValue_SetReal(&result, -1);
    const int32_t id = MakeSocket(kind);
    if (id < 0) return;
    qdSocket* s = Network_Socket(id);
    // The handle must exist before it can be bound, and the short-circuit keeps that order. Kind 3
    // is never bound here, so its port goes unused. On either failure the new socket is destroyed
    // and the result stays -1.
    if (!s->CreateHandle() || (kind != 3 && s->Bind(uint16_t(port)) != 0)) {
        Network_Destroy(id);
        return;
    }
    RValue_SetReal(&result, id);
}

QD_BUILTIN(F_NetworkCreateServer) {
    BuiltinArgs a{args, argc};
    const int32_t kind = a.Int(), port = a.Int(), maximum = a.Int();
    RValue_SetReal(&result, CreateServer(kind, port, maximum, false));
}

QD_BUILTIN(F_NetworkCreateServerRaw) {
    BuiltinArgs a{args, argc};
    const int32_t kind = a.Int(), port = a.Int(), maximum = a.Int();
    RValue_SetReal(&result, CreateServer(kind, port, maximum, true));
}

namespace {
// network_connect (the handshake form, which takes exactly three arguments) and network_connect_raw:
// socket, host and port.
void Connect(RValue& result, int argc, RValue* args, bool handshake) {
    // A wrong argument count or socket index leaves 0, a missing host gives -1, and otherwise the
    // result is whatever the connect call returns.
    RValue_SetReal(&result, 0);
    if (handshake && argc != 3) return Report("Illegal argument count");
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const char* host = a.Text();
    const int32_t port = a.Int();
    qdSocket* s = ConnectSocket(id);
    if (id < 0 || !s) return Report("Illegal socket index");
    if (!host) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, handshake ? s->ConnectWithHandshake(host, port) : s->Connect(host, port));
}
}  // namespace

QD_BUILTIN(F_NetworkConnect) { Connect(result, argc, args, true); }
QD_BUILTIN(F_NetworkConnectRaw) { Connect(result, argc, args, false); }

namespace {
// (socket, buffer, size): the buffer's first bytes sent framed or raw; -1 for a bad socket or buffer.
void SendFromBuffer(RValue& result, int argc, RValue* args, bool framed) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(), buffer = a.Int(), size = a.Int();
    RValue_SetReal(&result, -1);
    // Unlike the connects, this does not turn server ids away: any id for which Network_Socket
    // returns a socket can send.
    qdSocket* s = Network_Socket(id);
    IBuffer* b = Buffer_Get(buffer);
    if (!s || !b) return;
    const int32_t n = SendSize(b, size);
    RValue_SetReal(&result, framed ? s->SendPacket(b->Data(), n) : s->SendRaw(b->Data(), n));
}
}  // namespace

QD_BUILTIN(F_NetworkSendPacket) { SendFromBuffer(result, argc, args, true); }
QD_BUILTIN(F_NetworkSendRaw) { SendFromBuffer(result, argc, args, false); }

QD_BUILTIN(F_NetworkSendBroadcast) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(), port = a.Int(), buffer = a.Int(), size = a.Int();
    RValue_SetReal(&result, -1);
    IBuffer* b = Buffer_Get(buffer);
    if (!b) return Report("Illegal Buffer ID");
    qdSocket* s = Network_Socket(id);
    if (!s) return;
    const int32_t n = SendSize(b, size);
    const int r = s->Broadcast(port, b->Data(), n);
    // Success returns the clamped size, not Broadcast's own value: asking for 100 bytes of a
    // 40-byte buffer returns 40. A negative code is passed on unchanged.
    RValue_SetReal(&result, r < 0 ? r : n);
}

namespace {
// network_send_udp and its raw form: socket, host, port, buffer and size.
void SendUdp(RValue& result, int argc, RValue* args, bool framed) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const char* host = a.Text();
    const int32_t port = a.Int(), buffer = a.Int(), size = a.Int();
    RValue_SetReal(&result, NetworkSendUDP(id, host, port, buffer, size, framed));
}
}  // namespace

QD_BUILTIN(F_NetworkSendUdp) { SendUdp(result, argc, args, true); }
QD_BUILTIN(F_NetworkSendUdpRaw) { SendUdp(result, argc, args, false); }

QD_BUILTIN(F_NetworkResolve) {
    const char* host = BuiltinArgs{args, argc}.Text();
    NetAddress address;
    char text[16] = "";
    if (host && Net_Resolve(host, &address) == 0) Net_FormatAddress(address, text, sizeof text);
    RValue_SetString(&result, text);
}

QD_BUILTIN(F_NetworkDestroy) {
    const int32_t id = BuiltinArgs{args, argc}.Int();
    RValue_SetUndefined(&result);
    Network_Destroy(id);
}

QD_BUILTIN(F_NetworkSetTimeout) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(), receiveMs = a.Int(), sendMs = a.Int();
    RValue_SetReal(&result, 0);
    if (qdSocket* s = Network_Socket(id)) RValue_SetReal(&result, s->SetTimeouts(receiveMs, sendMs));
}

QD_BUILTIN(F_NetworkSetConfig) {
    BuiltinArgs a{args, argc};
    // The option is read first because it decides how the second argument is read: a number for 0,
    // a boolean for 1, a socket id for 2 to 4.
    const int32_t option = a.Int();
    RValue_SetReal(&result, 0);
    switch (option) {
    case 0: Network_SetConnectTimeout(a.Int()); return;
    case 1: Network_SetNonBlocking(a.Bool()); return;
    case 2:
    case 3:
        // Option 2 turns the flag on and option 3 turns it off. Here the flag affects only framed
        // UDP sends. An id with no plain socket changes nothing, and the result is 0 either way.
        if (qdSocket* s = ConnectSocket(a.Int())) s->reliable = option == 2;
        return;
    case 4:
        if (qdSocket* s = ConnectSocket(a.Int())) RValue_SetReal(&result, s->SetLingerOn());
        return;
    default:
        RValue_SetReal(&result, -1);
        Report("network_set_config : unknown parameter");
        return;
    }
}

void Network_Register() {
    Network_InitTable();
    // The number in each row matches how many arguments its function reads, so the two must change
    // together.
    static const BuiltinRow kRows[] = {
        {"network_create_socket", F_NetworkCreateSocket, 1},
        {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
        {"network_create_server", F_NetworkCreateServer, 3},
        {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
        {"network_connect", F_NetworkConnect, 3},
        {"network_connect_raw", F_NetworkConnectRaw, 3},
        {"network_send_packet", F_NetworkSendPacket, 3},
        {"network_send_raw", F_NetworkSendRaw, 3},
        {"network_send_broadcast", F_NetworkSendBroadcast, 4},
        {"network_send_udp", F_NetworkSendUdp, 5},
        {"network_send_udp_raw", F_NetworkSendUdpRaw, 5},
        {"network_resolve", F_NetworkResolve, 1},
        {"network_destroy", F_NetworkDestroy, 1},
        {"network_set_timeout", F_NetworkSetTimeout, 3},
        {"network_set_config", F_NetworkSetConfig, 2},
    };
    Function_AddRows(kRows);
}
