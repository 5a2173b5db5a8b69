#include "lib/ds_map.h"

#include <bit>

#include "lib/ds_compare.h"
#include "lib/ds_tables.h"

namespace {
// The CRC of the runner's checksum routines (reflected 0xEDB88320, start 0xFFFFFFFF, no final inversion),
// eight bytes a step: table k holds the effect of a byte followed by k zero bytes.
struct CrcTables {
    uint32_t t[8][256];
    constexpr CrcTables() : t{} {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};
constexpr CrcTables kCrc;

uint32_t CrcBytes(const unsigned char* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    while (n >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            lo = __builtin_bswap32(lo);
            hi = __builtin_bswap32(hi);
        }
        lo ^= crc;
        crc = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^ kCrc.t[4][lo >> 24] ^
              kCrc.t[3][hi & 0xFF] ^ kCrc.t[2][(hi >> 8) & 0xFF] ^ kCrc.t[1][(hi >> 16) & 0xFF] ^ kCrc.t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ kCrc.t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

inline uint32_t HashDouble(double d) {
    uint8_t b[8];
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    return CrcBytes(b, 8);
}
inline uint32_t HashPayload(const RValue& v) {
    uint8_t b[8];
    const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v.ptr));
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    return CrcBytes(b, 8);
}
}  // namespace

