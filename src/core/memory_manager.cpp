#include "core/memory_manager.h"

#include "core/console.h"
#include "core/mutex.h"

#include <atomic>
#include <cstdio>
#include <new>

namespace {

// Live heap blocks: address -> size asked for, and whether a MemoryBlockHeader sits before it.
// Open addressing with linear probing and backward-shift removal, on plain malloc so that it never
// recurses into the manager.
class HeapRegistry {
public:
    struct Entry {
        uintptr_t key;  // 0 = empty
        uint32_t size;
        uint32_t headered;
    };

    bool Find(const void* p, Entry* out) const {
        if (!m_entries) return false;
        uintptr_t k = reinterpret_cast<uintptr_t>(p);
        for (size_t i = Slot(k);; i = (i + 1) & m_mask) {
            if (m_entries[i].key == 0) return false;
            if (m_entries[i].key == k) {
                if (out) *out = m_entries[i];
                return true;
            }
        }
    }
    void Insert(const void* p, uint32_t size, bool headered) {
        if ((m_count + 1) * 2 > m_capacity) Rehash(m_capacity ? m_capacity * 2 : 1024);
        uintptr_t k = reinterpret_cast<uintptr_t>(p);
        size_t i = Slot(k);
        while (m_entries[i].key != 0 && m_entries[i].key != k) i = (i + 1) & m_mask;
        if (m_entries[i].key == 0) ++m_count;
        m_entries[i] = {k, size, headered ? 1u : 0u};
    }
    bool Remove(const void* p, Entry* out) {
        if (!m_entries) return false;
        uintptr_t k = reinterpret_cast<uintptr_t>(p);
        size_t i = Slot(k);
        for (;; i = (i + 1) & m_mask) {
            if (m_entries[i].key == 0) return false;
            if (m_entries[i].key == k) break;
        }
        if (out) *out = m_entries[i];
        // Backward shift: pull later members of the probe run into the hole.
        size_t hole = i;
        for (size_t j = (i + 1) & m_mask; m_entries[j].key != 0; j = (j + 1) & m_mask) {
            size_t home = Slot(m_entries[j].key);
            if (((j - home) & m_mask) >= ((j - hole) & m_mask)) {
                m_entries[hole] = m_entries[j];
                hole = j;
            }
        }
        m_entries[hole] = {0, 0, 0};
        --m_count;
        return true;
    }
    template <typename F>
    void ForEach(F f) const {
        for (size_t i = 0; i < m_capacity; ++i)
            if (m_entries[i].key) f(m_entries[i]);
    }
    void Clear() {
        for (size_t i = 0; i < m_capacity; ++i) m_entries[i] = {0, 0, 0};
        m_count = 0;
    }

private:
    size_t Slot(uintptr_t k) const { return static_cast<size_t>((k >> 4) * 0x9E3779B97F4A7C15ull >> 20) & m_mask; }
    void Rehash(size_t cap) {
        Entry* old = m_entries;
        size_t oldCap = m_capacity;
        m_entries = static_cast<Entry*>(std::calloc(cap, sizeof(Entry)));
        if (!m_entries) MemoryManager_OutOfMemory(cap * sizeof(Entry));
        m_capacity = cap;
        m_mask = cap - 1;
        m_count = 0;
        for (size_t i = 0; i < oldCap; ++i)
            if (old[i].key) Insert(reinterpret_cast<void*>(old[i].key), old[i].size, old[i].headered != 0);
        std::free(old);
    }
    Entry* m_entries = nullptr;
    size_t m_capacity = 0;
    size_t m_mask = 0;
    size_t m_count = 0;
};

struct PagePair {
    uintptr_t start;
    uintptr_t end;  // last byte of the page
    CBucketBase* owner;
};

// Storage that is built on demand and never destroyed: at-exit destructors still free through
// the manager after static destruction has begun.
template <typename T>
union NeverDestroyed {
    T obj;
    char none;  // the active member until obj is made
    constexpr NeverDestroyed() : none() {}
    ~NeverDestroyed() {}
};

using Pool8 = CBucket<8, 131072, true>;
using Pool16 = CBucket<16, 262144, true>;
using Pool32 = CBucket<32, 262144, true>;
using Pool64 = CBucket<64, 524288, true>;
using Pool128 = CBucket<128, 524288, true>;
using Pool256 = CBucket<256, 1048576, true>;
using Pool16K = CBucket<16384, 262144, true>;

struct Pools {
    Pool8 p8;
    Pool16 p16;
    Pool32 p32;
    Pool64 p64;
    Pool128 p128;
    Pool256 p256;
    Pool16K p16k;
};

#if defined(QD_PLAIN_MALLOC) && QD_PLAIN_MALLOC
constexpr bool kPlainMalloc = true;
#else
constexpr bool kPlainMalloc = false;
#endif

constexpr int kGranuleShift = 12;
constexpr int kLeafBits = 18;
constexpr int kTopBits = 47 - kGranuleShift - kLeafBits;
struct GranuleLeaf {
    std::atomic<uint8_t> cls[size_t(1) << kLeafBits];
};

// Large heap blocks freed in pooled mode are kept for the next request of the same size instead of going
// back to the C heap at once: the C heap hands such blocks back to the system (unmapped, or trimmed off
// the heap's top) and a new one of the same size then faults in every page again, which costs far more
// than the work done with it when a program makes and drops the same buffer over and over (an array
// grown cell by cell and dropped, a scratch buffer per step). Only blocks that were in use are kept, at
// most kKeptBytesMax in all, the oldest given back first, so the peak the program reached is not raised.
// The plain-malloc routing keeps none, so that the sanitizers see every free.
struct KeptBlock {
    MemoryBlockHeader* header;
    uint32_t size;
};
constexpr uint32_t kKeptSizeMin = 64 * 1024;
constexpr uint32_t kKeptSizeMax = 4 * 1024 * 1024;
constexpr int64_t kKeptBytesMax = 16 * 1024 * 1024;
constexpr int kKeptCount = 32;
// From this size a block is a mapping of the C library's own (its default threshold), fresh from the
// system, so a zeroed one comes from calloc untouched. Below it calloc's clearing of reused memory costs
// more than the plain one (a string built step by step makes thousands).
constexpr size_t kFreshSizeMin = 128 * 1024;

// The manager's lock, pools, heap registry, page table and granule map.
struct MemoryState {
    // Which 4 KiB granules of the address space belong to registered pool pages (see GranuleClass).
    std::atomic<GranuleLeaf*> granules[size_t(1) << kTopBits]{};
    std::atomic<bool> plain{kPlainMalloc};
    Mutex* lock = nullptr;
    bool poolsMade = false;
    std::atomic<bool> poolsEnabled{false};
    int64_t heapBytes = 0;
    PagePair* pageTable = nullptr;
    int pageCount = 0;
    int pageCapacity = 0;
    MemoryManager_OutOfMemoryHandler oomHandler = nullptr;
    // Large heap blocks kept after their free, oldest first (see KeepFreedBlock).
    KeptBlock kept[kKeptCount]{};
    int keptCount = 0;
    int64_t keptBytes = 0;
    // Made in place on first use, never destroyed.
    NeverDestroyed<Pools> pools;
    NeverDestroyed<HeapRegistry> heap;
};
// Constant-initialised: the memory manager serves static constructors of other units too.
constinit MemoryState s_memory;

// Made on first use. In the runner that is the main thread before any other thread exists, but a
// program that starts threads first must not make two locks and two heap registries.
Mutex& Lock() {
    static Mutex* const lock = [] {
        new (&s_memory.heap.obj) HeapRegistry();
        s_memory.lock = new Mutex("MemoryManagerMutex");
        return s_memory.lock;
    }();
    return *lock;
}

struct Guard {
    Guard() { Lock().Lock(); }
    ~Guard() { s_memory.lock->Unlock(); }
};

HeapRegistry& Heap() { return s_memory.heap.obj; }

Pools& PoolSet() {
    if (!s_memory.poolsMade) {
        new (&s_memory.pools.obj) Pools();
        s_memory.poolsMade = true;
    }
    return s_memory.pools.obj;
}

// Halving search over the sorted page table; a block belongs to a page when it lies after the
// page's start and not beyond its end.
CBucketBase* PageOwner(const void* block) {
    uintptr_t a = reinterpret_cast<uintptr_t>(block);
    int lo = 0, hi = s_memory.pageCount;  // first page whose start >= a
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (s_memory.pageTable[mid].start < a) lo = mid + 1;
        else hi = mid;
    }
    if (lo == 0) return nullptr;
    const PagePair& pg = s_memory.pageTable[lo - 1];
    return a <= pg.end ? pg.owner : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Size classes of the registered pools, in rising order.
constexpr int kClassCount = 7;
constexpr int kClassSize[kClassCount] = {8, 16, 32, 64, 128, 256, 16384};
// Per-thread cache depth of each class: small elements are cheap to hold, 16 KiB ones are not.
constexpr int kCacheDepth[kClassCount] = {64, 64, 64, 64, 32, 32, 4};
constexpr int kMaxCacheDepth = 64;

inline int ClassOf(size_t size) {
    if (size <= 8) return 0;
    if (size <= 16) return 1;
    if (size <= 32) return 2;
    if (size <= 64) return 3;
    if (size <= 128) return 4;
    if (size <= 256) return 5;
    if (size == 16384) return 6;
    return -1;
}

inline int ClassOfElementSize(int elementSize) {
    for (int c = 0; c < kClassCount; ++c)
        if (kClassSize[c] == elementSize) return c;
    return -1;
}

CBucketBase* PoolOfClass(int c) {
    Pools& p = PoolSet();
    CBucketBase* pools[kClassCount] = {&p.p8, &p.p16, &p.p32, &p.p64, &p.p128, &p.p256, &p.p16k};
    return pools[c];
}

// Which 4 KiB granules of the address space belong to registered pool pages, and to which class
// (class + 1; 0 for none). Pages own their granules outright (see PageAlloc), so a free can find its
// pool without the lock: granules are only ever added, under the lock, and published with release.

inline int GranuleClass(const void* p) {
    uintptr_t g = reinterpret_cast<uintptr_t>(p) >> kGranuleShift;
    uintptr_t top = g >> kLeafBits;
    if (top >= (uintptr_t(1) << kTopBits)) return -1;
    GranuleLeaf* leaf = s_memory.granules[top].load(std::memory_order_acquire);
    if (!leaf) return -1;
    return int(leaf->cls[g & ((uintptr_t(1) << kLeafBits) - 1)].load(std::memory_order_relaxed)) - 1;
}

void MarkGranules(uintptr_t start, uintptr_t end, int cls) {
    for (uintptr_t g = start >> kGranuleShift; g <= end >> kGranuleShift; ++g) {
        uintptr_t top = g >> kLeafBits;
        if (top >= (uintptr_t(1) << kTopBits)) return;  // beyond the mapped range: the locked path still finds it
        GranuleLeaf* leaf = s_memory.granules[top].load(std::memory_order_relaxed);
        if (!leaf) {
            leaf = static_cast<GranuleLeaf*>(std::calloc(1, sizeof(GranuleLeaf)));
            if (!leaf) MemoryManager_OutOfMemory(sizeof(GranuleLeaf));
            s_memory.granules[top].store(leaf, std::memory_order_release);
        }
        leaf->cls[g & ((uintptr_t(1) << kLeafBits) - 1)].store(static_cast<uint8_t>(cls + 1), std::memory_order_release);
    }
}

// A small stack of free elements per class for each thread, refilled from and drained to the pools
// in batches under the lock, so that most small allocations and frees take no lock at all.
// Elements held here count as used in their pool.
constexpr int kHintAhead = 8;  // see DrainLocked
struct ThreadCache {
    void* items[kClassCount][kMaxCacheDepth];
    int count[kClassCount] = {};
    // The head of the batch this thread gave back last and its first kHintAhead elements (DrainLocked).
    void* drainedHead[kClassCount] = {};
    void* drainedFirst[kClassCount][kHintAhead];
    ~ThreadCache();
};

// A refill walks a pool's free list one link at a time, each element's miss waiting on the one before it.
// So that the walk can fetch ahead, an element given back through here carries in its second word the
// element kHintAhead places further down the list: the batch's own elements are known, and so are the
// first ones of the batch this thread gave back last while that batch still heads the list (a
// collection gives back batch after batch); past those, the old head, the nearest element known. The
// list below a free element does not change while it stays free, and only a fetch follows a hint, so a
// stale one costs a wasted fetch, never a wrong element. The 8-byte class has no second word.
void DrainLocked(ThreadCache& tc, int c, int keep) {
    CBucketBase* pool = PoolOfClass(c);
    void** items = tc.items[c];
    const int n = tc.count[c];
    if (kClassSize[c] >= 16 && n > keep) {
        // The elements of the list as it stands, from its head on, as far as they are known.
        void* const below = pool->FreeHead();
        void* old[kHintAhead];
        for (int k = 0; k < kHintAhead; ++k)
            old[k] = below && below == tc.drainedHead[c] ? tc.drainedFirst[c][k] : below;
        for (int j = keep; j < n; ++j) {
            const int ahead = j + kHintAhead;
            static_cast<void**>(items[j])[1] = ahead < n ? items[ahead] : old[ahead - n];
        }
        // This batch's first elements, for the next batch given back on top of it.
        for (int k = 0; k < kHintAhead; ++k) tc.drainedFirst[c][k] = keep + k < n ? items[keep + k] : old[keep + k - n];
        tc.drainedHead[c] = items[keep];
    }
    if (n > keep) pool->FreeDown(items + keep, n - keep);
    tc.count[c] = n < keep ? n : keep;
}

// Fills the thread's cache of class c to half its depth from the pool, fetching ahead along the hints
// DrainLocked left. Under the lock.
void RefillLocked(ThreadCache& tc, int c) {
    CBucketBase* pool = PoolOfClass(c);
    const int want = kCacheDepth[c] / 2;
    while (tc.count[c] < want) {
        // The head's own line is read by the take anyway; its hint is an element the walk reaches soon.
        if (kClassSize[c] >= 16)
            if (void* head = pool->FreeHead()) __builtin_prefetch(static_cast<void**>(head)[1], 1, 3);
        tc.items[c][tc.count[c]++] = pool->Alloc(false);
    }
}

ThreadCache::~ThreadCache() {
    if (!s_memory.lock) return;
    s_memory.lock->Lock();
    for (int c = 0; c < kClassCount; ++c) DrainLocked(*this, c, 0);
    s_memory.lock->Unlock();
}

thread_local ThreadCache t_cache;

void DefaultOutOfMemory(size_t size) {
    if (!Console_Settings().headless) std::fprintf(stderr, "Fatal Memory Error: Out of Memory!\n");
    std::fprintf(stderr, "Out of Memory allocating %zu bytes\n", size);
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(-1);
}

// A kept block of exactly this size (the newest), out of the kept list; null when none. Under the lock.
MemoryBlockHeader* TakeKeptBlock(uint32_t size) {
    for (int i = s_memory.keptCount - 1; i >= 0; --i) {
        if (s_memory.kept[i].size != size) continue;
        MemoryBlockHeader* const h = s_memory.kept[i].header;
        for (int j = i + 1; j < s_memory.keptCount; ++j) s_memory.kept[j - 1] = s_memory.kept[j];
        --s_memory.keptCount;
        s_memory.keptBytes -= size;
        return h;
    }
    return nullptr;
}

// Gives the oldest kept blocks back to the C heap until `room` more bytes and one more block fit.
void GiveBackKept(int64_t room) {
    int drop = 0;
    while (drop < s_memory.keptCount &&
           (s_memory.keptCount - drop >= kKeptCount || s_memory.keptBytes + room > kKeptBytesMax)) {
        std::free(s_memory.kept[drop].header);
        s_memory.keptBytes -= s_memory.kept[drop].size;
        ++drop;
    }
    if (drop == 0) return;
    for (int j = drop; j < s_memory.keptCount; ++j) s_memory.kept[j - drop] = s_memory.kept[j];
    s_memory.keptCount -= drop;
}

// Keeps a freed headered heap block of a kept size (true), or leaves it to the caller to free (false).
// Under the lock.
bool KeepFreedBlock(void* block, uint32_t size) {
    if (size < kKeptSizeMin || size > kKeptSizeMax) return false;
    GiveBackKept(size);
    s_memory.kept[s_memory.keptCount++] = {static_cast<MemoryBlockHeader*>(block) - 1, size};
    s_memory.keptBytes += size;
    return true;
}

void* HeapAlloc(size_t size, bool zero) {
    // The header's 32-bit size must hold the size plus the header; a larger request is one the run
    // cannot be given, reported like any other, so no caller ever writes through a null block.
    if (size >= 0xFFFFFFFFull - sizeof(MemoryBlockHeader)) MemoryManager_OutOfMemory(size);
    void* block;
    if (s_memory.plain.load(std::memory_order_relaxed)) {
        block = zero ? std::calloc(1, size) : std::malloc(size);
        if (!block) MemoryManager_OutOfMemory(size);
        Heap().Insert(block, static_cast<uint32_t>(size), false);
    } else {
        MemoryBlockHeader* h = size >= kKeptSizeMin ? TakeKeptBlock(static_cast<uint32_t>(size)) : nullptr;
        // A large zeroed block the C heap makes comes from calloc, which knows the memory fresh from the
        // system to be zero and leaves it untouched: it is not made resident before it is used (a
        // realloc's new block only where the old one is copied in). A smaller one is cleared here, as is a
        // kept block.
        const bool cleared = !h && zero && size >= kFreshSizeMin;
        if (!h) {
            const size_t bytes = size + sizeof(MemoryBlockHeader);
            h = static_cast<MemoryBlockHeader*>(cleared ? std::calloc(1, bytes) : std::malloc(bytes));
        }
        if (!h) MemoryManager_OutOfMemory(size);
        *h = {static_cast<uint32_t>(size), kMemoryBlockSig1, kMemoryBlockSig2, 0};
        block = h + 1;
        if (zero && !cleared) std::memset(block, 0, size);
        Heap().Insert(block, static_cast<uint32_t>(size), true);
    }
    s_memory.heapBytes += static_cast<int64_t>(size);
    return block;
}

// Plain-malloc form of a private pool: one malloc per element, members tracked on the side.
class CPlainBucket final : public CBucketBase {
public:
    explicit CPlainBucket(int elementSize) : m_elementSize(elementSize) {}
    void Reset() override {
        m_blocks.ForEach([](const HeapRegistry::Entry& e) { std::free(reinterpret_cast<void*>(e.key)); });
        m_blocks.Clear();
        m_usedCount = 0;
    }
    void Validate() override {}
    int ElementSize() override { return m_elementSize; }
    bool Free(void* block) override {
        if (!m_blocks.Remove(block, nullptr)) return false;
        std::free(block);
        --m_usedCount;
        return true;
    }
    void* Alloc(bool zero) override {
        void* p = std::aligned_alloc(m_elementSize < 16 ? 16 : m_elementSize, m_elementSize);
        if (!p) MemoryManager_OutOfMemory(m_elementSize);
        if (zero) std::memset(p, 0, m_elementSize);
        m_blocks.Insert(p, static_cast<uint32_t>(m_elementSize), false);
        ++m_usedCount;
        return p;
    }

private:
    int m_elementSize;
    HeapRegistry m_blocks;
};

template <typename Real>
CBucketBase& PrivatePool(int elementSize) {
#if defined(QD_PLAIN_MALLOC) && QD_PLAIN_MALLOC
    static NeverDestroyed<CPlainBucket> store;
    static bool made = (new (&store.obj) CPlainBucket(elementSize), true);
#else
    static NeverDestroyed<Real> store;
    static bool made = (new (&store.obj) Real(), true);
#endif
    (void)made;
    return store.obj;
}

}  // namespace

