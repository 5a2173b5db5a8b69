// Byte buffers and the table scripts hold them by.
//
// A buffer is a block of bytes with a position. Its kind decides what happens at the end: a fixed buffer
// stops, a grow buffer enlarges itself on typed and untyped writes, a wrap buffer carries positions round
// to the start (its alignment continuing as if the bytes went on in one long stream, the wrap offset
// keeping that phase). Typed values are stored little-endian with no padding; typed reads and writes first
// move the position up to the alignment, peek, poke and the untyped byte operations never do. The used
// size is the high-water mark of writing, never above the size.
//
// Every failure is a result code, a neutral out value or nothing done; nothing here reports to scripts.
// Sizes, counts and offsets are 64-bit in the arithmetic and a buffer never exceeds kBufferMaxSize, so
// no sum of two of them overflows; a negative size or a size beyond that is refused.
//
// The table: ids are slot indices, the lowest free slot first (an id freed by deletion comes back); it
// starts with 32 slots and doubles when full. Only the reservation of a slot takes the "Buffer_Alloc"
// lock; a buffer is used by one thread at a time. Blocks are malloc'd (Buffer_WrapMemory takes a block
// from malloc when it is to own it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/value.h"

enum BufferKind : int32_t {
    eBuffer_Fixed = 0,
    eBuffer_Grow = 1,
    eBuffer_Wrap = 2,
    eBuffer_Fast = 3,
    eBuffer_VBuffer = 4,
    eBuffer_Network = 5,  // a constant only: creation refuses it
};

enum BufferDataType : int32_t {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,  // every write refused, reads fail
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,  // text and a zero byte
    eBuffer_U64 = 12,
    eBuffer_Text = 13,  // text without the zero byte
};

// 2 GiB less room for the alignment: sizes, positions and counts stay inside 32 bits.
constexpr int64_t kBufferMaxSize = int64_t(INT32_MAX) - 1024;

// The width of a data type; 0 for the texts and unknown types.
int32_t Buffer_SizeOf(int32_t type);

class IBuffer {
public:
    // A zero-filled block of that size (refused sizes give an empty block), owned.
    IBuffer(int64_t size, int32_t kind, int32_t alignment);
    // Over a given block (not realigned); the buffer frees it (free) when it owns it.
    IBuffer(uint8_t* memory, int64_t size, int32_t kind, int32_t alignment, bool owns);
    // An empty grow buffer of alignment 1.
    IBuffer();
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0 written; -1 type refused (f16, unknown, no text); -2 no room.
    virtual int Write(int32_t type, const RValue& value);
    // 0 read; -1 failed (out real -3 when outside the buffer, real 0 for a refused type).
    virtual int Read(int32_t type, RValue* out);
    // base 0 start, 1 relative, 2 end; the new position.
    int64_t Seek(int32_t base, int64_t offset);
    // Out untouched when nothing was read.
    virtual void Peek(int64_t offset, int32_t type, RValue* out);
    virtual void Poke(int64_t offset, int32_t type, const RValue& value);

    // The range written whole as a file of the save area; false when refused or not written.
    bool Save(const char* name, int64_t offset, int64_t count);
    // Save area first, then the bundle; true when a file was read.
    bool Load(const char* name, int64_t fileOffset, int64_t count, int64_t destOffset);
    void Base64Encode(RValue* out, int64_t offset, int64_t count);
    bool Base64Decode(const char* text, int64_t destOffset, int64_t count);
    void MD5(RValue* out, int64_t offset, int64_t count);
    void SHA1(RValue* out, int64_t offset, int64_t count);
    // false (nothing changed) for a size below 0 or above kBufferMaxSize.
    bool Resize(int64_t newSize);
    void CopyTo(int64_t offset, int64_t count, IBuffer* dest, int64_t destOffset);
    void Fill(int64_t offset, int64_t count, int32_t type, const RValue& value, int64_t stride, bool zero);
    // zlib stream of the range (malloc'd), or null.
    uint8_t* Compress(int64_t offset, int64_t count, int64_t* outLength);
    // The used bytes inflated as one zlib stream (malloc'd), or null; stops at the inflate limit.
    uint8_t* Decompress(int64_t* outLength);

