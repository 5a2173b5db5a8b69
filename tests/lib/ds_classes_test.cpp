// The container classes: growth, slot reuse, compaction, ordering and the map's walk order.
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "core/crc_base64.h"
#include "core/game_random.h"
#include "core/ref_array.h"
#include <algorithm>

#include "lib/ds_test_util.h"

using namespace dstest;

// Works on the container objects themselves, without handlers or index tables, and looks at slots,
// capacities and item order that a script cannot see. Lists, stacks, queues, priority queues, maps
// and grids are built locally, edited in a fixed order and compared with values worked out by
// hand; the map is also run beside a plain bucket model and the grid sort beside std::stable_sort.
// Slot checks depend on the steps before them, because a deleted, a cleared and an untouched slot
// can hold different things. Tests that search the output text share mainOut and clear it between
// messages.
class DsClasses : public DsFixture {};

TEST_F(DsClasses, ListInsertDeleteSetAndStaleSlots) {
    CDS_List l;
    l.Add(Num(1));
    l.Insert(1, Num(2));   // at count: appends
    l.Insert(3, Num(9));   // past count: nothing
    l.Insert(-1, Num(9));
    ASSERT_EQ(l.Size(), 2);
    EXPECT_EQ(l.Capacity(), 16);
    l.Delete(1);
    l.Delete(0);
    EXPECT_EQ(l.Size(), 0);
    // Setting position 2 of an emptied list moves the count to 3 and brings slots 0 and 1 back
    // into view. They were freed by Delete and read as reals; the same jump after a Clear, further
    // down, shows an undefined slot.
    l.Set(2, Str("v"), nullptr);
    ASSERT_EQ(l.Size(), 3);
    EXPECT_EQ(l.GetItem(0)->kind, VALUE_REAL);
    EXPECT_EQ(l.GetItem(1)->kind, VALUE_REAL);
    EXPECT_EQ(TextOf(*l.GetItem(2)), "v");

    CDS_List c;
    c.Add(Num(1)); c.Add(Num(2)); c.Add(Num(3));
    c.Clear();
    c.Set(1, Num(5), nullptr);
    ASSERT_EQ(c.Size(), 2);
    EXPECT_EQ(c.GetItem(0)->kind, VALUE_UNDEFINED);
}

TEST_F(DsClasses, ListGrowthSteps) {
    CDS_List l;
    for (int i = 0; i < 129; ++i) l.Add(Num(i));
    // 16 at a time to 128, then one eighth more.
    EXPECT_EQ(l.Capacity(), 128 + 16);
    // These 16 items bring the count to 145, one more than fits, so the list grows by 144 / 8 = 18
    // to 162.
    for (int i = 129; i < 145; ++i) l.Add(Num(i));
    EXPECT_EQ(l.Capacity(), 144 + 18);
}

TEST_F(DsClasses, ListFindAndSort) {
    CDS_List l;
    l.Add(Str("x")); l.Add(Num(1)); l.Add(Str("x"));
    // With "x" at positions 0 and 2 the first match wins, and the int32 1 finds the real 1, since
    // the search compares values across number kinds.
    EXPECT_EQ(l.FindIndex(Str("x")), 0);
    EXPECT_EQ(l.FindIndex(I32(1)), 1);

    CDS_List s;
    s.Add(Num(3)); s.Add(Num(1)); s.Add(Num(2));
    s.Sort(true);
    EXPECT_EQ(s.GetItem(0)->val, 1); EXPECT_EQ(s.GetItem(1)->val, 2); EXPECT_EQ(s.GetItem(2)->val, 3);

    // Equal items sorted descending end in reverse order.
    CDS_List d;
    d.Add(Num(1)); d.Add(Num(1.000000001)); d.Add(Num(1));
    // The flags serve as name tags: the three values compare equal within the precision, so the
    // tags alone show how the sort moved them.
    d.GetItem(0)->flags = 10; d.GetItem(1)->flags = 11; d.GetItem(2)->flags = 12;
    d.Sort(false);
    EXPECT_EQ(d.GetItem(0)->flags, 12u); EXPECT_EQ(d.GetItem(1)->flags, 11u); EXPECT_EQ(d.GetItem(2)->flags, 10u);

    CDS_List m;
    m.Add(Str("a")); m.Add(Num(5));
    m.Sort(true);
    // In ascending order a number comes before a string, whatever the two hold.
    EXPECT_EQ(m.GetItem(0)->kind, VALUE_REAL);

    CDS_List o;
    o.Add(Kind(VALUE_VEC3, 1)); o.Add(Kind(VALUE_VEC3, 2));
    // Two vectors have no order between them, and sorting such a pair ascending swaps it. The
    // second sort therefore restores the first arrangement.
    o.Sort(true);
    EXPECT_EQ(o.GetItem(0)->v64, 2);
    o.Sort(true);
    EXPECT_EQ(o.GetItem(0)->v64, 1);
}

TEST_F(DsClasses, ListShuffleFollowsGameRandom) {
    auto run = [] {
        // Each run sets the seed again, so both shuffles draw the same random numbers and must
        // give the same order.
        Random_SetSeed(42);
        CDS_List l;
        for (int i = 0; i < 20; ++i) l.Add(Num(i));
        l.Shuffle();
        std::vector<double> out;
        for (int i = 0; i < 20; ++i) out.push_back(l.GetItem(i)->val);
        return out;
    };
    const auto a = run(), b = run();
    EXPECT_EQ(a, b);
    std::vector<double> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the result is 0 to 19 again, which proves that the shuffle lost no item and doubled
    // none.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[i], i);
}

