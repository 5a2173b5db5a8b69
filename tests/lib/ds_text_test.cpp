// The text form: golden texts, round trips of every structure, older layouts, and hostile texts.
#include "lib/ds_text.h"

#include <random>

#include "core/ref_array.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "core/stream.h"

#include "lib/ds_test_util.h"

using namespace dstest;

namespace {
// Takes ownership of a text the library allocated: the characters are copied first and the buffer
// is then released through the memory manager. A null text gives an empty string.
std::string Take(char* text) {
    std::string s = text ? text : "";
    MemoryManager_Free(text);
    return s;
}
// Hex text of a record built with the stream's own writers.
template <typename F>
std::string Hex(F build) {
    // The expected text goes through the same hex writer as the real one, so these comparisons pin
    // the order and width of the fields. The byte order is pinned by the literal texts in
    // GoldenTexts.
    CStream s;
    build(s);
    char* t = nullptr;
    s.WriteHexString(&t);
    return Take(t);
}
}  // namespace

class DsText : public DsFixture {};

TEST_F(DsText, GoldenTexts) {
    CDS_List l;
    l.Add(Num(1));
    // Each integer is four bytes, lowest byte first. 2E010000 is tag 302 (0x12E), 01000000 the
    // count, 00000000 the kind of a real, and 000000000000F03F the eight bytes of the double 1.0.
    EXPECT_EQ(Take(l.Write()), "2E0100000100000000000000000000000000F03F");
    CDS_Map m;
    // An empty map is just its tag 402 (0x192) and a count of zero.
    EXPECT_EQ(Take(m.Write()), "9201000000000000");
    CDS_List mixed;
    mixed.Add(Str("abc")); mixed.Add(I32(7)); mixed.Add(Undef());
    // A string record is kind 1, its length and its bytes with no terminator. In the int32 record
    // the first 7 is the kind and the second the value. Undefined is kind 5 with no payload.
    EXPECT_EQ(Take(mixed.Write()), Hex([](CStream& s) {
                  s.WriteInteger(302); s.WriteInteger(3);
                  s.WriteInteger(1); s.WriteInteger(3); s.Write("abc", 3);
                  s.WriteInteger(7); s.WriteInteger(7);
                  s.WriteInteger(5);
              }));
    CDS_List back;
    // The string returned by Take lives until the end of the full expression, so the pointer from
    // c_str() stays valid while Read runs.
    ASSERT_TRUE(back.Read(Take(mixed.Write()).c_str(), false));
    ASSERT_EQ(back.Size(), 3);
    EXPECT_EQ(TextOf(*back.GetItem(0)), "abc");
    EXPECT_EQ(back.GetItem(1)->kind, VALUE_INT32);
    EXPECT_EQ(back.GetItem(1)->v32, 7);
    EXPECT_EQ(back.GetItem(2)->kind, VALUE_UNDEFINED);
}

TEST_F(DsText, GridWritesColumnByColumn) {
    CDS_Grid g(2, 3);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y) g.SetCell(x, y, Num(x * 10 + y));
    // After the tag come width 2 and height 3, then column x = 0 as 0, 1, 2 and column x = 1 as
    // 10, 11, 12. Writing row by row would give 0, 10, 1 and so on.
    EXPECT_EQ(Take(g.Write()), Hex([](CStream& s) {
                  s.WriteInteger(602); s.WriteInteger(2); s.WriteInteger(3);
                  for (int v : {0, 1, 2, 10, 11, 12}) { s.WriteInteger(0); s.WriteReal(v); }
              }));
    // The target starts as 1 by 1, so Read has to take its size from the text.
    CDS_Grid r(1, 1);
    ASSERT_TRUE(r.Read(Take(g.Write()).c_str(), false));
    ASSERT_EQ(r.Width(), 2);
    ASSERT_EQ(r.Height(), 3);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y) EXPECT_EQ(r.Cell(x, y)->val, x * 10 + y);
}

