/*
 * Computes MD5 and SHA-1 over input that arrives in pieces of any size and returns them as
 * lower-case hex. Update passes each piece to DigestFeed, which hands whole 64-byte blocks to the
 * class's Blocks and keeps the tail in the pending bytes. HexDigest sends the closing padding
 * through the same Update, which empties the pending bytes, and then prints the state. SHA-1 has
 * two block routines over the same five state words, one portable and one on the x86 SHA
 * instructions, chosen when the object is made.
 */
#include "io/digest.h"

#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QD_SHA1_X86 1
#endif

namespace {
// n must lie between 1 and 31, since a shift by 32 is undefined; the counts used here run from 1
// to 30.
inline uint32_t DigestRotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t DigestLoadLE(const uint8_t* p) {
    uint32_t v;
    // Copied rather than read through a cast pointer, because blocks come straight from the
    // caller's data at any alignment.
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

inline uint32_t DigestLoadBE(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
}

// Shared by both digests: whole blocks straight from the input, the tail kept for the next piece.
template <class D>
void DigestFeed(D&& d, uint8_t* pending, size_t& pendingCount, uint64_t& length, const uint8_t* data, size_t n) {
    length += n;
    if (pendingCount) {
        // With 60 bytes pending and 100 arriving, 4 complete the waiting block, 64 of the other 96
        // go straight from the input, and 32 are kept.
        const size_t take = n < 64 - pendingCount ? n : 64 - pendingCount;
        std::memcpy(pending + pendingCount, data, take);
        pendingCount += take;
        data += take;
        n -= take;
        // Without this return the code below would set the pending count to the 0 bytes left over
        // and lose the block being gathered.
        if (pendingCount < 64) return;
        d(pending, 1);
        pendingCount = 0;
    }
    if (n >= 64) d(data, n / 64);
    data += n & ~size_t(63);
    n &= 63;
    std::memcpy(pending, data, n);
    // Between calls the count stays below 64, which the space computed for the next piece relies
    // on.
    pendingCount = n;
}

// The closing padding: 0x80, zeros to 56 mod 64, the bit length (little- or big-endian), fed as one piece.
template <class D>
void DigestPad(D& d, uint64_t length, bool bigEndianLength) {
    // The longest padding is 1 + 63 + 8 = 72 bytes, needed when the length is 56 mod 64.
    uint8_t tail[72] = {0x80};
    // For 3 bytes this is 52 zeros, and 3 + 1 + 52 + 8 = 64. For 56 bytes it is 63, filling a
    // second block up to 128. The unsigned difference may wrap, but adding 64 brings it back.
    const size_t zeros = (55 - length % 64 + 64) % 64;
    // Taken from a copy of the length, because the Update below adds the padding to the object's
    // own count.
    const uint64_t bits = length * 8;
    for (int i = 0; i < 8; ++i) tail[1 + zeros + size_t(i)] = uint8_t(bits >> (bigEndianLength ? 56 - 8 * i : 8 * i));
    d.Update(tail, 1 + zeros + 8);
}

constexpr char kDigestHex[] = "0123456789abcdef";

// MD5's four round functions, named by their round, and one step: a = b + rotl(a + f(b, c, d) + x + t, s).
enum class Md5Round { F, G, H, I };

template <Md5Round R>
inline uint32_t Md5Mix(uint32_t x, uint32_t y, uint32_t z) {
    // Takes the bit of y where x is 1 and the bit of z where x is 0, without needing ~x.
    if constexpr (R == Md5Round::F) return z ^ (x & (y ^ z));
    else if constexpr (R == Md5Round::G) return (x & z) + (y & ~z);
    else if constexpr (R == Md5Round::H) return x ^ y ^ z;
    else return y ^ (x | ~z);
}

template <Md5Round R, int S>
inline void Md5Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t) {
    a = b + DigestRotl(a + Md5Mix<R>(b, c, d) + x + t, S);
}

void Sha1Portable(uint32_t* state, const uint8_t* p, size_t count);
#ifdef QD_SHA1_X86
void Sha1Hardware(uint32_t* state, const uint8_t* p, size_t count);
#endif
}  // namespace

