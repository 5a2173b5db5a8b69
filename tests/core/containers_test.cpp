/*
 * Exercises the hash functions and the containers: open-addressed maps, the bucketed Hash, List,
 * the array family and the linked list. Many checks read public fields such as entries, capacity
 * and items, so they pin down the internal layout and growth points as well as the results.
 * Ownership is checked by counting live Tracked objects and by storing blocks from the memory
 * manager, which shows which containers release their elements and which merely borrow them.
 */
#include "core/carray.h"
#include "core/hash.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/slinked_list.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

TEST(MurmurHash3, PublicVectors) {
    struct Case {
        const char* text;
        // Passed separately because one case is four zero bytes, which would look like an empty
        // text if the length were measured.
        int len;
        uint32_t seed;
        uint32_t hash;
    } cases[] = {
        {"", 0, 0, 0},
        {"", 0, 1, 0x514E28B7u},
        {"", 0, 0xFFFFFFFFu, 0x81F16F39u},
        {"\0\0\0\0", 4, 0, 0x2362F9DEu},
        {"Hello, world!", 13, 1234, 0xFAF6CDB3u},
        {"The quick brown fox jumps over the lazy dog", 43, 0x9747B28Cu, 0x2FA826CDu},
        {"abc", 3, 0, 0xB3DD93FAu},  // a three-byte tail
        {"ab", 2, 0x9747B28Cu, 0x74875592u},
    };
    for (const Case& c : cases) EXPECT_EQ(MurmurHash3_x86_32(c.text, c.len, c.seed), c.hash) << c.text;
    EXPECT_EQ(MurmurHash3_String("test"), 0xBA6BD213u);
    // Key 0 gives 1 and key -1 gives 0. The value 0 marks an empty map entry, which is why key -1
    // cannot be stored below.
    EXPECT_EQ(Hash_Int(0), 1u);
    EXPECT_EQ(Hash_Int(-1), 0u);
}

TEST(HashMap, GrowsWhenTheCountExceedsSixTenthsOfTheCapacity) {
    HashMap<int32_t, int32_t> m;
    EXPECT_EQ(m.Capacity(), 8);
    // Six tenths of the capacity, rounded down: 8 gives 4, 16 gives 9 and 128 gives 76.
    EXPECT_EQ(m.growThreshold, 4);
    for (int k = 0; k < 5; ++k) m.Insert(k * 10, k);
    EXPECT_EQ(m.Capacity(), 8);
    // The fifth entry already took the count past 4 without growth; this sixth insert is the one
    // that doubles the capacity.
    m.Insert(50, 5);
    EXPECT_EQ(m.Capacity(), 16);
    EXPECT_EQ(m.growThreshold, 9);
    EXPECT_EQ(m.Count(), 6);
    for (int k = 0; k < 6; ++k) {
        ASSERT_NE(m.FindValue(k * 10), nullptr);
        EXPECT_EQ(*m.FindValue(k * 10), k);
    }
    HashMap<int32_t, int32_t> big(128);
    EXPECT_EQ(big.growThreshold, 76);
}

TEST(HashMap, SameKeyTwiceKeepsOneEntryWithTheSecondValue) {
    HashMap<int32_t, const char*> m;
    m.Insert(7, "first");
    m.Insert(7, "second");
    EXPECT_EQ(m.Count(), 1);
    EXPECT_STREQ(*m.FindValue(7), "second");
    EXPECT_FALSE(m.Insert(-1, "unstorable")) << "key -1 hashes to the empty mark";
    EXPECT_EQ(m.Count(), 1);
    // Here -1 is the index meaning not found, not the key.
    EXPECT_EQ(m.Find(-1), -1);
}