TEST_F(DsClasses, ArrayItemsKeepTheirOwnerWhenSlotsMove) {
    CDS_List l;
    RValue arr;
    // Writing to element 0 turns the empty value into an array, which the list then shares with
    // it.
    Array_GetWritableElement(&arr, 0);
    l.Add(arr);
    RValue_ReleaseToUndefined(&arr);  // the list's slot becomes the only holder, without the owner title
    ASSERT_EQ(l.GetItem(0)->pRefArray->owner, nullptr);
    // The owner is the address of the slot that holds the array. From here on, a list that moves
    // the item without updating this pointer would leave it aimed at another item's slot.
    l.GetItem(0)->pRefArray->owner = l.GetItem(0);
    l.Insert(0, Num(1));
    EXPECT_EQ(l.GetItem(1)->pRefArray->owner, l.GetItem(1));
    // With the two items already there this makes 42, past the capacities 16 and 32, so the slots
    // change address more than once before the delete shifts the array back to position 0.
    for (int i = 0; i < 40; ++i) l.Add(Num(i));  // reallocation moves every slot
    l.Delete(0);
    EXPECT_EQ(l.GetItem(0)->pRefArray->owner, l.GetItem(0));
}

TEST_F(DsClasses, StackOrder) {
    CDS_Stack s;
    EXPECT_EQ(s.Pop(), nullptr);
    s.Push(Num(1)); s.Push(Num(2)); s.Push(Num(3));
    EXPECT_EQ(s.Pop()->val, 3);
    EXPECT_EQ(s.Pop()->val, 2);
    EXPECT_EQ(s.Pop()->val, 1);
    EXPECT_TRUE(s.IsEmpty());
}

TEST_F(DsClasses, QueueGrowthAndCompaction) {
    CDS_Queue q;
    for (int i = 0; i < 40; ++i) q.Enqueue(Num(i));
    EXPECT_EQ(q.m_capacity, 48);
    // After twenty removals 20 slots are spent and 20 items remain, and nothing has moved yet. The
    // next removal leaves 21 spent slots against 19 items, and the queue moves its items to the
    // front.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(q.Dequeue()->val, i);
    EXPECT_EQ(q.m_head, 20);
    RValue* v = q.Dequeue();  // the 21st compacts
    // The returned pointer has to show 20 even though the same call has just moved the remaining
    // items.
    EXPECT_EQ(v->val, 20);
    EXPECT_EQ(q.m_head, 0);
    EXPECT_EQ(q.m_end, 19);
    EXPECT_EQ(q.Head()->val, 21);
    EXPECT_EQ(q.m_items[19].val, 19);   // slots above the new end keep what they held
    EXPECT_EQ(q.m_items[39].val, 39);
    q.Clear();
    // Clear gives up the slots as well, so the next item starts over with a block of 16.
    EXPECT_EQ(q.m_capacity, 0);
    q.Enqueue(Num(7));
    EXPECT_EQ(q.m_capacity, 16);
}

TEST_F(DsClasses, PriorityTiesAndRemoval) {
    CDS_Priority p;
    RValue out;
    // On an empty queue the delete form still writes its result, a real 0, while FindMax answers
    // with a null pointer.
    p.DeleteMin(&out);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, 0);
    EXPECT_EQ(p.FindMax(), nullptr);
    p.Add(Str("a"), Num(5)); p.Add(Str("b"), Num(5)); p.Add(Str("c"), Num(1));
    // "a" and "b" share priority 5, and the one at the lower position wins.
    EXPECT_EQ(TextOf(*p.FindMax()), "a");
    p.DeleteMax(&out);
    EXPECT_EQ(TextOf(out), "a");
    // Removing "a" from position 0 moves the last item, "c", into the gap instead of shifting the
    // rest, so the order of the values is now c, b. Ties are decided by position, so this move can
    // change a later winner.
    EXPECT_EQ(TextOf(p.m_values[0]), "c");
    EXPECT_EQ(TextOf(p.m_values[1]), "b");
    EXPECT_EQ(TextOf(*p.FindMax()), "b");
    EXPECT_EQ(TextOf(*p.FindMin()), "c");
    // Strings beat numbers for the maximum, numbers win the minimum.
    p.Add(Str("s"), Str("zzz"));
    EXPECT_EQ(TextOf(*p.FindMax()), "s");
    EXPECT_EQ(TextOf(*p.FindMin()), "c");
    p.ChangePriority(Str("b"), Num(-3));
    EXPECT_EQ(TextOf(*p.FindMin()), "b");
    EXPECT_EQ(p.FindPriority(Str("b"))->val, -3);
    EXPECT_EQ(p.FindPriority(Str("q")), nullptr);
    p.DeleteValue(Str("c"));
    EXPECT_EQ(p.Size(), 2);
    // The same move again: "c" leaves position 0 and "s", the last of the three, takes its place.
    EXPECT_EQ(TextOf(p.m_values[0]), "s");
}

