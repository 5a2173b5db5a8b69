// The buffer table, as far as saved games need it: growable byte buffers that scripts and the runner
// hold by integer ids. Ids are slot indices (the lowest free slot is handed out first, so an id freed by
// deletion comes back); the table starts with 32 slots and doubles when full. Buffer_Get is the one place
// an id is checked: any id outside the table or naming an empty slot gives null, and every other
// operation goes through it.
//
// A buffer keeps its bytes, its used size and a position. Writes go at the position, growing the buffer
// as needed; reads take the bytes from the position to the used end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class GrowBuffer {
public:
    explicit GrowBuffer(size_t size) : m_bytes(size) {}

    // Copies n bytes in at the position, growing the storage, and moves past them; the used size covers
    // everything written.
    void Write(const uint8_t* data, size_t n);
    void Seek(size_t position) { m_position = position < m_used ? position : m_used; }
    size_t Position() const { return m_position; }
    size_t Used() const { return m_used; }
    size_t Capacity() const { return m_bytes.size(); }
    // The bytes from the position to the used end.
    const uint8_t* ReadPointer() const { return m_bytes.data() + m_position; }
    size_t ReadLength() const { return m_used - m_position; }
    // Replaces the contents by n bytes, position 0 (a file read whole).
    void Assign(const uint8_t* data, size_t n);

private:
    std::vector<uint8_t> m_bytes;
    size_t m_used = 0;
    size_t m_position = 0;
};

// A new buffer of that starting size in the lowest free slot; its id.
int32_t Buffer_Create(size_t size);
// The buffer of an id, or null.
GrowBuffer* Buffer_Get(int32_t id);
// Deletes the buffer of an id; false (nothing done) when the id names none.
bool Buffer_Delete(int32_t id);
// Deletes every buffer (the end of a run).
void Buffer_DeleteAll();