namespace mm_detail {

void* PageAlloc(size_t bytes, bool registered) {
    constexpr size_t kGranule = size_t(1) << kGranuleShift;
    void* p = registered ? std::aligned_alloc(kGranule, (bytes + kGranule - 1) & ~(kGranule - 1)) : std::malloc(bytes);
    if (!p) MemoryManager_OutOfMemory(bytes);
    return p;
}

void RegisterPage(uintptr_t start, uintptr_t end, CBucketBase* owner) {
    if (s_memory.pageCount + 1 >= s_memory.pageCapacity) {
        int cap = s_memory.pageCapacity ? s_memory.pageCapacity * 3 / 2 : 16;
        auto* t = static_cast<PagePair*>(std::realloc(s_memory.pageTable, sizeof(PagePair) * cap));
        if (!t) MemoryManager_OutOfMemory(sizeof(PagePair) * cap);
        s_memory.pageTable = t;
        s_memory.pageCapacity = cap;
    }
    int at = 0;
    while (at < s_memory.pageCount && s_memory.pageTable[at].start <= start) ++at;
    std::memmove(s_memory.pageTable + at + 1, s_memory.pageTable + at, sizeof(PagePair) * (s_memory.pageCount - at));
    s_memory.pageTable[at] = {start, end, owner};
    ++s_memory.pageCount;
    int cls = ClassOfElementSize(owner->ElementSize());
    if (cls >= 0) MarkGranules(start, end, cls);
}

void PoolCorrupt(int elementSize, const void* element) {
    std::fprintf(stderr, "Memory pool of %d-byte elements is corrupt: free element %p lies outside its pages\n",
                 elementSize, element);
    std::fflush(stderr);
    std::abort();
}

}  // namespace mm_detail

