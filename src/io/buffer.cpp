/*
 * Keeps byte buffers in a table indexed by integer id and does their typed access, block copies,
 * digests and compression. Typed access aligns the position first, then converts between script
 * values and little-endian bytes with Encode and Decode. The kind decides what happens at the end
 * of the data: a fixed buffer refuses, a growing one reallocates and a wrapping one continues from
 * the start. Copies from memory or another buffer meet in CopyIn, while CopyOut returns a clamped
 * range. The used size stays within the size, and string reads and Decompress stop at it.
 */
#include "io/buffer.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/crc_base64.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/value_convert.h"
#include "io/digest.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace {
// One GiB: the most that Decompress may produce unless Buffer_SetInflateLimit changes it.
constexpr int64_t kDefaultInflateLimit = int64_t(1) << 30;

// Stands in a slot between its reservation and the storing of its buffer.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(uintptr_t(1));

// Owns the buffers in its slots, so it cannot be copied: two tables would delete the same
// pointers.
struct BufferTable {
    std::vector<IBuffer*> slots;
    int64_t inflateLimit = kDefaultInflateLimit;
    BufferTable() = default;
    BufferTable(const BufferTable&) = delete;
    BufferTable& operator=(BufferTable&& o) noexcept {
        // Swapping hands the old slots to the other table, whose destructor deletes their buffers.
        // Moving the vector over them would only drop the pointers.
        std::swap(slots, o.slots);
        inflateLimit = o.inflateLimit;
        return *this;
    }
    // The buffers a run leaves in the table go with the process.
    ~BufferTable() {
        for (IBuffer* b : slots)
            if (b != kReserved) delete b;
    }
};
BufferTable g_Table;

// The mutex is built on first use, so it does not depend on the order in which globals are
// initialised.
Mutex& TableLock() {
    static Mutex lock("Buffer_Alloc");
    return lock;
}

// The remainder is never negative, unlike that of the % operator: Mod(-3, 10) is 7. m must be
// above 0.
int64_t Mod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

// Walks n bytes of a wrapping buffer of `size` bytes from `start` (taken modulo the size), in pieces that
// end at the buffer's end; visit(at, done, piece) sees each. Returns the position after the last byte.
template <class Visit>
int64_t WrapWalk(int64_t start, int64_t n, int64_t size, Visit&& visit) {
    // With size 10, start 8 and 5 bytes, visit gets (8, 0, 2) and then (0, 2, 3), and 3 is
    // returned. The size must be above 0. When n is larger than the size, the walk passes over the
    // same bytes again.
    int64_t at = Mod(start, size);
    for (int64_t done = 0; done < n;) {
        const int64_t piece = std::min(n - done, size - at);
        visit(at, done, piece);
        done += piece;
        at = (at + piece) % size;
    }
    return at;
}

// A value as the bytes of a data type: the conversions of the typed getters. False for f16, unknown
// types and a string getter without text. `fill` converts u16 and u32 through the signed conversion.
bool Encode(int32_t type, const RValue& value, std::string* out, bool fill = false) {
    uint8_t b[8];
    size_t n = 0;
    auto put = [&](uint64_t v, size_t w) {
        // The lowest byte goes first whatever the machine's own order: 258 as u16 becomes 02 01.
        for (size_t i = 0; i < w; ++i) b[i] = uint8_t(v >> (8 * i));
        n = w;
    };
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8: put(uint32_t(BuiltinArgs{&value, 1}.Int()), 1); break;
    case eBuffer_U16: put(fill ? uint32_t(BuiltinArgs{&value, 1}.Int()) : BuiltinArgs{&value, 1}.Uint(), 2); break;
    case eBuffer_S16: put(uint32_t(BuiltinArgs{&value, 1}.Int()), 2); break;
    case eBuffer_U32: put(fill ? uint32_t(BuiltinArgs{&value, 1}.Int()) : BuiltinArgs{&value, 1}.Uint(), 4); break;
    case eBuffer_S32: put(uint32_t(BuiltinArgs{&value, 1}.Int()), 4); break;
    case eBuffer_F32: put(std::bit_cast<uint32_t>(BuiltinArgs{&value, 1}.Float()), 4); break;
    case eBuffer_F64: put(std::bit_cast<uint64_t>(BuiltinArgs{&value, 1}.Real()), 8); break;
    case eBuffer_Bool: put(BuiltinArgs{&value, 1}.Bool() ? 1 : 0, 1); break;
    case eBuffer_U64: put(uint64_t(BuiltinArgs{&value, 1}.Int64()), 8); break;
    case eBuffer_String:
    case eBuffer_Text: {
        const char* text = BuiltinArgs{&value, 1}.Text();
        if (!text) return false;
        out->assign(text);
        // Only the string type stores its terminator; text is written without one.
        if (type == eBuffer_String) out->push_back('\0');
        return true;
    }
    default: return false;
    }
    out->assign(reinterpret_cast<const char*>(b), n);
    return true;
}