void Md5::Blocks(const uint8_t* p, size_t count) {
    // The state lives in locals across all the blocks and is stored once at the end.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (; count; --count, p += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = DigestLoadLE(p + 4 * i);
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        // The argument order turns from step to step, so each step updates the next of a, d, c, b
        // and no values are shuffled. After four steps the names are back in place.
        Md5Step<Md5Round::F, 7>(a, b, c, d, x[0], 0xd76aa478);
        Md5Step<Md5Round::F, 12>(d, a, b, c, x[1], 0xe8c7b756);
        Md5Step<Md5Round::F, 17>(c, d, a, b, x[2], 0x242070db);
        Md5Step<Md5Round::F, 22>(b, c, d, a, x[3], 0xc1bdceee);
        Md5Step<Md5Round::F, 7>(a, b, c, d, x[4], 0xf57c0faf);
        Md5Step<Md5Round::F, 12>(d, a, b, c, x[5], 0x4787c62a);
        Md5Step<Md5Round::F, 17>(c, d, a, b, x[6], 0xa8304613);
        Md5Step<Md5Round::F, 22>(b, c, d, a, x[7], 0xfd469501);
        Md5Step<Md5Round::F, 7>(a, b, c, d, x[8], 0x698098d8);
        Md5Step<Md5Round::F, 12>(d, a, b, c, x[9], 0x8b44f7af);
        Md5Step<Md5Round::F, 17>(c, d, a, b, x[10], 0xffff5bb1);
        Md5Step<Md5Round::F, 22>(b, c, d, a, x[11], 0x895cd7be);
        Md5Step<Md5Round::F, 7>(a, b, c, d, x[12], 0x6b901122);
        Md5Step<Md5Round::F, 12>(d, a, b, c, x[13], 0xfd987193);
        Md5Step<Md5Round::F, 17>(c, d, a, b, x[14], 0xa679438e);
        Md5Step<Md5Round::F, 22>(b, c, d, a, x[15], 0x49b40821);

        // The message words are now taken five apart, starting at 1 and modulo 16: 1, 6, 11, 0 and
        // so on.
        Md5Step<Md5Round::G, 5>(a, b, c, d, x[1], 0xf61e2562);
        Md5Step<Md5Round::G, 9>(d, a, b, c, x[6], 0xc040b340);
        Md5Step<Md5Round::G, 14>(c, d, a, b, x[11], 0x265e5a51);
        Md5Step<Md5Round::G, 20>(b, c, d, a, x[0], 0xe9b6c7aa);
        Md5Step<Md5Round::G, 5>(a, b, c, d, x[5], 0xd62f105d);
        Md5Step<Md5Round::G, 9>(d, a, b, c, x[10], 0x02441453);
        Md5Step<Md5Round::G, 14>(c, d, a, b, x[15], 0xd8a1e681);
        Md5Step<Md5Round::G, 20>(b, c, d, a, x[4], 0xe7d3fbc8);
        Md5Step<Md5Round::G, 5>(a, b, c, d, x[9], 0x21e1cde6);
        Md5Step<Md5Round::G, 9>(d, a, b, c, x[14], 0xc33707d6);
        Md5Step<Md5Round::G, 14>(c, d, a, b, x[3], 0xf4d50d87);
        Md5Step<Md5Round::G, 20>(b, c, d, a, x[8], 0x455a14ed);
        Md5Step<Md5Round::G, 5>(a, b, c, d, x[13], 0xa9e3e905);
        Md5Step<Md5Round::G, 9>(d, a, b, c, x[2], 0xfcefa3f8);
        Md5Step<Md5Round::G, 14>(c, d, a, b, x[7], 0x676f02d9);
        Md5Step<Md5Round::G, 20>(b, c, d, a, x[12], 0x8d2a4c8a);

        // Here the words go three apart from 5: 5, 8, 11, 14, 1.
        Md5Step<Md5Round::H, 4>(a, b, c, d, x[5], 0xfffa3942);
        Md5Step<Md5Round::H, 11>(d, a, b, c, x[8], 0x8771f681);
        Md5Step<Md5Round::H, 16>(c, d, a, b, x[11], 0x6d9d6122);
        Md5Step<Md5Round::H, 23>(b, c, d, a, x[14], 0xfde5380c);
        Md5Step<Md5Round::H, 4>(a, b, c, d, x[1], 0xa4beea44);
        Md5Step<Md5Round::H, 11>(d, a, b, c, x[4], 0x4bdecfa9);
        Md5Step<Md5Round::H, 16>(c, d, a, b, x[7], 0xf6bb4b60);
        Md5Step<Md5Round::H, 23>(b, c, d, a, x[10], 0xbebfbc70);
        Md5Step<Md5Round::H, 4>(a, b, c, d, x[13], 0x289b7ec6);
        Md5Step<Md5Round::H, 11>(d, a, b, c, x[0], 0xeaa127fa);
        Md5Step<Md5Round::H, 16>(c, d, a, b, x[3], 0xd4ef3085);
        Md5Step<Md5Round::H, 23>(b, c, d, a, x[6], 0x04881d05);
        Md5Step<Md5Round::H, 4>(a, b, c, d, x[9], 0xd9d4d039);
        Md5Step<Md5Round::H, 11>(d, a, b, c, x[12], 0xe6db99e5);
        Md5Step<Md5Round::H, 16>(c, d, a, b, x[15], 0x1fa27cf8);
        Md5Step<Md5Round::H, 23>(b, c, d, a, x[2], 0xc4ac5665);

        // The last round goes seven apart from 0: 0, 7, 14, 5, 12.
        Md5Step<Md5Round::I, 6>(a, b, c, d, x[0], 0xf4292244);
        Md5Step<Md5Round::I, 10>(d, a, b, c, x[7], 0x432aff97);
        Md5Step<Md5Round::I, 15>(c, d, a, b, x[14], 0xab9423a7);
        Md5Step<Md5Round::I, 21>(b, c, d, a, x[5], 0xfc93a039);
        Md5Step<Md5Round::I, 6>(a, b, c, d, x[12], 0x655b59c3);
        Md5Step<Md5Round::I, 10>(d, a, b, c, x[3], 0x8f0ccc92);
        Md5Step<Md5Round::I, 15>(c, d, a, b, x[10], 0xffeff47d);
        Md5Step<Md5Round::I, 21>(b, c, d, a, x[1], 0x85845dd1);
        Md5Step<Md5Round::I, 6>(a, b, c, d, x[8], 0x6fa87e4f);
        Md5Step<Md5Round::I, 10>(d, a, b, c, x[15], 0xfe2ce6e0);
        Md5Step<Md5Round::I, 15>(c, d, a, b, x[6], 0xa3014314);
        Md5Step<Md5Round::I, 21>(b, c, d, a, x[13], 0x4e0811a1);
        Md5Step<Md5Round::I, 6>(a, b, c, d, x[4], 0xf7537e82);
        Md5Step<Md5Round::I, 10>(d, a, b, c, x[11], 0xbd3af235);
        Md5Step<Md5Round::I, 15>(c, d, a, b, x[2], 0x2ad7d2bb);
        Md5Step<Md5Round::I, 21>(b, c, d, a, x[9], 0xeb86d391);
        // Adding the values from before the block chains it to the earlier ones, so blocks must be
        // fed in order.
        a += a0, b += b0, c += c0, d += d0;
    }
    m_state[0] = a, m_state[1] = b, m_state[2] = c, m_state[3] = d;
}