void MemoryManager_SetOutOfMemoryHandler(MemoryManager_OutOfMemoryHandler handler) { s_memory.oomHandler = handler; }

void MemoryManager_OutOfMemory(size_t size) {
    if (s_memory.oomHandler) s_memory.oomHandler(size);
    DefaultOutOfMemory(size);
    std::_Exit(-1);
}

void* MemoryManager_Alloc(size_t size, const char*, int, bool zero) {
    if (size == 0) return nullptr;
    if (!s_memory.plain.load(std::memory_order_relaxed) && s_memory.poolsEnabled.load(std::memory_order_relaxed)) {
        int c = ClassOf(size);
        if (c >= 0) {
            ThreadCache& tc = t_cache;
            if (tc.count[c] == 0) {
                Guard g;
                RefillLocked(tc, c);
            }
            void* p = tc.items[c][--tc.count[c]];
            if (zero) std::memset(p, 0, static_cast<size_t>(kClassSize[c]));
            return p;
        }
    }
    Guard g;
    return HeapAlloc(size, zero);
}

void MemoryManager_Free(void* block) {
    if (!block) return;
    int c = GranuleClass(block);
    if (c >= 0) {
        ThreadCache& tc = t_cache;
        if (tc.count[c] == kCacheDepth[c]) {
            Guard g;
            DrainLocked(tc, c, kCacheDepth[c] / 2);
        }
        tc.items[c][tc.count[c]++] = block;
        return;
    }
    Guard g;
    if (CBucketBase* pool = PageOwner(block)) {
        if (pool->Free(block)) return;
    }
    HeapRegistry::Entry e;
    if (Heap().Remove(block, &e)) {
        s_memory.heapBytes -= e.size;
        if (e.headered && !s_memory.plain.load(std::memory_order_relaxed) && KeepFreedBlock(block, e.size)) return;
        std::free(e.headered ? static_cast<void*>(static_cast<MemoryBlockHeader*>(block) - 1) : block);
        return;
    }
    // Not ours: the general-purpose heap made it.
    std::free(block);
}

