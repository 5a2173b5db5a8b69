#include "core/console.h"
#include "core/memory_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void* Alloc(size_t n, bool zero = false) { return MemoryManager_Alloc(n, __FILE__, __LINE__, zero); }
void* Realloc(void* p, size_t n) { return MemoryManager_Realloc(p, n, __FILE__, __LINE__); }

// Runs the test body with the pools on, whatever the build's routing, and restores it after.
class PooledMemory : public ::testing::Test {
protected:
    void SetUp() override {
        m_wasPlain = MemoryManager_PlainMalloc();
        MemoryManager_SetPlainMalloc(false);
        MemoryManager_EnablePools();
    }
    void TearDown() override { MemoryManager_SetPlainMalloc(m_wasPlain); }
    bool m_wasPlain = false;
};

class PlainMemory : public ::testing::Test {
protected:
    void SetUp() override {
        m_wasPlain = MemoryManager_PlainMalloc();
        MemoryManager_SetPlainMalloc(true);
    }
    void TearDown() override { MemoryManager_SetPlainMalloc(m_wasPlain); }
    bool m_wasPlain = false;
};

}  // namespace

TEST_F(PooledMemory, RequestSizesPickPoolOrHeap) {
    struct Case {
        size_t size;
        int pool;  // element size of the serving pool, 0 = heap block
    } cases[] = {{1, 8},     {8, 8},     {9, 16},      {16, 16},       {17, 32},   {33, 64},
                 {64, 64},   {65, 128},  {129, 256},   {256, 256},     {257, 0},   {16383, 0},
                 {16384, 16384}, {16385, 0}, {1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* p = Alloc(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(MemoryManager_PoolElementSize(p), c.pool);
        if (c.pool) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.pool, 0u) << "pool elements are aligned to their size";
            EXPECT_FALSE(MemoryManager_IsAllocated(p));
        } else {
            EXPECT_TRUE(MemoryManager_IsAllocated(p));
            // Our own heap block: its header is ours to read.
            const auto* h = static_cast<const MemoryBlockHeader*>(p) - 1;
            EXPECT_EQ(h->size, c.size);
            EXPECT_EQ(h->sig1, kMemoryBlockSig1);
            EXPECT_EQ(h->sig2, kMemoryBlockSig2);
            EXPECT_EQ(h->pad, 0u);
        }
        std::memset(p, 0x5A, c.size);
        MemoryManager_Free(p);
    }
    EXPECT_EQ(Alloc(0), nullptr);
}

TEST_F(PooledMemory, ZeroFlagClearsTheWholeElementOnReuse) {
    auto* p = static_cast<unsigned char*>(Alloc(40));
    std::memset(p, 0xEE, 64);  // the whole 64-byte element belongs to the block
    MemoryManager_Free(p);
    auto* q = static_cast<unsigned char*>(Alloc(40, true));
    EXPECT_EQ(q, p) << "the freed element is the free list's head";
    for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], 0) << i;
    MemoryManager_Free(q);
}

// Blocks given back pass through the thread's cache to their pool in batches, and a block so given back
// may carry a note for the pool's later walk: no block still held is touched by that, and every block
// handed out afterwards is one that no one holds.
TEST_F(PooledMemory, BatchesGivenBackLeaveHeldBlocksAlone) {
    for (size_t size : {size_t(8), size_t(16), size_t(48), size_t(256)}) {
        SCOPED_TRACE(size);
        constexpr int kBlocks = 300;  // several batches of every class's cache
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<unsigned char*>(Alloc(size)));
            std::memset(blocks.back(), i & 0xFF, size);
        }
        std::set<void*> held;
        for (int i = 0; i < kBlocks; ++i) {
            if (i % 2 == 0) MemoryManager_Free(blocks[i]);
            else held.insert(blocks[i]);
        }
        // More than were given back, so that the pool's list is walked past them.
        std::vector<void*> again;
        for (int i = 0; i < kBlocks; ++i) {
            void* p = Alloc(size);
            EXPECT_EQ(held.count(p), 0u);
            held.insert(p);
            again.push_back(p);
        }
        for (int i = 1; i < kBlocks; i += 2) {
            const unsigned char* b = blocks[i];
            EXPECT_TRUE(std::all_of(b, b + size, [&](unsigned char c) { return c == (i & 0xFF); })) << i;
        }
        for (int i = 1; i < kBlocks; i += 2) MemoryManager_Free(blocks[i]);
        for (void* p : again) MemoryManager_Free(p);
    }
}