TEST_F(DsClasses, MapHashAndWalkOrder) {
    EXPECT_EQ(CDS_Map::HashKey(Str("abc")), 0xCADBBE3Du);
    // The low eight bits choose one of 256 buckets. They give b 6, c 144 and a 188, which is why
    // the walk below yields "bca" although the keys were added as a, b, c.
    EXPECT_EQ(CDS_Map::HashKey(Str("a")) & 255, 188u);
    EXPECT_EQ(CDS_Map::HashKey(Str("b")) & 255, 6u);
    EXPECT_EQ(CDS_Map::HashKey(Str("c")) & 255, 144u);
    // Keys of every length, so the eight-byte steps and the byte tail both count, hash as the runner's
    // checksum does; numbers hash as the checksum of their eight bytes.
    std::string key;
    // The key grows by one character after each check, so length 0 is covered too. The characters
    // run from 65 to 114, or 128 higher when the length is no multiple of 3, which brings in bytes
    // with the top bit set and never a zero byte that would cut the key short.
    for (int len = 0; len <= 40; ++len, key += static_cast<char>('A' + len * 7 % 50 + (len % 3 ? 0x80 : 0))) {
        EXPECT_EQ(CDS_Map::HashKey(Str(key.c_str())), CRC32_String(key.c_str())) << len;
    }
    const double d = 2.5;
    EXPECT_EQ(CDS_Map::HashKey(Num(d)), CRC32_Buffer(&d, 8));
    CDS_Map m;
    m.Add(Str("a"), Num(1)); m.Add(Str("b"), Num(2)); m.Add(Str("c"), Num(3));
    std::string order;
    for (const RValue* k = m.FindFirst(); k; k = m.FindNext(*k)) order += TextOf(*k);
    EXPECT_EQ(order, "bca");
    EXPECT_EQ(TextOf(*m.FindLast()), "a");
    EXPECT_EQ(m.FindPrevious(Str("b")), nullptr);
    EXPECT_EQ(m.FindNext(Str("a")), nullptr);
    // A key that is not in the map has no neighbour, so the step ends there instead of starting
    // over.
    EXPECT_EQ(m.FindNext(Str("zz")), nullptr);

    CDS_Map n;
    n.Add(Num(1), Num(0)); n.Add(Num(2), Num(0)); n.Add(Num(3), Num(0));
    std::vector<double> nums;
    for (const RValue* k = n.FindFirst(); k; k = n.FindNext(*k)) nums.push_back(k->val);
    EXPECT_EQ(nums, (std::vector<double>{2, 3, 1}));
}

TEST_F(DsClasses, MapKeysOfOneValue) {
    CDS_Map m;
    EXPECT_TRUE(m.Add(Num(1), Str("x")));
    // A real, an int32, a boolean and an int64 of value 1 are one and the same key, so these adds
    // are refused and "x" stays. The text "1" is a key of its own.
    EXPECT_FALSE(m.Add(I32(1), Str("y")));
    EXPECT_FALSE(m.Add(Bool(true), Str("y")));
    EXPECT_FALSE(m.Add(I64(1), Str("y")));
    EXPECT_TRUE(m.Add(Str("1"), Str("y")));
    EXPECT_EQ(m.Size(), 2);
    EXPECT_EQ(TextOf(m.Find(I32(1))->value), "x");
    // False means that the key was absent, not that nothing happened: the entry is created, and
    // the second call finds it.
    EXPECT_FALSE(m.Replace(Str("new"), Num(1)));
    EXPECT_TRUE(m.Replace(Str("new"), Num(2)));
    EXPECT_EQ(m.Find(Str("new"))->value.val, 2);

    CDS_Map f;
    f.Add(Num(0.3), Num(1));
    // 0.1 + 0.2 differs from 0.3 in its last bits. The two compare equal within the precision but
    // hash differently, and Find wants both to agree, so they live side by side as two keys.
    EXPECT_EQ(f.Find(Num(0.1 + 0.2)), nullptr);
    EXPECT_TRUE(f.Add(Num(0.1 + 0.2), Num(2)));
    EXPECT_EQ(f.Size(), 2);
    CDS_Map g;
    g.Add(Num(0.3), Num(1)); g.Add(Str("z"), Num(2));
    const RValue* after = g.FindNext(Num(0.1 + 0.2));  // comparison alone matches 0.3
    // The buckets decide whether 0.3 or "z" is walked first, and the first key tells which case
    // holds: either "z" follows 0.3, or 0.3 is last and has no successor.
    const RValue* first = g.FindFirst();
    if (first->kind == VALUE_REAL) {
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(TextOf(*after), "z");
    } else {
        EXPECT_EQ(after, nullptr);
    }
}

TEST_F(DsClasses, MapSetDeleteCopy) {
    CDS_Map m(16);
    RValue out;
    // The out value is the new one for a new key and the previous one for an existing key, so the
    // second Set reports 5 while it stores 6.
    m.Set(Str("k"), Num(5), &out);
    EXPECT_EQ(out.val, 5);
    m.Set(Str("k"), Num(6), &out);
    EXPECT_EQ(out.val, 5);
    EXPECT_TRUE(m.Delete(Str("k")));
    EXPECT_FALSE(m.Delete(Str("k")));
    for (int i = 0; i < 50; ++i) m.Add(Num(i), Num(i * 2));
    CDS_Map big;
    big.Add(Str("gone"), Num(0));
    // The copy goes from 16 buckets into a map made with the default count, drops what the target
    // held and must still find all 50 keys by their hash.
    big.Copy(&m);
    EXPECT_EQ(big.Size(), 50);
    EXPECT_FALSE(big.Exists(Str("gone")));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(big.Find(Num(i))->value.val, i * 2);
    // Copying a map onto itself must not empty the target first, since that would empty the source
    // too.
    big.Copy(&big);
    EXPECT_EQ(big.Size(), 50);
}

