/*
 * Wraps IPv4 sockets in calls on plain descriptors and reports failures in Winsock's numbers. A
 * failed system call typically goes through Fail, which stores the translated errno for the
 * calling thread and returns -1; Net_LastError reads that code and Net_ErrorText words it. Success
 * does not clear the code, so it is meaningful only right after a reported failure. A NetAddress
 * holds its IP bytes in network order and its port in host order, and the conversion happens at
 * the system calls.
 */
#include "platform/net/net_posix.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {
// The failure of the last call on this thread, kept apart from errno so that printing in between
// does not lose it.
thread_local int t_LastError = 0;

// The limited broadcast address until Net_SetBroadcastAddress replaces it; one value for all
// threads.
NetAddress g_Broadcast = {{255, 255, 255, 255}, 0};

// The system's numbers differ from Winsock's, so errors are matched by name: ECONNREFUSED, 111 on
// Linux, becomes 10061.
int WinsockCode(int e) {
    switch (e) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EAGAIN: return 10035;
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, since a repeated case label is an error.
    case EWOULDBLOCK: return 10035;
#endif
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOTCONN: return 10057;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    default: return 10000 + e;  // no Winsock twin: a code no text is given for
    }
}

// Call it directly after the failing call, before anything else can change errno.
int Fail() {
    t_LastError = WinsockCode(errno);
    return -1;
}

// The IP bytes are already in network order and are copied as they stand; only the port is
// swapped.
sockaddr_in ToSockaddr(const NetAddress& a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    std::memcpy(&s.sin_addr.s_addr, a.ip, 4);
    return s;
}

void FromSockaddr(const sockaddr_in& s, NetAddress* out) {
    std::memcpy(out->ip, &s.sin_addr.s_addr, 4);
    out->port = ntohs(s.sin_port);
}

int SetInt(int fd, int level, int name, int value) {
    return setsockopt(fd, level, name, &value, sizeof value) == 0 ? 0 : Fail();
}

// The option takes seconds and microseconds: 1500 ms becomes 1 s and 500000 us. Zero, and so a
// negative value too, means no time limit to the system, not an immediate return.
int SetTimeout(int fd, int name, int milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    return setsockopt(fd, SOL_SOCKET, name, &tv, sizeof tv) == 0 ? 0 : Fail();
}

// Both address and port come in host order, as the INADDR_ constants are. Port 0 lets the system
// pick a free one, which Net_LocalPort then tells.
int BindTo(int fd, uint32_t hostAddress, uint16_t port) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(port);
    s.sin_addr.s_addr = htonl(hostAddress);
    return bind(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) == 0 ? 0 : Fail();
}
}  // namespace

// Close-on-exec keeps the socket from leaking into programs this process starts.
int Net_Socket(bool datagram, bool tcpProtocol) {
    const int proto = datagram ? IPPROTO_UDP : (tcpProtocol ? IPPROTO_TCP : 0);
    const int fd = socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, proto);
    return fd >= 0 ? fd : Fail();
}

void Net_Close(int fd) {
    if (fd < 0) return;
    // Ends the connection even if a duplicate of the descriptor is still open elsewhere. It fails
    // harmlessly on an unconnected socket, so the result is ignored.
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

// The flags are read first so that only the non-blocking bit changes.
int Net_SetNonBlocking(int fd, bool on) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return Fail();
    return fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0 ? 0 : Fail();
}