TEST_F(PooledMemory, ReallocNeverShrinksAndMovesToTheNextPool) {
    auto* p = static_cast<unsigned char*>(Alloc(24));
    ASSERT_EQ(MemoryManager_PoolElementSize(p), 32);
    for (int i = 0; i < 32; ++i) p[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(Realloc(p, 20), p);
    EXPECT_EQ(Realloc(p, 32), p);
    auto* q = static_cast<unsigned char*>(Realloc(p, 40));
    ASSERT_NE(q, p);
    EXPECT_EQ(MemoryManager_PoolElementSize(q), 64);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(q[i], i + 1) << i;
    for (int i = 32; i < 64; ++i) EXPECT_EQ(q[i], 0) << i;

    // From the pools into the heap, and within the heap.
    auto* r = static_cast<unsigned char*>(Realloc(q, 300));
    EXPECT_TRUE(MemoryManager_IsAllocated(r));
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[63], 0);
    EXPECT_EQ(r[299], 0);
    EXPECT_EQ(Realloc(r, 100), r);
    MemoryManager_Free(r);
}

// A large block made and dropped over and over is the same memory each time (its pages stay mapped),
// cleared again when asked; the kept total stays bounded and the plain routing keeps nothing.
TEST_F(PooledMemory, FreedLargeBlocksAreReusedForTheSameSizeWithinABound) {
    const int64_t keptBefore = MemoryManager_KeptBytes();
    auto* p = static_cast<unsigned char*>(Alloc(256 * 1024));
    std::memset(p, 0xCD, 256 * 1024);
    const int64_t heapBefore = MemoryManager_HeapBytes();
    MemoryManager_Free(p);
    EXPECT_EQ(MemoryManager_HeapBytes(), heapBefore - 256 * 1024) << "a kept block is not a live one";
    EXPECT_FALSE(MemoryManager_IsAllocated(p));
    EXPECT_EQ(MemoryManager_KeptBytes(), keptBefore + 256 * 1024);
    auto* q = static_cast<unsigned char*>(Alloc(256 * 1024, true));
    EXPECT_EQ(q, p) << "the kept block serves the next request of its size";
    EXPECT_TRUE(MemoryManager_IsAllocated(q));
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[256 * 1024 - 1], 0);
    EXPECT_EQ(MemoryManager_KeptBytes(), keptBefore);
    // Another size does not take it, and a small block is never kept.
    MemoryManager_Free(q);
    void* other = Alloc(128 * 1024);
    EXPECT_NE(other, q);
    void* small = Alloc(32 * 1024);
    const int64_t keptWithOne = MemoryManager_KeptBytes();
    MemoryManager_Free(small);
    EXPECT_EQ(MemoryManager_KeptBytes(), keptWithOne);
    MemoryManager_Free(other);

    // Many large blocks freed together: the kept total never passes its bound.
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(Alloc(1024 * 1024));
    for (void* b : blocks) MemoryManager_Free(b);
    EXPECT_GT(MemoryManager_KeptBytes(), 0);
    EXPECT_LE(MemoryManager_KeptBytes(), 16 * 1024 * 1024);
    // Requests larger than any kept size always come fresh (and go back at once).
    void* huge = Alloc(8 * 1024 * 1024);
    const int64_t keptHuge = MemoryManager_KeptBytes();
    MemoryManager_Free(huge);
    EXPECT_EQ(MemoryManager_KeptBytes(), keptHuge);

    MemoryManager_SetPlainMalloc(true);
    const int64_t keptPlain = MemoryManager_KeptBytes();
    MemoryManager_Free(Alloc(256 * 1024));
    EXPECT_EQ(MemoryManager_KeptBytes(), keptPlain) << "the sanitizers' routing keeps nothing";
}

