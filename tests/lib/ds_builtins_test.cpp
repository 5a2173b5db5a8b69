// The data-structure built-ins through their handlers: index tables, errors, nesting, setters that return
// values, grid bounds, the services of other subsystems, the CSV grid and the registration.
#include "core/function_registry.h"
#include "lib/ds_csv_sink.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "core/stream.h"

#include "lib/ds_test_util.h"

using namespace dstest;

// Runs the handlers end to end: NewList, NewMap and Exists wrap Call, which returns a handler's
// result, and the tests compare that result with the index tables, the error state and the text
// gathered in mainOut. A structure travels as a numeric index, so a typical test creates it,
// changes it and asks again by that index. Tables, error state and output are shared, so an
// expected index such as 0 for the first list needs tables that hold nothing when the test starts,
// and output checks clear the text before a message that could match an earlier one.
class DsBuiltins : public DsFixture {
protected:
    int32_t NewList() { return static_cast<int32_t>(Call(F_ds_list_create, {}).val); }
    int32_t NewMap() { return static_cast<int32_t>(Call(F_ds_map_create, {}).val); }
    // The kind picks the table that is asked, so one index can be live as a map and free as a list
    // at the same time.
    bool Exists(int32_t i, int kind) { return Call(F_ds_exists, {Num(i), Num(kind)}).val == 1.0; }
};

TEST_F(DsBuiltins, IndexTablesReuseAndNeverShrink) {
    EXPECT_EQ(NewList(), 0); EXPECT_EQ(NewList(), 1); EXPECT_EQ(NewList(), 2);
    EXPECT_EQ(NewMap(), 0);
    EXPECT_TRUE(Exists(0, ds_type_list));
    EXPECT_TRUE(Exists(0, ds_type_map));
    // Index 0 is live both as a list and as a map here, yet kinds 0 and 7 answer false instead of
    // falling back to one of those tables.
    EXPECT_FALSE(Exists(0, 0));
    EXPECT_FALSE(Exists(0, 7));
    Call(F_ds_list_destroy, {Num(1)});
    EXPECT_EQ(NewList(), 1);
    Call(F_ds_list_destroy, {Num(2)});
    EXPECT_FALSE(Exists(2, ds_type_list));
    // The count is a high-water mark, not the number of live lists: 0 and 1 are alive, 2 was just
    // destroyed, and it stays 3. That is what separates a free slot from an index not handed out
    // yet.
    EXPECT_EQ(DS_ListTable().count, 3);
    // Destroying a free slot below count: silent for lists and maps, an error for the others.
    Call(F_ds_list_destroy, {Num(2)});
    EXPECT_FALSE(ReportedBadIndex());
    // Index 3 equals the count, so it lies outside the range in use and is reported, unlike the
    // free slot 2 before it.
    Call(F_ds_list_destroy, {Num(3)});
    EXPECT_TRUE(ReportedBadIndex());
    // A slot freed below the one handed out last is the next one handed out, then the higher one.
    EXPECT_EQ(NewList(), 2);
    Call(F_ds_list_destroy, {Num(2)});
    Call(F_ds_list_destroy, {Num(0)});
    EXPECT_EQ(NewList(), 0);
    EXPECT_EQ(NewList(), 2);
    // With 0, 1 and 2 live again there is no gap left to reuse, so the new list takes index 3 and
    // the count moves up.
    EXPECT_EQ(NewList(), 3);
    const RValue s = Call(F_ds_stack_create, {});
    Call(F_ds_stack_destroy, {s});
    Call(F_ds_stack_destroy, {s});
    EXPECT_TRUE(ReportedBadIndex());
    // The 17th structure grows the table from 16 to 32 slots.
    for (int i = 0; i < 17; ++i) Call(F_ds_queue_create, {});
    EXPECT_EQ(DS_QueueTable().capacity, 32);
}