    int64_t ReadBytes(void* dest, int64_t elementSize, int64_t count);
    int64_t WriteBytes(const void* source, int64_t elementSize, int64_t count);
    // The string at the position, or an empty vector with ok false.
    bool ReadString(std::vector<char>* out);
    int WriteString(const char* text);
    // A copy of the range (never wrapping).
    std::vector<uint8_t> CopyOut(int64_t offset, int64_t count) const;
    bool LoadFromMemory(const uint8_t* block, int64_t length, int64_t sourceOffset, int64_t count, int64_t destOffset);
    // A copy of count bytes of a block into the buffer; the end offset in the buffer, or -1.
    static int64_t CopyIn(IBuffer* buffer, const uint8_t* source, int64_t sourceLength, int64_t sourceOffset,
                          int64_t count, int64_t destOffset, bool grow, bool destWraps, bool sourceWraps);

    uint8_t* Data() const { return m_data; }
    int64_t Size() const { return m_size; }
    int32_t Kind() const { return m_kind; }
    int32_t Alignment() const { return m_alignment; }
    int64_t Position() const { return m_position; }
    int64_t UsedSize() const { return m_usedSize; }
    int32_t WrapOffset() const { return m_wrapOffset; }
    // Other holders (a pending load, a socket): the script's delete is refused while above 0.
    int32_t InUse() const { return m_inUse; }
    void AddUse() { ++m_inUse; }
    void DropUse() { --m_inUse; }

protected:
    void AlignPosition();
    void WrapPosition();
    void RaiseUsed(int64_t end);
    bool GrowTo(int64_t needed);

    uint8_t* m_block = nullptr;
    int64_t m_allocSize = 0;
    uint8_t* m_data = nullptr;
    int64_t m_size = 0;
    int32_t m_alignment = 1;
    int32_t m_kind = eBuffer_Grow;
    int64_t m_position = 0;
    int64_t m_usedSize = 0;
    int32_t m_wrapOffset = 0;
    int32_t m_inUse = 0;
    bool m_owns = true;
};

// Single unsigned bytes only: no alignment, no used size, no growing or wrapping.
class Buffer_Fast final : public IBuffer {
public:
    Buffer_Fast(int64_t size, int32_t alignment) : IBuffer(size, eBuffer_Fast, alignment) {}
    int Write(int32_t type, const RValue& value) override;  // -4 any type but u8, -2 at the end
    int Read(int32_t type, RValue* out) override;
    void Peek(int64_t offset, int32_t type, RValue* out) override;
    void Poke(int64_t offset, int32_t type, const RValue& value) override;
};

// The alignment a request gives: its low nine bits rounded up to a power of two, at least 1.
int32_t Buffer_Alignment(int32_t requested);

// The table. A new buffer of that size, kind and alignment in the lowest free slot: its id; -1 for an
// unknown kind (the fatal error "Unknown buffer type, ...") or a refused size.
int32_t Buffer_Create(int64_t size, int32_t kind, int32_t alignment);
// A fixed buffer of alignment 1 over a block (malloc'd when owned).
int32_t Buffer_WrapMemory(uint8_t* block, int64_t size, bool owns);
// An empty grow buffer of alignment 1 in a new slot.
int32_t Buffer_CreateEmpty();
// The buffer of an id, or null.
IBuffer* Buffer_Get(int32_t id);
// Deletes the buffer of an id; false (nothing done) when the id names none.
bool Buffer_Delete(int32_t id);
// The typed write of an id; an id without a buffer is the fatal error "Illegal Buffer Index %d".
int Buffer_WriteTyped(int32_t id, int32_t type, const RValue& value);
// The table's slot count.
size_t Buffer_TableCapacity();
// Deletes every buffer (the end of a run).
void Buffer_DeleteAll();
// The most bytes Decompress produces (a zlib bomb stops there); tests and fuzzing lower it.
void Buffer_SetInflateLimit(int64_t bytes);
