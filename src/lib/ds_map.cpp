#include "lib/ds_map.h"

#include <algorithm>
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

namespace {
// Up to this many entries a map keeps no bucket array: a lookup or an insertion walks the list.
constexpr int32_t kSmallMap = 8;
}  // namespace

CDS_Map::CDS_Map() : CDS_Map(256) {}

CDS_Map::CDS_Map(int32_t buckets) {
    if (buckets <= 0) buckets = 256;
    m_mask = buckets - 1;
}

CDS_Map::~CDS_Map() {
    Clear();  // leaves no node behind
}

DsMapEntry* CDS_Map::Find(const RValue& key) const { return FindHashed(key, HashKey(key)); }

// The first node in walk order of the key's hash that compares equal: nodes of one hash share a bucket,
// so this is the first such node of the bucket's walk.
DsMapEntry* CDS_Map::FindHashed(const RValue& key, uint32_t h) const {
    Node* n = FindNode(key, h);
    return n ? &n->entry : nullptr;
}

// The first node in walk order of the key's hash that compares equal: nodes of one hash share a bucket,
// so this is the first such node of the bucket's walk.
CDS_Map::Node* CDS_Map::FindNode(const RValue& key, uint32_t h) const {
    const double eps = DS_Precision();
    if (!m_buckets) {
        for (Node* n = m_head; n; n = n->next)
            if (n->hash == h && RValue_Compare(&n->entry.key, &key, eps) == 0) return n;
        return nullptr;
    }
    const uint32_t i = SlotOf(h);
    for (Node* n = m_tags[i] ? m_firsts[i] : nullptr; n; n = n->sameHash)
        if (RValue_Compare(&n->entry.key, &key, eps) == 0) return n;
    return nullptr;
}

namespace {
// A slot's tag: the hash, with 0 (the free slot's tag) taken as 1. Hashes 0 and 1 share a tag, and the
// node tells them apart.
inline uint32_t TagOf(uint32_t h) { return h ? h : 1; }
// Where a tag's probe starts in an index of mask + 1 slots: the top bits of the mixed tag, so that
// doubling the index sends the slots of one home to the two homes it splits into. The slots keep their
// order across a growth, and moving them into the larger index writes it front to back.
inline uint32_t HomeOf(uint32_t tag, uint32_t mask) { return (tag * 2654435769u) >> std::countl_zero(mask); }
// The index is at most three quarters full, so that a probe for a hash that is absent ends within a
// line or two of tags.
constexpr uint32_t kFirstIndexSize = 64;
inline bool IndexFull(uint32_t used, uint32_t size) { return uint64_t(used) * 4 > uint64_t(size) * 3; }
// The size of an index for n hashes: a power of two that holds them at most three quarters full.
inline uint32_t IndexSizeFor(uint32_t n) {
    uint32_t size = kFirstIndexSize;
    while (IndexFull(n, size) && size < (1u << 30)) size *= 2;
    return size;
}
}  // namespace

// The slot of the hash, or the free slot where it would go (linear probing).
uint32_t CDS_Map::SlotOf(uint32_t h) const {
    const uint32_t tag = TagOf(h);
    for (uint32_t i = HomeOf(tag, m_indexMask);; i = (i + 1) & m_indexMask) {
        const uint32_t t = m_tags[i];
        if (!t || (t == tag && (tag != 1 || m_firsts[i]->hash == h))) return i;
    }
}

// Moves the slots into a new index of `size` slots (a power of two that holds them within the limit).
// The hashes of the slots all differ, so each goes to the first free slot from its home.
void CDS_Map::IndexResize(uint32_t size) {
    const uint32_t oldSize = m_tags ? m_indexMask + 1 : 0;
    uint32_t* oldTags = m_tags;
    Node** oldFirsts = m_firsts;
    const size_t bytes = size_t(size) * (sizeof(uint32_t) + sizeof(Node*));
    m_tags = static_cast<uint32_t*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, true));
    if (!m_tags) MemoryManager_OutOfMemory(bytes);
    m_firsts = reinterpret_cast<Node**>(m_tags + size);  // size is a multiple of two: aligned
    m_indexMask = size - 1;
    for (uint32_t i = 0; i < oldSize; ++i) {
        const uint32_t tag = oldTags[i];
        if (!tag) continue;
        uint32_t j = HomeOf(tag, m_indexMask);
        while (m_tags[j]) j = (j + 1) & m_indexMask;
        m_tags[j] = tag;
        m_firsts[j] = oldFirsts[i];
    }
    MemoryManager_Free(oldTags);
}

