#include "lib/ds_list.h"

#include <algorithm>

#include "lib/ds_compare.h"
#include "lib/ds_tables.h"
#include "core/game_random.h"

using ds_slots::Grow;
using ds_slots::Move;

namespace {
// The start of every Copy: a copy from none clears the structure, a copy onto itself keeps the content;
// true when there is something to copy.
template <typename Structure>
bool CopyGoesOn(Structure* to, const Structure* from) {
    if (!from) {
        to->Clear();
        return false;
    }
    return from != to;
}

// A list's or a queue's copy of another's block (the two share their block's fields): every capacity slot,
// those that never got a value as the number 0, and the slots past the new capacity released. The caller
// copies its own counters.
template <typename Sequence>
void CopyBlock(Sequence* to, const Sequence* from) {
    to->m_items = Grow(to->m_items, to->m_slots, to->m_room, std::max(to->m_capacity, from->m_capacity));
    const int32_t given = std::min(from->m_capacity, from->m_slots);
    for (int32_t i = 0; i < given; ++i) to->m_items[i] = from->m_items[i];
    for (int32_t i = given; i < from->m_capacity; ++i) to->m_items[i] = RValue();
    if (from->m_capacity < to->m_capacity) ds_slots::ReleaseRange(to->m_items, from->m_capacity, to->m_capacity);
    to->m_capacity = from->m_capacity;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// CDS_List

CDS_List::~CDS_List() {
    Clear();
    ds_slots::DropRange(m_items, 0, m_slots);
    MemoryManager_Free(m_items);
    m_items = nullptr;
    m_capacity = m_slots = m_room = 0;
}

void CDS_List::Add(const RValue& v) {
    if (m_count >= m_capacity) {
        const int32_t step = m_capacity / 8 > 16 ? m_capacity / 8 : 16;
        const int32_t cap = m_count + step;
        // Slots past the count get their value (the number 0) only when something looks at them.
        m_items = ds_slots::Reserve(m_items, m_slots, m_room, cap);
        m_capacity = cap;
    }
    RValue* slot = &m_items[m_count];
    if (m_count >= m_slots) {
        new (slot) RValue();  // the number 0, as every slot starts; the store below is the usual one
        m_slots = m_count + 1;
    }
    *slot = v;
    ++m_count;
}

void CDS_List::Insert(int32_t pos, const RValue& v) {
    if (pos < 0 || pos > m_count) return;
    if (m_count >= m_capacity) m_capacity = m_count + 16;
    m_items = Grow(m_items, m_slots, m_room, m_count + 1);
    // The slot at the old end may hold a stale value; it is released before the items move over it.
    RValue_ReleaseToUndefined(&m_items[m_count]);
    Move(&m_items[pos + 1], &m_items[pos], m_count - pos);
    RValue* slot = &m_items[pos];
    new (slot) RValue(RValue::Undefined());  // moved away, nothing to release
    *slot = v;
    ++m_count;
}

void CDS_List::Delete(int32_t pos) {
    if (pos < 0 || pos >= m_count) return;
    RValue_ReleaseToUndefined(&m_items[pos]);
    Move(&m_items[pos], &m_items[pos + 1], m_count - pos - 1);
    RValue* vacated = &m_items[m_count - 1];
    vacated->flags = 0; vacated->kind = VALUE_REAL; vacated->v64 = 0;  // the number 0
    --m_count;
}

void CDS_List::Replace(int32_t pos, const RValue& v) {
    if (pos < 0 || pos >= m_count) return;
    m_items[pos] = v;
}

void CDS_List::Set(int32_t pos, const RValue& v, RValue* previous) {
    if (pos < 0) return;
    if (pos >= m_count) {
        const int32_t newCount = pos + 1;
        if (newCount >= m_capacity) {
            m_items = Grow(m_items, m_slots, m_room, newCount + 16);
            m_capacity = newCount + 16;
        } else {
            m_items = Grow(m_items, m_slots, m_room, newCount);  // slots the count now takes in
        }
        m_count = newCount;
    }
    if (previous) *previous = m_items[pos];
    m_items[pos] = v;
}

int32_t CDS_List::FindIndex(const RValue& v) const {
    const double eps = DS_Precision();
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_items[i], &v, eps) == 0) return i;
    return -1;
}


void CDS_List::Sort(bool ascending) {
    const double eps = DS_Precision();
    for (int32_t i = 1; i < m_count; ++i) {
        for (int32_t j = i; j >= 1; --j) {
            const int c = RValue_Compare(&m_items[j - 1], &m_items[j], eps);
            if (ascending ? c <= 0 : c > 0) break;
            ds_slots::Swap(&m_items[j - 1], &m_items[j]);
        }
    }
}