// The bytes of a data type as the value a typed read gives.
void Decode(int32_t type, const uint8_t* p, RValue* out) {
    uint64_t v = 0;
    // Puts the little-endian bytes together from the highest down. Types of size 0 read nothing
    // here and end as 0.0 in the default case.
    for (int i = Buffer_SizeOf(type) - 1; i >= 0; --i) v = v << 8 | p[i];
    switch (type) {
    case eBuffer_U8: RValue_SetInt32(out, int32_t(v & 0xFF)); break;
    // The cast restores the sign: byte 0xFF reads as -1, where u8 gives 255.
    case eBuffer_S8: RValue_SetInt32(out, int8_t(v)); break;
    case eBuffer_U16: RValue_SetInt32(out, int32_t(v & 0xFFFF)); break;
    case eBuffer_S16: RValue_SetInt32(out, int16_t(v)); break;
    // Needs 64 bits, since values from 2^31 up do not fit a signed 32-bit integer.
    case eBuffer_U32: RValue_SetInt64(out, int64_t(uint32_t(v))); break;
    case eBuffer_S32: RValue_SetInt32(out, int32_t(uint32_t(v))); break;
    case eBuffer_F32: RValue_SetReal(out, std::bit_cast<float>(uint32_t(v))); break;
    case eBuffer_F64: RValue_SetReal(out, std::bit_cast<double>(v)); break;
    case eBuffer_Bool: RValue_SetInt32(out, int32_t(v & 0xFF)); break;
    case eBuffer_U64: RValue_SetInt64(out, int64_t(v)); break;
    default: RValue_SetReal(out, 0.0); break;
    }
}

// Zeroed memory, so new buffers and the added part of a grown one read as 0. At least one byte is
// requested, because calloc may answer null for none.
uint8_t* AllocBlock(int64_t n) { return static_cast<uint8_t*>(std::calloc(size_t(n > 0 ? n : 1), 1)); }
uint8_t* AlignUp(uint8_t* p, int32_t alignment) {
    const uintptr_t a = uintptr_t(alignment);
    // The mask works only for powers of two, which Buffer_Alignment guarantees. With alignment 8,
    // address 0x1003 becomes 0x1008.
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

// Takes the lowest empty slot, so the id of a deleted buffer is given out again. The table starts
// at 32 slots and doubles when full.
int32_t StoreInSlot(IBuffer* buffer) {
    size_t slot;
    {
        MutexLock hold(TableLock());
        auto& slots = g_Table.slots;
        slot = 0;
        while (slot < slots.size() && slots[slot]) ++slot;
        if (slot == slots.size()) slots.resize(slots.empty() ? 32 : slots.size() * 2, nullptr);
        // Marks the slot as taken before the lock is released, so another call cannot choose it.
        slots[slot] = kReserved;
    }
    g_Table.slots[slot] = buffer;
    return int32_t(slot);
}
}  // namespace

int32_t Buffer_SizeOf(int32_t type) {
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8:
    case eBuffer_Bool: return 1;
    case eBuffer_U16:
    case eBuffer_S16:
    case eBuffer_F16: return 2;
    case eBuffer_U32:
    case eBuffer_S32:
    case eBuffer_F32: return 4;
    case eBuffer_F64:
    case eBuffer_U64: return 8;
    // The string types, like unknown ones, have no fixed width; callers use 0 to recognise them.
    default: return 0;
    }
}

int32_t Buffer_Alignment(int32_t requested) {
    // Only the low nine bits count, and the result is rounded up to a power of two: 0 gives 1, 3
    // gives 4 and 300 gives 512. It is never 0, so it can serve as a divisor.
    const uint32_t low = uint32_t(requested) & 0x1FF;
    uint32_t a = 1;
    while (a < low) a <<= 1;
    return int32_t(a);
}

IBuffer::IBuffer(int64_t size, int32_t kind, int32_t alignment) : m_alignment(Buffer_Alignment(alignment)), m_kind(kind) {
    if (size < 0 || size > kBufferMaxSize) size = 0;
    // The extra alignment bytes leave room to move the start of the data up to an aligned address.
    m_allocSize = size + m_alignment;
    m_block = AllocBlock(m_allocSize);
    // A failed allocation leaves an empty buffer with no data, so the size tests elsewhere keep
    // its memory from being touched.
    if (!m_block) {
        m_allocSize = 0;
        size = 0;
    }
    m_data = m_block ? AlignUp(m_block, m_alignment) : nullptr;
    m_size = size;
    m_usedSize = size;
}

// Uses the caller's block in place, without shifting its start to the alignment. A null block or a
// size out of range gives size 0, and the block is freed in the destructor only when owns is set.
IBuffer::IBuffer(uint8_t* memory, int64_t size, int32_t kind, int32_t alignment, bool owns)
    : m_block(memory), m_allocSize(size), m_data(memory), m_size(memory && size > 0 && size <= kBufferMaxSize ? size : 0),
      m_alignment(Buffer_Alignment(alignment)), m_kind(kind), m_owns(owns) {
    m_usedSize = m_size;
}

