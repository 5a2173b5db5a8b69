// Fixed-layout arrays {length, items} whose block comes from the memory manager. They differ only in
// what setting the length to 0 does to the elements:
//   cARRAY_CLASS            deletes every non-null element
//   cARRAY_CLASS_NO_DELETE  only clears the slots
//   cARRAY_MEMORY           frees through the memory manager the elements its heap made
//   cARRAY_STRUCTURE        (plain structures) leaves them alone
// Shortening keeps the block and does not touch the elements past the new length.
// cARRAY_CLASS_COUNTED is a pointer array with a fill count that reuses null slots.
#pragma once
#include "core/memory_manager.h"

#include <cstdint>
#include <cstring>

namespace carray_detail {

enum class Release { Delete, Clear, Memory, None };

template <typename Elem, Release R>
class Array {
public:
    Array() = default;
    ~Array() { SetLength(0); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    void SetLength(int n) {
        if (n == length || n < 0) return;
        if (n != 0) {
            MemoryManager_ReallocPtr(items, sizeof(Elem) * static_cast<size_t>(n), __FILE__, __LINE__);
            // The block never shrinks: slots re-entered after a shortening still hold their old values.
            if (n > length) std::memset(static_cast<void*>(items + length), 0, sizeof(Elem) * (n - length));
            length = n;
            return;
        }
        if (items) {
            if constexpr (R == Release::Delete) {
                for (int i = 0; i < length; ++i) {
                    delete items[i];
                    items[i] = nullptr;
                }
            } else if constexpr (R == Release::Clear) {
                for (int i = 0; i < length; ++i) items[i] = nullptr;
            } else if constexpr (R == Release::Memory) {
                for (int i = 0; i < length; ++i) {
                    if (MemoryManager_IsAllocated(items[i])) MemoryManager_Free(items[i]);
                    items[i] = nullptr;
                }
            }
            MemoryManager_Free(items);
            items = nullptr;
        }
        length = 0;
    }
    int Length() const { return length; }
    Elem& operator[](int i) { return items[i]; }
    const Elem& operator[](int i) const { return items[i]; }

    int32_t length = 0;
    Elem* items = nullptr;
};

}  // namespace carray_detail

template <typename T>
using cARRAY_CLASS = carray_detail::Array<T*, carray_detail::Release::Delete>;
template <typename T>
using cARRAY_CLASS_NO_DELETE = carray_detail::Array<T*, carray_detail::Release::Clear>;
template <typename T>
using cARRAY_MEMORY = carray_detail::Array<T*, carray_detail::Release::Memory>;
template <typename T>
using cARRAY_STRUCTURE = carray_detail::Array<T, carray_detail::Release::None>;

template <typename T>
class cARRAY_CLASS_COUNTED {
public:
    cARRAY_CLASS_COUNTED() = default;
    ~cARRAY_CLASS_COUNTED() {
        if (capacity != 0) {
            MemoryManager_Free(items);
            capacity = 0;
            count = 0;
            items = nullptr;
        }
    }
    cARRAY_CLASS_COUNTED(const cARRAY_CLASS_COUNTED&) = delete;
    cARRAY_CLASS_COUNTED& operator=(const cARRAY_CLASS_COUNTED&) = delete;

    // Slot index of the item; -1 when the array is full and may not grow (grow step 0).
    int Add(T* item) {
        if (!items) items = static_cast<T**>(MemoryManager_Alloc(sizeof(T*) * capacity, __FILE__, __LINE__, true));
        for (int i = 0; i < count; ++i) {
            if (!items[i]) {
                items[i] = item;
                return i;
            }
        }
        if (count == capacity) {
            if (growStep <= 0) return -1;
            capacity += growStep;
            MemoryManager_ReallocPtr(items, sizeof(T*) * capacity, __FILE__, __LINE__);
        }
        items[count] = item;
        return count++;
    }
    T* Get(int i) const { return i >= 0 && i < count ? items[i] : nullptr; }
    void Set(int i, T* item) {
        if (i >= 0 && i < count) items[i] = item;
    }
    int Count() const { return count; }

    int32_t capacity = 8;
    int32_t count = 0;
    int32_t growStep = 8;
    T** items = nullptr;
};
