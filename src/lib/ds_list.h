// The script-visible sequences: lists, stacks, queues and priority queues. Items are values owned by the
// container; capacities grow in steps of 16 slots and never shrink, and slots past the live range keep what
// the last operation left there (the written text of a queue shows them).
#pragma once
#include <cstdint>
#include "lib/ds_slots.h"

class CDS_List : public DsAlloc {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue& v);
    void Insert(int32_t pos, const RValue& v);
    void Delete(int32_t pos);
    void Replace(int32_t pos, const RValue& v);
    // previous (may be null) first receives a copy of the item at pos.
    void Set(int32_t pos, const RValue& v, RValue* previous);
    RValue* GetItem(int32_t pos) { return (pos >= 0 && pos < m_count) ? &m_items[pos] : nullptr; }
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    int32_t FindIndex(const RValue& v) const;
    void Sort(bool ascending);
    void Shuffle();
    // Releases every item, destroying the structures that marked items name (under DsMutex).
    void Clear();
    void Copy(const CDS_List* source);
    void VisitValues(DsValueVisitor fn, void* ctx);

    char* Write() const;                       // new memory-manager text, caller frees
    bool Read(const char* text, bool legacy);  // false: wrong tag or a text that does not fit

    int32_t Capacity() const { return m_capacity; }

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    int32_t m_slots = 0;  // slots that hold values (at least the count); others are the number 0
    int32_t m_room = 0;   // slots the block has space for
};

class CDS_Stack : public DsAlloc {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue& v);
    // The former top, which stays valid until the next store into the stack; null when empty.
    RValue* Pop();
    RValue* Top() { return m_count > 0 ? &m_items[m_count - 1] : nullptr; }
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Stack* source);
    void VisitValues(DsValueVisitor fn, void* ctx);
    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    int32_t m_slots = 0;
    int32_t m_room = 0;
};

class CDS_Queue : public DsAlloc {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue& v) {
        if (m_end >= m_capacity) GrowForEnqueue();
        RValue* slot = &m_items[m_end];
        if (m_end >= m_slots) {
            new (slot) RValue();  // the number 0, as every slot starts; the store below is the usual one
            m_slots = m_end + 1;
        }
        *slot = v;
        ++m_end;
    }
    // The former head, valid until the next store into the queue; null when empty.
    RValue* Dequeue() {
        if (m_head >= m_end) return nullptr;
        const int32_t h = m_head;
        m_head = h + 1;
        if (m_head > 16 && m_head > m_end / 2) Compact();
        return &m_items[h];  // compaction writes only below the old head
    }
    RValue* Head() { return m_end > m_head ? &m_items[m_head] : nullptr; }
    RValue* Tail() { return m_end > m_head ? &m_items[m_end - 1] : nullptr; }
    int32_t Size() const { return m_end - m_head; }
    bool IsEmpty() const { return m_end == m_head; }
    void Clear();
    void Copy(const CDS_Queue* source);
    void VisitValues(DsValueVisitor fn, void* ctx);
    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t m_end = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    int32_t m_slots = 0;  // slots that hold values (at least the end); others are the number 0
    int32_t m_room = 0;

private:
    void GrowForEnqueue();
    void Compact();
};

class CDS_Priority : public DsAlloc {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue& value, const RValue& priority);
    void ChangePriority(const RValue& value, const RValue& priority);
    RValue* FindPriority(const RValue& value);
    void DeleteValue(const RValue& value);
    RValue* FindMax();
    RValue* FindMin();
    void DeleteMax(RValue* out);
    void DeleteMin(RValue* out);
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Priority* source);
    void VisitValues(DsValueVisitor fn, void* ctx);
    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;
    int32_t m_valueSlots = 0;
    int32_t m_prioritySlots = 0;
    int32_t m_valueRoom = 0;
    int32_t m_priorityRoom = 0;

private:
    int32_t Select(bool max) const;
    void RemoveAt(int32_t i);
    void DeleteSelected(bool max, RValue* out);
};

// Runner-side queue services of the queued script callbacks.
int32_t DsQueue_Size(int32_t queueIndex);
void DsQueue_Dequeue(int32_t queueIndex, RValue* out);