int Net_SetNoDelay(int fd, bool on) { return SetInt(fd, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }
int Net_SetReuseAddress(int fd, bool on) { return SetInt(fd, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }
int Net_SetBroadcast(int fd, bool on) { return SetInt(fd, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }

int Net_SetLinger(int fd, bool on, int seconds) {
    linger l{};
    l.l_onoff = on ? 1 : 0;
    l.l_linger = seconds;
    return setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : Fail();
}

int Net_SetReceiveTimeout(int fd, int milliseconds) { return SetTimeout(fd, SO_RCVTIMEO, milliseconds); }
int Net_SetSendTimeout(int fd, int milliseconds) { return SetTimeout(fd, SO_SNDTIMEO, milliseconds); }

int Net_Bind(int fd, uint16_t port) { return BindTo(fd, INADDR_ANY, port); }
// Reachable from this machine only, whereas Net_Bind listens on every interface.
int Net_BindLoopback(int fd, uint16_t port) { return BindTo(fd, INADDR_LOOPBACK, port); }

int Net_Listen(int fd, int backlog) { return listen(fd, backlog) == 0 ? 0 : Fail(); }

// Close-on-exec is asked for again because an accepted socket does not take it from the listener.
int Net_Accept(int fd, NetAddress* peer) {
    sockaddr_in s{};
    socklen_t len = sizeof s;
    const int c = accept4(fd, reinterpret_cast<sockaddr*>(&s), &len, SOCK_CLOEXEC);
    if (c < 0) return Fail();
    if (peer) FromSockaddr(s, peer);
    return c;
}

// Returns 0 when connected, 1 while a non-blocking connect is still under way, -1 on failure.
int Net_Connect(int fd, const NetAddress& to) {
    const sockaddr_in s = ToSockaddr(to);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&s), sizeof s) == 0) return 0;
    if (errno == EINPROGRESS || errno == EAGAIN) {
        // Reported as 10035 (would block) rather than 10036, as Winsock does for a non-blocking
        // connect.
        t_LastError = WinsockCode(EAGAIN);
        return 1;
    }
    return Fail();
}

// Returns 1 for an error or hang-up too, so after a pending connect Net_SocketError must tell
// whether it succeeded. A negative time becomes 0 because poll would take it as waiting forever.
int Net_WaitWritable(int fd, int milliseconds) {
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, milliseconds < 0 ? 0 : milliseconds);
    if (r < 0) return Fail();
    return r > 0 && (p.revents & (POLLOUT | POLLERR | POLLHUP)) ? 1 : 0;
}

// Never waits. Negative descriptors may stand in the list: poll skips them and they come out not
// ready, so indexes stay aligned. Hang-ups and errors count as ready, since a read then returns at
// once. On failure `ready` is left unwritten.
int Net_PollReadable(const int* fds, int n, bool* ready) {
    std::vector<pollfd> set;
    set.reserve(size_t(n));
    for (int i = 0; i < n; ++i) set.push_back({fds[i], POLLIN, 0});
    const int r = poll(set.data(), nfds_t(set.size()), 0);
    if (r < 0) return Fail();
    int count = 0;
    for (int i = 0; i < n; ++i) {
        ready[i] = fds[i] >= 0 && (set[size_t(i)].revents & (POLLIN | POLLHUP | POLLERR));
        count += ready[i] ? 1 : 0;
    }
    return count;
}

// Reading SO_ERROR also clears it, so a second call returns 0 unless a new error came in. The code
// is returned directly and Net_LastError does not change.
int Net_SocketError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return WinsockCode(errno);
    return WinsockCode(err);
}

// A failure also gives 0, so 0 does not prove the socket is still good.
int Net_Pending(int fd) {
    int n = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &n) != 0) return 0;
    return n;
}

// On a stream, 0 means the peer has closed its side; a non-blocking socket with nothing waiting
// gives -1 and code 10035.
long Net_Recv(int fd, void* buffer, size_t size) {
    const ssize_t r = recv(fd, buffer, size, 0);
    return r >= 0 ? long(r) : Fail();
}

long Net_Send(int fd, const void* data, size_t length) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and by
    // default end the process. The count sent may be less than `length`.
    const ssize_t r = send(fd, data, length, MSG_NOSIGNAL);
    return r >= 0 ? long(r) : Fail();
}

// Each call takes one datagram; whatever exceeds `size` is lost.
long Net_RecvFrom(int fd, void* buffer, size_t size, NetAddress* from) {
    sockaddr_in s{};
    socklen_t len = sizeof s;
    const ssize_t r = recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&s), &len);
    if (r < 0) return Fail();
    if (from) FromSockaddr(s, from);
    return long(r);
}

