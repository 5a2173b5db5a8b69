#include "lib/ds_map.h"

#include "lib/ds_compare.h"
#include "lib/ds_tables.h"
#include "runner/crc_base64.h"

namespace {
inline uint32_t HashDouble(double d) {
    uint8_t b[8];
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    return CRC32_Buffer(b, 8);
}
inline uint32_t HashPayload(const RValue& v) {
    uint8_t b[8];
    const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v.ptr));
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    return CRC32_Buffer(b, 8);
}
}  // namespace

uint32_t CDS_Map::HashKey(const RValue& key) {
    switch (key.kind & KIND_MASK) {
    case VALUE_REAL: return HashDouble(key.val);
    case VALUE_STRING: {
        const char* t = RValue_GetText(&key);
        return CRC32_String(t ? t : "");
    }
    case VALUE_ARRAY: case VALUE_PTR: case VALUE_VEC3: case VALUE_OBJECT: case VALUE_VEC4: case VALUE_VEC44:
    case VALUE_ACCESSOR:
        return HashPayload(key);
    // Integer-like kinds hash as the number they convert to, so 5, int32 5 and int64 5 are one key.
    // null and iterator convert to 0 (their conversion reports nothing here: a lookup is no error).
    case VALUE_INT32: return HashDouble(static_cast<double>(key.v32));
    case VALUE_INT64: return HashDouble(static_cast<double>(key.v64));
    case VALUE_BOOL: return HashDouble(key.val);
    case VALUE_NULL: case VALUE_ITERATOR: return HashDouble(0.0);
    default: return 0;  // undefined, unset and unknown words
    }
}

CDS_Map::CDS_Map() : CDS_Map(256) {}

CDS_Map::CDS_Map(int32_t buckets) {
    if (buckets <= 0) buckets = 256;
    m_buckets = static_cast<Bucket*>(
        MemoryManager_Alloc(static_cast<size_t>(buckets) * sizeof(Bucket), __FILE__, __LINE__, true));
    m_mask = buckets - 1;
}

CDS_Map::~CDS_Map() {
    Clear();
    RemoveAllNodes();
    MemoryManager_Free(m_buckets);
    m_buckets = nullptr;
}

DsMapEntry* CDS_Map::Find(const RValue& key) const {
    const uint32_t h = HashKey(key);
    const double eps = DsPrecision;
    for (Node* n = m_buckets[h & static_cast<uint32_t>(m_mask)].first; n; n = n->next)
        if (n->hash == h && RValue_Compare(&n->entry.key, &key, eps) == 0) return &n->entry;
    return nullptr;
}

void CDS_Map::AppendEntry(const RValue& key, const RValue& value, uint32_t hash) {
    Node* n = static_cast<Node*>(MemoryManager_Alloc(sizeof(Node), __FILE__, __LINE__, true));
    new (&n->entry) DsMapEntry();
    n->entry.key = key;
    n->entry.value = value;
    n->hash = hash;
    Bucket& b = m_buckets[hash & static_cast<uint32_t>(m_mask)];
    n->prev = b.last;
    n->next = nullptr;
    if (b.last) b.last->next = n;
    else b.first = n;
    b.last = n;
    ++m_count;
}

bool CDS_Map::Add(const RValue& key, const RValue& value) {
    if (Find(key)) return false;
    AppendEntry(key, value, HashKey(key));
    return true;
}

bool CDS_Map::AddStringKey(const char* key, double number, const char* text) {
    RValue k, v(number);
    RValue_InitString(&k, key);
    if (text) RValue_InitString(&v, text);
    const bool added = Add(k, v);
    RValue_ReleaseToUndefined(&k);
    RValue_ReleaseToUndefined(&v);
    return added;
}

bool CDS_Map::Replace(const RValue& key, const RValue& value) {
    if (DsMapEntry* e = Find(key)) {
        e->value = value;
        return true;
    }
    Add(key, value);
    return false;
}

void CDS_Map::Set(const RValue& key, const RValue& value, RValue* out) {
    if (DsMapEntry* e = Find(key)) {
        if (out) *out = e->value;
        e->key = key;  // the stored hash stays
        e->value = value;
        return;
    }
    if (out) *out = value;
    AppendEntry(key, value, HashKey(key));
}

void CDS_Map::Unlink(Node* n) {
    Bucket& b = m_buckets[n->hash & static_cast<uint32_t>(m_mask)];
    if (n->prev) n->prev->next = n->next;
    else b.first = n->next;
    if (n->next) n->next->prev = n->prev;
    else b.last = n->prev;
    --m_count;
}

