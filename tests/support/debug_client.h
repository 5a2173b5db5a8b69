// Header-only: a debugger client for tests. It connects over TCP to a runner's debugger link on the
// loopback address, answers the greeting with the login, shows the session token, sends requests in the
// runner's debugger framing ({mark, 44, size, command} and a body) and reads replies back whole. While it
// waits it calls `pump` (in-process tests tick the link there); every wait is bounded.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "io/net_protocol.h"
#include "platform/net/net_posix.h"

namespace testsupport {

// A request body or any little-endian byte sequence.
struct DebugBytes {
    std::vector<uint8_t> bytes;
    DebugBytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    DebugBytes& S32(int32_t v) { return U32(uint32_t(v)); }
    DebugBytes& U64(uint64_t v) { return U32(uint32_t(v)).U32(uint32_t(v >> 32)); }
    DebugBytes& F64(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        return U64(u);
    }
    DebugBytes& String(const std::string& s) {
        U32(uint32_t(s.size() + 1));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    DebugBytes& Raw(const std::vector<uint8_t>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
};

// Reads a reply; a read past its end fails the reader and gives zeros.
struct DebugReply {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    bool failed = false;
    const uint8_t* Take(size_t n) {
        if (failed || n > bytes.size() - at) {
            failed = true;
            return nullptr;
        }
        const uint8_t* p = bytes.data() + at;
        at += n;
        return p;
    }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return p ? Net_GetU32(p) : 0;
    }
    int32_t S32() { return int32_t(U32()); }
    uint16_t U16() {
        const uint8_t* p = Take(2);
        return p ? uint16_t(p[0] | p[1] << 8) : 0;
    }
    uint64_t U64() {
        const uint64_t lo = U32();
        return lo | uint64_t(U32()) << 32;
    }
    float F32() {
        const uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double F64() {
        const uint64_t u = U64();
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    std::string String() {
        const uint32_t n = U32();
        const uint8_t* p = Take(n);
        if (!p || n == 0) return "";
        return std::string(reinterpret_cast<const char*>(p), n - 1);
    }
    size_t Left() const { return bytes.size() - at; }
};

class DebugClient {
public:
    explicit DebugClient(std::function<void()> pump = {}) : pump_(std::move(pump)) {}
    ~DebugClient() { Close(); }
    DebugClient(const DebugClient&) = delete;
    DebugClient& operator=(const DebugClient&) = delete;

    // Connects and logs in; false when the server does not greet or answer the login.
    bool Connect(int port) {
        fd_ = Net_Socket(false);
        if (fd_ < 0) return false;
        NetAddress to;
        to.ip[0] = 127;
        to.ip[3] = 1;
        to.port = uint16_t(port);
        if (Net_Connect(fd_, to) != 0) return false;
        Net_SetNonBlocking(fd_, true);
        std::vector<uint8_t> greeting;
        if (!ReadExactly(kNetGreetingBytes, &greeting)) return false;
        if (std::memcmp(greeting.data(), kNetGreeting, kNetGreetingBytes) != 0) return false;
        DebugBytes login;
        login.U32(kNetLoginA).U32(kNetLoginB).U32(16).U32(0);
        if (!SendRaw(login.bytes)) return false;
        std::vector<uint8_t> reply;
        return ReadExactly(kNetReplyBytes, &reply) && Net_GetU32(reply.data()) == kNetReplyA;
    }
    // The token packet; true when the link accepted it (its reply came).
    bool ShowToken(const std::string& token) {
        Send(0, DebugBytes().String(token));
        DebugReply r;
        return Receive(&r) && r.U32() == kNetDebuggerMark && r.U32() == 16 && r.U32() == 0 && r.U32() == 1;
    }
    bool Send(uint32_t command, const DebugBytes& body) {
        DebugBytes p;
        p.U32(kNetDebuggerMark).U32(kNetDebuggerHeaderSize).U32(uint32_t(16 + body.bytes.size())).U32(command);
        p.Raw(body.bytes);
        return SendRaw(p.bytes);
    }
    bool SendRaw(const std::vector<uint8_t>& bytes) {
        size_t sent = 0;
        const auto end = Deadline();
        while (sent < bytes.size()) {
            const long r = Net_Send(fd_, bytes.data() + sent, bytes.size() - sent);
            if (r > 0) sent += size_t(r);
            else if (!Wait(end)) return false;
        }
        return true;
    }
    // One reply: {mark, size} and the rest of its size; false when none came in time or the link closed.
    bool Receive(DebugReply* out) {
        std::vector<uint8_t> head;
        if (!ReadExactly(8, &head)) return false;
        const uint32_t size = Net_GetU32(head.data() + 4);
        if (size < 8 || size > (64u << 20)) return false;
        std::vector<uint8_t> rest;
        if (!ReadExactly(size - 8, &rest)) return false;
        out->bytes = head;
        out->bytes.insert(out->bytes.end(), rest.begin(), rest.end());
        out->at = 0;
        out->failed = false;
        return true;
    }
    // True when the link closed the connection (read gives end of stream) within the wait.
    bool ClosedByPeer() {
        const auto end = Deadline();
        uint8_t b;
        for (;;) {
            const long r = Net_Recv(fd_, &b, 1);
            if (r == 0) return true;
            if (r > 0) continue;
            if (Net_LastError() != 10035) return true;
            if (!Wait(end)) return false;
        }
    }
    // Nothing arrives for a while (pumping meanwhile): the link sent no reply.
    // Pumps until the link has acted on what was sent (`done` says so, within the wait), then checks
    // that it sent nothing back: a loaded machine may hand loopback data over late, so a few turns
    // alone could look before the command has arrived.
    bool SilentAfter(const std::function<bool()>& done) {
        const auto end = Deadline();
        while (!done() && Wait(end)) {
        }
        return done() && Silent();
    }
    bool Silent(int turns = 20) {
        for (int i = 0; i < turns; ++i) {
            if (pump_) pump_();
            if (Net_Pending(fd_) > 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Close() {
        if (fd_ >= 0) Net_Close(fd_);
        fd_ = -1;
    }
    int milliseconds = 5000;
    // A short wait between ticks of a loop that waits for the link.
    static void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

private:
    std::chrono::steady_clock::time_point Deadline() const {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    }
    bool Wait(std::chrono::steady_clock::time_point end) {
        if (pump_) pump_();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return std::chrono::steady_clock::now() < end;
    }
    bool ReadExactly(size_t n, std::vector<uint8_t>* out) {
        out->assign(n, 0);
        size_t got = 0;
        const auto end = Deadline();
        while (got < n) {
            const long r = Net_Recv(fd_, out->data() + got, n - got);
            if (r > 0) {
                got += size_t(r);
                continue;
            }
            if (r == 0) return false;
            if (!Wait(end)) return false;
        }
        return true;
    }

    std::function<void()> pump_;
    int fd_ = -1;
};

}  // namespace testsupport
