#include "io/net_socket.h"

#include <algorithm>

#include "core/console.h"
#include "io/buffer.h"
#include "io/net_protocol.h"

namespace {
constexpr size_t kServerReceiveBytes = 65536;
constexpr size_t kClientSetCapacity = 1024;

bool IsLogin(const uint8_t* p, int64_t size) {
    return size >= 12 && Net_GetU32(p) == kNetLoginA && Net_GetU32(p + 4) == kNetLoginB && Net_GetU32(p + 8) == 16;
}
}  // namespace

qdServer::qdServer(bool r) : receive(kServerReceiveBytes), raw(r) {}

qdServer::~qdServer() { delete mainSocket; }

int qdServer::Open(int32_t k, int32_t p, int32_t maximum, bool debuggerServer) {
    maxClients = maximum;
    kind = k;
    if (k != 0 && k != 1 && k != 3 && k != 4) return -1;
    auto* s = new qdSocket(k);
    s->debugger = debuggerServer;
    s->Prepare();
    if (s->handle < 0) {
        DebugConsole()->Output("Error: Can't open main server socket\n");
        delete s;
        return -1;
    }
    // A port whose last connection still waits in TIME_WAIT (a game that ended with a client connected
    // and was started again) is free for a listener with SO_REUSEADDR only when the listener that
    // accepted that connection had it too: a TCP server's socket always has it. It never lets a second
    // listener take a port another one listens on. The bind goes through the socket's, which retries.
    if (k == 0 || k == 3) Net_SetReuseAddress(s->handle, true);
    if (const int r = s->Bind(uint16_t(p), loopbackOnly); r != 0) {
        DebugConsole()->Output("cannot bind port ");
        delete s;
        return r;
    }
    if (k == 0 || k == 3) {
        if (const int r = Net_Listen(s->handle, 5); r != 0) {
            DebugConsole()->Output("cannot listen on selected port");
            delete s;
            return r;
        }
    }
    mainSocket = s;
    // Port 0 asks the system for a free one: events name the one it gave.
    s->port = p != 0 ? p : Net_LocalPort(s->handle);
    clients.assign(kClientSetCapacity, nullptr);
    clients[0] = s;
    return 0;
}

void qdServer::SetId(int32_t i) {
    id = i;
    if (mainSocket) mainSocket->id = i;
}

bool qdServer::AddClient(qdSocket* client) {
    auto slot = std::find(clients.begin(), clients.end(), nullptr);
    if (slot == clients.end()) return false;
    *slot = client;
    return true;
}

bool qdServer::HasClient(const qdSocket* client) const {
    return client && std::find(clients.begin(), clients.end(), client) != clients.end();
}

bool qdServer::RemoveClient(qdSocket* client) {
    auto slot = std::find(clients.begin(), clients.end(), client);
    if (!client || slot == clients.end()) return false;
    *slot = nullptr;
    --clientCount;
    return true;
}

void qdServer::Poll() {
    if (!mainSocket) return;
    if (kind == 0 || kind == 3) PollStream();
    else PollDatagrams();
}

void qdServer::Refuse(qdSocket* client) {
    client->ReadPeerName();
    DebugConsole()->Output("Client Refused: %s\n", client->address);
    if (Net_Send(client->handle, kNetRefusal, kNetRefusalBytes) < kNetRefusalBytes) DebugConsole()->Output("send error");
    delete client;
}

void qdServer::Accept() {
    NetAddress peer;
    const int h = Net_Accept(mainSocket->handle, &peer);
    if (h < 0) {
        Socket_ReportError();
        return;
    }
    auto* client = new qdSocket(h, kind, true);
    if (clientCount >= maxClients) return Refuse(client);
    if (mainSocket->debugger) {
        client->debugger = true;
    } else {
        const int32_t entry = NetworkSocketTable_Alloc();
        if (entry < 0) return Refuse(client);
        Network_SetSocket(entry, client, true);
        client->id = entry;
    }
    ++clientCount;
    AddClient(client);
    client->ReadPeerName();
    DebugConsole()->Output("Client(%d) Connected: %s\n", client->id, client->address);
    client->port = mainSocket->port;
    if (!raw) {
        client->state = kSocketLogin;
        if (Net_Send(client->handle, kNetGreeting, kNetGreetingBytes) < kNetGreetingBytes) {
            RemoveClient(client);
            DebugConsole()->Output("send error");
        }
    } else {
        client->state = kSocketConnected;
        Network_PostConnectEvent(id, client->id, client->port, client->otherPort, client->address, true);
    }
}

