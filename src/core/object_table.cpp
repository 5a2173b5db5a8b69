/*
 * Hands out indexes for script objects from one growing global array in which a null entry means
 * free. Add creates the array on first use and returns the index without writing it to the object,
 * while Move does update the object's tableIndex. searchStart is a hint for the next search:
 * Remove lowers it, and Add leaves it at the entry just filled.
 */
#include "core/object_table.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/script_object.h"

namespace {
QDObjectTable g_ObjectTable = {nullptr, 0, 0, 0};
}  // namespace

const QDObjectTable& Object_Table() { return g_ObjectTable; }

namespace {
constexpr int32_t kStartCapacity = 128;

void EnsureMade() {
    if (g_ObjectTable.items) return;
    g_ObjectTable.items = static_cast<QDObjectBase**>(
        QD_ALLOC(sizeof(QDObjectBase*) * kStartCapacity, true));
    g_ObjectTable.capacity = kStartCapacity;
    g_ObjectTable.count = 0;
    g_ObjectTable.searchStart = 0;
}
}  // namespace

int32_t QDObjectTable::Add(QDObjectBase* obj) {
    EnsureMade();
    QDObjectTable& t = g_ObjectTable;
    if (t.count >= t.capacity) {
        int32_t newCap = t.capacity * 3 / 2;
        t.items = static_cast<QDObjectBase**>(QD_REALLOC(t.items, sizeof(QDObjectBase*) * newCap));
        // Reallocation leaves the new tail unset, and the search needs null there. Growing from
        // 128 to 192 clears entries 128 to 191.
        memset(t.items + t.capacity, 0, sizeof(QDObjectBase*) * (newCap - t.capacity));
        t.capacity = newCap;
    }
    int32_t i = t.searchStart;
    for (int32_t n = 0; n < t.capacity; ++n) {
        if (i >= t.capacity) i = 0;
        if (t.items[i] == nullptr) {
            t.items[i] = obj;
            ++t.count;
            t.searchStart = i;
            return i;
        }
        ++i;
    }
    ++t.count;
    return -1;
}

void QDObjectTable::Remove(int32_t index) {
    QDObjectTable& t = g_ObjectTable;
    if (index < 0 || index >= t.capacity || t.items == nullptr) return;
    if (t.items[index] == nullptr) return;
    t.items[index] = nullptr;
    --t.count;
    if (index < t.searchStart) t.searchStart = index;
}

// `from` must hold an object, since its tableIndex is written, and must differ from `to`, since
// `from` is cleared afterwards.
void QDObjectTable::Move(int32_t from, int32_t to) {
    QDObjectTable& t = g_ObjectTable;
    QDObjectBase* obj = t.items[from];
    t.items[to] = obj;
    t.items[from] = nullptr;
    obj->tableIndex = to;
}

void QDObjectTable::SetSearchStart(int32_t index) { g_ObjectTable.searchStart = index; }

void QDObjectTable::Reset() {
    QD_FREE(g_ObjectTable.items);
    g_ObjectTable = {nullptr, 0, 0, 0};
    EnsureMade();
}

// Frees the array, not the objects; a later Add would make it again.
void QDObjectTable::Release() {
    QD_FREE(g_ObjectTable.items);
    g_ObjectTable = {nullptr, 0, 0, 0};
}
