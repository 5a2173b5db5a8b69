// Reliable UDP: on a socket with its reliable flag, every framed UDP send becomes a data packet with a
// CRC-32 and a sequence number that the receiving runner acknowledges; unacknowledged packets are sent
// again every 3 seconds, acknowledgements go out once a second (or when a peer's ring of 255 numbers
// fills). The 12-byte header, little-endian: u32 CRC of bytes 4 to the end, u8 type (0 plain, 1 data,
// 2 acknowledgement), 3 zero bytes, u32 sequence number; an acknowledgement's body is the u32 numbers it
// acknowledges. Acknowledgements are themselves acknowledged.
//
// Bounds kept against the outside: datagrams shorter than their header are dropped; at most
// kReliableMaxPeers peer records live at once and an idle one expires; a packet is resent at most
// kReliableMaxResends times. Packets waiting for their acknowledgement are held by this layer, never in
// the script's buffer table.
#pragma once
#include <cstdint>

constexpr int kReliableHeaderBytes = 12;
constexpr int kReliableRingSize = 255;
constexpr int kReliableMaxPeers = 256;
constexpr int kReliableMaxResends = 20;
constexpr int64_t kReliablePeerExpiryMicros = int64_t(60) * 1000000;

// Sends size bytes of a script buffer as a data packet: the payload bytes sent, -4 when no more than
// the header went out, or the socket layer's negative result.
int Reliable_Send(int32_t socketId, const char* host, int32_t port, const uint8_t* data, int32_t size);
// Checks an incoming datagram of a reliable socket: true with the payload's offset when it is to be
// delivered; false when it was an acknowledgement, a duplicate, corrupt or malformed.
bool Reliable_CheckIncoming(int32_t socketId, const uint8_t* datagram, int64_t size, const char* address,
                            int32_t port, int64_t* payloadOffset);
// The per-step phases: due acknowledgements, then at most one due resend.
void Reliable_FlushDue();
void Reliable_ResendDue();
void Reliable_ResetState();
int Reliable_PeerCount();
int Reliable_PendingResends();