TEST_F(DsBuiltins, ListHandlers) {
    const int32_t l = NewList();
    // An add without values reports a bad index although the list exists. A stack push does the
    // same, but a queue enqueue accepts it silently.
    Call(F_ds_list_add, {Num(l)});
    EXPECT_TRUE(ReportedBadIndex());
    Call(F_ds_list_add, {Num(l), Num(1), Num(2), Num(3)});
    EXPECT_EQ(Call(F_ds_list_size, {Num(l)}).val, 3);
    // Position 5 lies past the three items. The reader answers undefined and reports nothing,
    // since the bad-index error concerns the list's index and not a position in it.
    EXPECT_EQ(Call(F_ds_list_find_value, {Num(l), Num(5)}).kind, VALUE_UNDEFINED);
    EXPECT_FALSE(ReportedBadIndex());
    // Marking past the end gives undefined, while a mark that lands on an item gives a real, so
    // the kind of the result tells the two apart.
    EXPECT_EQ(Call(F_ds_list_mark_as_list, {Num(l), Num(10)}).kind, VALUE_UNDEFINED);

    const int32_t e = NewList();
    // Setting position 5 of an empty list pads positions 0 to 4 and brings the size to 6. The post
    // form returns what the slot held before, here the real 0.
    const RValue post = Call(F_ds_list_set_post, {Num(e), Num(5), Str("v")});
    EXPECT_EQ(post.kind, VALUE_REAL);
    EXPECT_EQ(post.val, 0);
    EXPECT_EQ(Call(F_ds_list_size, {Num(e)}).val, 6);
    // The pre form returns the value passed in, even for position -1, where no slot could supply
    // it.
    EXPECT_EQ(TextOf(Call(F_ds_list_set_pre, {Num(e), Num(-1), Str("w")})), "w");

    Call(F_ds_list_destroy, {Num(e)});
    // The handler is called directly with a result that already holds a text, which makes it
    // visible that a bad index returns before the result is written.
    RValue untouched = Str("keep");
    std::vector<RValue> args{Num(e), Num(0)};
    F_ds_list_find_value(untouched, nullptr, nullptr, 2, args.data());
    EXPECT_TRUE(ReportedBadIndex());
    EXPECT_EQ(TextOf(untouched), "keep");

    // Readers with a non-text argument do nothing more.
    const std::string text = TextOf(Call(F_ds_list_write, {Num(l)}));
    EXPECT_EQ(text.substr(0, 8), "2E010000");
    Error_SetCaptureMode(true);  // the getter's refusal is fatal: record it instead of ending the test
    // Clearing the flag first means that finding it set afterwards can be put down to this read.
    Error_SetFlag(false);
    Call(F_ds_list_read, {Num(l), Undef()});
    Error_SetCaptureMode(false);
    EXPECT_TRUE(Error_Flag());
    // The refused read leaves the three items in place, so the argument has to be checked before
    // the list's contents are replaced.
    EXPECT_EQ(Call(F_ds_list_size, {Num(l)}).val, 3);
}