void Md5::Update(const uint8_t* data, size_t n) {
    DigestFeed([this](const uint8_t* p, size_t count) { Blocks(p, count); }, m_pending, m_pendingCount, m_length, data, n);
}

// Pads through Update and so changes the state: call it once, after the last piece, because a
// second call would hash the padding too.
std::string Md5::HexDigest() {
    DigestPad(*this, m_length, false);
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        // Each word is printed lowest byte first, so a state word 0x12345678 appears as
        // "78563412".
        const unsigned byte = (m_state[i / 4] >> (8 * (i % 4))) & 0xFF;
        out[size_t(2 * i)] = kDigestHex[byte >> 4];
        out[size_t(2 * i + 1)] = kDigestHex[byte & 15];
    }
    return out;
}

namespace {
// One SHA-1 round: e += rotl(a, 5) + f + k + w; b = rotl(b, 30). Callers rotate the roles of a..e.
inline void Sha1Round(uint32_t a, uint32_t& b, uint32_t& e, uint32_t f, uint32_t k, uint32_t w) {
    e += DigestRotl(a, 5) + f + k + w;
    b = DigestRotl(b, 30);
}

// The message schedule in a ring of 16 words: w[i] = rotl(w[i-3] ^ w[i-8] ^ w[i-14] ^ w[i-16], 1).
inline uint32_t Sha1Next(uint32_t* w, int i) {
    // Adding 13, 8 and 2 modulo 16 is the same as going back 3, 8 and 14. For i = 16 it reads
    // slots 13, 8, 2 and 0 and then overwrites slot 0, whose old word is no longer needed.
    const uint32_t v = DigestRotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
    w[i & 15] = v;
    return v;
}

// SHA-1's three round functions, named by what they compute.
enum class Sha1Kind { Choose, Parity, Majority };

template <Sha1Kind F>
inline uint32_t Sha1Mix(uint32_t b, uint32_t c, uint32_t d) {
    if constexpr (F == Sha1Kind::Choose) return d ^ (b & (c ^ d));
    else if constexpr (F == Sha1Kind::Parity) return b ^ c ^ d;
    else return (b & c) | (d & (b | c));
}

// Five rounds with the roles rotated once each, so a..e come back to their places.
template <Sha1Kind F, uint32_t K, bool Scheduled>
inline void Sha1Five(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t* w, int i) {
    // A scheduled word overwrites its slot in the ring, so each index must be asked for exactly
    // once and in rising order.
    auto word = [&](int j) { return Scheduled ? Sha1Next(w, j) : w[j & 15]; };
    Sha1Round(a, b, e, Sha1Mix<F>(b, c, d), K, word(i));
    Sha1Round(e, a, d, Sha1Mix<F>(a, b, c), K, word(i + 1));
    Sha1Round(d, e, c, Sha1Mix<F>(e, a, b), K, word(i + 2));
    Sha1Round(c, d, b, Sha1Mix<F>(d, e, a), K, word(i + 3));
    Sha1Round(b, c, a, Sha1Mix<F>(c, d, e), K, word(i + 4));
}

void Sha1Portable(uint32_t* state, const uint8_t* p, size_t count) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (; count; --count, p += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = DigestLoadBE(p + 4 * i);
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
        Sha1Five<Sha1Kind::Choose, 0x5A827999u, false>(a, b, c, d, e, w, 0);
        Sha1Five<Sha1Kind::Choose, 0x5A827999u, false>(a, b, c, d, e, w, 5);
        Sha1Five<Sha1Kind::Choose, 0x5A827999u, false>(a, b, c, d, e, w, 10);
        // Rounds 15 to 19 are written out because Sha1Five has one setting for all five: round 15
        // still uses a loaded word, while 16 to 19 need scheduled ones.
        Sha1Round(a, b, e, Sha1Mix<Sha1Kind::Choose>(b, c, d), 0x5A827999u, w[15]);
        Sha1Round(e, a, d, Sha1Mix<Sha1Kind::Choose>(a, b, c), 0x5A827999u, Sha1Next(w, 16));
        Sha1Round(d, e, c, Sha1Mix<Sha1Kind::Choose>(e, a, b), 0x5A827999u, Sha1Next(w, 17));
        Sha1Round(c, d, b, Sha1Mix<Sha1Kind::Choose>(d, e, a), 0x5A827999u, Sha1Next(w, 18));
        Sha1Round(b, c, a, Sha1Mix<Sha1Kind::Choose>(c, d, e), 0x5A827999u, Sha1Next(w, 19));
        // Unrolled whole, the ring's indices are constants and w stays in registers (about a third faster).
#pragma GCC unroll 4
        for (int i = 20; i < 40; i += 5) Sha1Five<Sha1Kind::Parity, 0x6ED9EBA1u, true>(a, b, c, d, e, w, i);
#pragma GCC unroll 4
        for (int i = 40; i < 60; i += 5) Sha1Five<Sha1Kind::Majority, 0x8F1BBCDCu, true>(a, b, c, d, e, w, i);
#pragma GCC unroll 4
        for (int i = 60; i < 80; i += 5) Sha1Five<Sha1Kind::Parity, 0xCA62C1D6u, true>(a, b, c, d, e, w, i);
        a += a0, b += b0, c += c0, d += d0, e += e0;
    }
    state[0] = a, state[1] = b, state[2] = c, state[3] = d, state[4] = e;
}