void CDS_Map::IndexGrow() { IndexResize(m_tags ? (m_indexMask + 1) * 2 : kFirstIndexSize); }

// A new node is the last of its hash in walk order (it is the last of its bucket).
void CDS_Map::IndexInsert(Node* n) {
    n->sameHash = nullptr;
    if (!m_tags) IndexGrow();
    uint32_t i = SlotOf(n->hash);
    if (m_tags[i]) {
        Node* p = m_firsts[i];
        while (p->sameHash) p = p->sameHash;
        p->sameHash = n;
        return;
    }
    if (IndexFull(m_indexUsed + 1, m_indexMask + 1)) {
        IndexGrow();
        i = SlotOf(n->hash);
    }
    m_tags[i] = TagOf(n->hash);
    m_firsts[i] = n;
    ++m_indexUsed;
}

void CDS_Map::IndexRemove(Node* n) {
    uint32_t i = SlotOf(n->hash);
    if (m_firsts[i] != n) {
        Node* p = m_firsts[i];
        while (p && p->sameHash != n) p = p->sameHash;
        if (p) p->sameHash = n->sameHash;
        return;
    }
    if (n->sameHash) {
        m_firsts[i] = n->sameHash;
        return;
    }
    // Backward-shift deletion keeps every other hash reachable from its home slot.
    for (uint32_t j = (i + 1) & m_indexMask; m_tags[j]; j = (j + 1) & m_indexMask) {
        const uint32_t home = HomeOf(m_tags[j], m_indexMask);
        // Move j's slot into the hole at i when its home does not lie cyclically in (i, j].
        const bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        m_tags[i] = m_tags[j];
        m_firsts[i] = m_firsts[j];
        i = j;
    }
    m_tags[i] = 0;
    m_firsts[i] = nullptr;
    --m_indexUsed;
}

void CDS_Map::BuildBuckets() {
    const size_t bytes = static_cast<size_t>(m_mask + 1) * sizeof(Bucket);
    m_buckets = static_cast<Bucket*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, true));
    if (!m_buckets) MemoryManager_OutOfMemory(bytes);
    for (Node* n = m_head; n; n = n->next) {
        Bucket& b = m_buckets[BucketOf(n)];
        if (!b.first) b.first = n;
        b.last = n;
        IndexInsert(n);
    }
}

void CDS_Map::DropBuckets() {
    MemoryManager_Free(m_buckets);
    MemoryManager_Free(m_tags);
    MemoryManager_Free(m_runs);
    m_runs = nullptr;
    m_buckets = nullptr;
    m_tags = nullptr;
    m_firsts = nullptr;
    m_indexMask = 0;
    m_indexUsed = 0;
}

// A new block's nodes are handed out in turn (the free list holds only nodes given back).
void CDS_Map::AddChunk(int32_t n) {
    const size_t bytes = sizeof(NodeChunk) + static_cast<size_t>(n) * sizeof(Node);
    auto* chunk = static_cast<NodeChunk*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
    if (!chunk) MemoryManager_OutOfMemory(bytes);
    chunk->next = m_chunks;
    chunk->nodes = static_cast<size_t>(n);
    m_chunks = chunk;
    m_unused = reinterpret_cast<Node*>(chunk + 1);
    m_unusedEnd = m_unused + n;
}

void CDS_Map::Reserve(int32_t n) {
    if (n <= 0 || m_chunks) return;
    AddChunk(n);
    m_nextChunkNodes = static_cast<int32_t>(std::clamp<int64_t>(int64_t(n) * 2, 8, 4096));
}

void CDS_Map::BeginDistinct(int32_t n) {
    if (m_count) return;
    DropBuckets();  // an emptied map's buckets and index hold nothing
    Reserve(n);
    m_gathering = true;
}

void CDS_Map::TakeDistinct(RValue* key, RValue* value) {
    const uint32_t h = HashKey(*key);
    if (!m_gathering) {
        if (!FindHashed(*key, h)) Append(*key, *value, h);
        RValue_ReleaseToUndefined(key);
        RValue_ReleaseToUndefined(value);
        return;
    }
    Node* n = NewNode();
    new (&n->entry) DsMapEntry{std::move(*key), std::move(*value)};
    n->hash = h;
    n->sameHash = nullptr;
    n->prev = m_tail;
    n->next = nullptr;
    if (m_tail) m_tail->next = n;
    else m_head = n;
    m_tail = n;
    ++m_count;
}