void CDS_List::Shuffle() {
    const int64_t steps = 8 * static_cast<int64_t>(m_count);
    for (int64_t s = 1; s <= steps; ++s) {
        const int32_t a = Random_Int(m_count);
        const int32_t b = Random_Int(m_count);
        if (a != b) ds_slots::Swap(&m_items[a], &m_items[b]);
    }
}

void CDS_List::Clear() {
    DsClearScope scope(this);
    for (int32_t i = 0; i < m_count; ++i) {
        RValue* item = &m_items[i];
        if (item->kind & (KIND_MARK_MAP | KIND_MARK_LIST)) Ds_DestroyMarked(*item);
        RValue_ReleaseToUndefined(item);
    }
    m_count = 0;
}

void CDS_List::Copy(const CDS_List* source) {
    if (!CopyGoesOn(this, source)) return;
    CopyBlock(this, source);
    m_count = source->m_count;
}

void CDS_List::VisitValues(DsValueVisitor fn, void* ctx) {
    for (int32_t i = 0; i < m_count; ++i) fn(&m_items[i], ctx);
}

// ---------------------------------------------------------------------------------------------
// CDS_Stack

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue& v) {
    if (m_count >= m_capacity) {
        m_items = Grow(m_items, m_slots, m_room, m_count + 16);
        m_capacity = m_count + 16;
    }
    m_items[m_count++] = v;
}

RValue* CDS_Stack::Pop() {
    if (m_count <= 0) return nullptr;
    --m_count;
    return &m_items[m_count];
}

void CDS_Stack::Clear() {
    ds_slots::DropRange(m_items, 0, m_slots);
    MemoryManager_Free(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = m_slots = m_room = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source) {
    if (!CopyGoesOn(this, source)) return;
    m_items = Grow(m_items, m_slots, m_room, source->m_capacity);
    for (int32_t i = 0; i < source->m_capacity; ++i) m_items[i] = source->m_items[i];
    if (source->m_capacity < m_capacity) ds_slots::ReleaseRange(m_items, source->m_capacity, m_capacity);
    m_count = source->m_count;
    m_capacity = source->m_capacity;
}

void CDS_Stack::VisitValues(DsValueVisitor fn, void* ctx) {
    for (int32_t i = 0; i < m_count; ++i) fn(&m_items[i], ctx);
}

// ---------------------------------------------------------------------------------------------
// CDS_Queue

CDS_Queue::~CDS_Queue() {
    ds_slots::DropRange(m_items, 0, m_slots);  // every slot, the capacity's and any past it
    MemoryManager_Free(m_items);
    m_items = nullptr;
    m_slots = m_room = 0;
}

void CDS_Queue::GrowForEnqueue() {
    // After a clear the block is still there (capacity 0); growth keeps whatever it has. Slots past the
    // end get their value (the number 0) only when something looks at them.
    m_items = ds_slots::Reserve(m_items, m_slots, m_room, m_end + 16);
    m_capacity = m_end + 16;
}

void CDS_Queue::Compact() {
    // The live items move to the front as copies; the slots they came from keep their values.
    const int32_t n = m_end - m_head;
    ds_slots::CopyValues(m_items, m_items + m_head, n);
    m_end = n;
    m_head = 0;
}

void CDS_Queue::Clear() {
    m_items = Grow(m_items, m_slots, m_room, m_capacity);  // every capacity slot ends up released
    ds_slots::ReleaseRange(m_items, 0, m_capacity);
    m_end = 0;
    m_head = 0;
    m_capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source) {
    if (!CopyGoesOn(this, source)) return;
    CopyBlock(this, source);
    m_end = source->m_end;
    m_head = source->m_head;
}

void CDS_Queue::VisitValues(DsValueVisitor fn, void* ctx) {
    m_items = Grow(m_items, m_slots, m_room, m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) fn(&m_items[i], ctx);
}

int32_t DsQueue_Size(int32_t queueIndex) {
    if (queueIndex < 0) return 0;
    CDS_Queue* q = DS_QueueTable().Get(queueIndex);
    if (!q) {
        Ds_ReportBadIndex();
        return 0;
    }
    return q->Size();
}

void DsQueue_Dequeue(int32_t queueIndex, RValue* out) {
    if (queueIndex < 0 || !out) return;
    CDS_Queue* q = DS_QueueTable().Get(queueIndex);
    if (!q) {
        Ds_ReportBadIndex();
        return;
    }
    RValue* v = q->Dequeue();
    if (v) *out = *v;
    else RValue_ReleaseToUndefined(out);
}

// ---------------------------------------------------------------------------------------------
// CDS_Priority

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue& value, const RValue& priority) {
    if (m_count >= m_valueCapacity) {
        const int32_t cap = m_count + 16;
        m_values = Grow(m_values, m_valueSlots, m_valueRoom, cap);
        m_priorities = Grow(m_priorities, m_prioritySlots, m_priorityRoom, cap);
        m_valueCapacity = m_priorityCapacity = cap;
    }
    m_values[m_count] = value;
    m_priorities[m_count] = priority;
    ++m_count;
}