// A grown heap block keeps its bytes, gets a zeroed tail and its new size, and is the one block the
// registry and the byte count know; a zeroed block is zero throughout, whether calloc made it fresh (the
// large ones) or it was cleared (the small ones and kept ones).
TEST_F(PooledMemory, GrownHeapBlocksKeepTheirBytesAndZeroTheirTail) {
    const struct {
        size_t from, to;
    } cases[] = {{300, 5000}, {5000, 5001}, {200 * 1024, 2 * 1024 * 1024}, {2 * 1024 * 1024, 5 * 1024 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        auto* p = static_cast<unsigned char*>(Alloc(c.from, true));
        for (size_t i = 0; i < c.from; ++i) ASSERT_EQ(p[i], 0) << i;
        std::memset(p, 0x5A, c.from);
        const int64_t heapBefore = MemoryManager_HeapBytes();
        auto* q = static_cast<unsigned char*>(Realloc(p, c.to));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(MemoryManager_HeapBytes(), heapBefore + int64_t(c.to - c.from));
        EXPECT_TRUE(MemoryManager_IsAllocated(q));
        if (q != p) {
            EXPECT_FALSE(MemoryManager_IsAllocated(p));
        }
        for (size_t i = 0; i < c.from; i += 97) ASSERT_EQ(q[i], 0x5A) << i;
        EXPECT_EQ(q[c.from - 1], 0x5A);
        for (size_t i = c.from; i < c.to; ++i) ASSERT_EQ(q[i], 0) << i;
        EXPECT_EQ(Realloc(q, c.to - 1), q) << "the block knows its new size";
        MemoryManager_Free(q);
        EXPECT_EQ(MemoryManager_HeapBytes(), heapBefore - int64_t(c.from));
    }
}

TEST_F(PooledMemory, IsAllocatedAnswersForHeapBlocksOnly) {
    void* big = Alloc(300);
    void* small = Alloc(30);
    EXPECT_TRUE(MemoryManager_IsAllocated(big));
    EXPECT_FALSE(MemoryManager_IsAllocated(small));
    EXPECT_FALSE(MemoryManager_IsAllocated(static_cast<char*>(big) + 16)) << "inside a block is not a block";
    MemoryManager_Free(big);
    MemoryManager_Free(small);
    EXPECT_FALSE(MemoryManager_IsAllocated(big)) << "a freed block is no longer ours";
}

// Runs in whatever routing the build uses; the foreign blocks are smaller than a header, so reading
// before them would be caught by the sanitizers.
TEST(MemoryManager, ForeignBlocksAreNeverReadAndGoToTheHeapFree) {
    int onStack = 0;
    auto* foreign = static_cast<char*>(std::malloc(4));
    EXPECT_FALSE(MemoryManager_IsAllocated(nullptr));
    EXPECT_FALSE(MemoryManager_IsAllocated(&onStack));
    EXPECT_FALSE(MemoryManager_IsAllocated(foreign));
    int64_t before = MemoryManager_HeapBytes();
    MemoryManager_Free(foreign);  // handed to free(); the sanitizer would report a leak otherwise
    EXPECT_EQ(MemoryManager_HeapBytes(), before);
}

TEST(MemoryManager, HeapByteCountFollowsHeapBlocksInBothRoutings) {
    bool was = MemoryManager_PlainMalloc();
    MemoryManager_EnablePools();
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain);
        MemoryManager_SetPlainMalloc(plain);
        int64_t before = MemoryManager_HeapBytes();
        void* p = Alloc(1000, true);
        EXPECT_EQ(MemoryManager_HeapBytes(), before + 1000);
        p = Realloc(p, 5000);
        EXPECT_EQ(MemoryManager_HeapBytes(), before + 5000);
        MemoryManager_Free(p);
        EXPECT_EQ(MemoryManager_HeapBytes(), before);
    }
    MemoryManager_SetPlainMalloc(was);
}

TEST_F(PlainMemory, EveryBlockIsItsOwnMallocAndReallocZeroFills) {
    auto* p = static_cast<unsigned char*>(Alloc(24));
    EXPECT_EQ(MemoryManager_PoolElementSize(p), 0);
    EXPECT_TRUE(MemoryManager_IsAllocated(p));
    std::memset(p, 0xAB, 24);
    EXPECT_EQ(Realloc(p, 20), p);
    auto* q = static_cast<unsigned char*>(Realloc(p, 40));
    EXPECT_EQ(q[23], 0xAB);
    EXPECT_EQ(q[24], 0);
    EXPECT_EQ(q[39], 0);
    MemoryManager_Free(q);
}