TEST_F(DsText, RoundTripsOfEveryStructure) {
    CDS_Queue q;
    for (int i = 0; i < 5; ++i) q.Enqueue(Num(i));
    q.Dequeue(); q.Dequeue();
    CDS_Queue q2;
    ASSERT_TRUE(q2.Read(Take(q.Write()).c_str(), false));
    // Five items went in and two came out, which leaves the head at 2 and the end at 5. The
    // positions are restored as they were and not shifted down to zero.
    EXPECT_EQ(q2.m_head, 2); EXPECT_EQ(q2.m_end, 5); EXPECT_EQ(q2.m_capacity, 16);
    EXPECT_EQ(q2.m_items[0].val, 0);  // dequeued slots come back too
    EXPECT_EQ(q2.Dequeue()->val, 2);

    CDS_Stack s;
    s.Push(Num(1)); s.Push(Str("two")); s.Push(I64(3));
    CDS_Stack s2;
    // The item pushed last must still be popped first, so the int64 3 comes before "two".
    ASSERT_TRUE(s2.Read(Take(s.Write()).c_str(), false));
    EXPECT_EQ(s2.Pop()->v64, 3);
    EXPECT_EQ(TextOf(*s2.Pop()), "two");

    CDS_Priority p;
    p.Add(Str("a"), Num(5)); p.Add(Bool(true), Num(1));
    CDS_Priority p2;
    ASSERT_TRUE(p2.Read(Take(p.Write()).c_str(), false));
    EXPECT_EQ(TextOf(*p2.FindMax()), "a");
    EXPECT_EQ(p2.FindMin()->kind, VALUE_BOOL);

    CDS_Map m;
    m.Add(Str("a"), Num(1)); m.Add(Num(2), Str("two")); m.Add(Str("c"), I32(3));
    CDS_Map m2;
    // A key that is not in the text shows that a successful Read replaces the old entries instead
    // of merging into them.
    m2.Add(Str("old"), Num(0));
    ASSERT_TRUE(m2.Read(Take(m.Write()).c_str(), false));
    EXPECT_EQ(m2.Size(), 3);
    EXPECT_FALSE(m2.Exists(Str("old")));
    EXPECT_EQ(TextOf(m2.Find(Num(2))->value), "two");
    CDS_Map empty;
    ASSERT_TRUE(m2.Read(Take(empty.Write()).c_str(), false));
    EXPECT_EQ(m2.Size(), 0);

    // Arrays of uneven rows, nested in arrays.
    RValue arr;
    *Array_GetWritableElement(&arr, 0) = Num(1);
    *Array_GetWritableElement(&arr, 32000 + 2) = Str("x");
    RValue inner;
    *Array_GetWritableElement(&inner, 1) = Num(9);
    *Array_GetWritableElement(&arr, 32000 + 0) = inner;
    CDS_List l;
    l.Add(arr);
    CDS_List l2;
    ASSERT_TRUE(l2.Read(Take(l.Write()).c_str(), false));
    const RValue* a = l2.GetItem(0);
    ASSERT_EQ(a->kind, VALUE_ARRAY);
    // Index 32000 + 2 means row 1, column 2. Writing index 0 and then that one gives row 0 a
    // single cell and row 1 three cells, with the nested array in column 0 of row 1.
    ASSERT_EQ(a->pRefArray->rowCount, 2);
    EXPECT_EQ(a->pRefArray->rows[0].length, 1);
    EXPECT_EQ(a->pRefArray->rows[1].length, 3);
    EXPECT_EQ(TextOf(a->pRefArray->rows[1].cells[2]), "x");
    const RValue& nested = a->pRefArray->rows[1].cells[0];
    ASSERT_EQ(nested.kind, VALUE_ARRAY);
    EXPECT_EQ(nested.pRefArray->rows[0].cells[1].val, 9);
}

TEST_F(DsText, UnwritableValuesAndPointers) {
    CDS_List l;
    l.Add(Num(1));
    l.Add(Kind(VALUE_REAL | KIND_MARK_MAP, 0));
    l.Add(Kind(VALUE_PTR, 0x1234));
    l.Add(Str("z"));
    const std::string text = Take(l.Write());
    // VALUE_REAL is 0, so only the mark's bit remains. It is the top bit, which prints as
    // -2147483648 when taken as a signed 32-bit number.
    EXPECT_NE(debugOut.text.find("Attempting to WriteValue for unsupported type -2147483648"), std::string::npos);
    CDS_List r;
    ASSERT_TRUE(r.Read(text.c_str(), false));
    // The unsupported value still takes up a record, so the count of 4 holds and the entries after
    // it keep their places.
    ASSERT_EQ(r.Size(), 4);
    EXPECT_EQ(r.GetItem(1)->kind, VALUE_UNDEFINED);
    EXPECT_NE(debugOut.text.find("Attempting to ReadValue for unsupported type"), std::string::npos);
    // A pointer read from text never points anywhere.
    EXPECT_EQ(r.GetItem(2)->kind, VALUE_PTR);
    EXPECT_EQ(r.GetItem(2)->ptr, nullptr);
    // Reaching "z" intact shows that the reader consumed the right number of bytes for the two odd
    // records before it.
    EXPECT_EQ(TextOf(*r.GetItem(3)), "z");
}