void CDS_Priority::ChangePriority(const RValue& value, const RValue& priority) {
    const double eps = DS_Precision();
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_values[i], &value, eps) == 0) {
            m_priorities[i] = priority;
            return;
        }
}

RValue* CDS_Priority::FindPriority(const RValue& value) {
    const double eps = DS_Precision();
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_values[i], &value, eps) == 0) return &m_priorities[i];
    return nullptr;
}

void CDS_Priority::RemoveAt(int32_t i) {
    // The last entry is copied into the hole; its own slots keep their values past the new count.
    if (i != m_count - 1) {
        m_values[i] = m_values[m_count - 1];
        m_priorities[i] = m_priorities[m_count - 1];
    } else {
        RValue_ReleaseToUndefined(&m_values[i]);
        RValue_ReleaseToUndefined(&m_priorities[i]);
    }
    --m_count;
}

void CDS_Priority::DeleteValue(const RValue& value) {
    const double eps = DS_Precision();
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_values[i], &value, eps) == 0) {
            RemoveAt(i);
            return;
        }
}

int32_t CDS_Priority::Select(bool max) const {
    if (m_count <= 0) return -1;
    const double eps = DS_Precision();
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        const int c = RValue_Compare(&m_priorities[i], &m_priorities[best], eps);
        if (max ? c > 0 : c < 0) best = i;
    }
    return best;
}

RValue* CDS_Priority::FindMax() {
    const int32_t i = Select(true);
    return i < 0 ? nullptr : &m_values[i];
}

RValue* CDS_Priority::FindMin() {
    const int32_t i = Select(false);
    return i < 0 ? nullptr : &m_values[i];
}

// The value of the highest (or lowest) priority taken out into *out; 0 when the queue is empty.
void CDS_Priority::DeleteSelected(bool max, RValue* out) {
    if (out) RValue_SetReal(out, 0.0);
    const int32_t i = Select(max);
    if (i < 0) return;
    if (out) *out = m_values[i];
    RemoveAt(i);
}

void CDS_Priority::DeleteMax(RValue* out) { DeleteSelected(true, out); }
void CDS_Priority::DeleteMin(RValue* out) { DeleteSelected(false, out); }

void CDS_Priority::Clear() {
    ds_slots::DropRange(m_values, 0, m_valueSlots);
    ds_slots::DropRange(m_priorities, 0, m_prioritySlots);
    MemoryManager_Free(m_values);
    MemoryManager_Free(m_priorities);
    m_values = m_priorities = nullptr;
    m_count = m_valueCapacity = m_priorityCapacity = m_valueSlots = m_prioritySlots = 0;
    m_valueRoom = m_priorityRoom = 0;
}

void CDS_Priority::Copy(const CDS_Priority* source) {
    if (!CopyGoesOn(this, source)) return;
    m_values = Grow(m_values, m_valueSlots, m_valueRoom, source->m_valueCapacity);
    m_priorities = Grow(m_priorities, m_prioritySlots, m_priorityRoom, source->m_priorityCapacity);
    for (int32_t i = 0; i < source->m_valueCapacity; ++i) m_values[i] = source->m_values[i];
    for (int32_t i = 0; i < source->m_priorityCapacity; ++i) m_priorities[i] = source->m_priorities[i];
    if (source->m_valueCapacity < m_valueCapacity) ds_slots::ReleaseRange(m_values, source->m_valueCapacity, m_valueCapacity);
    if (source->m_priorityCapacity < m_priorityCapacity)
        ds_slots::ReleaseRange(m_priorities, source->m_priorityCapacity, m_priorityCapacity);
    m_count = source->m_count;
    m_valueCapacity = source->m_valueCapacity;
    m_priorityCapacity = source->m_priorityCapacity;
}

void CDS_Priority::VisitValues(DsValueVisitor fn, void* ctx) {
    for (int32_t i = 0; i < m_valueCapacity; ++i) fn(&m_values[i], ctx);
    for (int32_t i = 0; i < m_priorityCapacity; ++i) fn(&m_priorities[i], ctx);
}