#ifdef QD_SHA1_X86
// Lets the compiler use these instructions in the marked functions only, so the rest still runs on
// processors without them. Code marked so may run only after HardwareAvailable has said yes.
#define QD_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// Rounds 4g..4g+3 on the SHA instructions. msg holds four groups of message words in a ring; each group
// finishes the schedule of the groups after it (msg2 for the next, xor for the one after, msg1 for the third).
template <int G>
QD_SHA_TARGET inline void Sha1HardwareGroup(__m128i& abcd, __m128i* e, __m128i* msg) {
    __m128i& current = msg[G % 4];
    // The first group gets the real e in the top lane and just adds the words. Later groups hold
    // an earlier abcd there, from which nexte makes e by rotating the old a by 30.
    if constexpr (G == 0) e[0] = _mm_add_epi32(e[0], current);
    else e[G % 2] = _mm_sha1nexte_epu32(e[G % 2], current);
    // Saved before the rounds change it, as the next group derives its e from this value.
    e[(G + 1) % 2] = abcd;
    // The limits on G let groups 4 to 19, the ones not loaded from the input, each get msg1, xor
    // and msg2 in that order, from the groups three, two and one before them. Group 4, for
    // example, is built in slot 0 during groups 1, 2 and 3.
    if constexpr (G >= 3 && G <= 18) msg[(G + 1) % 4] = _mm_sha1msg2_epu32(msg[(G + 1) % 4], current);
    // G / 5 selects the round function and constant, which change every 20 rounds, that is every
    // five groups.
    abcd = _mm_sha1rnds4_epu32(abcd, e[G % 2], G / 5);
    if constexpr (G >= 1 && G <= 16) msg[(G + 3) % 4] = _mm_sha1msg1_epu32(msg[(G + 3) % 4], current);
    if constexpr (G >= 2 && G <= 17) msg[(G + 2) % 4] = _mm_xor_si128(msg[(G + 2) % 4], current);
}