// Each bucket's nodes are chained in arrival order, which is insertion order within a bucket; then
// the buckets are joined in turn. The index is made at its final size.
void CDS_Map::EndDistinct() {
    if (!m_gathering) return;
    m_gathering = false;
    Node* n = m_head;
    const int32_t count = m_count;
    m_head = m_tail = nullptr;
    m_count = 0;
    if (count <= kSmallMap) {
        while (n) {
            Node* next = n->next;
            Link(n);
            n = next;
        }
        return;
    }
    const size_t bytes = static_cast<size_t>(m_mask + 1) * sizeof(Bucket);
    m_buckets = static_cast<Bucket*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, true));
    if (!m_buckets) MemoryManager_OutOfMemory(bytes);
    IndexResize(IndexSizeFor(uint32_t(count)));
    // The hashes are known ahead: the slots a few nodes on are fetched while this one is placed, so that
    // a large index is not waited on once per entry.
    constexpr int kAhead = 8;
    Node* ahead = n;
    for (int i = 0; i < kAhead && ahead; ++i) ahead = ahead->next;
    while (n) {
        Node* next = n->next;
        if (ahead) {
            const uint32_t home = HomeOf(TagOf(ahead->hash), m_indexMask);
            __builtin_prefetch(&m_tags[home], 1);
            __builtin_prefetch(&m_firsts[home], 1);
            ahead = ahead->next;
        }
        Bucket& b = m_buckets[BucketOf(n)];
        n->prev = b.last;
        if (b.last) b.last->next = n;
        else b.first = n;
        b.last = n;
        IndexInsert(n);
        n = next;
    }
    Node* last = nullptr;
    for (int32_t i = 0; i <= m_mask; ++i) {
        Bucket& b = m_buckets[i];
        if (!b.first) continue;
        b.first->prev = last;
        if (last) last->next = b.first;
        else m_head = b.first;
        last = b.last;
    }
    last->next = nullptr;
    m_tail = last;
    m_count = count;
}

CDS_Map::Node* CDS_Map::NewNode() {
    if (m_freeNodes) {
        Node* n = m_freeNodes;
        m_freeNodes = n->next;
        return n;
    }
    if (m_unused == m_unusedEnd) GrowUnused();
    return m_unused++;
}

// Nodes come from blocks of the map's own, each twice the last (up to 4096 nodes), so that a growing
// map takes the allocator's lock once per block rather than once per entry. The last block's nodes not
// handed out are left holding nothing (clearing in memory order reads every node of the older blocks).
void CDS_Map::GrowUnused() {
    for (Node* n = m_unused; n != m_unusedEnd; ++n) {
        n->entry.key.kind = VALUE_UNDEFINED;
        n->entry.value.kind = VALUE_UNDEFINED;
    }
    const int32_t n = m_nextChunkNodes ? m_nextChunkNodes : 4;
    m_nextChunkNodes = n < 4096 ? n * 2 : n;
    AddChunk(n);
}

namespace {
// Runs start at this many entries (a map of 256 buckets then wastes at most a fifth of its nodes on
// runs not yet filled) and hold this many nodes.
constexpr int32_t kRunsFrom = 16384;
constexpr int32_t kRunNodes = 16;
}  // namespace

CDS_Map::Node* CDS_Map::NewNodeIn(uint32_t bucket) {
    if (m_freeNodes || !m_buckets || m_count < kRunsFrom || m_mask >= 256) return NewNode();
    if (!m_runs) {
        const size_t bytes = static_cast<size_t>(m_mask + 1) * sizeof(Run);
        m_runs = static_cast<Run*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, true));
        if (!m_runs) MemoryManager_OutOfMemory(bytes);
    }
    Run& run = m_runs[bucket];
    if (run.next == run.end) {
        if (m_unusedEnd - m_unused < kRunNodes) GrowUnused();
        run.next = m_unused;
        run.end = m_unused += kRunNodes;
        for (Node* n = run.next; n != run.end; ++n) {  // a run's nodes hold nothing until handed out
            n->entry.key.kind = VALUE_UNDEFINED;
            n->entry.value.kind = VALUE_UNDEFINED;
        }
    }
    return run.next++;
}

