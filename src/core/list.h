// Growable list of pointers: capacity 32 at first, doubling when full. The items block comes from
// the memory manager.
#pragma once
#include "core/memory_manager.h"

#include <cstdint>

// Keeps pointers in insertion order in one block that it owns; the pointed-to items are not owned,
// and the destructor leaves them alone.
template <typename T>
class List {
public:
    List() { items = static_cast<T**>(MemoryManager_Alloc(sizeof(T*) * 32, __FILE__, __LINE__, true)), capacity = 32; }
    ~List() {
        MemoryManager_Free(items);
        items = nullptr;
        capacity = 0;
        count = 0;
    }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    void Add(T* item) {
        if (count == capacity) {
            capacity *= 2;
            // Updates items itself, since growth may move the block: with 8-byte pointers the
            // first goes from 256 to 512 bytes.
            MemoryManager_ReallocPtr(items, sizeof(T*) * capacity, __FILE__, __LINE__);
        }
        items[count++] = item;
    }
    // Linear scan comparing addresses, not contents.
    void AddUnique(T* item) {
        for (int i = 0; i < count; ++i)
            if (items[i] == item) return;
        Add(item);
    }
    // Unchecked: i must lie in 0..count-1.
    T* operator[](int i) const { return items[i]; }
    int Count() const { return count; }

    T** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
};