namespace {
// The map as plain buckets of entries, walked from the start for every question: what the list,
// the index and the small form must agree with.
struct BucketModel {
    struct E {
        RValue key, value;
        uint32_t hash;
    };
    std::vector<std::vector<E>> buckets;
    // The bucket count has to be a power of two, because the methods below select a bucket with
    // the mask size - 1.
    explicit BucketModel(int n) : buckets(static_cast<size_t>(n)) {}
    // The pointers lead into the bucket vectors, so an Append or Delete can leave them dangling.
    // Take a new walk after each edit.
    std::vector<E*> Walk() {
        std::vector<E*> w;
        for (auto& b : buckets)
            for (E& e : b) w.push_back(&e);
        return w;
    }
    // A match needs an equal hash and an equal comparison, which keeps 0.3 and 0.1 + 0.2 apart.
    E* Find(const RValue& k) {
        const uint32_t h = CDS_Map::HashKey(k);
        for (E& e : buckets[h & (buckets.size() - 1)])
            if (e.hash == h && RValue_Compare(&e.key, &k, DS_Precision()) == 0) return &e;
        return nullptr;
    }
    // There is no check for a duplicate here; callers ask Find first, and a new entry goes to the
    // end of its bucket.
    void Append(const RValue& k, const RValue& v) {
        const uint32_t h = CDS_Map::HashKey(k);
        buckets[h & (buckets.size() - 1)].push_back({k, v, h});
    }
    bool Delete(const RValue& k) {
        E* e = Find(k);
        if (!e) return false;
        auto& b = buckets[e->hash & (buckets.size() - 1)];
        // Erasing in place keeps the order of the entries behind, which the walk of the real map
        // has to match.
        b.erase(b.begin() + (e - b.data()));
        return true;
    }
    // Unlike Find this ignores the hash and takes the first key in the walk that compares equal,
    // so it also answers for a key that Find does not know. Both an absent key and a step over
    // either end give -1.
    int Neighbour(const RValue& k, int step) {  // index in the walk of the neighbour of the first equal key
        auto w = Walk();
        for (size_t i = 0; i < w.size(); ++i)
            if (RValue_Compare(&k, &w[i]->key, DS_Precision()) == 0) {
                // The position is made signed before the step is added, so that going back from 0
                // yields -1 and not a huge unsigned number.
                const long j = long(i) + step;
                return j < 0 || j >= long(w.size()) ? -1 : int(j);
            }
        return -1;
    }
};

// The kind is part of the text, so the real 2 and the int32 2 read differently although they are
// equal as keys. This lets a comparison of walks notice which of the two a map has stored.
std::string Describe(const RValue& v) {
    const uint32_t k = v.kind & KIND_MASK;
    if (k == VALUE_STRING) return "s:" + TextOf(v);
    if (k == VALUE_INT32) return "i:" + std::to_string(v.v32);
    return "n" + std::to_string(k) + ":" + std::to_string(v.val);
}
}  // namespace