IBuffer::IBuffer() = default;

IBuffer::~IBuffer() {
    if (m_owns) std::free(m_block);
}

// Brings a position past the end back into the buffer and remembers in m_wrapOffset how far the
// laps have shifted the alignment. Size 10, alignment 4 and position 13 give position 3 and offset
// 2, because 10 leaves 2 when divided by 4.
void IBuffer::WrapPosition() {
    if (m_kind != eBuffer_Wrap || m_size <= 0 || m_position < m_size) return;
    const int64_t turns = m_position / m_size;
    m_position -= turns * m_size;
    m_wrapOffset = int32_t(Mod(m_wrapOffset + (turns % m_alignment) * m_size, m_alignment));
}

void IBuffer::AlignPosition() {
    const int64_t a = m_alignment;
    // Rounds up as if the laps formed one long stream. With alignment 4 and wrap offset 2,
    // position 0 stands for 2 in that stream, so it moves to 2, which stands for 4.
    m_position = (m_position + m_wrapOffset + a - 1) / a * a - m_wrapOffset;
    WrapPosition();
}

// The mark only rises here, and never beyond the size.
void IBuffer::RaiseUsed(int64_t end) { m_usedSize = std::min(std::max(m_usedSize, end), m_size); }

bool IBuffer::GrowTo(int64_t needed) {
    if (needed > kBufferMaxSize) return false;
    // An empty buffer takes the width it needs; doubling 0 would never get there.
    int64_t n = m_size > 0 ? m_size : needed;
    while (n < needed) n *= 2;
    // Doubling keeps repeated small writes from reallocating each time: size 16 with 50 needed
    // goes to 64. The cap still holds what is needed, as that was tested above.
    return Resize(std::min(n, kBufferMaxSize));
}

// Returns 0 when written, -2 when there is no room and -1 when the value cannot be encoded. The
// alignment step comes first, so the position may have moved even when the write fails.
int IBuffer::Write(int32_t type, const RValue& value) {
    AlignPosition();
    // This also turns away an empty wrapping buffer, so the byte loop below never indexes a size
    // of 0.
    if (m_position >= m_size && m_kind != eBuffer_Grow) return -2;
    std::string bytes;
    if (!Encode(type, value, &bytes)) return -1;
    const int64_t width = int64_t(bytes.size());
    if (m_position + width > m_size) {
        if (m_kind == eBuffer_Grow) {
            if (!GrowTo(m_position + width)) return -2;
        } else if (m_kind != eBuffer_Wrap) {
            return -2;
        }
    }
    if (m_kind == eBuffer_Wrap) {
        // Goes byte by byte so that a value can straddle the end. The used size is raised before
        // the position returns to 0, or the last byte would not be counted.
        for (char c : bytes) {
            m_data[m_position] = uint8_t(c);
            RaiseUsed(++m_position);
            if (m_position >= m_size) {
                m_position = 0;
                // One more lap shifts the alignment by the size, the same rule as in WrapPosition.
                m_wrapOffset = int32_t(Mod(m_size + m_wrapOffset, m_alignment));
            }
        }
    } else {
        if (width) std::memcpy(m_data + m_position, bytes.data(), size_t(width));
        m_position += width;
    }
    RaiseUsed(m_position);
    return 0;
}

// Returns 0 with the value in out, or -1. Running past the end puts -3 in out, while a type that
// cannot be decoded leaves the 0.0 set here.
int IBuffer::Read(int32_t type, RValue* out) {
    RValue_SetReal(out, 0.0);
    AlignPosition();
    if (m_position >= m_size) {
        RValue_SetReal(out, -3.0);
        return -1;
    }
    if (type == eBuffer_String || type == eBuffer_Text) {
        int64_t end = m_position;
        while (end < m_usedSize && m_data[end]) ++end;
        const std::string text(reinterpret_cast<const char*>(m_data) + m_position, size_t(std::max<int64_t>(end - m_position, 0)));
        RValue_SetString(out, text.c_str());
        // The extra 1 steps over the terminator.
        m_position += int64_t(text.size()) + 1;
        return 0;
    }
    const int64_t width = Buffer_SizeOf(type);
    if (m_position + width > m_size && m_kind != eBuffer_Wrap) {
        RValue_SetReal(out, -3.0);
        return -1;
    }
    uint8_t bytes[8] = {};
    if (m_kind == eBuffer_Wrap) {
        for (int64_t i = 0; i < width; ++i) {
            bytes[i] = m_data[m_position++];
            if (m_position >= m_size) {
                m_position = 0;
                m_wrapOffset = int32_t(Mod(m_size + m_wrapOffset, m_alignment));
            }
        }
    } else {
        std::memcpy(bytes, m_data + m_position, size_t(width));
        m_position += width;
    }
    // The two bytes of an f16 have been passed by now even though no value is given.
    if (type == eBuffer_F16 || width == 0) return -1;
    Decode(type, bytes, out);
    return 0;
}

