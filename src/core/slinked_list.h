// Doubly linked list of item pointers in insertion order; nodes come from the memory manager.
#pragma once
#include "core/memory_manager.h"

#include <cstdint>

template <typename T>
class SLinkedList {
public:
    struct Node {
        Node* next;
        Node* prev;
        T* item;
    };

    SLinkedList() = default;
    // Frees the nodes; the items belong to their owners.
    ~SLinkedList() { Clear(); }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    void Append(T* item) {
        Node* n = static_cast<Node*>(MemoryManager_Alloc(sizeof(Node), __FILE__, __LINE__, true));
        n->item = item;
        if (last) {
            last->next = n;
            n->prev = last;
        } else {
            first = n;
        }
        last = n;
        ++count;
    }
    void Clear() {
        for (Node* n = first; n;) {
            Node* next = n->next;
            MemoryManager_Free(n);
            n = next;
        }
        first = last = nullptr;
        count = 0;
    }
    template <typename F>
    void ForEach(F f) const {
        for (Node* n = first; n; n = n->next) f(n->item);
    }
    int Count() const { return count; }

    Node* first = nullptr;
    Node* last = nullptr;
    int32_t count = 0;
};