// Random adds, sets, replaces, deletes, copies and clears on maps of 256 and 16 buckets, small and
// large (the list form and the indexed form), with keys that collide in buckets, numbers that compare
// equal across hashes (0.3 and 0.1 + 0.2, 0 and -0) and one key in several kinds: after every step the
// walk and every neighbour question agree with the plain buckets.
TEST_F(DsClasses, MapAgreesWithPlainBucketsUnderRandomEdits) {
    std::vector<RValue> keys;
    for (int i = 0; i < 60; ++i) keys.push_back(Str(("k" + std::to_string(i)).c_str()));
    for (double d : {0.0, -0.0, 1.0, 2.0, 0.3, 0.1 + 0.2, 1e-9, 7.5}) keys.push_back(Num(d));
    keys.push_back(I32(2));
    keys.push_back(Bool(true));
    keys.push_back(Str(""));
    for (int buckets : {256, 16}) {
        for (int round = 0; round < 6; ++round) {
            CDS_Map m(buckets);
            BucketModel model(buckets);
            // The seed depends on the round and the bucket count alone, so a failing step comes
            // back at the same place in the next run.
            uint32_t seed = 977u * uint32_t(round + 1) + uint32_t(buckets);
            auto next = [&](uint32_t n) {
                seed = seed * 1664525u + 1013904223u;
                // The low bits of such a generator repeat after short periods, so the lowest eight
                // are dropped before the remainder is taken.
                return (seed >> 8) % n;
            };
            const int steps = round < 3 ? 80 : 600;  // the first rounds stay near the small form's limit
            // The first 14 keys are the texts "k0" to "k13", so a map in the short rounds holds at
            // most 14 entries. The long rounds draw from all 71 keys, numbers and mixed kinds
            // included.
            const uint32_t used = round < 3 ? 14 : uint32_t(keys.size());
            for (int step = 0; step < steps; ++step) {
                const RValue& k = keys[next(used)];
                const RValue v = Num(step);
                switch (next(10)) {
                case 0: case 1: case 2: {
                    const bool had = model.Find(k) != nullptr;
                    if (!had) model.Append(k, v);
                    EXPECT_EQ(m.Add(k, v), !had);
                    break;
                }
                case 3: {
                    BucketModel::E* e = model.Find(k);
                    // Replace changes the value and leaves the stored key as it is, whereas Set in
                    // the next case also takes over the new key. With the real 2 stored, a Replace
                    // by the int32 2 keeps a real key and a Set turns it into an int32.
                    if (e) e->value = v; else model.Append(k, v);
                    EXPECT_EQ(m.Replace(k, v), e != nullptr);
                    break;
                }
                case 4: {
                    BucketModel::E* e = model.Find(k);
                    if (e) { e->key = k; e->value = v; } else model.Append(k, v);
                    m.Set(k, v, nullptr);
                    break;
                }
                case 5: case 6: EXPECT_EQ(m.Delete(k), model.Delete(k)); break;
                case 7: {
                    if (next(20) == 0) {
                        m.Clear();
                        model = BucketModel(buckets);
                    }
                    break;
                }
                case 8: {
                    if (next(10) == 0) {
                        CDS_Map copy(buckets);
                        copy.Copy(&m);
                        // The contents go out to a second map and back. The model is rebuilt by
                        // appending its walk in order, which keeps each bucket's own order, so the
                        // copied map has to do the same.
                        m.Copy(&copy);
                        BucketModel again(buckets);
                        for (auto* e : model.Walk()) again.Append(e->key, e->value);
                        model = again;
                    }
                    break;
                }
                default: break;
                }
                // Taken after the edit and used until the end of the step, during which the model
                // does not change, so its pointers stay valid.
                auto walk = model.Walk();
                // Sizes are compared with ASSERT, because positions found in the model's walk
                // index into the lists built from it further down.
                ASSERT_EQ(m.Size(), int(walk.size())) << step;
                std::vector<std::string> order, expected;
                m.ForEach([&](const DsMapEntry& e) { order.push_back(Describe(e.key)); });
                for (auto* e : walk) expected.push_back(Describe(e->key));
                ASSERT_EQ(order, expected) << buckets << " step " << step;
                // Stepping as a game does, from the key each step gave: keys that compare equal to an
                // earlier one send the step back to that one's neighbour, so the steps are bounded.
                const RValue* key = m.FindFirst();
                EXPECT_EQ(key ? Describe(*key) : "-", walk.empty() ? "-" : expected[0]);
                // At most one step more than there are entries: with equal keys the walk could
                // otherwise circle for ever.
                for (size_t i = 0; key && i <= walk.size(); ++i) {
                    const int after = model.Neighbour(*key, 1);
                    const RValue* next = m.FindNext(*key);
                    ASSERT_EQ(next ? Describe(*next) : "-", after < 0 ? "-" : expected[size_t(after)]) << buckets << " step " << step;
                    key = next;
                }
                if (!walk.empty()) {
                    EXPECT_EQ(Describe(*m.FindLast()), Describe(walk.back()->key));
                }
                // The question is drawn from the full set of keys, so in the short rounds many are
                // absent and test the answers for a missing key.
                const RValue& q = keys[next(uint32_t(keys.size()))];
                const int after = model.Neighbour(q, 1), before = model.Neighbour(q, -1);
                const RValue* n = m.FindNext(q);
                const RValue* p = m.FindPrevious(q);
                EXPECT_EQ(n ? Describe(*n) : "-", after < 0 ? "-" : Describe(walk[size_t(after)]->key)) << Describe(q);
                EXPECT_EQ(p ? Describe(*p) : "-", before < 0 ? "-" : Describe(walk[size_t(before)]->key)) << Describe(q);
                BucketModel::E* e = model.Find(q);
                const DsMapEntry* f = m.Find(q);
                // This stops the test when just one side finds the key, since the values are read
                // through both pointers next.
                ASSERT_EQ(f != nullptr, e != nullptr) << Describe(q);
                if (f) {
                    EXPECT_EQ(f->value.val, e->value.val);
                }
            }
        }
    }
}

// Keys "k0".."kN" added in order: the order of a walk is the buckets' order at every size (a large map
// spreads over every bucket and grows its index many times).
TEST_F(DsClasses, MapManyKeysWalkInBucketOrder) {
    CDS_Map m;
    // The order can be compared only while the model has as many buckets as the map gets by
    // default.
    BucketModel model(256);
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const RValue k = Str(("k" + std::to_string(i)).c_str());
        ASSERT_TRUE(m.Add(k, Num(i)));
        model.Append(k, Num(i));
    }
    auto walk = model.Walk();
    int i = 0;
    for (const RValue* key = m.FindFirst(); key; key = m.FindNext(*key), ++i) {
        ASSERT_EQ(TextOf(*key), TextOf(walk[size_t(i)]->key)) << i;
    }
    EXPECT_EQ(i, n);
    for (int j = 0; j < n; j += 7) EXPECT_EQ(m.Find(Str(("k" + std::to_string(j)).c_str()))->value.val, j);
    // The even keys go, which leaves 10000, and the loop below checks that each odd key can still
    // be found after so many removals.
    for (int j = 0; j < n; j += 2) ASSERT_TRUE(m.Delete(Str(("k" + std::to_string(j)).c_str())));
    EXPECT_EQ(m.Size(), n / 2);
    for (int j = 1; j < n; j += 2) ASSERT_NE(m.Find(Str(("k" + std::to_string(j)).c_str())), nullptr) << j;
}