TEST(HashMap, RobinHoodDisplacesTheEntryNearerItsHome) {
    HashMap<int32_t, int32_t> m;  // capacity 8: key k lives at (k + 1) & 7
    m.Insert(1, 100);             // home 2
    m.Insert(0, 200);             // home 1
    m.Insert(8, 300);             // home 1: passes key 0, takes slot 2 from key 1 (distance 0 < 1)
    ASSERT_EQ(m.Capacity(), 8);
    EXPECT_EQ(m.entries[1].key, 0);
    EXPECT_EQ(m.entries[2].key, 8);
    EXPECT_EQ(m.entries[3].key, 1);
    // Key 8 has home (8 + 1) & 7 = 1 and sits in slot 2. Key 1 has home 2 and was pushed to slot
    // 3, so both are one step away.
    EXPECT_EQ(m.Distance(2), 1);
    EXPECT_EQ(m.Distance(3), 1);
    EXPECT_EQ(m.Find(1), 3);
    EXPECT_EQ(m.Find(8), 2);
    // Key 16 also starts at slot 1. At slot 3 its own distance would be 2 while the stored entry's
    // is 1, so it cannot lie further on.
    EXPECT_EQ(m.Find(16), -1) << "home 1, stops once its distance passes the stored entries'";
    EXPECT_EQ(*m.FindValue(1), 100);
}

TEST(HashMap, AgreesWithAStandardMapAcrossGrowth) {
    HashMap<int32_t, int32_t> m;
    std::unordered_map<int32_t, int32_t> ref;
    // The fixed seed repeats the same keys on every run. Drawing 20000 times from 30000 values
    // also brings repeats, which must overwrite the earlier value.
    std::mt19937 rng(5);
    for (int i = 0; i < 20000; ++i) {
        int32_t k = static_cast<int32_t>(rng() % 30000);
        m.Insert(k, i);
        ref[k] = i;
    }
    EXPECT_EQ(m.Count(), static_cast<int>(ref.size()));
    for (auto& [k, v] : ref) {
        ASSERT_NE(m.FindValue(k), nullptr);
        ASSERT_EQ(*m.FindValue(k), v);
    }
    // The inserted keys are all below 30000, so none of these can be present.
    for (int32_t k = 30000; k < 31000; ++k) ASSERT_EQ(m.Find(k), -1);
    // Robin-Hood order: walking forward, the distance from home rises by at most one per step.
    for (int i = 0; i < m.Capacity(); ++i) {
        // The mask wraps the last slot to slot 0, so that neighbouring pair is checked too.
        int next = (i + 1) & m.mask;
        if (m.entries[next].hash == 0) continue;
        int limit = m.entries[i].hash == 0 ? 0 : m.Distance(i) + 1;  // nothing probes past an empty entry
        ASSERT_LE(m.Distance(next), limit) << next;
    }
    // Next visits every entry once.
    int cursor = 0, seen = 0;
    int32_t key;
    // Next moves the cursor on by itself and returns null at the end. A key that was never
    // inserted would make ref.at throw.
    while (int32_t* v = m.Next(cursor, &key)) {
        ASSERT_EQ(*v, ref.at(key));
        ++seen;
    }
    EXPECT_EQ(seen, m.Count());
}

TEST(StringIntHashMap, TextKeysCompareTheirText) {
    StringIntHashMap m;
    // Two separate strings, so the equal texts lie at different addresses.
    std::string a1 = "speed", a2 = "speed";
    m.Insert(a1.c_str(), 1);
    m.Insert(a2.c_str(), 2);
    EXPECT_EQ(m.Count(), 1) << "an equal text at another address is the same key";
    EXPECT_EQ(*m.FindValue("speed"), 2);

    // Two names whose 31-bit hashes are equal stay two keys.
    const char* x = "name17451";
    const char* y = "name56742";
    // Confirms that the two names really collide. Without this the checks below could pass without
    // the texts ever being compared.
    ASSERT_EQ(MurmurHash3_String(x) & 0x7FFFFFFF, MurmurHash3_String(y) & 0x7FFFFFFF);
    m.Insert(x, 10);
    // The stored hash matches, so only comparing the texts can tell that y is absent.
    EXPECT_EQ(m.Find(y), -1);
    m.Insert(y, 20);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(*m.FindValue(x), 10);
    EXPECT_EQ(*m.FindValue(y), 20);

    // The empty text hashes to 0, the empty mark; it is still stored.
    m.Insert("", 30);
    EXPECT_EQ(m.Count(), 4);
    ASSERT_NE(m.FindValue(""), nullptr);
    EXPECT_EQ(*m.FindValue(""), 30);
}

