// MD5 (RFC 1321) and SHA-1 (FIPS 180-1), fed in pieces; the digests of the buffer built-ins.
// Whole 64-byte blocks are hashed straight from the caller's bytes; only a piece's tail is copied.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class Md5 {
public:
    void Update(const uint8_t* data, size_t n);
    // 32 lower-case hexadecimal digits; the object is spent afterwards.
    std::string HexDigest();

private:
    void Blocks(const uint8_t* p, size_t count);

    uint32_t m_state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    uint64_t m_length = 0;
    uint8_t m_pending[64] = {};
    size_t m_pendingCount = 0;
};

class Sha1 {
public:
    // Best takes the processor's SHA instructions when it has them; Portable is plain C++ everywhere
    // (both give the same digest; tests run each).
    enum class Path { Best, Portable };

    explicit Sha1(Path path = Path::Best);
    void Update(const uint8_t* data, size_t n);
    // 40 lower-case hexadecimal digits (the five state words); the object is spent afterwards.
    std::string HexDigest();

    // Whether this processor has the SHA instructions (Best then differs from Portable in speed only).
    static bool HardwareAvailable();

private:
    void Blocks(const uint8_t* p, size_t count);

    uint32_t m_state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    uint64_t m_length = 0;
    uint8_t m_pending[64] = {};
    size_t m_pendingCount = 0;
    bool m_hardware = false;
};