TEST_F(DsText, OlderLayoutsAndCrossTypeReads) {
    // Tag 301 reads mode 2: word 13 is a bool without payload; marks are not taken from a text.
    const std::string old = Hex([](CStream& s) {
        s.WriteInteger(301); s.WriteInteger(3);
        s.WriteInteger(13);
        s.WriteInteger(0); s.WriteReal(2.5);
        s.WriteInteger(static_cast<int32_t>(KIND_MARK_LIST));
    });
    CDS_List l;
    ASSERT_TRUE(l.Read(old.c_str(), false));
    ASSERT_EQ(l.Size(), 3);
    EXPECT_EQ(l.GetItem(0)->kind, VALUE_BOOL);
    EXPECT_EQ(l.GetItem(0)->val, 0);
    EXPECT_EQ(l.GetItem(1)->val, 2.5);
    // The third record is the mark word alone, with no number behind it. It comes back as a plain
    // real.
    EXPECT_EQ(l.GetItem(2)->kind, VALUE_REAL);

    // The legacy flag reads every record as kind, number and text; the value is the text.
    const std::string legacy = Hex([](CStream& s) {
        s.WriteInteger(102); s.WriteInteger(1);
        s.WriteInteger(0); s.WriteReal(4.0); s.WriteString("four");
    });
    CDS_Stack st;
    ASSERT_TRUE(st.Read(legacy.c_str(), true));
    EXPECT_EQ(TextOf(*st.Top()), "four");

    // Old map entry text.
    CDS_Map m;
    // The leading 1 goes with a string key: 616263 is "abc" in ASCII. The value 3FF0 is the start
    // of the double 1.0 with the highest byte first, and the digits left off count as zeros.
    ASSERT_TRUE(m.Read("1:616263:3FF0", false));
    ASSERT_EQ(m.Size(), 1);
    EXPECT_EQ(m.Find(Str("abc"))->value.val, 1.0);
    // Both entries have the real key 1.0 (3FF0), with the values 2.0 (4000) and 3.0 (4008). A
    // comma separates entries, and one at the end is accepted.
    ASSERT_TRUE(m.Read("0:3FF0:4000,0:3FF0:4008,", false));
    EXPECT_EQ(m.Size(), 2);  // repeated keys give two entries

    // Texts of other structures.
    CDS_List src;
    src.Add(Num(1));
    CDS_Map mm;
    mm.Add(Str("k"), Num(1));
    EXPECT_FALSE(mm.Read(Take(src.Write()).c_str(), false));
    // A map is left empty when its read is refused, so "k" is gone. The list below keeps its old
    // item in the same situation.
    EXPECT_EQ(mm.Size(), 0);
    CDS_List keep;
    keep.Add(Num(5));
    CDS_Map one;
    one.Add(Num(1), Num(2));
    EXPECT_FALSE(keep.Read(Take(one.Write()).c_str(), false));
    ASSERT_EQ(keep.Size(), 1);
    EXPECT_EQ(keep.GetItem(0)->val, 5);
}

TEST_F(DsText, CountsBeyondTheTextAreRefused) {
    CDS_List keep;
    keep.Add(Num(5));
    // The header promises 2^31 - 1 records and none follow, so the count has to be checked against
    // the text before anything is allocated or replaced.
    const std::string huge = Hex([](CStream& s) { s.WriteInteger(302); s.WriteInteger(0x7FFFFFFF); });
    EXPECT_FALSE(keep.Read(huge.c_str(), false));
    EXPECT_EQ(keep.Size(), 1);
    CDS_Grid g(1, 1);
    // 65536 times 65536 is 2^32, which wraps to 0 in 32 bits, so the cell count needs a wider
    // product to be seen as too large.
    const std::string grid = Hex([](CStream& s) { s.WriteInteger(602); s.WriteInteger(65536); s.WriteInteger(65536); });
    EXPECT_FALSE(g.Read(grid.c_str(), false));
    EXPECT_EQ(g.Width(), 1);
    // The largest declared size: its cell count times the record size passes 2^63.
    const std::string widest = Hex([](CStream& s) { s.WriteInteger(602); s.WriteInteger(0x7FFFFFFF); s.WriteInteger(0x7FFFFFFF); });
    EXPECT_FALSE(g.Read(widest.c_str(), false));
    EXPECT_EQ(g.Width(), 1);
    EXPECT_EQ(g.Height(), 1);
    CDS_Queue q;
    // The header holds a 5 although only one record follows, so the positions cannot fit the
    // items.
    const std::string badHead = Hex([](CStream& s) {
        s.WriteInteger(202); s.WriteInteger(1); s.WriteInteger(5); s.WriteInteger(1);
        s.WriteInteger(0); s.WriteReal(1);
    });
    EXPECT_FALSE(q.Read(badHead.c_str(), false));
    // Each turn opens an array (kind 2) of one row with one cell, and that cell is the next array,
    // 1000 levels down.
    const std::string deep = Hex([](CStream& s) {
        s.WriteInteger(302); s.WriteInteger(1);
        for (int i = 0; i < 1000; ++i) { s.WriteInteger(2); s.WriteInteger(1); s.WriteInteger(1); }
    });
    EXPECT_FALSE(keep.Read(deep.c_str(), false));
    EXPECT_EQ(keep.GetItem(0)->val, 5);
    // A record cut short reads zeros.
    const std::string cut = Hex([](CStream& s) { s.WriteInteger(302); s.WriteInteger(1); s.WriteInteger(0); s.WriteInteger(0); });
    ASSERT_TRUE(keep.Read(cut.c_str(), false));
    EXPECT_EQ(keep.GetItem(0)->val, 0);
}