// Base 0 counts from the start, 1 from the current position and 2 back from the end. Another base
// moves nothing, and the resulting position is returned in each case.
int64_t IBuffer::Seek(int32_t base, int64_t offset) {
    switch (base) {
    case 0:
        m_wrapOffset = 0;
        // The position may lie beyond the current size; a growing buffer then extends to it on the
        // next write.
        m_position = std::clamp<int64_t>(offset, 0, kBufferMaxSize);
        break;
    case 2:
        m_wrapOffset = 0;
        // The offset counts backwards: 3 in a buffer of 10 gives position 7, and anything above 10
        // gives 0.
        m_position = m_size - std::min(m_size, std::max<int64_t>(offset, 0));
        break;
    case 1:
        if (m_kind == eBuffer_Wrap && m_size > 0) {
            int64_t p = m_position + offset;
            if (p < 0) {
                // Adds the fewest whole laps that make the position non-negative, and takes the
                // same laps out of the wrap offset. In a buffer of size 10 and alignment 4, going
                // back 8 from 3 gives -5, so one lap: position 5, and offset 0 becomes 2.
                const int64_t turns = (-p + m_size - 1) / m_size;
                p += turns * m_size;
                const int64_t back = (turns % m_alignment) * (m_size % m_alignment);
                m_wrapOffset = int32_t(Mod(m_wrapOffset - back, m_alignment));
            }
            m_position = p;
            WrapPosition();
        } else {
            m_position = std::clamp<int64_t>(m_position + offset, 0, kBufferMaxSize);
        }
        break;
    default: break;
    }
    return m_position;
}

// Reads without alignment and without moving the position. An offset out of range leaves out
// untouched, so the caller has to set it beforehand.
void IBuffer::Peek(int64_t offset, int32_t type, RValue* out) {
    if (offset < 0 || m_size <= 0) return;
    const int64_t width = Buffer_SizeOf(type);
    uint8_t bytes[8] = {};
    if (m_kind == eBuffer_Wrap) {
        offset %= m_size;
        for (int64_t i = 0; i < width; ++i) bytes[i] = m_data[(offset + i) % m_size];
    } else {
        // Written as a subtraction so that a huge offset cannot overflow; it also rejects a value
        // wider than the buffer.
        if (offset > m_size - width) return;
        if (width) std::memcpy(bytes, m_data + offset, size_t(width));
    }
    RValue_SetReal(out, 0.0);
    // String types have width 0 and therefore give the 0.0 set above.
    if (width && type != eBuffer_F16) Decode(type, bytes, out);
}

// Writes without moving the position. A value that does not fit is dropped whole, since Poke never
// grows the buffer.
void IBuffer::Poke(int64_t offset, int32_t type, const RValue& value) {
    if (offset < 0 || m_size <= 0) return;
    std::string bytes;
    if (!Encode(type, value, &bytes)) return;
    const int64_t width = int64_t(bytes.size());
    if (m_kind == eBuffer_Wrap) {
        offset %= m_size;
        for (int64_t i = 0; i < width; ++i) m_data[(offset + i) % m_size] = uint8_t(bytes[size_t(i)]);
    } else {
        if (offset > m_size - width) return;
        if (width) std::memcpy(m_data + offset, bytes.data(), size_t(width));
    }
    RaiseUsed(offset + width);
}

bool IBuffer::Resize(int64_t newSize) {
    if (newSize < 0 || newSize > kBufferMaxSize) return false;
    uint8_t* block = AllocBlock(newSize + m_alignment);
    // The old block is still in place, so a failure leaves the buffer as it was.
    if (!block) return false;
    uint8_t* data = AlignUp(block, m_alignment);
    if (m_data && m_size) std::memcpy(data, m_data, size_t(std::min(m_size, newSize)));
    if (m_owns) std::free(m_block);
    // The new block is the buffer's own, even when the old memory belonged to the caller.
    m_owns = true;
    m_block = block;
    m_data = data;
    m_size = newSize;
    m_allocSize = newSize + m_alignment;
    // A position outside the new size starts over from 0, and the lap shift is cleared with it.
    if (m_position >= newSize) {
        m_position = 0;
        m_wrapOffset = 0;
    }
    m_usedSize = std::min(std::max(m_position, m_usedSize), newSize);
    return true;
}