void CDS_Map::ReleaseChunks() {
    for (NodeChunk* c = m_chunks; c;) {
        NodeChunk* next = c->next;
        MemoryManager_Free(c);
        c = next;
    }
    m_chunks = nullptr;
    m_freeNodes = nullptr;
    m_unused = m_unusedEnd = nullptr;
    m_nextChunkNodes = 0;
}

// Puts the node at the tail of its bucket: after the last node of its bucket or of the nearest bucket
// before it, or before the first node of the nearest bucket after it.
void CDS_Map::Link(Node* n) {
    const uint32_t b = BucketOf(n);
    Node* after = nullptr;  // null: at the head
    if (!m_buckets) {
        after = m_tail;
        while (after && BucketOf(after) > b) after = after->prev;
    } else if (m_buckets[b].last) {
        after = m_buckets[b].last;
    } else {
        // The nearer of the occupied buckets below and above (the list holds at least one node when
        // the buckets exist, unless it was emptied by deletion).
        const uint32_t top = static_cast<uint32_t>(m_mask);
        for (uint32_t d = 1; m_head; ++d) {
            if (d <= b && m_buckets[b - d].last) {
                after = m_buckets[b - d].last;
                break;
            }
            if (b + d <= top && m_buckets[b + d].first) {
                after = m_buckets[b + d].first->prev;
                break;
            }
            if (d > b && b + d > top) break;
        }
    }
    n->prev = after;
    n->next = after ? after->next : m_head;
    if (n->next) n->next->prev = n;
    else m_tail = n;
    if (after) after->next = n;
    else m_head = n;
    ++m_count;
    if (m_buckets) {
        Bucket& bucket = m_buckets[b];
        if (!bucket.first) bucket.first = n;
        bucket.last = n;
        IndexInsert(n);
    } else if (m_count > kSmallMap) {
        BuildBuckets();
    }
}

void CDS_Map::AppendEntry(const RValue& key, const RValue& value, uint32_t hash) {
    m_unchecked = true;
    Append(key, value, hash);
}

void CDS_Map::Append(const RValue& key, const RValue& value, uint32_t hash) {
    Node* n = NewNodeIn(hash & static_cast<uint32_t>(m_mask));
    new (&n->entry) DsMapEntry();
    n->entry.key = key;
    n->entry.value = value;
    n->hash = hash;
    n->sameHash = nullptr;
    Link(n);
}

bool CDS_Map::Add(const RValue& key, const RValue& value) {
    const uint32_t h = HashKey(key);
    if (FindHashed(key, h)) return false;
    Append(key, value, h);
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
    Append(key, value, h);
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
    Append(key, value, h);
}

void CDS_Map::Unlink(Node* n) {
    if (m_cursor == n) m_cursor = nullptr;
    if (m_buckets) {
        Bucket& b = m_buckets[BucketOf(n)];
        const bool alone = b.first == n && b.last == n;
        if (alone) b.first = b.last = nullptr;
        else if (b.first == n) b.first = n->next;
        else if (b.last == n) b.last = n->prev;
        IndexRemove(n);
    }
    if (n->prev) n->prev->next = n->next;
    else m_head = n->next;
    if (n->next) n->next->prev = n->prev;
    else m_tail = n->prev;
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
    Node* n = FindNode(key, HashKey(key));
    if (!n) return false;
    Unlink(n);
    FreeNode(n);
    return true;
}

const RValue* CDS_Map::FindFirst() const {
    m_cursor = m_head;
    return m_head ? &m_head->entry.key : nullptr;
}

const RValue* CDS_Map::FindLast() const { return m_tail ? &m_tail->entry.key : nullptr; }

// The first node in walk order whose key compares equal to the given one, by comparison alone. A string
// equals only a string of the same text, which has the same hash: the index answers. Numbers compare
// within the precision across hashes, so they (and the rest) walk from the start.
CDS_Map::Node* CDS_Map::FirstEqual(const RValue& key) const {
    if ((key.kind & KIND_MASK) == VALUE_STRING) {
        // A walk hands back the key it was given: the same text object as the node it stands on, which
        // is the only node of that text unless entries came in without the test for an equal key.
        if (m_cursor && !m_unchecked && key.pRefString && key.pRefString == m_cursor->entry.key.pRefString &&
            (m_cursor->entry.key.kind & KIND_MASK) == VALUE_STRING)
            return m_cursor;
        return FindNode(key, HashKey(key));
    }
    const double eps = DS_Precision();
    for (Node* n = m_head; n; n = n->next)
        if (RValue_Compare(&key, &n->entry.key, eps) == 0) return n;
    return nullptr;
}

