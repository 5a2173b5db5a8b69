// Chained hash table keyed by integers; the bucket count is a power of two fixed when the table is
// made. Nodes and buckets come from the memory manager. Duplicate keys are kept; the first inserted wins.
#pragma once
#include "core/memory_manager.h"

#include <cstdint>

template <typename T>
class Hash {
public:
    struct Node {
        Node* prev;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };

    // `bucketCount` is rounded up to a power of two (at least 1).
    explicit Hash(int bucketCount) {
        int n = 1;
        while (n < bucketCount && n < (1 << 30)) n <<= 1;
        buckets = static_cast<Bucket*>(MemoryManager_Alloc(sizeof(Bucket) * n, __FILE__, __LINE__, true));
        mask = n - 1;
    }
    ~Hash() {
        DeleteAll(0);
        MemoryManager_Free(buckets);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    void Insert(int32_t key, T* value) {
        Node* n = static_cast<Node*>(MemoryManager_Alloc(sizeof(Node), __FILE__, __LINE__, true));
        n->key = key;
        n->value = value;
        Bucket& b = buckets[key & mask];
        if (b.last) {
            b.last->next = n;
            n->prev = b.last;
        } else {
            b.first = n;
        }
        b.last = n;
        ++count;
    }
    Node* FindNode(int32_t key) const {
        for (Node* n = buckets[key & mask].first; n; n = n->next)
            if (n->key == key) return n;
        return nullptr;
    }
    T* Find(int32_t key) const {
        Node* n = FindNode(key);
        return n ? n->value : nullptr;
    }
    bool Delete(int32_t key) {
        Node* n = FindNode(key);
        if (!n) return false;
        Bucket& b = buckets[key & mask];
        if (n->prev) n->prev->next = n->next;
        else b.first = n->next;
        if (n->next) n->next->prev = n->prev;
        else b.last = n->prev;
        MemoryManager_Free(n);
        --count;
        return true;
    }
    // Mode 1 deletes each value, 2 frees it through the memory manager, 3 destroys then frees it;
    // any other mode leaves the values alone. Every node is freed.
    void DeleteAll(int mode) {
        for (int i = mask; i >= 0; --i) {
            Node* n = buckets[i].first;
            buckets[i].first = buckets[i].last = nullptr;
            while (n) {
                Node* next = n->next;
                if (n->value) {
                    if (mode == 1) {
                        delete n->value;
                    } else if (mode == 2) {
                        MemoryManager_Free(n->value);
                    } else if (mode == 3) {
                        n->value->~T();
                        MemoryManager_Free(n->value);
                    }
                }
                MemoryManager_Free(n);
                --count;
                n = next;
            }
        }
    }
    // Buckets in index order, each from first to last (insertion order).
    template <typename F>
    void ForEach(F f) const {
        for (int i = 0; i <= mask; ++i)
            for (Node* n = buckets[i].first; n; n = n->next) f(n->key, n->value);
    }
    int Count() const { return count; }

    Bucket* buckets = nullptr;
    int32_t mask = 0;
    int32_t count = 0;
};
