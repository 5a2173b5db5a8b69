/*
 * Maps the network ids that scripts hold to sockets and servers, and drives them once per step. An
 * id is allocated first and given its socket or server by a second call; lookups share one check,
 * so an id out of range or not in use finds null. Polling walks the table in id order, then runs
 * the reliable layer's flushes and resends. Destroying an entry also unties servers from their
 * clients. The posting functions turn results into maps for the asynchronous queue.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>

#include "core/console.h"
#include "io/async_events.h"
#include "io/buffer.h"
#include "io/net_reliable.h"
#include "io/net_socket.h"
#include "lib/ds_map.h"
#include "runner/command_line.h"

namespace {
struct TableEntry {
    bool inUse = false;
    // Set while a server reads this socket; Network_Poll then leaves its data alone.
    bool serverClient = false;
    qdSocket* socket = nullptr;
    qdServer* server = nullptr;
};

struct NetworkState {
    std::array<TableEntry, kNetTableSize> table{};
    int32_t connectTimeout = 50000;
    bool nonBlocking = false;
};
NetworkState g_Net;

TableEntry* Entry(int32_t id) {
    if (id < 0 || id >= kNetTableSize || !g_Net.table[size_t(id)].inUse) return nullptr;
    return &g_Net.table[size_t(id)];
}
}  // namespace

// Gives out the lowest free id, so a freed id is soon used again. The entry counts as in use at
// once with both pointers null, and polling passes over it until Network_SetSocket or
// Network_SetServer fills it. -1 when all 1,024 are taken.
int32_t NetworkSocketTable_Alloc() {
    for (int32_t i = 0; i < kNetTableSize; ++i) {
        TableEntry& e = g_Net.table[size_t(i)];
        if (!e.inUse) {
            e = TableEntry{};
            e.inUse = true;
            return i;
        }
    }
    return -1;
}

// Forgets the entries without closing or deleting what they pointed to; the settings stay.
void Network_InitTable() { g_Net.table.fill(TableEntry{}); }

qdSocket* Network_Socket(int32_t id) {
    TableEntry* e = Entry(id);
    if (!e) return nullptr;
    if (e->server) return e->server->mainSocket;
    return e->socket;
}

qdServer* Network_Server(int32_t id) {
    TableEntry* e = Entry(id);
    return e ? e->server : nullptr;
}

bool Network_InUse(int32_t id) { return Entry(id) != nullptr; }

void Network_SetSocket(int32_t id, qdSocket* socket, bool serverClient) {
    if (TableEntry* e = Entry(id)) {
        e->socket = socket;
        e->serverClient = serverClient;
    }
}

void Network_SetServer(int32_t id, qdServer* server) {
    if (TableEntry* e = Entry(id)) e->server = server;
}

void Network_FreeEntry(int32_t id) {
    if (id >= 0 && id < kNetTableSize) g_Net.table[size_t(id)] = TableEntry{};
}

void Network_Destroy(int32_t id) {
    TableEntry* e = Entry(id);
    if (!e) return;
    // Both pointers are copied because the entry is cleared before the teardown, which keeps the
    // scans below from meeting it.
    qdServer* server = e->server;
    qdSocket* socket = e->socket;
    *e = TableEntry{};
    // RemoveClient is true only for this server's own clients. Clearing their flag is what makes
    // Network_Poll read them from now on.
    if (server) {
        // Its clients stay open as plain sockets of their own.
        for (TableEntry& c : g_Net.table)
            if (c.inUse && c.serverClient && server->RemoveClient(c.socket)) c.serverClient = false;
        delete server;
        return;
    }
    // Servers must let go of the socket before the delete, or a client list would keep a pointer
    // to freed memory.
    if (socket) {
        for (TableEntry& s : g_Net.table)
            if (s.inUse && s.server) s.server->RemoveClient(socket);
        socket->Close();
        socket->state = kSocketClosed;
        delete socket;
    }
}

// Searches no server's client list, so a server's pointer to the socket must be dropped by the
// caller. Null matches nothing, although unfilled entries hold a null socket.
int32_t Network_DestroyBySocket(qdSocket* socket) {
    for (int32_t i = 0; i < kNetTableSize; ++i) {
        TableEntry& e = g_Net.table[size_t(i)];
        if (e.inUse && e.socket == socket && socket) {
            e = TableEntry{};
            delete socket;
            return i;
        }
    }
    return -1;
}

void Network_Poll() {
    for (int32_t i = 0; i < kNetTableSize; ++i) {
        TableEntry& e = g_Net.table[size_t(i)];
        if (!e.inUse) continue;
        if (e.server) {
            e.server->Poll();
            continue;
        }
        qdSocket* s = e.socket;
        if (!s) continue;
        s->Poll();
        // Not read here: a socket without a receive buffer, one its server reads, one still
        // connecting or shaking hands, and one without a handle.
        if (s->receive.empty() || e.serverClient || s->connecting || s->handshaking || s->handle < 0) continue;
        if (s->kind == 0 || s->kind == 3) {
            // An oversize message closes the connection but keeps the entry, so the id is not
            // given to another socket until it is destroyed.
            if (s->ReadStream(nullptr) == qdSocket::Read::kOversize) {
                s->Close();
                s->state = kSocketClosed;
            }
        } else if (s->kind == 1 || s->kind == 4) {
            s->ReceiveDatagrams();
        }
    }
    Reliable_FlushDue();
    Reliable_ResendDue();
}

void Network_PollServers() {
    for (TableEntry& e : g_Net.table)
        if (e.inUse && e.server) e.server->Poll();
}

// Free ids are ignored, and any order works: a client destroyed first leaves its server, and one
// that outlives its server is destroyed at its own id.
void Network_Shutdown() {
    for (int32_t i = 0; i < kNetTableSize; ++i) Network_Destroy(i);
}

void Network_ResetState() {
    // The sockets go first, while the table still points to them; assigning a new state alone
    // would lose them.
    Network_Shutdown();
    Reliable_ResetState();
    g_Net = NetworkState{};
}

int32_t Network_ConnectTimeout() { return g_Net.connectTimeout; }
void Network_SetConnectTimeout(int32_t milliseconds) { g_Net.connectTimeout = milliseconds; }
bool Network_NonBlocking() { return g_Net.nonBlocking; }
void Network_SetNonBlocking(bool on) { g_Net.nonBlocking = on; }

void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                              const char* address, bool connected) {
    // A pair with a text pointer carries text, the others a number. The count passed below must
    // match the rows.
    const DsMapPair pairs[] = {
        {"type", connected ? 1.0 : 2.0, nullptr}, {"id", double(serverId), nullptr},
        {"socket", double(socketId), nullptr},     {"port", double(port), nullptr},
        {"other_port", double(otherPort), nullptr}, {"ip", 0, address},
    };
    Async_PostEvent(DsMap_CreateFromPairs(6, pairs), kNetworkingEvent);
}

void Network_PostDataEvent(const qdSocket* socket, int32_t bufferId, int64_t size) {
    const DsMapPair pairs[] = {
        {"type", 3, nullptr}, {"id", double(socket->id), nullptr}, {"buffer", double(bufferId), nullptr},
        {"size", double(size), nullptr}, {"ip", 0, socket->address}, {"port", double(socket->port), nullptr},
    };
    // The buffer's id also goes to the queue, which ties the buffer to this event.
    Async_PostEventWithBuffer(DsMap_CreateFromPairs(6, pairs), bufferId, kNetworkingEvent);
}

void Network_PostNonBlockingEvent(const qdSocket* socket, bool succeeded) {
    const DsMapPair pairs[] = {
        {"type", 4, nullptr},       {"socket", double(socket->id), nullptr}, {"id", double(socket->id), nullptr},
        {"succeeded", succeeded ? 1.0 : 0.0, nullptr}, {"ip", 0, socket->address},
        {"port", double(socket->port), nullptr},
    };
    Async_PostEvent(DsMap_CreateFromPairs(6, pairs), kNetworkingEvent);
}

void Socket_ReportError() {
    if (const char* text = Net_ErrorText(Net_LastError())) DebugConsole()->Output("%s", text);
}

void Socket_HexDump(const uint8_t* data, int64_t length) {
    // Sixteen bytes a line: 20 bytes print at offsets 00000000 and 00000010, the second line
    // holding four. A length of zero prints nothing.
    for (int64_t line = 0; line < length; line += 16) {
        const int64_t end = std::min<int64_t>(line + 16, length);
        std::string text;
        char cell[16];
        std::snprintf(cell, sizeof cell, "%08x :: ", unsigned(line));
        text += cell;
        for (int64_t i = line; i < end; ++i) {
            std::snprintf(cell, sizeof cell, " %02x", data[i]);
            text += cell;
        }
        text += '\t';
        for (int64_t i = line; i < end; ++i) {
            text += ' ';
            text += std::isalnum(data[i]) ? char(data[i]) : '.';
        }
        DebugConsole()->Output("%s\n", text.c_str());
    }
}

bool Network_DebugOutput() { return Runner_StartupSettings().networkDebug; }