// Copies count bytes into the buffer and returns the position after the last one, or -1 when
// nothing can be copied. A negative count means the whole source length. Neither buffer's read or
// write position is used as the starting point.
int64_t IBuffer::CopyIn(IBuffer* buffer, const uint8_t* source, int64_t sourceLength, int64_t sourceOffset, int64_t count,
                        int64_t destOffset, bool grow, bool destWraps, bool sourceWraps) {
    if (!buffer || !source || sourceLength < 1) return -1;
    if (count < 0) count = sourceLength;
    if (sourceWraps) {
        sourceOffset = Mod(sourceOffset, sourceLength);
        // From here the flag means that this copy really crosses the source's end: length 10,
        // offset 7 and count 5 do, count 3 does not.
        sourceWraps = sourceOffset + count > sourceLength;
    } else {
        sourceOffset = std::clamp<int64_t>(sourceOffset, 0, sourceLength - 1);
        count = std::min(count, sourceLength - sourceOffset);
    }
    int64_t d = std::max<int64_t>(destOffset, 0);
    if (count > kBufferMaxSize || d > kBufferMaxSize) return -1;
    if (grow) {
        // Grows to exactly the bytes needed, not by doubling, and so the destination no longer has
        // to wrap.
        if (buffer->m_size < count + d && !buffer->Resize(count + d)) return -1;
        destWraps = false;
    } else {
        if (buffer->m_size < 1) return -1;
        if (destWraps) {
            d %= buffer->m_size;
            destWraps = d + count > buffer->m_size;
        } else {
            // Without growing or wrapping, the copy is cut at the destination's end: 8 bytes to
            // offset 6 of a buffer of 10 store 4.
            if (d >= buffer->m_size) return -1;
            count = std::min(count, buffer->m_size - d);
        }
    }
    if (!sourceWraps && !destWraps) {
        if (count > 0) std::memmove(buffer->m_data + d, source + sourceOffset, size_t(count));
        buffer->RaiseUsed(d + count);
        return d + count;
    }
    for (int64_t left = count; left > 0;) {
        // Each piece ends at whichever end comes first. Five bytes to offset 6 of a wrapping
        // buffer of 8 go as 2 and then 3, and 3 is returned.
        const int64_t piece = std::min({left, buffer->m_size - d, sourceLength - sourceOffset});
        std::memmove(buffer->m_data + d, source + sourceOffset, size_t(piece));
        left -= piece;
        d += piece;
        sourceOffset += piece;
        buffer->RaiseUsed(d);
        d %= buffer->m_size;
        sourceOffset %= sourceLength;
    }
    return d;
}

void IBuffer::CopyTo(int64_t offset, int64_t count, IBuffer* dest, int64_t destOffset) {
    if (!dest) return;
    // An empty destination is sized by the copy whatever its kind; otherwise only a growing one
    // extends.
    CopyIn(dest, m_data, m_size, offset, count, destOffset, dest->m_kind == eBuffer_Grow || dest->m_size == 0,
           dest->m_kind == eBuffer_Wrap, m_kind == eBuffer_Wrap);
}

std::vector<uint8_t> IBuffer::CopyOut(int64_t offset, int64_t count) const {
    if (m_size <= 0) return {};
    // An offset past the end is pulled back to the last byte, so size 10 with offset 20 gives one
    // byte. The range stops at the end even for a wrapping buffer.
    offset = std::clamp<int64_t>(offset, 0, m_size - 1);
    if (count < 0) count = m_size;
    count = std::min(count, m_size - offset);
    return std::vector<uint8_t>(m_data + offset, m_data + offset + count);
}

bool IBuffer::LoadFromMemory(const uint8_t* block, int64_t length, int64_t sourceOffset, int64_t count, int64_t destOffset) {
    CopyIn(this, block, length, sourceOffset, count, destOffset, m_kind == eBuffer_Grow || m_size == 0, m_kind == eBuffer_Wrap,
           false);
    return true;
}

// Repeats the value over the range without splitting an element at its end. With stride 0 or less,
// elements start at aligned offsets; a positive stride sets the distance between starts. The zero
// flag clears the gaps, which otherwise keep their old bytes.
void IBuffer::Fill(int64_t offset, int64_t count, int32_t type, const RValue& value, int64_t stride, bool zero) {
    if (m_size <= 0) return;
    std::string bytes;
    if (!Encode(type, value, &bytes, true)) return;
    if (count < 0) count = m_size;
    if (m_kind == eBuffer_Wrap) {
        offset = Mod(offset, m_size);
        // The count may exceed the size here; later laps then overwrite earlier ones.
        count = std::min(count, kBufferMaxSize);
    } else {
        if (offset < 0 || offset >= m_size) return;
        count = std::min(count, m_size - offset);
    }
    const int64_t end = offset + count;
    int64_t cursor = offset;
    auto padTo = [&](int64_t to) {
        to = std::min(to, end);
        for (; cursor < to; ++cursor)
            if (zero) m_data[cursor % m_size] = 0;
    };
    auto roundUp = [&](int64_t c) { return (c + m_alignment - 1) / m_alignment * m_alignment; };
    auto put = [&](const char* p, int64_t n) {
        for (int64_t i = 0; i < n; ++i, ++cursor) m_data[cursor % m_size] = uint8_t(p[i]);
    };
    if (stride <= 0) {
        // With alignment 4, a u8 fill of 10 bytes from offset 0 writes at 0, 4 and 8.
        padTo(roundUp(cursor));
        const int64_t width = int64_t(bytes.size());
        while (cursor < end) {
            if (width == 0 || cursor + width > end) {
                padTo(end);
                break;
            }
            put(bytes.data(), width);
            padTo(roundUp(cursor));
        }
    } else {
        // An element wider than the stride is cut to it. A u32 with stride 6 over 16 bytes lands
        // at 0, 6 and 12.
        const int64_t width = std::min<int64_t>(int64_t(bytes.size()), stride);
        while (cursor < end) {
            const int64_t elementEnd = cursor + stride;
            if (width == 0 || cursor + width > end) {
                padTo(end);
                break;
            }
            put(bytes.data(), width);
            padTo(elementEnd);
        }
    }
    RaiseUsed(end);
}