TEST_F(DsClasses, GridResizeOpsAndStatistics) {
    CDS_Grid g(3, 2);
    g.SetCell(0, 0, Num(1)); g.SetCell(1, 0, Num(2)); g.SetCell(0, 1, Num(3)); g.SetCell(1, 1, Num(4));
    g.SetCell(2, 0, Num(9));
    // The width shrinks while the height grows, so cells must be kept by their coordinates and not
    // by their place in memory. Column 2 with its 9 is lost, and the new rows start as 0.
    g.Resize(2, 4);
    EXPECT_EQ(g.Cell(0, 0)->val, 1); EXPECT_EQ(g.Cell(1, 0)->val, 2);
    EXPECT_EQ(g.Cell(0, 1)->val, 3); EXPECT_EQ(g.Cell(1, 1)->val, 4);
    EXPECT_EQ(g.Cell(1, 3)->val, 0);

    CDS_Grid s(2, 2);
    s.SetCell(0, 0, Str("a"));
    // The kinds of cell and value decide the result: two texts are joined, a text cannot be
    // multiplied and stays, and adding a number to a text cell replaces the text by that number.
    DsGrid_ApplyOp(DS_GRID_ADD, s.Cell(0, 0), Str("b"));
    EXPECT_EQ(TextOf(*s.Cell(0, 0)), "ab");
    DsGrid_ApplyOp(DS_GRID_MULTIPLY, s.Cell(0, 0), Num(2));
    EXPECT_EQ(TextOf(*s.Cell(0, 0)), "ab");
    DsGrid_ApplyOp(DS_GRID_ADD, s.Cell(0, 0), Num(5));
    EXPECT_EQ(s.Cell(0, 0)->val, 5);
    DsGrid_ApplyOp(DS_GRID_MULTIPLY, s.Cell(0, 0), I32(3));
    EXPECT_EQ(s.Cell(0, 0)->val, 15);

    CDS_Grid r(6, 6);
    // Corners given in the wrong order, 5 to 2, are put in order first, so cells 2 to 5 are set.
    r.OpRegion(DS_GRID_SET, 5, 0, 2, 0, Num(1));
    EXPECT_EQ(r.Cell(1, 0)->val, 0);
    EXPECT_EQ(r.Cell(2, 0)->val, 1);
    EXPECT_EQ(r.Cell(5, 0)->val, 1);
    // The corner at -3 is clipped to 0 and not refused, so the cells from (0, 0) to (1, 1) get
    // their 10.
    r.OpRegion(DS_GRID_ADD, -3, -3, 1, 1, Num(10));
    EXPECT_EQ(r.Cell(1, 1)->val, 10);
    EXPECT_EQ(r.Cell(2, 2)->val, 0);
}

TEST_F(DsClasses, GridDisks) {
    auto covered = [](double cx, double cy, double rad) {
        CDS_Grid g(4, 4);
        g.OpDisk(DS_GRID_SET, cx, cy, rad, Num(1));
        std::string s;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (g.Cell(x, y)->val == 1) s += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        return s;
    };
    // Around 1.5, 1.5 no cell position is at distance 0, so the disk is empty, whereas a
    // whole-numbered centre would cover its own cell.
    EXPECT_EQ(covered(1.5, 1.5, 0), "");
    EXPECT_EQ(covered(1, 1, 0.5), "(1,1)");
    // Cells at exactly the radius count, which gives the centre and four neighbours; a diagonal
    // cell is about 1.41 away and stays out.
    EXPECT_EQ(covered(1, 1, 1), "(1,0)(0,1)(1,1)(2,1)(1,2)");
    EXPECT_EQ(covered(1, 1, -1), "");  // a negative radius leaves an empty square
}

TEST_F(DsClasses, GridSearchesMinMaxAndSums) {
    CDS_Grid g(2, 2);
    g.SetCell(1, 0, Num(7)); g.SetCell(0, 1, Num(7));
    RValue out;
    // The value 7 lies at (1, 0) and (0, 1). The answer x 0, y 1 shows that the search goes column
    // by column, as a search by rows would meet (1, 0) first.
    g.ValueX(&out, 0, 0, 1, 1, Num(7)); EXPECT_EQ(out.val, 0);
    g.ValueY(&out, 0, 0, 1, 1, Num(7)); EXPECT_EQ(out.val, 1);
    g.ValueExists(&out, 0, 0, 1, 1, Num(8)); EXPECT_EQ(out.val, 0);
    g.ValueDiskX(&out, 1, 0, 0.1, Num(7)); EXPECT_EQ(out.val, 1);

    CDS_Grid m(2, 1);
    RValue a = Num(3), b = Num(3);
    a.flags = 1; b.flags = 2;
    m.SetCell(0, 0, a); m.SetCell(1, 0, b);
    m.GetMax(&out, 0, 0, 1, 0);
    // Both cells hold 3, and the flags show that the first one met is kept on a tie.
    EXPECT_EQ(out.flags, 1u);
    RValue untouched = Str("keep");
    // The area lies wholly outside the grid, so there is nothing to compare: the result keeps its
    // text, and no warning is printed.
    m.GetMax(&untouched, 5, 5, 9, 9);
    EXPECT_EQ(TextOf(untouched), "keep");
    EXPECT_EQ(mainOut.text, "");

    CDS_Grid mix(2, 1);
    mix.SetCell(0, 0, Num(1)); mix.SetCell(1, 0, Str("s"));
    mix.GetMax(&out, 0, 0, 1, 0);
    EXPECT_EQ(TextOf(out), "s");
    EXPECT_NE(mainOut.text.find("Warning:: ds_grid_get_max called on grid with mix"), std::string::npos);
    mainOut.text.clear();
    mix.GetDiskMin(&out, 0, 0, 5);
    EXPECT_NE(mainOut.text.find("ds_grid_get_disk_min"), std::string::npos);

    CDS_Grid sums(2, 1);
    sums.SetCell(0, 0, Str("12")); sums.SetCell(1, 0, Num(3));
    // The region sum converts the text "12" and gives 15, while the disk sum passes over text
    // cells and gives 3.
    sums.GetSum(&out, 0, 0, 1, 0); EXPECT_EQ(out.val, 15);
    sums.GetDiskSum(&out, 0, 0, 5); EXPECT_EQ(out.val, 3);
    CDS_Grid strs(1, 1);
    strs.SetCell(0, 0, Str("x"));
    strs.GetMean(&out, 0, 0, 0, 0); EXPECT_EQ(out.val, 0);
}

