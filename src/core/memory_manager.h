// The runner's allocator: pooled small blocks, header-tagged heap blocks.
// Every allocation of the runner's own code goes through these entry points.
//
// Blocks of 1..256 bytes and of exactly 16384 bytes come from fixed-size pools once the pools are
// switched on; everything else is a heap block behind a 16-byte MemoryBlockHeader. Reallocation
// never shrinks a block and zero-fills what it adds. With the plain-malloc option (QD_PLAIN_MALLOC=1,
// the test build) every block is its own malloc of exactly the size asked for, so the sanitizers see
// each allocation; the pools can still be switched back on at run time to test them.
//
// Ownership is never decided by reading memory before a pointer: pool blocks are found through the
// page table and heap blocks through a side registry of live heap blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

void* MemoryManager_Alloc(size_t size, const char* file, int line, bool zero);
void* MemoryManager_Realloc(void* block, size_t newSize, const char* file, int line);
void MemoryManager_Free(void* block);
// True only for live heap blocks the manager made (pool blocks and foreign blocks answer false).
bool MemoryManager_IsAllocated(const void* ptr);

template <typename T>
inline T* MemoryManager_ReallocPtr(T*& var, size_t newSize, const char* file, int line) {
    var = static_cast<T*>(MemoryManager_Realloc(var, newSize, file, line));
    return var;
}

void MemoryManager_DumpMemory();
void MemoryManager_PushTag(const char* label);
void MemoryManager_PopTag();
void MemoryManager_EnablePools();

// Sum of the sizes of the live heap blocks (pool blocks are not counted).
int64_t MemoryManager_HeapBytes();
// Sum of the sizes of the freed large heap blocks kept for the next request of their size (pooled mode
// only; bounded, the oldest given back first).
int64_t MemoryManager_KeptBytes();
// Routing switch: true sends every block to plain malloc. Starts as the build option says.
void MemoryManager_SetPlainMalloc(bool on);
bool MemoryManager_PlainMalloc();
// Element size of the registered pool owning `ptr`, or 0 when no registered pool owns it.
int MemoryManager_PoolElementSize(const void* ptr);

// Allocation failure: the handler reports (message box unless headless) and does not return.
// The default prints "Out of Memory!" and the size and exits with -1; the window layer may replace it.
using MemoryManager_OutOfMemoryHandler = void (*)(size_t size);
void MemoryManager_SetOutOfMemoryHandler(MemoryManager_OutOfMemoryHandler handler);
[[noreturn]] void MemoryManager_OutOfMemory(size_t size);

// Allocation helpers of the value code: no zeroing on alloc; realloc zero-fills growth.
void* Code_Main_Alloc(size_t size);
void* Code_Main_Realloc(void* block, size_t size);

#define QD_ALLOC(size, zero) MemoryManager_Alloc((size), __FILE__, __LINE__, (zero))
#define QD_REALLOC(block, size) MemoryManager_Realloc((block), (size), __FILE__, __LINE__)
#define QD_FREE(block) MemoryManager_Free(block)

// The 16 bytes before every pooled-mode heap block.
struct MemoryBlockHeader {
    uint32_t size;  // the size asked for
    uint32_t sig1;  // 0xDEADC0DE
    uint32_t sig2;  // 0xBAADB00B
    uint32_t pad;   // 0
};
static_assert(sizeof(MemoryBlockHeader) == 16);
constexpr uint32_t kMemoryBlockSig1 = 0xDEADC0DEu;
constexpr uint32_t kMemoryBlockSig2 = 0xBAADB00Bu;

// ---------------------------------------------------------------------------------------------
// Fixed-size pools. Not locked by themselves: the manager's registered pools run under its lock;
// a private pool is guarded by its owner.
class CBucketBase {
public:
    virtual ~CBucketBase() = default;
    // Forget all pages and the free list; the pages stay allocated.
    virtual void Reset() = 0;
    // Every free element must lie in the element area of one of the pool's pages; stops the process otherwise.
    virtual void Validate() = 0;
    virtual int ElementSize() = 0;
    // Give a block back; a private pool answers false for a block outside its pages.
    virtual bool Free(void* block) = 0;
    // Gives blocks[n-1], blocks[n-2] ... blocks[0] back in turn, as that many calls of Free would; every
    // block must be the pool's.
    virtual void FreeDown(void* const* blocks, int n) {
        while (n > 0) Free(blocks[--n]);
    }
    // Take one element (cleared when `zero`); grows by a page when the free list is empty.
    virtual void* Alloc(bool zero) = 0;
    int32_t UsedCount() const { return m_usedCount; }
    // The free element Alloc hands out next (null when the free list is empty).
    void* FreeHead() const { return m_freeHead; }
    int32_t FreeCount() const { return m_freeCount; }

protected:
    void* m_pages = nullptr;     // head of the page list: {next page, owning pool}, then the elements
    void* m_freeHead = nullptr;  // free list through the first word of each free element
    int32_t m_usedCount = 0;
    int32_t m_freeCount = 0;
};

namespace mm_detail {
// General-purpose heap; out of memory does not return. Pages of registered pools are aligned to and
// rounded up to 4 KiB so that each granule of the address space belongs to one page only.
void* PageAlloc(size_t bytes, bool registered);
void RegisterPage(uintptr_t start, uintptr_t end, CBucketBase* owner);  // caller holds the memory lock
[[noreturn]] void PoolCorrupt(int elementSize, const void* element);
}  // namespace mm_detail