template <int... G>
QD_SHA_TARGET inline void Sha1HardwareRounds(__m128i& abcd, __m128i* e, __m128i* msg, std::integer_sequence<int, G...>) {
    (Sha1HardwareGroup<G>(abcd, e, msg), ...);
}

QD_SHA_TARGET void Sha1Hardware(uint32_t* state, const uint8_t* p, size_t count) {
    // Reverses all 16 bytes, which makes the words big-endian and also puts the first one in the
    // top lane, where the SHA instructions expect it.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // 0x1B reverses the four words, so a sits in the top lane; the store at the end reverses them
    // back.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; count; --count, p += 64) {
        const __m128i abcdSaved = abcd, eSaved = e0;
        // Only e[0] matters at the start, since group 0 overwrites e[1].
        __m128i msg[4], e[2] = {e0, e0};
        for (int i = 0; i < 4; ++i)
            msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), byteSwap);
        Sha1HardwareRounds(abcd, e, msg, std::make_integer_sequence<int, 20>{});
        // After the last group e[0] holds the state before it; nexte turns that into the new e.
        e0 = _mm_sha1nexte_epu32(e[0], eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}
#undef QD_SHA_TARGET
#endif
}  // namespace

bool Sha1::HardwareAvailable() {
#ifdef QD_SHA1_X86
    // A local static, so the processor is asked once and later calls just read the answer.
    static const bool available = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        // Read out before the second query, which overwrites c. Besides the SHA bit, SSSE3 is
        // needed for the byte shuffle and SSE4.1 for the final extract.
        const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return ssse3 && sse41 && (b & (1u << 29));
    }();
    return available;
#else
    return false;
#endif
}

// Path::Best takes the hardware only where it exists; another path gives the portable routine,
// with the same digest.
Sha1::Sha1(Path path) : m_hardware(path == Path::Best && HardwareAvailable()) {}

void Sha1::Blocks(const uint8_t* p, size_t count) {
#ifdef QD_SHA1_X86
    if (m_hardware) return Sha1Hardware(m_state, p, count);
#endif
    Sha1Portable(m_state, p, count);
}

void Sha1::Update(const uint8_t* data, size_t n) {
    DigestFeed([this](const uint8_t* p, size_t count) { Blocks(p, count); }, m_pending, m_pendingCount, m_length, data, n);
}

std::string Sha1::HexDigest() {
    DigestPad(*this, m_length, true);
    std::string out(40, '0');
    // SHA-1 prints each word from its highest four bits down: i = 0 shifts state word 0 by 28, and
    // i = 9 shifts word 1 by 24.
    for (int i = 0; i < 40; ++i) out[size_t(i)] = kDigestHex[(m_state[i / 8] >> (28 - 4 * (i % 8))) & 15];
    return out;
}
#undef QD_SHA1_X86