TEST_F(DsBuiltins, NestingMarksAndDestruction) {
    const int32_t l = NewList();
    const int32_t m = NewMap();
    // The map goes in as its plain index. The mark set next is what ties its life to the list; an
    // unmarked number would leave the map alive when the list is destroyed.
    Call(F_ds_list_add, {Num(l), Num(m)});
    const RValue r = Call(F_ds_list_mark_as_map, {Num(l), Num(0)});
    EXPECT_EQ(r.kind, VALUE_REAL);
    EXPECT_EQ(Call(F_ds_list_find_value, {Num(l), Num(0)}).kind, VALUE_REAL);  // marks never reach scripts
    Call(F_ds_list_destroy, {Num(l)});
    EXPECT_FALSE(Exists(m, ds_type_map));

    // A marked item naming nothing is just released.
    const int32_t l2 = NewList();
    Call(F_ds_list_add, {Num(l2), Num(40)});
    Call(F_ds_list_mark_as_list, {Num(l2), Num(0)});
    Call(F_ds_list_clear, {Num(l2)});
    EXPECT_EQ(Call(F_ds_list_size, {Num(l2)}).val, 0);

    const int32_t map = NewMap();
    const int32_t nested = NewList();
    EXPECT_EQ(Call(F_ds_map_add_list, {Num(map), Str("k"), Num(nested)}).val, 1.0);
    EXPECT_EQ(Call(F_ds_map_add_list, {Num(map), Str("k"), Num(nested)}).val, 0.0);
    // The key "j" is new, so the refusal comes from the value: the index that was accepted as a
    // real is not accepted as an int32.
    Call(F_ds_map_add_list, {Num(map), Str("j"), I32(nested)});
    EXPECT_STREQ(Error_LastMessage(), "Invalid list index for value");
    // Replacing a value with the map itself is refused, whereas adding a map to itself is allowed,
    // as the cycle test relies on.
    Call(F_ds_map_replace_map, {Num(map), Str("x"), Num(map)});
    EXPECT_STREQ(Error_LastMessage(), "Unable to use same map for replace");
    // Replacing the nested value first leaves the list alive.
    Call(F_ds_map_replace, {Num(map), Str("k"), Num(0)});
    Call(F_ds_map_clear, {Num(map)});
    EXPECT_TRUE(Exists(nested, ds_type_list));
    // The clear above freed the key. This time the entry still carries its mark when the map is
    // cleared, so the list goes with it.
    Call(F_ds_map_add_list, {Num(map), Str("k"), Num(nested)});
    Call(F_ds_map_clear, {Num(map)});
    EXPECT_FALSE(Exists(nested, ds_type_list));
    EXPECT_TRUE(Exists(map, ds_type_map));
}

TEST_F(DsBuiltins, CyclesAreClearedAndDestroyedOnce) {
    // A map holding itself.
    const int32_t self = NewMap();
    EXPECT_EQ(Call(F_ds_map_add_map, {Num(self), Str("me"), Num(self)}).val, 1.0);
    // The clear meets its own map among the nested values. That map must stay alive and end up
    // empty, because a clear removes contents and not the structure it was called on.
    Call(F_ds_map_clear, {Num(self)});
    EXPECT_TRUE(Exists(self, ds_type_map));
    EXPECT_EQ(Call(F_ds_map_size, {Num(self)}).val, 0);
    Call(F_ds_map_add_map, {Num(self), Str("me"), Num(self)});
    Call(F_ds_map_destroy, {Num(self)});
    EXPECT_FALSE(Exists(self, ds_type_map));

    // map -> list -> map.
    const int32_t a = NewMap();
    const int32_t b = NewList();
    Call(F_ds_map_add_list, {Num(a), Str("b"), Num(b)});
    Call(F_ds_list_add, {Num(b), Num(a)});
    Call(F_ds_list_mark_as_map, {Num(b), Num(0)});
    // Clearing a destroys b, whose marked item leads back to a. The way back must not destroy a,
    // so a is still there afterwards while b is gone.
    Call(F_ds_map_clear, {Num(a)});
    EXPECT_TRUE(Exists(a, ds_type_map));
    EXPECT_FALSE(Exists(b, ds_type_list));
    const int32_t b2 = NewList();
    Call(F_ds_map_add_list, {Num(a), Str("b"), Num(b2)});
    Call(F_ds_list_add, {Num(b2), Num(a)});
    Call(F_ds_list_mark_as_map, {Num(b2), Num(0)});
    // The same cycle entered by a destroy of the list: b2 takes a with it, and a's entry names b2
    // again, which is already being destroyed and must not be released twice.
    Call(F_ds_list_destroy, {Num(b2)});
    EXPECT_FALSE(Exists(a, ds_type_map));

    // A long chain of nested lists goes without deep recursion.
    const int32_t head = NewList();
    int32_t prev = head;
    // Each pass hangs a new list into the previous one. At the end prev is the 20000th nested
    // list, so its absence after the destroy shows that the chain was followed to its end.
    for (int i = 0; i < 20000; ++i) {
        const int32_t next = NewList();
        Call(F_ds_list_add, {Num(prev), Num(next)});
        Call(F_ds_list_mark_as_list, {Num(prev), Num(0)});
        prev = next;
    }
    Call(F_ds_list_destroy, {Num(head)});
    EXPECT_FALSE(Exists(prev, ds_type_list));
}