void* MemoryManager_Realloc(void* block, size_t newSize, const char* file, int line) {
    if (!block) return newSize ? MemoryManager_Alloc(newSize, file, line, true) : nullptr;
    Guard g;
    size_t oldSize;
    HeapRegistry::Entry e;
    if (CBucketBase* pool = PageOwner(block)) {
        oldSize = static_cast<size_t>(pool->ElementSize());
    } else if (Heap().Find(block, &e)) {
        oldSize = e.size;
    } else {
        DebugConsole()->Output("Why are we reallocing a block that we didn't alloc?!\n");
        std::fflush(stdout);
        std::abort();
    }
    if (oldSize >= newSize) return block;
    void* moved = MemoryManager_Alloc(newSize, file, line, true);
    std::memcpy(moved, block, oldSize);
    MemoryManager_Free(block);
    return moved;
}

bool MemoryManager_IsAllocated(const void* ptr) {
    if (!ptr) return false;
    Guard g;
    return Heap().Find(ptr, nullptr);
}

int MemoryManager_PoolElementSize(const void* ptr) {
    if (!ptr) return 0;
    Guard g;
    CBucketBase* pool = PageOwner(ptr);
    return pool ? pool->ElementSize() : 0;
}

void MemoryManager_DumpMemory() {
    int64_t bytes;
    {
        Guard g;
        bytes = s_memory.heapBytes;
    }
    MainConsole()->Output("Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(bytes),
                        static_cast<unsigned long>(bytes));
}

