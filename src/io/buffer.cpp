#include "io/buffer.h"

#include <cstring>
#include <memory>

#include "core/mutex.h"

namespace {
std::vector<std::unique_ptr<GrowBuffer>> g_Table;
// Guards the reservation of a slot and the growth of the table.
Mutex& TableLock() {
    static Mutex lock("Buffer_Alloc");
    return lock;
}
}  // namespace

void GrowBuffer::Write(const uint8_t* data, size_t n) {
    if (n == 0) return;
    const size_t end = m_position + n;
    if (end > m_bytes.size()) {
        size_t grown = m_bytes.empty() ? 64 : m_bytes.size();
        while (grown < end) grown *= 2;
        m_bytes.resize(grown);
    }
    std::memcpy(m_bytes.data() + m_position, data, n);
    m_position = end;
    if (end > m_used) m_used = end;
}

void GrowBuffer::Assign(const uint8_t* data, size_t n) {
    m_bytes.assign(data, data + n);
    m_used = n;
    m_position = 0;
}

int32_t Buffer_Create(size_t size) {
    MutexLock hold(TableLock());
    size_t slot = 0;
    while (slot < g_Table.size() && g_Table[slot]) ++slot;
    if (slot == g_Table.size()) g_Table.resize(g_Table.empty() ? 32 : g_Table.size() * 2);
    g_Table[slot] = std::make_unique<GrowBuffer>(size);
    return int32_t(slot);
}

GrowBuffer* Buffer_Get(int32_t id) {
    if (id < 0 || size_t(id) >= g_Table.size()) return nullptr;
    return g_Table[size_t(id)].get();
}

bool Buffer_Delete(int32_t id) {
    if (!Buffer_Get(id)) return false;
    g_Table[size_t(id)].reset();
    return true;
}

void Buffer_DeleteAll() {
    MutexLock hold(TableLock());
    g_Table.clear();
}