TEST_F(DsBuiltins, MapHandlers) {
    const int32_t m = NewMap();
    // Replace also adds: the result 0 says that the key was absent and has been created, 1 that an
    // existing value was overwritten.
    EXPECT_EQ(Call(F_ds_map_replace, {Num(m), Str("k"), Num(1)}).val, 0.0);
    EXPECT_EQ(Call(F_ds_map_replace, {Num(m), Str("k"), Num(2)}).val, 1.0);
    EXPECT_EQ(Call(F_ds_map_find_value, {Num(m), Str("k")}).val, 2);
    EXPECT_EQ(Call(F_ds_map_set_post, {Num(m), Str("n"), Num(5)}).val, 5);
    // On an existing key the post form returns the old value, 5, while 6 is stored. On the new key
    // just before, there was no old value and the new one came back.
    EXPECT_EQ(Call(F_ds_map_set_post, {Num(m), Str("n"), Num(6)}).val, 5);
    // Even without a map 99 to write to, the pre form still returns the assigned value, and the
    // bad index is reported beside it.
    EXPECT_EQ(Call(F_ds_map_set_pre, {Num(99), Str("n"), Num(7)}).val, 7);
    EXPECT_TRUE(ReportedBadIndex());
    const int32_t e = NewMap();
    EXPECT_EQ(Call(F_ds_map_find_first, {Num(e)}).kind, VALUE_UNDEFINED);
    const RValue last = Call(F_ds_map_find_last, {Num(m)});
    EXPECT_EQ(Call(F_ds_map_find_next, {Num(m), last}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_ds_map_exists, {Num(m), Str("zz")}).val, 0.0);
    Call(F_ds_map_delete, {Num(m), Str("k")});
    EXPECT_EQ(Call(F_ds_map_size, {Num(m)}).val, 1);
    const int32_t sized = static_cast<int32_t>(Call(F_ds_map_create, {Num(16)}).val);
    EXPECT_EQ(DS_MapTable().Get(sized)->BucketCount(), 16);
    EXPECT_EQ(DS_MapTable().Get(static_cast<int32_t>(Call(F_ds_map_create, {Num(0)}).val))->BucketCount(), 256);

    DsMapPair pairs[] = {{"status", 200, nullptr}, {"status", 0, "ok"}};
    // Both pairs use one key and the first wins: the map has one entry, 200, and the text of the
    // second pair is dropped.
    const int32_t async = DsMap_CreateFromPairs(2, pairs);
    EXPECT_EQ(Call(F_ds_map_size, {Num(async)}).val, 1);
    EXPECT_EQ(Call(F_ds_map_find_value, {Num(async), Str("status")}).val, 200);
}