TEST_F(DsClasses, GridSumOverOddCellsReportsAndGoesOn) {
    CDS_Grid g(3, 1);
    g.SetCell(0, 0, Num(2));
    g.SetCell(1, 0, Kind(VALUE_VEC3));
    g.SetCell(2, 0, Kind(VALUE_NULL));
    RValue out;
    g.GetSum(&out, 0, 0, 2, 0);
    // Neither the vector nor the null adds anything, yet the cells are visited to the end: the
    // last message is about the null in the last cell.
    EXPECT_EQ(out.val, 2);
    EXPECT_TRUE(Error_Occurred());
    EXPECT_NE(std::string(Error_LastMessage()).find("argument 1 incorrect type (null) expecting a Number (QDGR)"),
              std::string::npos);
}

TEST_F(DsClasses, GridRegionOntoItselfAndSort) {
    CDS_Grid g(4, 1);
    for (int x = 0; x < 4; ++x) g.SetCell(x, 0, Num(x + 1));
    // Source and target overlap by one column. Copying cell by cell from the left would spread the
    // first 1 over the row as 1, 1, 1, 1; the expected 1, 1, 2, 3 needs the old values to be read
    // before they are overwritten.
    g.OpGridRegion(DS_GRID_SET, &g, 0, 0, 2, 0, 1, 0);
    EXPECT_EQ(g.Cell(0, 0)->val, 1); EXPECT_EQ(g.Cell(1, 0)->val, 1);
    EXPECT_EQ(g.Cell(2, 0)->val, 2); EXPECT_EQ(g.Cell(3, 0)->val, 3);

    CDS_Grid d(3, 3), src(2, 2);
    src.Clear(Num(5));
    // Source column 0 would land at x -1 and falls away, so source cell (1, 0) goes to (0, 2), and
    // its row 1 would land below the grid.
    d.OpGridRegion(DS_GRID_ADD, &src, 0, 0, 1, 1, -1, 2);  // negative target corner clips the source
    EXPECT_EQ(d.Cell(0, 2)->val, 5);
    EXPECT_EQ(d.Cell(1, 2)->val, 0);

    CDS_Grid s(2, 4);
    const double keys[] = {3, 1, 4, 2};
    for (int y = 0; y < 4; ++y) { s.SetCell(0, y, Num(keys[y])); s.SetCell(1, y, Num(keys[y] * 10)); }
    // Whole rows move with their key: column 1 holds ten times the key, so a sort that moved
    // column 0 alone would break the pairs.
    s.Sort(0, 1);
    for (int y = 0; y < 4; ++y) { EXPECT_EQ(s.Cell(0, y)->val, y + 1); EXPECT_EQ(s.Cell(1, y)->val, (y + 1) * 10); }
    s.Sort(0, -1);
    EXPECT_EQ(s.Cell(0, 0)->val, 4);
    s.Sort(2, 1);  // column = width: nothing
    EXPECT_EQ(s.Cell(0, 0)->val, 4);
    // Unorderable cells (any answer) keep the sort in bounds.
    CDS_Grid u(1, 50);
    for (int y = 0; y < 50; ++y) u.SetCell(0, y, y % 3 ? Kind(VALUE_VEC3) : (y % 2 ? Str("s") : Num(y)));
    u.Sort(0, 1);
    int nums = 0;
    for (int y = 0; y < 50; ++y) nums += u.Cell(0, y)->kind == VALUE_REAL;
    // Of 50 rows, 17 have a number divisible by 3, and the 9 even ones among them, 0 to 48 in
    // steps of 6, hold reals. Finding 9 again shows that none was lost or doubled.
    EXPECT_EQ(nums, 9);
    CDS_Grid empty(0, 5);
    empty.Sort(0, 1);
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Height(), 5);
}