template <int ElemSize, int PageBytes, bool Registered>
class CBucket final : public CBucketBase {
    static_assert(ElemSize >= 8 && (ElemSize & (ElemSize - 1)) == 0, "element size is a power of two");
    static_assert(PageBytes % ElemSize == 0 && PageBytes / ElemSize >= 2);

public:
    static constexpr int kElementsPerPage = PageBytes / ElemSize - 1;
    static constexpr size_t kPageAllocBytes = size_t(PageBytes) + ElemSize + 8;

    CBucket() = default;
    // A private pool that goes away gives its pages back; registered pools live as long as the process.
    ~CBucket() override {
        if (Registered) return;
        for (void* pg = m_pages; pg;) {
            void* next = *static_cast<void**>(pg);
            std::free(pg);
            pg = next;
        }
    }
    CBucket(const CBucket&) = delete;
    CBucket& operator=(const CBucket&) = delete;

    void Reset() override {
        m_pages = nullptr;
        m_freeHead = nullptr;
        m_freshFirst = 0;
        m_freshLeft = 0;
        m_usedCount = 0;
        m_freeCount = 0;
    }
    void Validate() override {
        for (void* e = m_freeHead; e; e = *static_cast<void**>(e))
            if (!InElementArea(e)) mm_detail::PoolCorrupt(ElemSize, e);
    }
    int ElementSize() override { return ElemSize; }
    bool Free(void* block) override {
        if (!Registered && !InElementArea(block)) return false;
        *static_cast<void**>(block) = m_freeHead;
        m_freeHead = block;
        --m_usedCount;
        ++m_freeCount;
        return true;
    }
    void FreeDown(void* const* blocks, int n) override {
        // One pass that links the blocks, the counts written once: a run of calls of Free waits on each
        // call's write of the counts before the next can add to them.
        void* head = m_freeHead;
        for (int i = n - 1; i >= 0; --i) {
            *static_cast<void**>(blocks[i]) = head;
            head = blocks[i];
        }
        m_freeHead = head;
        m_usedCount -= n;
        m_freeCount += n;
    }
    void* Alloc(bool zero) override {
        void* e;
        if (m_freeHead) {
            e = m_freeHead;
            m_freeHead = *static_cast<void**>(e);
        } else {
            if (m_freshLeft == 0) Grow();
            e = TakeFresh(zero);
        }
        --m_freeCount;
        ++m_usedCount;
        if (zero) std::memset(e, 0, ElemSize);
        return e;
    }
    // True when `p` lies in the element area (8 bytes after a page's start, PageBytes long) of a page.
    bool InElementArea(const void* p) const {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        for (void* pg = m_pages; pg; pg = *static_cast<void**>(pg)) {
            uintptr_t s = reinterpret_cast<uintptr_t>(pg) + 8;
            if (a >= s && a < s + PageBytes) return true;
        }
        return false;
    }

private:
    // The newest page's elements not yet handed out: they come after the free list, highest first, as if
    // the page had been pushed onto it in rising address order, and each is written only when handed
    // out, so a page costs resident memory as it fills instead of all at once.
    uintptr_t m_freshFirst = 0;
    int m_freshLeft = 0;

    void Grow() {
        auto* page = static_cast<unsigned char*>(mm_detail::PageAlloc(kPageAllocBytes, Registered));
        void** hdr = reinterpret_cast<void**>(page);
        hdr[0] = m_pages;
        m_pages = page;
        uintptr_t start = reinterpret_cast<uintptr_t>(page);
        hdr[1] = Registered ? static_cast<CBucketBase*>(this) : nullptr;
        if (Registered) mm_detail::RegisterPage(start, start + kPageAllocBytes - 1, this);
        // Pages are 16-byte aligned, so the first element (aligned to its own size) lies past both header words.
        m_freshFirst = (start + 8 + ElemSize) & ~uintptr_t(ElemSize - 1);
        m_freshLeft = kElementsPerPage;
        m_freeCount += kElementsPerPage;
    }

    // A fresh element holds what the page's fill and free-list link would have left in it: the fill byte,
    // and a link to the element below it (none for the lowest).
    void* TakeFresh(bool zero) {
        const int i = --m_freshLeft;
        auto* e = reinterpret_cast<unsigned char*>(m_freshFirst + uintptr_t(i) * ElemSize);
        if (!zero) {
            std::memset(e, 0x78, ElemSize);
            *reinterpret_cast<void**>(e) = i ? e - ElemSize : nullptr;
        }
        return e;
    }
};

// The two private pools of other subsystems: 16-byte slots of script objects and 32 KiB stack
// blocks of the interpreter. In the plain-malloc build they hand out one malloc per element.
// Callers lock around them as their owners require.
void* MemoryManager_ObjectSlotAlloc(bool zero);
bool MemoryManager_ObjectSlotFree(void* slot);  // false: not one of the pool's
int32_t MemoryManager_ObjectSlotSize();
void* MemoryManager_StackBlockAlloc();
bool MemoryManager_StackBlockFree(void* block);  // false: not one of the pool's
int32_t MemoryManager_StackBlockSize();