// Labelled scopes of memory use; nothing is recorded.
void MemoryManager_PushTag(const char*) {}
void MemoryManager_PopTag() {}

void MemoryManager_EnablePools() {
    Guard g;
    PoolSet();
    s_memory.poolsEnabled = true;
}

int64_t MemoryManager_KeptBytes() {
    Guard g;
    return s_memory.keptBytes;
}

int64_t MemoryManager_HeapBytes() {
    Guard g;
    return s_memory.heapBytes;
}

void MemoryManager_SetPlainMalloc(bool on) {
    Guard g;
    s_memory.plain = on;
}

bool MemoryManager_PlainMalloc() { return s_memory.plain.load(); }

namespace {
CBucketBase& ObjectSlotPool() { return PrivatePool<CBucket<16, 1048576, false>>(16); }
CBucketBase& StackBlockPool() { return PrivatePool<CBucket<32768, 1048576, false>>(32768); }
}  // namespace

void* MemoryManager_ObjectSlotAlloc(bool zero) { return ObjectSlotPool().Alloc(zero); }
bool MemoryManager_ObjectSlotFree(void* slot) { return ObjectSlotPool().Free(slot); }
int32_t MemoryManager_ObjectSlotSize() { return ObjectSlotPool().ElementSize(); }
void* MemoryManager_StackBlockAlloc() { return StackBlockPool().Alloc(false); }
bool MemoryManager_StackBlockFree(void* block) { return StackBlockPool().Free(block); }
int32_t MemoryManager_StackBlockSize() { return StackBlockPool().ElementSize(); }

void* Code_Main_Alloc(size_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, false); }
void* Code_Main_Realloc(void* block, size_t size) { return MemoryManager_Realloc(block, size, __FILE__, __LINE__); }