TEST(MemoryManager, ReallocNullAndOversizedRequests) {
    EXPECT_EQ(Realloc(nullptr, 0), nullptr);
    auto* p = static_cast<unsigned char*>(Realloc(nullptr, 48));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(p[i], 0);
    p[47] = 7;
    MemoryManager_Free(p);
}

// A size whose header would overflow 32 bits is a request the run cannot be given: it is reported as
// out of memory and the process ends, so no caller ever writes through a null block.
TEST(MemoryManagerDeathTest, OversizedRequestsEndTheRunAsOutOfMemory) {
    EXPECT_EXIT(Alloc(0xFFFFFFFFull - 16), ::testing::ExitedWithCode(255), "Out of Memory allocating 4294967279 bytes");
    EXPECT_EXIT(
        {
            void* p = Realloc(nullptr, 48);
            Realloc(p, 0xFFFFFFFFull);
        },
        ::testing::ExitedWithCode(255), "Out of Memory allocating 4294967295 bytes");
}

TEST(MemoryManagerDeathTest, ReallocOfAForeignBlockStopsTheProcess) {
    char path[] = "/tmp/qd_mm_deathXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    void* foreign = std::malloc(64);
    EXPECT_DEATH(
        {
            ConsoleSettings s;
            s.headless = true;
            s.debugOutputFile = path;
            Console_Configure(s);
            Realloc(foreign, 128);
        },
        "");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Why are we reallocing a block that we didn't alloc?!\n");
    std::free(foreign);
    std::remove(path);
}

// Many threads allocating, writing, reallocating and freeing at once, across pool and heap sizes.
static void Stress(unsigned seed) {
    std::mt19937 rng(seed);
    const size_t sizes[] = {1, 7, 8, 16, 24, 33, 64, 100, 128, 200, 256, 257, 1000, 16383, 16384, 16385};
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (int step = 0; step < 20000; ++step) {
        if (live.size() < 64 && (live.empty() || rng() % 3 != 0)) {
            size_t n = sizes[rng() % std::size(sizes)];
            auto* p = static_cast<unsigned char*>(Alloc(n, true));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p[n - 1], 0);
            std::memset(p, static_cast<int>(seed & 0xFF), n);
            live.emplace_back(p, n);
        } else {
            size_t i = rng() % live.size();
            auto [p, n] = live[i];
            ASSERT_EQ(p[0], seed & 0xFF);
            ASSERT_EQ(p[n - 1], seed & 0xFF);
            if (rng() % 4 == 0) {
                auto* q = static_cast<unsigned char*>(Realloc(p, n * 2));
                ASSERT_EQ(q[n - 1], seed & 0xFF);
                ASSERT_EQ(q[2 * n - 1], 0);
                std::memset(q, static_cast<int>(seed & 0xFF), 2 * n);
                live[i] = {q, 2 * n};
            } else {
                MemoryManager_Free(p);
                live[i] = live.back();
                live.pop_back();
            }
        }
    }
    for (auto& [p, n] : live) MemoryManager_Free(p);
}

TEST(MemoryManager, EightThreadsAllocateAndFreeInBothRoutings) {
    bool was = MemoryManager_PlainMalloc();
    MemoryManager_EnablePools();
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain);
        MemoryManager_SetPlainMalloc(plain);
        int64_t before = MemoryManager_HeapBytes();
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < 8; ++t) threads.emplace_back(Stress, 0x31 + t);
        for (auto& t : threads) t.join();
        EXPECT_EQ(MemoryManager_HeapBytes(), before);
    }
    MemoryManager_SetPlainMalloc(was);
}

// ---------------------------------------------------------------------------------------------
// The pool class itself, with a small page.