long Net_SendTo(int fd, const void* data, size_t length, const NetAddress& to) {
    const sockaddr_in s = ToSockaddr(to);
    const ssize_t r = sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&s), sizeof s);
    return r >= 0 ? long(r) : Fail();
}

bool Net_PeerName(int fd, NetAddress* out) {
    sockaddr_in s{};
    socklen_t len = sizeof s;
    // Fail is called only to record the code; the comma makes the result false.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&s), &len) != 0) return Fail(), false;
    FromSockaddr(s, out);
    return true;
}

int Net_Resolve(const char* host, NetAddress* out) {
    if (!host) return EAI_NONAME;
    // Answered here, so the name does not depend on the system's resolver set-up.
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    in_addr a{};
    // A dotted address needs no lookup. As below, only the IP is written and the port in `out`
    // stays as it was.
    if (inet_pton(AF_INET, host, &a) == 1) {
        std::memcpy(out->ip, &a.s_addr, 4);
        return 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;  // the socket layer speaks IPv4 only
    addrinfo* list = nullptr;
    const int r = getaddrinfo(host, nullptr, &hints, &list);
    if (r != 0) {
        // Resolver codes are negative in glibc, so the sign is dropped: -2 is stored and returned
        // as 2. These are not Winsock numbers.
        t_LastError = r < 0 ? -r : r;
        return t_LastError;
    }
    for (addrinfo* p = list; p; p = p->ai_next) {
        // The first IPv4 result wins; the list is freed on this path and after the loop.
        if (p->ai_family == AF_INET && p->ai_addrlen >= sizeof(sockaddr_in)) {
            std::memcpy(out->ip, &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr, 4);
            freeaddrinfo(list);
            return 0;
        }
    }
    freeaddrinfo(list);
    t_LastError = EAI_NONAME < 0 ? -EAI_NONAME : EAI_NONAME;
    return t_LastError;
}

void Net_FormatAddress(const NetAddress& a, char* out, size_t size) {
    std::snprintf(out, size, "%d.%d.%d.%d", a.ip[0], a.ip[1], a.ip[2], a.ip[3]);
}

int Net_LastError() { return t_LastError; }

// Null for a code without a text here, such as 10054, so check before printing.
const char* Net_ErrorText(int code) {
    switch (code) {
    case 10004: return "Error (WSAEINTR): interrupted system call\n";
    case 10009: return "Error (WSAEBADF): bad file number\n";
    case 10013: return "Error (WSAEACCES): permission denied\n";
    case 10014: return "Error (WSAEFAULT): bad address\n";
    case 10022: return "Error (WSAEINVAL): invalid argument\n";
    case 10024: return "Error (WSAEMFILE): too many open files\n";
    case 10035: return "Error (WSAEWOULDBLOCK): operation would block\n";
    case 10036: return "Error (WSAEINPROGRESS): operation now in progress\n";
    case 10037: return "Error (WSAEALREADY): operation already in progress\n";
    case 10038: return "Error (WSAENOTSOCK): socket operation on non-socket\n";
    case 10039: return "Error (WSAEDESTADDRREQ): destination address required\n";
    case 10041: return "Error (WSAEPROTOTYPE): protocol wrong type for socket\n";
    case 10043: return "Error (WSAEPROTONOSUPPORT): protocol not suppported\n";
    case 10045: return "Error (WSAEOPNOTSUPP): operation not supported on socket\n";
    case 10060: return "Error (WSAETIMEDOUT): Connection timed out.\n";
    case 10061: return "Error (WSAECONNREFUSED): Connection refused.\n";
    case 10108: return "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n";
    default: return nullptr;
    }
}

NetAddress Net_BroadcastAddress() { return g_Broadcast; }
void Net_SetBroadcastAddress(const NetAddress& address) { g_Broadcast = address; }

// Returns 0 on failure, with the code recorded, and also for a socket not yet bound.
int Net_LocalPort(int fd) {
    sockaddr_in s{};
    socklen_t len = sizeof s;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&s), &len) != 0) return Fail(), 0;
    return ntohs(s.sin_port);
}