int64_t IBuffer::ReadBytes(void* dest, int64_t elementSize, int64_t count) {
    // Each factor is bounded before they are multiplied, and the product is tested again below.
    if (elementSize <= 0 || count <= 0 || elementSize > kBufferMaxSize || count > kBufferMaxSize) return 0;
    int64_t n = elementSize * count;
    if (n > kBufferMaxSize || m_size <= 0) return 0;
    auto* out = static_cast<uint8_t*>(dest);
    if (m_kind == eBuffer_Wrap) {
        // A request longer than the buffer reads the same bytes again, so a wrapping buffer
        // delivers the full count.
        m_position = WrapWalk(m_position, n, m_size, [&](int64_t at, int64_t done, int64_t piece) {
            std::memcpy(out + done, m_data + at, size_t(piece));
        });
        return n;
    }
    const int64_t p = std::max<int64_t>(m_position, 0);
    if (p >= m_size) return 0;
    // Other kinds give what is left, so the result counts bytes and may be short.
    n = std::min(n, m_size - p);
    std::memcpy(out, m_data + p, size_t(n));
    m_position = p + n;
    return n;
}

int64_t IBuffer::WriteBytes(const void* source, int64_t elementSize, int64_t count) {
    if (elementSize <= 0 || count <= 0 || elementSize > kBufferMaxSize || count > kBufferMaxSize) return 0;
    int64_t n = elementSize * count;
    if (n > kBufferMaxSize) return 0;
    const auto* in = static_cast<const uint8_t*>(source);
    int64_t p = std::max<int64_t>(m_position, 0);
    if (m_kind == eBuffer_Grow) {
        // Extends to exactly the end of this write. The position stays valid because it lies below
        // the new size.
        if (p + n > m_size && !Resize(p + n)) return 0;
    } else if (m_size < 1) {
        return 0;
    }
    if (m_kind == eBuffer_Wrap) {
        m_position = WrapWalk(m_position, n, m_size, [&](int64_t at, int64_t done, int64_t piece) {
            std::memcpy(m_data + at, in + done, size_t(piece));
            RaiseUsed(at + piece);
        });
        return n;
    }
    if (p >= m_size) return 0;
    n = std::min(n, m_size - p);
    std::memcpy(m_data + p, in, size_t(n));
    m_position = p + n;
    RaiseUsed(m_position);
    return n;
}

bool IBuffer::ReadString(std::vector<char>* out) {
    RValue scratch;
    const bool ok = Read(eBuffer_String, &scratch) == 0 && (scratch.kind & KIND_MASK) == VALUE_STRING;
    out->clear();
    if (ok) {
        const char* text = RValue_GetText(&scratch);
        // The terminator is copied along, so even an empty text gives one element. On failure the
        // vector is left empty.
        out->assign(text, text + std::strlen(text) + 1);
    }
    RValue_SetUndefined(&scratch);
    return ok;
}

int IBuffer::WriteString(const char* text) {
    RValue scratch;
    static const char kMissing[] = {4, 0};
    // A null text is stored as the bytes 4 and 0, which differs from an empty text, stored as a
    // single 0.
    RValue_InitString(&scratch, text ? text : kMissing);
    const int r = Write(eBuffer_String, scratch);
    RValue_SetUndefined(&scratch);
    return r;
}

bool IBuffer::Save(const char* name, int64_t offset, int64_t count) {
    const std::vector<uint8_t> bytes = CopyOut(offset, count);
    return LoadSave_WriteSaveFile(name, bytes.data(), bytes.size());
}

bool IBuffer::Load(const char* name, int64_t fileOffset, int64_t count, int64_t destOffset) {
    // Web addresses are refused; only local files are read here.
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return false;
    uint32_t size = 0;
    uint8_t* block = nullptr;
    // A file in the save area takes precedence over one of the same name in the bundle.
    if (LoadSave_SaveFileExists(name)) block = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name)) block = LoadSave_ReadBundleFile(name, &size);
    else return false;
    if (!block) return false;
    LoadFromMemory(block, size, fileOffset, count, destOffset);
    QD_FREE(block);
    return true;
}