TEST(CBucket, PageLayoutAndFreeListOrder) {
    CBucket<16, 256, false> pool;
    static_assert(CBucket<16, 256, false>::kElementsPerPage == 15);
    EXPECT_EQ(pool.ElementSize(), 16);
    std::vector<uintptr_t> got;
    for (int i = 0; i < 15; ++i) got.push_back(reinterpret_cast<uintptr_t>(pool.Alloc(false)));
    EXPECT_EQ(pool.UsedCount(), 15);
    EXPECT_EQ(pool.FreeCount(), 0);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i] % 16, 0u);
        if (i) {
            EXPECT_EQ(got[i - 1] - got[i], 16u) << "a fresh page hands out its highest element first";
        }
    }
    // The next request takes a second page.
    void* next = pool.Alloc(true);
    EXPECT_TRUE(pool.InElementArea(next));
    EXPECT_TRUE(pool.InElementArea(reinterpret_cast<void*>(got[0])));
    EXPECT_EQ(pool.FreeCount(), 14);
    pool.Validate();

    int outside = 0;
    EXPECT_FALSE(pool.Free(&outside)) << "a private pool refuses blocks outside its pages";
    for (uintptr_t p : got) EXPECT_TRUE(pool.Free(reinterpret_cast<void*>(p)));
    EXPECT_TRUE(pool.Free(next));
    EXPECT_EQ(pool.UsedCount(), 0);
    EXPECT_EQ(pool.FreeCount(), 30);
    pool.Validate();
}

// Blocks given back together come out again as if given back one at a time, and the counts follow.
TEST(CBucket, FreeDownMatchesFreeingOneAtATime) {
    CBucket<16, 256, false> one, many;
    std::vector<void*> a, b;
    for (int i = 0; i < 20; ++i) {  // across a second page
        a.push_back(one.Alloc(false));
        b.push_back(many.Alloc(false));
    }
    for (int i = 19; i >= 5; --i) one.Free(a[i]);
    many.FreeDown(b.data() + 5, 15);
    EXPECT_EQ(many.UsedCount(), one.UsedCount());
    EXPECT_EQ(many.FreeCount(), one.FreeCount());
    many.Validate();
    for (int i = 0; i < 15; ++i) {
        const auto at = [](const std::vector<void*>& v, void* p) { return std::find(v.begin(), v.end(), p) - v.begin(); };
        EXPECT_EQ(at(b, many.Alloc(false)), at(a, one.Alloc(false))) << i;
    }
}

// A fresh element is written only when handed out, yet holds what a page filled and linked at once
// would: the fill byte, and in its first word the element below it (none for the lowest). A freed
// element comes back before the rest of the fresh page.
TEST(CBucket, FreshElementsHoldTheFillAndTheirLink) {
    CBucket<16, 64, false> pool;  // three elements a page
    auto* top = static_cast<unsigned char*>(pool.Alloc(false));
    auto* mid = static_cast<unsigned char*>(pool.Alloc(false));
    EXPECT_EQ(*reinterpret_cast<void**>(top), mid);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(top[i], 0x78) << i;
    pool.Free(top);
    EXPECT_EQ(pool.Alloc(false), top);
    auto* low = static_cast<unsigned char*>(pool.Alloc(false));
    EXPECT_EQ(mid - low, 16);
    EXPECT_EQ(*reinterpret_cast<void**>(low), nullptr);
    auto* zeroed = static_cast<unsigned char*>(pool.Alloc(true));  // a second page
    for (int i = 0; i < 16; ++i) EXPECT_EQ(zeroed[i], 0) << i;
    EXPECT_EQ(pool.FreeCount(), 2);
}

TEST(CBucketDeathTest, ValidateStopsOnAFreeElementOutsideThePages) {
    CBucket<16, 256, false> pool;
    void* a = pool.Alloc(false);
    pool.Free(a);
    alignas(16) static unsigned char stray[16];
    // Corrupt the free list's link so that it leads outside the pages.
    *static_cast<void**>(a) = stray;
    *reinterpret_cast<void**>(stray) = nullptr;
    EXPECT_DEATH(pool.Validate(), "corrupt");
}

TEST(MemoryManager, PrivatePoolsServeObjectSlotsAndStackBlocks) {
    EXPECT_EQ(MemoryManager_ObjectSlotSize(), 16);
    EXPECT_EQ(MemoryManager_StackBlockSize(), 32768);
    auto* s = static_cast<unsigned char*>(MemoryManager_ObjectSlotAlloc(true));
    auto* b = static_cast<unsigned char*>(MemoryManager_StackBlockAlloc());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 16, 0u);
    EXPECT_EQ(s[15], 0);
    b[32767] = 1;
    int outside = 0;
    EXPECT_FALSE(MemoryManager_ObjectSlotFree(&outside));
    EXPECT_TRUE(MemoryManager_ObjectSlotFree(s));
    EXPECT_TRUE(MemoryManager_StackBlockFree(b));
}