// A column of numbers and booleans sorts as a stable sort by the value comparison would: values within
// the precision of each other are ties and keep their row order, in both directions.
TEST_F(DsClasses, GridSortOfNumbersIsStableWithPrecisionTies) {
    constexpr int kRows = 1000;
    std::vector<RValue> keys;
    uint32_t seed = 99;
    for (int y = 0; y < kRows; ++y) {
        seed = seed * 1664525u + 1013904223u;
        if (y % 17 == 0) keys.push_back(Bool(seed & 1));
        else keys.push_back(Num(static_cast<double>(seed % 20) + static_cast<double>(seed >> 24) * 1e-11));
    }
    for (int direction : {1, -1}) {
        CDS_Grid g(2, kRows);
        for (int y = 0; y < kRows; ++y) {
            g.SetCell(0, y, keys[y]);
            // Column 1 records the original row, which shows where each row went even when the
            // keys are ties.
            g.SetCell(1, y, Num(y));
        }
        g.Sort(0, direction);
        std::vector<int> expected(kRows);
        for (int y = 0; y < kRows; ++y) expected[y] = y;
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            // Multiplying the comparison by the direction reverses the order but leaves a tie at
            // 0, so ties keep their row order when sorting downwards too.
            return RValue_Compare(&keys[a], &keys[b], DS_Precision()) * direction < 0;
        });
        for (int y = 0; y < kRows; ++y) {
            ASSERT_EQ(g.Cell(1, y)->val, expected[y]) << "direction " << direction << " row " << y;
            ASSERT_EQ(g.Cell(0, y)->kind, keys[expected[y]].kind);
        }
    }
}

// Slots past the count are the number 0 until used, also when the count jumps over them or a copy
// takes them; a copy onto a longer list leaves its former slots released.
TEST_F(DsClasses, ListSlotsPastTheCountAfterAddsSetAndCopy) {
    CDS_List l;
    for (int i = 0; i < 20; ++i) l.Add(Str("s"));
    ASSERT_EQ(l.Capacity(), 32);
    CDS_List c;
    for (int i = 0; i < 40; ++i) c.Add(Num(7));
    ASSERT_EQ(c.Capacity(), 48);
    c.Copy(&l);
    // The copy takes over the source's capacity as well, so the target shrinks from 48 slots to
    // 32.
    EXPECT_EQ(c.Capacity(), 32);
    // The count jumps from 20 to 32 without a reallocation, so slots 20 to 30 come into view as
    // the copy left them.
    c.Set(31, Num(1), nullptr);
    for (int i = 20; i < 31; ++i) {
        EXPECT_EQ(c.GetItem(i)->kind, VALUE_REAL) << i;
        EXPECT_EQ(c.GetItem(i)->v64, 0) << i;
    }
    // Position 40 is beyond the 32 slots, so the list has to grow, and the slots it passes over
    // past the old block are undefined and not 0.
    c.Set(40, Num(2), nullptr);
    for (int i = 32; i < 40; ++i) EXPECT_EQ(c.GetItem(i)->kind, VALUE_UNDEFINED) << i;
    l.Set(25, Num(1), nullptr);
    EXPECT_EQ(l.GetItem(24)->kind, VALUE_REAL);
    EXPECT_EQ(l.GetItem(24)->v64, 0);
    // The insert moves the 26 items up by one: the last "s" goes from 19 to 20 and the 1 from 25
    // to 26.
    l.Insert(0, Num(9));
    EXPECT_EQ(l.Size(), 27);
    EXPECT_EQ(TextOf(*l.GetItem(20)), "s");
    EXPECT_EQ(l.GetItem(26)->val, 1);
}

// Capacity slots of a queue that no item reached are the number 0 in its text and in a copy; a clear
// releases every capacity slot, so they come back undefined.
TEST_F(DsClasses, QueueCapacitySlotsNeverReached) {
    CDS_Queue q;
    for (int i = 0; i < 3; ++i) q.Enqueue(Str("x"));
    ASSERT_EQ(q.m_capacity, 16);
    char* text = q.Write();
    CDS_Queue r;
    // The text carries the capacity slots too, not just the three items, so the queue read back
    // has 16 slots again.
    ASSERT_TRUE(r.Read(text, false));
    MemoryManager_Free(text);
    ASSERT_EQ(r.m_capacity, 16);
    EXPECT_EQ(TextOf(r.m_items[2]), "x");
    for (int i = 3; i < 16; ++i) {
        EXPECT_EQ(r.m_items[i].kind, VALUE_REAL) << i;
        EXPECT_EQ(r.m_items[i].v64, 0) << i;
    }
    CDS_Queue big;
    for (int i = 0; i < 20; ++i) big.Enqueue(Num(i));
    ASSERT_EQ(big.m_capacity, 32);
    // The target had grown to 32 slots and takes the source's 16, so its own old items must not
    // show behind the three copied ones.
    big.Copy(&q);
    ASSERT_EQ(big.m_capacity, 16);
    EXPECT_EQ(TextOf(big.m_items[0]), "x");
    for (int i = 3; i < 16; ++i) EXPECT_EQ(big.m_items[i].kind, VALUE_REAL) << i;
    q.Clear();
    // The queue has 16 slots again, but those behind the new item come back undefined, where a
    // queue that was never cleared has the number 0.
    q.Enqueue(Num(5));
    ASSERT_EQ(q.m_capacity, 16);
    EXPECT_EQ(q.m_items[0].val, 5);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(q.m_items[i].kind, VALUE_UNDEFINED) << i;
}