void IBuffer::Base64Encode(RValue* out, int64_t offset, int64_t count) {
    const std::vector<uint8_t> bytes = CopyOut(offset, count);
    // Leaves room for the padded text and its terminator: 10 bytes need 17 characters and get 18.
    // The unused zeros are dropped when the string is set.
    std::string text(bytes.size() * 4 / 3 + 5, '\0');
    Base64_Encode(bytes.data(), int64_t(bytes.size()), text.data());
    RValue_SetString(out, text.c_str());
}

bool IBuffer::Base64Decode(const char* text, int64_t destOffset, int64_t count) {
    if (!text) return false;
    // All len * 3 / 4 + 4 bytes go in, the decoded ones followed by zeros.
    const int64_t length = int64_t(std::strlen(text)) * 3 / 4 + 4;
    // Eight characters give a length of 10: at most 6 decoded bytes and 4 zeros.
    std::vector<uint8_t> block(size_t(length) + 1, 0);
    Base64_Decode(text, length + 1, block.data(), false);
    CopyIn(this, block.data(), length, 0, count, destOffset, m_kind == eBuffer_Grow || m_size == 0, m_kind == eBuffer_Wrap,
           false);
    return true;
}

namespace {
// The range of a digest, fed in pieces: to the end of the buffer, then from the start again.
template <class Digest>
bool DigestRange(const IBuffer& b, Digest& digest, int64_t offset, int64_t count) {
    const int64_t size = b.Size();
    if (size <= 0) return false;
    if (count < 0) count = size;
    if (b.Kind() == eBuffer_Wrap) {
        // A wrapping range may start anywhere and run past the end; the loop below goes back to
        // offset 0 for the rest.
        offset = Mod(offset, size);
    } else {
        offset = std::clamp<int64_t>(offset, 0, size - 1);
        count = std::min(count, size - offset);
    }
    for (int64_t left = count; left > 0;) {
        const int64_t piece = std::min(left, size - offset);
        digest.Update(b.Data() + offset, size_t(piece));
        left -= piece;
        offset = 0;
    }
    return true;
}
}  // namespace

void IBuffer::MD5(RValue* out, int64_t offset, int64_t count) {
    Md5 digest;
    // For an empty buffer out keeps its old value.
    if (DigestRange(*this, digest, offset, count)) RValue_SetString(out, digest.HexDigest().c_str());
}

void IBuffer::SHA1(RValue* out, int64_t offset, int64_t count) {
    Sha1 digest;
    if (DigestRange(*this, digest, offset, count)) RValue_SetString(out, digest.HexDigest().c_str());
}

uint8_t* IBuffer::Compress(int64_t offset, int64_t count, int64_t* outLength) {
    // The range is read in place (the same bounds as CopyOut): zlib only reads its input.
    if (m_size <= 0) return nullptr;
    offset = std::clamp<int64_t>(offset, 0, m_size - 1);
    if (count < 0) count = m_size;
    count = std::min(count, m_size - offset);
    // Nothing to compress gives null. On success the caller owns the returned malloc block, and
    // outLength is set only then.
    if (count <= 0) return nullptr;
    const uint8_t* source = m_data + offset;
    const size_t length = size_t(count);
    // The room zlib says the worst case needs (the n + n/100 + 12 of old zlib is short for tiny inputs).
    uLongf capacity = std::max<uLongf>(length + length / 100 + 12, compressBound(uLong(length)));
    auto* block = static_cast<uint8_t*>(std::malloc(capacity));
    if (!block) return nullptr;
    if (compress2(block, &capacity, source, uLong(length), Z_DEFAULT_COMPRESSION) != Z_OK) {
        std::free(block);
        return nullptr;
    }
    *outLength = int64_t(capacity);
    return block;
}

// Inflates the used bytes from the start of the buffer, whatever the position. The caller owns the
// returned block; null means failure, and outLength is then left alone.
uint8_t* IBuffer::Decompress(int64_t* outLength) {
    if (!m_data || m_usedSize <= 0) return nullptr;
    z_stream zs{};
    int err = inflateInit(&zs);
    if (err != Z_OK) {
        DebugConsole()->Output("%s", "inflateInit failed with error:{0}\n");
        return nullptr;
    }
    // The output starts at, and grows by, twice the input but at least 8192 bytes: 100 bytes in
    // give 8192, 5000 give 10000.
    const int64_t step = std::max<int64_t>(8192, 2 * m_usedSize);
    int64_t capacity = std::min(step, g_Table.inflateLimit);
    auto* out = static_cast<uint8_t*>(std::malloc(size_t(std::max<int64_t>(capacity, 1))));
    zs.next_in = m_data;
    zs.avail_in = uInt(m_usedSize);
    int64_t produced = 0;
    for (;;) {
        if (!out) {
            err = Z_MEM_ERROR;
            break;
        }
        // Set again on each round, because realloc may have moved the block.
        zs.next_out = out + produced;
        zs.avail_out = uInt(capacity - produced);
        err = inflate(&zs, Z_NO_FLUSH);
        produced = capacity - int64_t(zs.avail_out);
        if (err == Z_STREAM_END) break;
        // A buffer error with no output room left only asks for more space; other errors end the
        // loop.
        if (err != Z_OK && !(err == Z_BUF_ERROR && zs.avail_out == 0)) break;
        if (zs.avail_out == 0) {
            // Full: grow by the first capacity, up to the limit (a zlib bomb ends here as an error).
            if (capacity >= g_Table.inflateLimit) {
                err = Z_MEM_ERROR;
                break;
            }
            capacity = std::min(capacity + step, g_Table.inflateLimit);
            auto* grown = static_cast<uint8_t*>(std::realloc(out, size_t(capacity)));
            // A failed realloc leaves the old block allocated, so it is freed here; the null then
            // ends the loop as a memory error.
            if (!grown) std::free(out);
            out = grown;
        } else if (zs.avail_in == 0) {
            err = Z_DATA_ERROR;  // the stream stops short of its end
            break;
        }
    }
    inflateEnd(&zs);
    if (err != Z_STREAM_END) {
        DebugConsole()->Output("%s", "inflate failed with error:{0}\n");
        std::free(out);
        return nullptr;
    }
    *outLength = produced;
    return out;
}

