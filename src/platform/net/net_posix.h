// Sockets of the operating system: IPv4 TCP and UDP over POSIX calls, the only place that names them.
// Handles are plain descriptors (-1 for none); every call reports failure through its result and leaves
// the error code for Net_LastError, which speaks in the Winsock numbers the socket layer above prints
// (10035 would block, 10061 refused ...). Nothing here blocks unless the caller made the handle blocking
// or asked for a wait; SIGPIPE is never raised by a send.
#pragma once
#include <cstddef>
#include <cstdint>

// An IPv4 address and port; the bytes in the order they are written ("a.b.c.d").
struct NetAddress {
    uint8_t ip[4] = {0, 0, 0, 0};
    uint16_t port = 0;
};

// A stream (TCP) or datagram (UDP) handle; -1 when the system refuses. The handle is blocking.
int Net_Socket(bool datagram, bool tcpProtocol = true);
// Shuts both directions down and closes; nothing for -1.
void Net_Close(int fd);
// 0 or -1 for each of these.
int Net_SetNonBlocking(int fd, bool on);
int Net_SetNoDelay(int fd, bool on);
int Net_SetReuseAddress(int fd, bool on);
int Net_SetBroadcast(int fd, bool on);
int Net_SetLinger(int fd, bool on, int seconds);
int Net_SetReceiveTimeout(int fd, int milliseconds);
int Net_SetSendTimeout(int fd, int milliseconds);
// Binds to every interface at the port.
int Net_Bind(int fd, uint16_t port);
// Binds to the loopback address 127.0.0.1 alone at the port.
int Net_BindLoopback(int fd, uint16_t port);
int Net_Listen(int fd, int backlog);
// The new handle and the peer's address, or -1.
int Net_Accept(int fd, NetAddress* peer);
// 0 connected, 1 under way (non-blocking handle), -1 failed.
int Net_Connect(int fd, const NetAddress& to);
// Waits up to `milliseconds` (0: not at all) for the handle to become writable: 1 writable, 0 not, -1 error.
int Net_WaitWritable(int fd, int milliseconds);
// Marks ready[i] for each of the n handles that can be read without blocking (a closed peer counts);
// the number ready, or -1. Negative handles are skipped.
int Net_PollReadable(const int* fds, int n, bool* ready);
// The pending error of the handle (SO_ERROR) as a Winsock number; 0 none.
int Net_SocketError(int fd);
// Bytes waiting to be read (FIONREAD); 0 when the call fails.
int Net_Pending(int fd);
// Received or sent byte counts; 0 at the end of a stream; -1 failure.
long Net_Recv(int fd, void* buffer, size_t size);
long Net_Send(int fd, const void* data, size_t length);
long Net_RecvFrom(int fd, void* buffer, size_t size, NetAddress* from);
long Net_SendTo(int fd, const void* data, size_t length, const NetAddress& to);
// The peer of a connected handle; false when the call fails.
bool Net_PeerName(int fd, NetAddress* out);
// "localhost" is 127.0.0.1, dotted text is read directly, any other name is looked up: 0 and the
// address, or the resolver's (positive) error code.
int Net_Resolve(const char* host, NetAddress* out);
// "a.b.c.d" into out (16 bytes at least).
void Net_FormatAddress(const NetAddress& address, char* out, size_t size);
// The last failure as a Winsock number, and the system's words for one (null for a code without text).
int Net_LastError();
const char* Net_ErrorText(int code);
// The address of broadcasts: 255.255.255.255 unless a test points it at its loopback network.
NetAddress Net_BroadcastAddress();
void Net_SetBroadcastAddress(const NetAddress& address);
// The port a handle is bound to (0 when it is not, or the call fails).
int Net_LocalPort(int fd);