const RValue* CDS_Map::FindNext(const RValue& key) const {
    const Node* n = FirstEqual(key);
    m_cursor = n ? n->next : nullptr;
    return m_cursor ? &m_cursor->entry.key : nullptr;
}

const RValue* CDS_Map::FindPrevious(const RValue& key) const {
    const Node* n = FirstEqual(key);
    return n && n->prev ? &n->prev->entry.key : nullptr;
}

void CDS_Map::RemoveAllNodes() {
    // The nodes live in the chunks released below: only their values need letting go, buckets from
    // the highest down, each from first to last.
    for (Node* end = m_tail; end;) {
        Node* start = end;
        const uint32_t b = BucketOf(end);
        while (start->prev && BucketOf(start->prev) == b) start = start->prev;
        Node* before = start->prev;
        for (Node* n = start;; n = n->next) {
            RValue_ReleaseToUndefined(&n->entry.key);
            RValue_ReleaseToUndefined(&n->entry.value);
            if (n == end) break;
        }
        end = before;
    }
    m_head = m_tail = m_cursor = nullptr;
    m_count = 0;
    m_unchecked = false;
    DropBuckets();
    ReleaseChunks();
}

void CDS_Map::Copy(const CDS_Map* source) {
    if (!source || source == this) return;  // a copy onto itself keeps the content
    RemoveAllNodes();
    source->ForEach([this](const DsMapEntry& e) { Append(e.key, e.value, HashKey(e.key)); });
    m_unchecked = source->m_unchecked;
}

namespace {
// A value whose release frees nothing but itself (a string's text at most), so that entries holding only
// such values may be released in any order.
inline bool Plain(const RValue& v) {
    switch (v.kind) {  // the whole word: a marked value names a structure to destroy
    case VALUE_REAL: case VALUE_STRING: case VALUE_UNDEFINED: case VALUE_INT32: case VALUE_INT64:
    case VALUE_BOOL: case VALUE_NULL: case VALUE_UNSET:
        return true;
    default: return false;
    }
}
}  // namespace

// Releases every node's key and value block by block, in the order they lie in memory, when every entry
// is plain: a large map's walk order jumps between blocks at each step. The nodes given back hold
// undefined values already. False (nothing released) when some entry is not plain.
bool CDS_Map::ReleaseInPlace() {
    auto each = [this](auto f) {
        for (NodeChunk* c = m_chunks; c; c = c->next) {
            Node* first = reinterpret_cast<Node*>(c + 1);
            Node* end = c == m_chunks ? m_unused : first + c->nodes;  // the newest block's rest is unused
            for (Node* n = first; n != end; ++n)
                if (!f(n)) return false;
        }
        return true;
    };
    if (!each([](Node* n) { return Plain(n->entry.key) && Plain(n->entry.value); })) return false;
    each([](Node* n) {
        RValue_ReleaseToUndefined(&n->entry.key);
        RValue_ReleaseToUndefined(&n->entry.value);
        return true;
    });
    return true;
}

void CDS_Map::Clear() {
    DsClearScope scope(this);  // marked structures are destroyed when the outermost clear ends
    Node* n = m_head;
    if (m_count > kSmallMap && ReleaseInPlace()) n = nullptr;
    m_head = m_tail = m_cursor = nullptr;
    m_unchecked = false;
    for (; n; n = n->next) {
        if (n->entry.value.kind & (KIND_MARK_MAP | KIND_MARK_LIST)) Ds_DestroyMarked(n->entry.value);
        RValue_ReleaseToUndefined(&n->entry.key);
        RValue_ReleaseToUndefined(&n->entry.value);
    }
    m_count = 0;
    DropBuckets();
    ReleaseChunks();
}

void CDS_Map::VisitValues(DsValueVisitor fn, void* ctx) {
    for (Node* n = m_head; n; n = n->next) {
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