TEST_F(DsBuiltins, StackQueuePriorityHandlers) {
    const RValue s = Call(F_ds_stack_create, {});
    Call(F_ds_stack_push, {s});
    EXPECT_TRUE(ReportedBadIndex());
    Call(F_ds_stack_push, {s, Num(1), Num(2), Num(3)});
    EXPECT_EQ(Call(F_ds_stack_pop, {s}).val, 3);
    const RValue s2 = Call(F_ds_stack_create, {});
    EXPECT_EQ(Call(F_ds_stack_top, {s2}).kind, VALUE_UNDEFINED);

    const RValue q = Call(F_ds_queue_create, {});
    Call(F_ds_queue_enqueue, {q});
    EXPECT_FALSE(Error_Occurred());
    Call(F_ds_queue_enqueue, {q, Num(1), Num(2)});
    EXPECT_EQ(Call(F_ds_queue_head, {q}).val, 1);
    EXPECT_EQ(Call(F_ds_queue_tail, {q}).val, 2);
    EXPECT_EQ(DsQueue_Size(static_cast<int32_t>(q.val)), 2);
    RValue out;
    // Dequeue takes the oldest item, 1, and leaves 2 as the single item that the failed copy and
    // the write further down work with.
    DsQueue_Dequeue(static_cast<int32_t>(q.val), &out);
    EXPECT_EQ(out.val, 1);
    RValue before = Str("keep");
    std::vector<RValue> copyArgs{q, Num(99)};
    // The source queue 99 does not exist, so the copy must stop before it empties its target,
    // whose one item is still counted below.
    F_ds_queue_copy(before, nullptr, nullptr, 2, copyArgs.data());
    EXPECT_TRUE(ReportedBadIndex());
    EXPECT_EQ(Call(F_ds_queue_size, {q}).val, 1);

    const RValue p = Call(F_ds_priority_create, {});
    // On an empty priority queue the delete form returns the real 0, while the two find forms
    // return undefined.
    EXPECT_EQ(Call(F_ds_priority_delete_max, {p}).val, 0.0);
    EXPECT_EQ(Call(F_ds_priority_find_max, {p}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_ds_priority_find_priority, {p, Num(1)}).kind, VALUE_UNDEFINED);

    // The priority reader's flag is a truth value: 0.7 asks for the oldest layout (values come back as texts).
    CStream rec;
    rec.WriteInteger(502); rec.WriteInteger(1);
    rec.WriteInteger(0); rec.WriteReal(2); rec.WriteString("2");
    rec.WriteInteger(0); rec.WriteReal(1); rec.WriteString("one");
    char* hex = nullptr;
    rec.WriteHexString(&hex);
    // The text is copied into a string before the buffer that WriteHexString allocated is freed;
    // reading hex after the free would be invalid.
    const std::string legacy = hex;
    MemoryManager_Free(hex);
    Call(F_ds_priority_read, {p, Str(legacy.c_str()), Num(0.7)});
    EXPECT_EQ(TextOf(Call(F_ds_priority_find_max, {p})), "one");
    // The queue reader's flag is an integer: 0.7 truncates to 0, so a current text reads as such.
    const RValue qtext = Call(F_ds_queue_write, {q});
    const RValue q3 = Call(F_ds_queue_create, {});
    Call(F_ds_queue_read, {q3, qtext, Num(0.7)});
    // The kind is the real check: the oldest layout would have brought the 2 back as a text.
    EXPECT_EQ(Call(F_ds_queue_head, {q3}).kind, VALUE_REAL);
    EXPECT_EQ(Call(F_ds_queue_head, {q3}).val, 2);
}