// Random, truncated and oversized texts against every reader.
TEST_F(DsText, HostileTextsNeverCrash) {
    // The fixed seed repeats the same sequence of texts on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(1234);
    CDS_List seedList;
    seedList.Add(Str("hello")); seedList.Add(Num(3));
    RValue arr;
    *Array_GetWritableElement(&arr, 32000 + 1) = Str("deep");
    seedList.Add(arr);
    CDS_Map seedMap;
    seedMap.Add(Str("a"), Num(1)); seedMap.Add(Num(2), arr);
    CDS_Grid seedGrid(3, 2);
    seedGrid.SetCell(1, 1, Str("g"));
    CDS_Queue seedQueue;
    // Twenty items pass the capacity of 16 seen for a small queue, and the dequeue moves the head
    // off zero, so this seed has a less regular header.
    for (int i = 0; i < 20; ++i) seedQueue.Enqueue(Num(i));
    seedQueue.Dequeue();
    CDS_Priority seedPri;
    seedPri.Add(Str("v"), Num(1));
    CDS_Stack seedStack;
    seedStack.Push(I64(9));
    const std::string seeds[] = {Take(seedList.Write()), Take(seedMap.Write()), Take(seedGrid.Write()),
                                 Take(seedQueue.Write()), Take(seedPri.Write()), Take(seedStack.Write()),
                                 "1:616263:3FF0,3:41:42"};
    // The first sixteen characters are the uppercase digits used for single replacements. The
    // default case draws from the whole set, including separators and letters that are not hex.
    const char kHex[] = "0123456789ABCDEFabcdef:,xZ";
    // These objects are reused for the whole loop, so each read starts from whatever the earlier
    // reads left behind.
    CDS_List l; CDS_Map m; CDS_Grid g(1, 1); CDS_Queue q; CDS_Priority p; CDS_Stack s;
    for (int i = 0; i < 100000; ++i) {
        std::string t = seeds[rng() % 7];
        switch (rng() % 4) {
        case 0: t.resize(rng() % (t.size() + 1)); break;  // truncated
        case 1:
            for (int k = 0, n = 1 + rng() % 4; k < n && !t.empty(); ++k) t[rng() % t.size()] = kHex[rng() % 16];
            break;
        case 2: {  // an oversized count in one of the first words
            // A word is eight hex digits, so the offsets 8, 16 and 24 hit the second to fourth
            // words and spare the tag. FFFFFF7F is 2^31 - 1 and FFFFFFFF is -1.
            const size_t at = 8 * (1 + rng() % 3);
            if (t.size() >= at + 8) t.replace(at, 8, (rng() & 1) ? "FFFFFF7F" : "FFFFFFFF");
            break;
        }
        default:
            t.clear();
            for (int k = 0, n = rng() % 64; k < n; ++k) t += kHex[rng() % (sizeof kHex - 1)];
        }
        const bool legacy = (rng() & 7) == 0;
        // The reader is chosen independently of the seed text, so readers also meet texts of other
        // structures. Read results are ignored because refusing and accepting are both fine here.
        switch (i % 6) {
        case 0: l.Read(t.c_str(), legacy); break;
        case 1: m.Read(t.c_str(), legacy); break;
        case 2: g.Read(t.c_str(), legacy); break;
        // Using the queue afterwards exercises the head and end that came from the text.
        case 3: q.Read(t.c_str(), legacy); if (!q.IsEmpty()) { q.Dequeue(); q.Enqueue(Num(1)); } break;
        case 4: p.Read(t.c_str(), legacy); p.FindMax(); break;
        default: s.Read(t.c_str(), legacy); s.Pop(); break;
        }
    }
    SUCCEED();
}