// Takes u8 alone and answers -4 for other types; there is no alignment, growing or wrapping.
int Buffer_Fast::Write(int32_t type, const RValue& value) {
    if (type != eBuffer_U8) return -4;
    if (m_position >= m_size) return -2;
    m_data[m_position++] = uint8_t(BuiltinArgs{&value, 1}.Int());
    return 0;
}

int Buffer_Fast::Read(int32_t type, RValue* out) {
    RValue_SetReal(out, 0.0);
    if (type != eBuffer_U8) return -4;
    // Unlike IBuffer::Read, the end is reported as -2 and out stays 0.0.
    if (m_position >= m_size) return -2;
    RValue_SetReal(out, m_data[m_position++]);
    return 0;
}

void Buffer_Fast::Peek(int64_t offset, int32_t type, RValue* out) {
    // An offset out of range gives 0 here, where IBuffer::Peek leaves out unchanged.
    RValue_SetReal(out, 0.0);
    if (type == eBuffer_U8 && offset >= 0 && offset < m_size) RValue_SetReal(out, m_data[offset]);
}

void Buffer_Fast::Poke(int64_t offset, int32_t type, const RValue& value) {
    if (type == eBuffer_U8 && offset >= 0 && offset < m_size) m_data[offset] = uint8_t(BuiltinArgs{&value, 1}.Int());
}

int32_t Buffer_Create(int64_t size, int32_t kind, int32_t alignment) {
    // Refused before construction, since the constructor would quietly turn a bad size into 0.
    if (size < 0 || size > kBufferMaxSize) return -1;
    IBuffer* b = nullptr;
    if (kind == eBuffer_Fast) b = new Buffer_Fast(size, alignment);
    else if (kind == eBuffer_Fixed || kind == eBuffer_Grow || kind == eBuffer_Wrap || kind == eBuffer_VBuffer)
        b = new IBuffer(size, kind, alignment);
    else {
        Error_Fatal("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
        return -1;
    }
    return StoreInSlot(b);
}

int32_t Buffer_WrapMemory(uint8_t* block, int64_t size, bool owns) {
    // With owns set, the block must come from malloc or calloc, because it is released with free.
    return StoreInSlot(new IBuffer(block, size, eBuffer_Fixed, 1, owns));
}

int32_t Buffer_CreateEmpty() { return StoreInSlot(new IBuffer()); }

IBuffer* Buffer_Get(int32_t id) {
    if (id < 0 || size_t(id) >= g_Table.slots.size()) return nullptr;
    IBuffer* b = g_Table.slots[size_t(id)];
    // A slot that is only reserved holds no usable pointer and counts as empty.
    return b == kReserved ? nullptr : b;
}

bool Buffer_Delete(int32_t id) {
    IBuffer* b = Buffer_Get(id);
    if (!b) return false;
    // The slot is emptied before the delete, so a lookup no longer finds the buffer while it is
    // being destroyed.
    g_Table.slots[size_t(id)] = nullptr;
    delete b;
    return true;
}

int Buffer_WriteTyped(int32_t id, int32_t type, const RValue& value) {
    IBuffer* b = Buffer_Get(id);
    if (!b) {
        Error_Fatal("Illegal Buffer Index %d", id);
        return -1;
    }
    return b->Write(type, value);
}

// Counts slots, not live buffers: 0 before the first buffer, then 32, 64 and so on. Ids run below
// this number, and some may be empty.
size_t Buffer_TableCapacity() { return g_Table.slots.size(); }

void Buffer_DeleteAll() {
    MutexLock hold(TableLock());
    State_MakeFresh(&g_Table);  // the old buffers are deleted with the old table
}

// Zero or a negative number restores the default limit.
void Buffer_SetInflateLimit(int64_t bytes) { g_Table.inflateLimit = bytes > 0 ? bytes : kDefaultInflateLimit; }