TEST_F(DsBuiltins, GridHandlersAndDirectCells) {
    const RValue g = Call(F_ds_grid_create, {Num(5), Num(5)});
    EXPECT_EQ(Call(F_ds_grid_get, {g, Num(-1), Num(0)}).kind, VALUE_UNDEFINED);
    EXPECT_NE(mainOut.text.find("Grid 0, index out of bounds reading [-1,0] - size is [5,5]"), std::string::npos);
    // Valid columns of a grid of width 5 are 0 to 4, so 5 is the first one outside.
    Call(F_ds_grid_set, {g, Num(5), Num(0), Num(1)});
    EXPECT_NE(mainOut.text.find("index out of bounds writing [5,0]"), std::string::npos);
    Call(F_ds_grid_set, {g, Num(1), Num(1), Num(3)});
    EXPECT_EQ(Call(F_ds_grid_set_post, {g, Num(1), Num(1), Num(7)}).val, 3);
    EXPECT_EQ(Call(F_ds_grid_set_pre, {g, Num(1), Num(1), Num(8)}).val, 8);
    EXPECT_EQ(Call(F_ds_grid_width, {Num(99)}).val, 0.0);
    EXPECT_TRUE(ReportedBadIndex());
    // Earlier writes left an out-of-bounds message in the output; without clearing it, a search
    // could match old text.
    mainOut.text.clear();
    Call(F_ds_grid_add, {g, Num(9), Num(9), Num(1)});
    EXPECT_NE(mainOut.text.find("index out of bounds writing [9,9]"), std::string::npos);

    // Direct cell access of compiled code.
    mainOut.text.clear();
    // A bad cell of an existing grid is reported, and the pointer returned is that of cell (0, 0),
    // so the caller can still read through it.
    RValue* c = DsGrid_GetDirect(static_cast<int32_t>(g.val), -1, 0);
    EXPECT_EQ(c, DS_GridTable().Get(0)->Cell(0, 0));
    EXPECT_NE(mainOut.text.find("reading [-1,0]"), std::string::npos);
    RValue v = Num(4);
    DsGrid_SetDirect(static_cast<int32_t>(g.val), 5, 5, &v);
    EXPECT_NE(mainOut.text.find("writing [5,5]"), std::string::npos);
    // For a grid that does not exist the pointer is not null either, but leads to an undefined
    // value.
    EXPECT_EQ(DsGrid_GetDirect(42, 0, 0)->kind, VALUE_UNDEFINED);
    EXPECT_TRUE(ReportedBadIndex());

    // The sum over a grid keeps the run going whatever the cells hold.
    const RValue src = Call(F_ds_grid_create, {Num(2), Num(2)});
    Call(F_ds_grid_destroy, {src});
    Call(F_ds_grid_set_grid_region, {g, src, Num(0), Num(0), Num(1), Num(1), Num(0), Num(0)});
    EXPECT_TRUE(ReportedBadIndex());
    Call(F_ds_grid_clear, {g, Num(2)});
    // The region covers all 25 cells holding 2, hence 50. The disk of radius 1 covers five of
    // them, and 10 / 5 gives the mean 2.
    EXPECT_EQ(Call(F_ds_grid_get_sum, {g, Num(0), Num(0), Num(4), Num(4)}).val, 50);
    EXPECT_EQ(Call(F_ds_grid_get_disk_mean, {g, Num(2), Num(2), Num(1)}).val, 2);
}

