// The words on the wire between two runners, and between the runner and its debugger: the 12-byte
// message header (three little-endian u32: mark, header size, size) and the handshake words. Every peer
// uses these same values. The login words never read as a header (neither is a mark), since a login
// reaches the server through the stream reader.
#pragma once
#include <cstdint>

// A data message: {kNetDataMark, 12, payload bytes} then the payload.
constexpr uint32_t kNetDataMark = 0x5144A7D1u;
constexpr uint32_t kNetDataHeaderSize = 12;
// A debugger packet: {kNetDebuggerMark, 44, bytes of the whole packet}; its body starts at offset 16.
constexpr uint32_t kNetDebuggerMark = 0x5144DB61u;
constexpr uint32_t kNetDebuggerHeaderSize = 44;
constexpr int kNetHeaderBytes = 12;

// Sent by a server that is not raw to each client it accepts: 17 characters and their zero.
constexpr char kNetGreeting[] = "QuendarNetHello17";
constexpr int kNetGreetingBytes = 18;
static_assert(sizeof(kNetGreeting) == kNetGreetingBytes);
// The client's login: {A, B, 16}; the server's reply: {A, B, 12}.
constexpr uint32_t kNetLoginA = 0x4E494751u, kNetLoginB = 0x31564E51u;
constexpr int kNetLoginBytes = 16;
constexpr uint32_t kNetReplyA = 0x594C5251u, kNetReplyB = 0x4B4F4E51u;
constexpr int kNetReplyBytes = 12;
// Sent to a client that is refused, before its connection closes: 6 characters, no terminator.
constexpr char kNetRefusal[] = "QDFULL";
constexpr int kNetRefusalBytes = 6;

static_assert(kNetLoginA != kNetDataMark && kNetLoginA != kNetDebuggerMark);

inline void Net_PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint32_t Net_GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