void qdServer::Disconnect(qdSocket* client) {
    DebugConsole()->Output("Client(%d) Disconnected: %s\n", client->id, client->address);
    // Bytes of a message the peer never finished: said, since no event will carry them.
    if (client->accumulated > 0)
        DebugConsole()->Output("Client(%d): %lld bytes of an unfinished message dropped\n", client->id,
                               static_cast<long long>(client->accumulated));
    const int32_t clientPort = client->port, clientOther = client->otherPort, clientId = client->id;
    char text[64];
    std::copy(std::begin(client->address), std::end(client->address), text);
    const bool wasConnected = client->state == kSocketConnected;
    RemoveClient(client);
    client->Close();
    client->state = kSocketClosed;
    if (client->debugger) {
        debugEvents.push_back(DebugServerEvent{DebugServerEvent::kDisconnected, client, {}});
        delete client;
        return;
    }
    Network_DestroyBySocket(client);
    if (wasConnected) Network_PostConnectEvent(id, clientId, clientPort, clientOther, text, false);
}

void qdServer::PollStream() {
    // The work set: what the standing set held when the pass began.
    pollWork.clear();
    pollHandles.clear();
    // A client holding whole messages that an earlier pass had no budget for is read without new bytes.
    bool backlog = false;
    for (size_t i = 0; i < clients.size(); ++i)
        if (qdSocket* s = clients[i]) {
            pollWork.push_back({i, s});
            pollHandles.push_back(s->handle);
            backlog = backlog || s->HoldsBacklog();
        }
    if (pollReadyCapacity < pollWork.size()) {
        pollReadyCapacity = clients.size();
        pollReady.reset(new bool[pollReadyCapacity]());
    }
    bool* readyFlags = pollReady.get();
    const int n = Net_PollReadable(pollHandles.data(), int(pollHandles.size()), readyFlags);
    if (n < 0) {
        Socket_ReportError();
        std::fill(readyFlags, readyFlags + pollWork.size(), false);
    }
    if (n <= 0 && !backlog) return;
    for (size_t k = 0; k < pollWork.size(); ++k) {
        qdSocket* s = pollWork[k].socket;
        if (clients[pollWork[k].slot] != s) continue;
        const bool ready = readyFlags[k];
        if (!ready && (s == mainSocket || !s->HoldsBacklog())) continue;
        if (s == mainSocket) {
            Accept();
            continue;
        }
        const qdSocket::Read r = s->ReadStream(this);
        if (r == qdSocket::Read::kDropped && s->debugger) {
            Disconnect(s);
        } else if (r == qdSocket::Read::kDropped) {
            RemoveClient(s);
            Network_DestroyBySocket(s);
        } else if ((r == qdSocket::Read::kNothing && ready) || r == qdSocket::Read::kOversize) {
            Disconnect(s);
        }
    }
}

void qdServer::PollDatagrams() {
    qdSocket* s = mainSocket;
    // One step's share; what is left stays with the system and keeps the socket ready for the next pass.
    int64_t budget = kNetStepBytes;
    for (int32_t n = 0; n < kNetStepMessages && budget > 0; ++n) {
        const int pending = s->Pending();
        if (pending <= 0) break;
        while (pending > int(receive.size())) receive.resize(receive.size() + 32768);
        NetAddress from;
        const long r = Net_RecvFrom(s->handle, receive.data(), receive.size(), &from);
        if (r <= 0) break;
        budget -= r;
        Net_FormatAddress(from, s->address, sizeof s->address);
        s->port = s->otherPort = from.port;
        HandlePacket(s, receive.data(), r);
    }
}

void qdServer::HandlePacket(qdSocket* client, const uint8_t* data, int64_t size) {
    const bool udp = kind == 1 || kind == 4;
    if (!udp && client->state == kSocketLogin) {
        if (!IsLogin(data, size)) {
            DebugConsole()->Output("ERROR: login failed\n");
            client->dropped = true;
            return;
        }
        uint8_t reply[kNetReplyBytes];
        Net_PutU32(reply, kNetReplyA);
        Net_PutU32(reply + 4, kNetReplyB);
        Net_PutU32(reply + 8, 12);
        Net_Send(client->handle, reply, sizeof reply);
        client->state = kSocketConnected;
        if (client->debugger) debugEvents.push_back(DebugServerEvent{DebugServerEvent::kLoggedIn, client, {}});
        else Network_PostConnectEvent(id, client->id, client->port, client->otherPort, client->address, true);
        return;
    }
    if (udp || client->state == kSocketConnected) {
        // A debugger connection's packets go to the debugger link, never to scripts (its socket has no
        // table entry an event could name); data that is not a whole debugger packet ends the connection.
        if (client->debugger) {
            if (size < 16 || Net_GetU32(data) != kNetDebuggerMark || Net_GetU32(data + 4) != kNetDebuggerHeaderSize ||
                Net_GetU32(data + 8) != uint64_t(size)) {
                client->dropped = true;
                return;
            }
            debugEvents.push_back(DebugServerEvent{DebugServerEvent::kPacket, client, std::vector<uint8_t>(data, data + size)});
            return;
        }
        client->Deliver(size, data);
    }
}

void qdServer::DropDebugger(qdSocket* client) {
    if (client && client->debugger && HasClient(client)) Disconnect(client);
}
