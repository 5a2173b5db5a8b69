// A small HTTP server of the tests on a loopback port: one thread accepts and answers each connection
// by its path, then closes it.
//   /fixed    200, Content-Length 11, the body "hello\0world", the header X-Dup twice (first, second)
//   /chunked  200, chunked: "abc" then "defg"
//   /slow     200, Content-Length 20: 10 bytes, then the other 10 once Release() is called
//   /echo     200, the request's body back, with X-Method naming the request's method
//   /held     200 with the body "late", answered only once Release() is called
//   /status   404 with the body "missing"
// Received() counts the requests read whole so far.
#pragma once
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_posix.h"
#include "platform/os/os_clock.h"

namespace testsupport {

class HttpTestServer {
public:
    HttpTestServer() {
        listener_ = Net_Socket(false);
        Net_SetReuseAddress(listener_, true);
        Net_Bind(listener_, 0);
        Net_Listen(listener_, 32);
        Net_SetNonBlocking(listener_, true);
        port_ = Net_LocalPort(listener_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HttpTestServer() {
        stop_ = true;
        release_ = true;
        thread_.join();
        for (std::thread& t : clients_) t.join();
        Net_Close(listener_);
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void Release() { release_ = true; }
    void Hold() { release_ = false; }
    int Port() const { return port_; }
    int Received() const { return received_; }

private:
    void Serve() {
        // Bounded: the server ends with its test at the latest.
        while (!stop_) {
            NetAddress peer;
            const int fd = Net_Accept(listener_, &peer);
            if (fd < 0) {
                OS_SleepMicros(1000);
                continue;
            }
            clients_.emplace_back([this, fd] { Answer(fd); });
        }
    }
    static void SendText(int fd, const std::string& s) { Net_Send(fd, s.data(), s.size()); }

    void Answer(int fd) {
        std::string request;
        char chunk[4096];
        size_t headerEnd = std::string::npos;
        for (int i = 0; i < 5000 && headerEnd == std::string::npos; ++i) {
            if (Net_Pending(fd) == 0) {
                OS_SleepMicros(1000);
                continue;
            }
            const long n = Net_Recv(fd, chunk, sizeof chunk);
            if (n <= 0) break;
            request.append(chunk, size_t(n));
            headerEnd = request.find("\r\n\r\n");
        }
        if (headerEnd == std::string::npos) return Net_Close(fd);
        size_t bodyLength = 0;
        if (const size_t cl = request.find("Content-Length: "); cl != std::string::npos && cl < headerEnd)
            bodyLength = size_t(std::strtoul(request.c_str() + cl + 16, nullptr, 10));
        for (int i = 0; i < 5000 && request.size() < headerEnd + 4 + bodyLength; ++i) {
            if (Net_Pending(fd) == 0) {
                OS_SleepMicros(1000);
                continue;
            }
            const long n = Net_Recv(fd, chunk, sizeof chunk);
            if (n <= 0) break;
            request.append(chunk, size_t(n));
        }
        const std::string method = request.substr(0, request.find(' '));
        const size_t pathStart = request.find(' ') + 1;
        const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        const std::string body = request.substr(headerEnd + 4);
        ++received_;
        if (path == "/fixed") {
            SendText(fd, std::string("HTTP/1.1 200 OK\r\nContent-Length: 11\r\nX-Dup: first\r\nX-Dup: second\r\n"
                                     "Connection: close\r\n\r\nhello\0world", 98));
        } else if (path == "/chunked") {
            SendText(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n");
            for (int i = 0; i < 3000 && !release_; ++i) OS_SleepMicros(1000);
            SendText(fd, "4\r\ndefg\r\n0\r\n\r\n");
        } else if (path == "/slow") {
            SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\n0123456789");
            for (int i = 0; i < 3000 && !release_; ++i) OS_SleepMicros(1000);
            SendText(fd, "abcdefghij");
        } else if (path == "/held") {
            for (int i = 0; i < 3000 && !release_; ++i) OS_SleepMicros(1000);
            SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nlate");
        } else if (path == "/echo") {
            SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nX-Method: " + method +
                             "\r\nConnection: close\r\n\r\n" + body);
        } else {
            SendText(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\nConnection: close\r\n\r\nmissing");
        }
        OS_SleepMicros(2000);
        Net_Close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> release_{false};
    std::atomic<int> received_{0};
    std::thread thread_;
    std::vector<std::thread> clients_;
};

}  // namespace testsupport