namespace {
// Counts its living objects, so a test can see whether a container ran the destructors. Only the
// int constructor counts up, so objects must not be copied.
struct Tracked {
    static int live;
    int id;
    explicit Tracked(int i) : id(i) { ++live; }
    virtual ~Tracked() { --live; }
};
int Tracked::live = 0;
}  // namespace

TEST(Hash, DuplicateKeysAreKeptAndTheFirstInsertedWins) {
    Hash<Tracked> h(4);
    Tracked a(1), b(2), c(3);
    h.Insert(5, &a);
    h.Insert(5, &b);
    h.Insert(1, &c);  // 1 and 5 share bucket 1
    EXPECT_EQ(h.Count(), 3);
    EXPECT_EQ(h.Find(5), &a);
    std::vector<int> order;
    h.ForEach([&](int32_t, Tracked* t) { order.push_back(t->id); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Each Delete removes one entry, the oldest with that key, and returns false once none is
    // left.
    EXPECT_TRUE(h.Delete(5));
    EXPECT_EQ(h.Find(5), &b);
    EXPECT_TRUE(h.Delete(5));
    EXPECT_FALSE(h.Delete(5));
    EXPECT_EQ(h.Find(1), &c);
    EXPECT_EQ(h.Count(), 1);
    // Mode 0 drops the entries and leaves the values alone, as it must here because they are on
    // the stack.
    h.DeleteAll(0);
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.Find(1), nullptr);
}

TEST(Hash, DeleteAllModesReleaseTheValues) {
    Tracked::live = 0;
    {
        Hash<Tracked> h(8);
        for (int i = 0; i < 20; ++i) h.Insert(i, new Tracked(i));
        // Mode 1 is used for objects made with new. Twenty keys in 8 buckets also make it walk
        // chains of several entries.
        h.DeleteAll(1);
        EXPECT_EQ(Tracked::live, 0);
        EXPECT_EQ(h.Count(), 0);
        for (int i = 0; i < 20; ++i) {
            void* mem = MemoryManager_Alloc(sizeof(Tracked), __FILE__, __LINE__, false);
            h.Insert(i, new (mem) Tracked(i));
        }
        // Mode 3 is used for objects constructed inside a memory manager block. The count shows
        // that their destructors ran.
        h.DeleteAll(3);
        EXPECT_EQ(Tracked::live, 0);
    }
    Hash<int> raw(2);
    for (int i = 0; i < 5; ++i) raw.Insert(i, static_cast<int*>(MemoryManager_Alloc(300, __FILE__, __LINE__, false)));
    raw.DeleteAll(2);  // the sanitizers report a leak if any value is left
    EXPECT_EQ(raw.Count(), 0);
}

TEST(List, DoublesWhenFullAndAddUniqueSkipsKnownItems) {
    List<int> l;
    EXPECT_EQ(l.capacity, 32);
    // Sized once up front, so the addresses handed to the list stay valid.
    std::vector<int> v(40);
    for (int i = 0; i < 33; ++i) l.Add(&v[i]);
    EXPECT_EQ(l.capacity, 64);
    EXPECT_EQ(l.Count(), 33);
    l.AddUnique(&v[3]);
    EXPECT_EQ(l.Count(), 33);
    // All the ints are 0, so this item is new only because AddUnique compares pointers and not the
    // values behind them.
    l.AddUnique(&v[39]);
    EXPECT_EQ(l.Count(), 34);
    EXPECT_EQ(l[32], &v[32]);
    EXPECT_EQ(l[33], &v[39]);
}

TEST(cARRAY, ShorteningKeepsTheBlockAndZeroDeletesOnlyBelowTheLength) {
    Tracked::live = 0;
    std::vector<Tracked*> made;
    {
        cARRAY_CLASS<Tracked> arr;
        arr.SetLength(10);
        // made keeps a second copy of the pointers, because the array loses track of those beyond
        // its shortened length.
        for (int i = 0; i < 10; ++i) made.push_back(arr[i] = new Tracked(i));
        Tracked** block = arr.items;
        arr.SetLength(4);
        EXPECT_EQ(arr.items, block);
        EXPECT_EQ(Tracked::live, 10);
        // Lengthening again gives empty slots, not the elements left past the old length.
        arr.SetLength(6);
        EXPECT_EQ(arr[4], nullptr);
        EXPECT_EQ(arr[5], nullptr);
        arr.SetLength(0);
        // Slots 0 to 3 were deleted and slots 4 and 5 were null, so 10 - 4 = 6 objects remain.
        EXPECT_EQ(Tracked::live, 6);
        EXPECT_EQ(arr.items, nullptr);
        EXPECT_EQ(arr.Length(), 0);
    }
    // The array never deleted the objects cut off by the shortening, so the test has to.
    for (int i = 4; i < 10; ++i) delete made[i];
}

TEST(cARRAY, EachKindReleasesItsElementsItsOwnWay) {
    auto* foreign = static_cast<int*>(std::malloc(4));
    int onStack = 0;
    {
        cARRAY_MEMORY<void> mem;
        mem.SetLength(3);
        mem[0] = MemoryManager_Alloc(300, __FILE__, __LINE__, false);  // freed by the array
        mem[1] = foreign;                                              // not the manager's: left alone
        mem[2] = &onStack;
    }
    *foreign = 1;  // still ours
    std::free(foreign);

    Tracked keep(1);
    // Set to match the one object keep, whatever count earlier tests left behind.
    Tracked::live = 1;
    {
        cARRAY_CLASS_NO_DELETE<Tracked> borrow;
        borrow.SetLength(2);
        borrow[0] = &keep;
    }
    // The array is gone, but its element on the stack was not destroyed.
    EXPECT_EQ(Tracked::live, 1);

    struct Point {
        int x, y;
    };
    cARRAY_STRUCTURE<Point> pts;
    pts.SetLength(3);
    EXPECT_EQ(pts[2].x, 0);
    pts[2] = {4, 5};
    pts.SetLength(5);
    // Lengthening keeps the elements stored so far, and the added ones start at zero.
    EXPECT_EQ(pts[2].y, 5);
    EXPECT_EQ(pts[4].x, 0);
}

TEST(cARRAY_CLASS_COUNTED, ReusesNullSlotsAndGrowsByItsStep) {
    cARRAY_CLASS_COUNTED<int> arr;
    std::vector<int> v(20);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(arr.Add(&v[i]), i);
    EXPECT_EQ(arr.capacity, 8);
    arr.Set(3, nullptr);
    // Clearing slot 3 did not lower the count. Add fills that gap first, so the count stays at 8
    // and no growth is needed.
    EXPECT_EQ(arr.Add(&v[10]), 3);
    EXPECT_EQ(arr.Count(), 8);
    EXPECT_EQ(arr.Add(&v[11]), 8);
    EXPECT_EQ(arr.capacity, 16);
    EXPECT_EQ(arr.Get(8), &v[11]);
    // Slot 9 is within the capacity but unused, and reads as null.
    EXPECT_EQ(arr.Get(9), nullptr);

    cARRAY_CLASS_COUNTED<int> fixed;
    fixed.growStep = 0;
    for (int i = 0; i < 8; ++i) fixed.Add(&v[i]);
    EXPECT_EQ(fixed.Add(&v[8]), -1) << "a full array that may not grow refuses";
    EXPECT_EQ(fixed.Count(), 8);
}

TEST(SLinkedList, KeepsInsertionOrderBothWays) {
    SLinkedList<int> l;
    int v[3] = {1, 2, 3};
    for (int& x : v) l.Append(&x);
    EXPECT_EQ(l.Count(), 3);
    std::vector<int> fwd, back;
    l.ForEach([&](int* p) { fwd.push_back(*p); });
    // Walks the prev links from the tail, so the backward chain is checked separately from the
    // forward walk of ForEach.
    for (auto* n = l.last; n; n = n->prev) back.push_back(*n->item);
    EXPECT_EQ(fwd, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(back, (std::vector<int>{3, 2, 1}));
}