void CDS_Map::FreeNode(Node* n) {
    RValue_ReleaseToUndefined(&n->entry.key);
    RValue_ReleaseToUndefined(&n->entry.value);
    MemoryManager_Free(n);
}

bool CDS_Map::Delete(const RValue& key) {
    const uint32_t h = HashKey(key);
    const double eps = DsPrecision;
    for (Node* n = m_buckets[h & static_cast<uint32_t>(m_mask)].first; n; n = n->next)
        if (n->hash == h && RValue_Compare(&n->entry.key, &key, eps) == 0) {
            Unlink(n);
            FreeNode(n);
            return true;
        }
    return false;
}

const RValue* CDS_Map::FindFirst() const {
    for (int32_t b = 0; b <= m_mask; ++b)
        if (m_buckets[b].first) return &m_buckets[b].first->entry.key;
    return nullptr;
}

const RValue* CDS_Map::FindLast() const {
    for (int32_t b = m_mask; b >= 0; --b)
        if (m_buckets[b].last) return &m_buckets[b].last->entry.key;
    return nullptr;
}

const RValue* CDS_Map::FindNext(const RValue& key) const {
    const double eps = DsPrecision;
    bool matched = false;
    for (int32_t b = 0; b <= m_mask; ++b)
        for (Node* n = m_buckets[b].first; n; n = n->next) {
            if (matched) return &n->entry.key;
            if (RValue_Compare(&key, &n->entry.key, eps) == 0) matched = true;
        }
    return nullptr;
}

const RValue* CDS_Map::FindPrevious(const RValue& key) const {
    const double eps = DsPrecision;
    const RValue* previous = nullptr;
    for (int32_t b = 0; b <= m_mask; ++b)
        for (Node* n = m_buckets[b].first; n; n = n->next) {
            if (RValue_Compare(&key, &n->entry.key, eps) == 0) return previous;
            previous = &n->entry.key;
        }
    return nullptr;
}

void CDS_Map::RemoveAllNodes() {
    for (int32_t b = m_mask; b >= 0; --b) {
        Node* n = m_buckets[b].first;
        m_buckets[b].first = m_buckets[b].last = nullptr;
        while (n) {
            Node* next = n->next;
            FreeNode(n);
            n = next;
        }
    }
    m_count = 0;
}

void CDS_Map::Copy(const CDS_Map* source) {
    if (!source || source == this) return;  // a copy onto itself keeps the content
    RemoveAllNodes();
    source->ForEach([this](const DsMapEntry& e) { AppendEntry(e.key, e.value, HashKey(e.key)); });
}

void CDS_Map::Clear() {
    DsClearScope scope(this);
    for (int32_t b = 0; b <= m_mask; ++b)
        for (Node* n = m_buckets[b].first; n; n = n->next) {
            if (n->entry.value.kind & (KIND_MARK_MAP | KIND_MARK_LIST)) Ds_DestroyMarked(n->entry.value);
            RValue_ReleaseToUndefined(&n->entry.key);
            RValue_ReleaseToUndefined(&n->entry.value);
        }
    RemoveAllNodes();
}

void CDS_Map::VisitValues(DsValueVisitor fn, void* ctx) {
    for (int32_t b = 0; b <= m_mask; ++b)
        for (Node* n = m_buckets[b].first; n; n = n->next) {
            fn(&n->entry.key, ctx);
            fn(&n->entry.value, ctx);
        }
}

// ---------------------------------------------------------------------------------------------
// Services

int32_t DsMap_CreateFromPairs(int n, const DsMapPair* pairs) {
    CDS_Map* map = new CDS_Map();
    for (int i = 0; i < n && pairs; ++i) {
        if (!pairs[i].key) continue;
        map->AddStringKey(pairs[i].key, pairs[i].number, pairs[i].text);
    }
    DsMutexHold hold;
    const int32_t index = DsMap_NewIndex();
    g_DsMapTable.slots[index] = map;
    return index;
}

bool DsMap_AddRealDirect(int32_t mapIndex, const char* key, double number) {
    if (!key) return false;
    CDS_Map* map;
    {
        DsMutexHold hold;
        map = g_DsMapTable.Get(mapIndex);
    }
    if (!map) return false;
    map->AddStringKey(key, number, nullptr);
    return true;
}

CDS_Map* DsMap_Lookup(int32_t mapIndex) {
    if (mapIndex < 0) return nullptr;
    DsMutexHold hold;
    return g_DsMapTable.Get(mapIndex);
}