// The region, disk and grid-region operations and the area queries each read their area, value and
// source from their own arguments.
TEST_F(DsBuiltins, GridAreaHandlersReadTheirArguments) {
    const RValue g = Call(F_ds_grid_create, {Num(5), Num(5)});
    const RValue src = Call(F_ds_grid_create, {Num(2), Num(2)});
    Call(F_ds_grid_clear, {src, Num(4)});
    Call(F_ds_grid_set_region, {g, Num(1), Num(1), Num(2), Num(2), Num(5)});
    // The two regions overlap in cell (2, 2), which becomes 5 + 1 = 6; the other three cells of
    // this one go from 0 to 1.
    Call(F_ds_grid_add_region, {g, Num(2), Num(2), Num(3), Num(3), Num(1)});
    Call(F_ds_grid_set_disk, {g, Num(4), Num(0), Num(0.5), Num(9)});
    // A radius of 0.5 around a whole position covers that cell alone, so 5 at (1, 1) becomes 15
    // and its neighbours keep their values.
    Call(F_ds_grid_multiply_disk, {g, Num(1), Num(1), Num(0.5), Num(3)});
    Call(F_ds_grid_add_disk, {g, Num(0), Num(4), Num(0.5), Num(7)});
    // Two source cells land on (3, 4) and (4, 4). The order of these calls matters: the
    // multiplication further down needs the 9 set at (4, 0) to reach 36.
    Call(F_ds_grid_set_grid_region, {g, src, Num(0), Num(0), Num(1), Num(0), Num(3), Num(4)});
    Call(F_ds_grid_add_grid_region, {g, src, Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
    Call(F_ds_grid_multiply_grid_region, {g, src, Num(1), Num(1), Num(1), Num(1), Num(4), Num(0)});
    // Column by column: x 0 holds 4 at y 0 and 7 at y 4; x 1 holds 15 and 5; x 2 holds 5, 6 and 1; x 3
    // holds 1, 1 and 4; x 4 holds 36 at y 0 and 4 at y 4.
    struct Case {
        const char* what;
        BuiltinHandler handler;
        std::vector<RValue> area;  // after the grid
        double expected;
    };
    // The areas are picked so that a misread argument changes the answer: 36 lies at (4, 0), so it
    // is found up to x 4 but not up to x 3. The disk sum is 5 + 5 + 6 + 1 + 1 = 18, and its mean
    // 18 / 5 = 3.6.
    const Case cases[] = {
        {"sum", F_ds_grid_get_sum, {Num(0), Num(0), Num(4), Num(4)}, 89},
        {"max", F_ds_grid_get_max, {Num(1), Num(1), Num(2), Num(2)}, 15},
        {"min", F_ds_grid_get_min, {Num(1), Num(1), Num(3), Num(3)}, 0},
        {"mean", F_ds_grid_get_mean, {Num(1), Num(1), Num(2), Num(2)}, 7.75},
        {"disk sum", F_ds_grid_get_disk_sum, {Num(2), Num(2), Num(1)}, 18},
        {"disk max", F_ds_grid_get_disk_max, {Num(2), Num(2), Num(1)}, 6},
        {"disk min", F_ds_grid_get_disk_min, {Num(2), Num(2), Num(1)}, 1},
        {"disk mean", F_ds_grid_get_disk_mean, {Num(2), Num(2), Num(1)}, 3.6},
        {"exists", F_ds_grid_value_exists, {Num(0), Num(0), Num(4), Num(4), Num(36)}, 1},
        {"exists outside the area", F_ds_grid_value_exists, {Num(0), Num(0), Num(3), Num(4), Num(36)}, 0},
        {"x", F_ds_grid_value_x, {Num(0), Num(0), Num(4), Num(4), Num(36)}, 4},
        {"y", F_ds_grid_value_y, {Num(0), Num(0), Num(4), Num(4), Num(7)}, 4},
        {"disk exists", F_ds_grid_value_disk_exists, {Num(4), Num(4), Num(0.5), Num(4)}, 1},
        {"disk x", F_ds_grid_value_disk_x, {Num(4), Num(4), Num(1), Num(4)}, 3},
        {"disk y", F_ds_grid_value_disk_y, {Num(0), Num(4), Num(0.5), Num(7)}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RValue> args{g};
        args.insert(args.end(), c.area.begin(), c.area.end());
        EXPECT_DOUBLE_EQ(Call(c.handler, args).val, c.expected);
    }
}

TEST_F(DsBuiltins, ServicesForOtherSubsystems) {
    const int32_t l = DsList_Create();
    // The value needs more than 32 bits, and it takes position 0, so the map added next is found
    // at position 1.
    DsList_AddInt64(l, 1ll << 40);
    const int32_t m = NewMap();
    DsList_AddMap(l, m);
    ASSERT_EQ(DS_ListTable().Get(l)->Size(), 2);
    EXPECT_EQ(DS_ListTable().Get(l)->GetItem(1)->kind, VALUE_REAL | KIND_MARK_MAP);
    EXPECT_EQ(DsList_Lookup(-1), nullptr);
    EXPECT_TRUE(ReportedBadIndex());

    DsMap_AddReal(m, "r", 1.5);
    DsMap_AddInt(m, "i", 3);
    DsMap_AddInt64(m, "i64", 7);
    DsMap_AddString(m, "s", "text");
    const int32_t nested = DsList_Create();
    DsMap_AddList(m, "list", nested);
    // The key is already taken, so this second add changes nothing and the map keeps five entries:
    // r, i, i64, s and list.
    DsMap_AddList(m, "list", nested);
    EXPECT_EQ(DS_MapTable().Get(m)->Size(), 5);
    DsMap_AddString(77, "s", "x");
    EXPECT_TRUE(ReportedBadIndex());
    const int32_t locked = static_cast<int32_t>(DsMap_CreateLocked());
    EXPECT_TRUE(DsMap_AddStringLocked(locked, "a", "b"));
    EXPECT_FALSE(DsMap_AddStringLocked(locked, "a", "c"));
    EXPECT_TRUE(DsMap_AddRealLocked(locked, "n", 2));
    EXPECT_FALSE(DsMap_AddRealLocked(999, "n", 2));
    EXPECT_TRUE(DsMap_AddRealDirect(locked, "d", 3));
    EXPECT_FALSE(DsMap_AddRealDirect(999, "d", 3));
    // The destruction runs down two levels: the list's marked item takes the map, and the map's
    // entry takes the nested list.
    DsList_Clear(l);  // destroys the map marked in it
    EXPECT_FALSE(Exists(m, ds_type_map));
    EXPECT_FALSE(Exists(nested, ds_type_list));

    DS_FreeAll();
    EXPECT_FALSE(Exists(locked, ds_type_map));
    EXPECT_FALSE(Exists(l, ds_type_list));
}

TEST_F(DsBuiltins, CsvFillsARealGrid) {
    const std::string path = std::string(QD_BINARY_DIR) + "/ds_csv_test.csv";
    // Binary mode writes the line ends as they stand on every platform, so the parser sees the
    // same bytes everywhere.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("a,b,c\n1,\"x,y\",3\n", f);
    std::fclose(f);
    const int grid = DsGrid_LoadCSV(path.c_str());
    // The file is removed before the assertions, because a failing ASSERT leaves the test at once
    // and would leave it on disk.
    std::remove(path.c_str());
    ASSERT_GE(grid, 0);
    CDS_Grid* g = DS_GridTable().Get(grid);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Width(), 3);
    // The line end after the second row does not open a third one, and the quoted comma does not
    // open a fourth column.
    EXPECT_EQ(g->Height(), 2);
    EXPECT_EQ(TextOf(*g->Cell(1, 1)), "x,y");
    EXPECT_EQ(TextOf(*g->Cell(2, 0)), "c");
}

TEST_F(DsBuiltins, RegistrationAndGridHandlerSwitch) {
    // The registry is emptied first, since the ids checked below, 0 to 129, count from its start.
    Function_FreeAll();
    // The four secure map rows are io's; stand-ins show where the family puts them.
    const BuiltinRow secure[] = {{"s0", F_ds_exists, 2}, {"s1", F_ds_exists, 1}, {"s2", F_ds_exists, 2},
                                 {"s3", F_ds_exists, 1}};
    DSFunctions_Register(secure);
    EXPECT_EQ(Function_Count(), 130);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("ds_set_precision", &id));
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(Function_Find("ds_grid_read", &id));
    EXPECT_EQ(id, 129);
    int32_t read = -1, first = -1, after = -1;
    ASSERT_TRUE(Function_Find("ds_map_read", &read));
    ASSERT_TRUE(Function_Find("s0", &first));
    ASSERT_TRUE(Function_Find("ds_priority_create", &after));
    EXPECT_EQ(first, read + 1);
    EXPECT_EQ(after, read + 5);
    BuiltinHandler h = nullptr;
    ASSERT_TRUE(Function_Find("ds_grid_get", &id));
    Function_Get(id, nullptr, &h, nullptr, nullptr);
    EXPECT_EQ(h, &F_ds_grid_get);
    // The switch exchanges the handler in the registered row. The id found earlier stays valid,
    // and asking for it again gives the unchecked handler.
    DS_SelectGridHandlers(false);
    Function_Get(id, nullptr, &h, nullptr, nullptr);
    EXPECT_EQ(h, &F_ds_grid_get_unchecked);
    EXPECT_FALSE(DS_ChecksEnabled());
    // Without checks a good cell is read directly; a bad one still takes the checking path.
    const RValue g = Call(F_ds_grid_create, {Num(2), Num(2)});
    mainOut.text.clear();
    EXPECT_EQ(Call(h, {g, Num(3), Num(0)}).kind, VALUE_UNDEFINED);
    EXPECT_NE(mainOut.text.find("reading [3,0]"), std::string::npos);
    // The choice of handlers and the checks outlive this grid, so they are switched back on before
    // the test ends.
    DS_SelectGridHandlers(true);
    Function_Get(id, nullptr, &h, nullptr, nullptr);
    EXPECT_EQ(h, &F_ds_grid_get);
    Function_FreeAll();
}