uint32_t CDS_Map::HashKey(const RValue& key) {
    switch (key.kind & KIND_MASK) {
    case VALUE_REAL: return HashDouble(key.val);
    case VALUE_STRING: {
        const char* t = RValue_GetText(&key);
        return t ? CrcBytes(reinterpret_cast<const unsigned char*>(t), std::strlen(t)) : 0xFFFFFFFFu;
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
    Clear();  // leaves no node behind
    MemoryManager_Free(m_buckets);
    m_buckets = nullptr;
}

DsMapEntry* CDS_Map::Find(const RValue& key) const { return FindHashed(key, HashKey(key)); }

DsMapEntry* CDS_Map::FindHashed(const RValue& key, uint32_t h) const {
    const double eps = DS_Precision();
    for (Node* n = m_buckets[h & static_cast<uint32_t>(m_mask)].first; n; n = n->next)
        if (n->hash == h && RValue_Compare(&n->entry.key, &key, eps) == 0) return &n->entry;
    return nullptr;
}

CDS_Map::Node* CDS_Map::NewNode() {
    if (!m_freeNodes) {
        // Nodes come from blocks of the map's own, each twice the last (up to 4096 nodes), so that a
        // growing map takes the allocator's lock once per block rather than once per entry.
        const int32_t n = m_nextChunkNodes ? m_nextChunkNodes : 8;
        m_nextChunkNodes = n < 4096 ? n * 2 : n;
        const size_t bytes = sizeof(NodeChunk) + static_cast<size_t>(n) * sizeof(Node);
        auto* chunk = static_cast<NodeChunk*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
        if (!chunk) MemoryManager_OutOfMemory(bytes);
        chunk->next = m_chunks;
        m_chunks = chunk;
        Node* nodes = reinterpret_cast<Node*>(chunk + 1);
        for (int32_t i = n - 1; i >= 0; --i) {
            nodes[i].next = m_freeNodes;
            m_freeNodes = &nodes[i];
        }
    }
    Node* n = m_freeNodes;
    m_freeNodes = n->next;
    return n;
}

void CDS_Map::ReleaseChunks() {
    for (NodeChunk* c = m_chunks; c;) {
        NodeChunk* next = c->next;
        MemoryManager_Free(c);
        c = next;
    }
    m_chunks = nullptr;
    m_freeNodes = nullptr;
    m_nextChunkNodes = 0;
}

void CDS_Map::AppendEntry(const RValue& key, const RValue& value, uint32_t hash) {
    Node* n = NewNode();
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
    const uint32_t h = HashKey(key);
    if (FindHashed(key, h)) return false;
    AppendEntry(key, value, h);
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
    const uint32_t h = HashKey(key);
    if (DsMapEntry* e = FindHashed(key, h)) {
        e->value = value;
        return true;
    }
    AppendEntry(key, value, h);
    return false;
}

void CDS_Map::Set(const RValue& key, const RValue& value, RValue* out) {
    const uint32_t h = HashKey(key);
    if (DsMapEntry* e = FindHashed(key, h)) {
        if (out) *out = e->value;
        e->key = key;  // the stored hash stays
        e->value = value;
        return;
    }
    if (out) *out = value;
    AppendEntry(key, value, h);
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
    n->prev = nullptr;
    n->next = m_freeNodes;
    m_freeNodes = n;
}

bool CDS_Map::Delete(const RValue& key) {
    const uint32_t h = HashKey(key);
    const double eps = DS_Precision();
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
    const double eps = DS_Precision();
    bool matched = false;
    for (int32_t b = 0; b <= m_mask; ++b)
        for (Node* n = m_buckets[b].first; n; n = n->next) {
            if (matched) return &n->entry.key;
            if (RValue_Compare(&key, &n->entry.key, eps) == 0) matched = true;
        }
    return nullptr;
}

const RValue* CDS_Map::FindPrevious(const RValue& key) const {
    const double eps = DS_Precision();
    const RValue* previous = nullptr;
    for (int32_t b = 0; b <= m_mask; ++b)
        for (Node* n = m_buckets[b].first; n; n = n->next) {
            if (RValue_Compare(&key, &n->entry.key, eps) == 0) return previous;
            previous = &n->entry.key;
        }
    return nullptr;
}

void CDS_Map::RemoveAllNodes() {
    // The nodes live in the chunks released below: only their values need letting go, and the walk
    // ends once every counted node has been seen (an empty map walks no bucket).
    int32_t left = m_count;
    for (int32_t b = m_mask; b >= 0 && left > 0; --b) {
        Node* n = m_buckets[b].first;
        if (!n) continue;
        m_buckets[b].first = m_buckets[b].last = nullptr;
        for (; n; n = n->next, --left) {
            RValue_ReleaseToUndefined(&n->entry.key);
            RValue_ReleaseToUndefined(&n->entry.value);
        }
    }
    m_count = 0;
    ReleaseChunks();
}

void CDS_Map::Copy(const CDS_Map* source) {
    if (!source || source == this) return;  // a copy onto itself keeps the content
    RemoveAllNodes();
    source->ForEach([this](const DsMapEntry& e) { AppendEntry(e.key, e.value, HashKey(e.key)); });
}

void CDS_Map::Clear() {
    DsClearScope scope(this);  // marked structures are destroyed when the outermost clear ends
    int32_t left = m_count;
    for (int32_t b = 0; b <= m_mask && left > 0; ++b) {
        Node* n = m_buckets[b].first;
        if (!n) continue;
        m_buckets[b].first = m_buckets[b].last = nullptr;
        for (; n; n = n->next, --left) {
            if (n->entry.value.kind & (KIND_MARK_MAP | KIND_MARK_LIST)) Ds_DestroyMarked(n->entry.value);
            RValue_ReleaseToUndefined(&n->entry.key);
            RValue_ReleaseToUndefined(&n->entry.value);
        }
    }
    m_count = 0;
    ReleaseChunks();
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
    DS_Put(index, map);
    return index;
}

bool DsMap_AddRealDirect(int32_t mapIndex, const char* key, double number) {
    if (!key) return false;
    CDS_Map* map;
    {
        DsMutexHold hold;
        map = DS_MapTable().Get(mapIndex);
    }
    if (!map) return false;
    map->AddStringKey(key, number, nullptr);
    return true;
}

CDS_Map* DsMap_Lookup(int32_t mapIndex) {
    if (mapIndex < 0) return nullptr;
    DsMutexHold hold;
    return DS_MapTable().Get(mapIndex);
}
