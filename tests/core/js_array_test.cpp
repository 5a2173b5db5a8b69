// An empty Array made without room gets its element store only when something needs it. Every operation
// on such an array must give what it gives on one whose store was made at once, and a store made late in
// an array that the collector has already moved up must be kept by a collection of the youngest objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/gc.h"
#include "core/js_array.h"
#include "core/object_table.h"
#include "core/variable_ids.h"
#include "script/library_fixture.h"

namespace {
using scriptlibrarytest::Num;
using scriptlibrarytest::Str;
using scriptlibrarytest::Undef;

// The collector on, in the foreground, for one test.
struct CollectorOn {
    CollectorOn() {
        GC_Init(GC_INFO_FLAG_SCRIPT_OBJECTS);
        GC_SetBackground(false);
    }
    ~CollectorOn() { GC_Init(0); }
};

class JSArrayLateStoreTest : public scriptlibrarytest::ScriptLibraryFixture {
protected:
    // A new empty Array; with `late` its store is left for later, else it is made at once.
    static RValue NewEmpty(bool late) {
        RValue a;
        QDObjectBase* arr = JS_CreateArray(&a, 0);
        if (!late) JS_ElementStore(arr);
        return a;
    }
    static bool HasNoStoreYet(const RValue& a) { return (a.pObj->flags & OBJECT_FLAG_STORE_LATER) != 0; }
    RValue Stringify(const RValue& v) { return Call(Global("JSON"), "stringify", {v}); }
    RValue ObjectCall(const char* name, std::vector<RValue> args) { return Call(Global("Object"), name, std::move(args)); }
};

TEST_F(JSArrayLateStoreTest, EveryOperationSeesWhatAnArrayWithItsStoreShows) {
    using Op = std::function<RValue(const RValue&)>;
    const struct {
        const char* name;
        Op op;
    } cases[] = {
        {"a.length", [&](const RValue& a) { return Get(a, "length"); }},
        {"a[0]", [&](const RValue& a) {
             RValue out = Undef(), key = Num(0);
             JS_Object_GetMember(&a, &key, &out);
             return out;
         }},
        {"a['0']", [&](const RValue& a) { return Get(a, "0"); }},
        {"a[2] = 'x'", [&](const RValue& a) {
             RValue key = Num(2), v = Str("x");
             return Num(JS_ArrayPutIndex(&a, &key, &v));
         }},
        {"a['3'] = 1 (put by name)", [&](const RValue& a) {
             RValue v = Num(1);
             return Num(JS_Put(a.pObj, &v, "3", false));
         }},
        {"a.length = 3 (holes)", [&](const RValue& a) {
             RValue v = Num(3);
             return Num(JS_Put(a.pObj, &v, "length", false));
         }},
        {"a.length = 0", [&](const RValue& a) {
             RValue v = Num(0);
             return Num(JS_Put(a.pObj, &v, "length", false));
         }},
        {"a.push(1, 2)", [&](const RValue& a) { return Call(a, "push", {Num(1), Num(2)}); }},
        {"a.pop()", [&](const RValue& a) { return Call(a, "pop"); }},
        {"a.shift()", [&](const RValue& a) { return Call(a, "shift"); }},
        {"a.unshift('u')", [&](const RValue& a) { return Call(a, "unshift", {Str("u")}); }},
        {"a.sort()", [&](const RValue& a) { return Call(a, "sort"); }},
        {"a.reverse()", [&](const RValue& a) { return Call(a, "reverse"); }},
        {"a.join('-')", [&](const RValue& a) { return Call(a, "join", {Str("-")}); }},
        {"a.concat([7])", [&](const RValue& a) { return Call(a, "concat", {Arr({Num(7)})}); }},
        {"[7].concat(a)", [&](const RValue& a) { return Call(Arr({Num(7)}), "concat", {a}); }},
        {"a.slice(0)", [&](const RValue& a) { return Call(a, "slice", {Num(0)}); }},
        {"a.splice(0, 0, 5)", [&](const RValue& a) { return Call(a, "splice", {Num(0), Num(0), Num(5)}); }},
        {"a.indexOf(undefined)", [&](const RValue& a) { return Call(a, "indexOf", {Undef()}); }},
        {"a.map(String)", [&](const RValue& a) { return Call(a, "map", {Global("String")}); }},
        {"Array.isArray(a)", [&](const RValue& a) { return Call(Global("Array"), "isArray", {a}); }},
        {"Object.keys(a)", [&](const RValue& a) { return ObjectCall("keys", {a}); }},
        {"Object.getOwnPropertyNames(a)", [&](const RValue& a) { return ObjectCall("getOwnPropertyNames", {a}); }},
        {"a.foo = 1, Object.keys(a)", [&](const RValue& a) {
             RValue v = Num(1);
             JS_Put(a.pObj, &v, "foo", false);
             return ObjectCall("keys", {a});
         }},
        {"a.hasOwnProperty('0')", [&](const RValue& a) { return Call(a, "hasOwnProperty", {Str("0")}); }},
        {"a.hasOwnProperty('length')", [&](const RValue& a) { return Call(a, "hasOwnProperty", {Str("length")}); }},
        {"descriptor of length", [&](const RValue& a) {
             return Stringify(ObjectCall("getOwnPropertyDescriptor", {a, Str("length")}));
         }},
        {"descriptor of 0", [&](const RValue& a) { return Stringify(ObjectCall("getOwnPropertyDescriptor", {a, Str("0")})); }},
        {"Object.defineProperty(a, '1', {value: 5})", [&](const RValue& a) {
             ObjectCall("defineProperty", {a, Str("1"), Obj({{"value", Num(5)}})});
             return Get(a, "1");
         }},
        {"delete a[0]", [&](const RValue& a) {
             RValue out = Undef();
             JS_Delete(a.pObj, &out, "0", false);
             return out;
         }},
        {"JSON.stringify(a)", [&](const RValue& a) { return Stringify(a); }},
        {"Object.freeze(a), a.push(1)", [&](const RValue& a) {
             ObjectCall("freeze", {a});
             return Call(a, "push", {Num(1)});
         }},
        {"the member in slot 1", [&](const RValue& a) {
             RValue out = Undef();
             JS_ReadMember(a.pObj, 1, &out);
             return Str(out.Kind() == VALUE_OBJECT && out.pObj == JS_ElementStore(a.pObj) ? "the store" : "other");
         }},
    };
    for (const auto& c : cases) {
        std::string seen[2];
        for (const bool late : {false, true}) {
            const RValue a = NewEmpty(late);
            if (late) {
                ASSERT_TRUE(HasNoStoreYet(a)) << c.name;
            }
            const RValue r = c.op(a);
            // What the operation gave, then the array's elements and length after it.
            seen[late] = Result(r) + " | " + Show(a) + " | " + Show(Get(a, "length"));
            // A second use of the same array after the first.
            const RValue again = Call(a, "push", {Str("p")});
            seen[late] += " | " + Result(again) + " " + Result(Stringify(a));
        }
        EXPECT_EQ(seen[1], seen[0]) << c.name;
    }
}

TEST_F(JSArrayLateStoreTest, AStoreMadeLateInAnOlderArrayOutlivesAYoungCollection) {
    CollectorOn on;
    GC_AdoptGlobalObject(global_);
    RValue a = NewEmpty(true);
    global_->AddRValue("held", &a, PROPERTY_ALL);
    // A major collection moves the array up: only its slots still name it.
    GC_Collect(2, 0, false);
    ASSERT_EQ(a.pObj->generation, 1);
    ASSERT_TRUE(HasNoStoreYet(a));
    RValue element;
    JS_NewPlainObject(&element);
    RValue key = Num(0);
    ASSERT_TRUE(JS_ArrayPutIndex(&a, &key, &element));
    QDObjectBase* store = JS_ElementStore(a.pObj);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->generation, 0);
    GC_Collect(0, 1, false);
    auto registered = [](const QDObjectBase* o) {
        return o->tableIndex >= 0 && Object_Table().items[o->tableIndex] == o;
    };
    EXPECT_TRUE(registered(store));
    EXPECT_TRUE(registered(element.pObj));
    EXPECT_EQ(JS_ElementStore(a.pObj), store);
    ASSERT_EQ(store->slotCount, 1);
    EXPECT_EQ(store->slots[0].pObj, element.pObj);
}

// An Array's "length" is the first record of its map, placed where a map made alone would place it. Names
// added later (enough to grow the map out of the object's block) keep the places and order such a map
// gives them, through a collection and after "length" is deleted.
TEST_F(JSArrayLateStoreTest, AnArraysNamesKeepTheOrderOfAMapMadeAloneAsItsMapGrows) {
    CollectorOn on;
    GC_AdoptGlobalObject(global_);
    for (int names : {0, 3, 12, 40}) {
        SCOPED_TRACE(testing::Message() << names << " names");
        RValue a = NewEmpty(true);
        global_->AddRValue("held", &a, PROPERTY_ALL);
        SlotMap* alone = SlotMap_Create(8);
        RValue record;
        alone->Insert(Variable_FindSlot(nullptr, "length"), &record);
        for (int i = 0; i < names; ++i) {
            const std::string name = "n" + std::to_string(i * 7);
            RValue v = Num(i);
            ASSERT_EQ(JS_Put(a.pObj, &v, name.c_str(), false), 1);
            alone->Insert(Variable_FindSlot(nullptr, name.c_str()), &record);
            if (i == names / 2) GC_FullCollect();
        }
        GC_FullCollect();
        auto keysOf = [](const SlotMap* m) {
            std::vector<int32_t> keys;
            int32_t cur = 0, key = 0;
            RValue* v = nullptr;
            while (m->Next(&cur, &key, &v)) keys.push_back(key);
            return keys;
        };
        EXPECT_EQ(keysOf(a.pObj->slotMap), keysOf(alone));
        SlotMap_Destroy(alone);
        std::string expected;
        for (int i = 0; i < names; ++i) expected += (i ? "," : "") + std::to_string(i);
        std::string seen;
        for (int i = 0; i < names; ++i) seen += (i ? "," : "") + Show(Get(a, ("n" + std::to_string(i * 7)).c_str()));
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(Result(Call(a, "push", {Str("p")})), "1");
        EXPECT_EQ(Show(Get(a, "length")), "1");
        const RValue values = Call(Global("Object"), "keys", {a});
        const std::string ownNames = Result(Call(Global("Object"), "getOwnPropertyNames", {a}));
        RValue deleted = Undef();
        JS_Delete(a.pObj, &deleted, "length", false);
        EXPECT_EQ(Result(Call(Global("Object"), "keys", {a})), Result(values)) << "own names before: " << ownNames;
        EXPECT_EQ(Result(Call(Global("Object"), "getOwnPropertyNames", {a})).find("length") == std::string::npos,
                  deleted.val != 0);
    }
}
// A small element store keeps its elements in its own block, through a collection, until it outgrows the
// room, whether by growing as a store or by a slot past them (the elements move, none lost); a block freed
// with its elements there serves the next Arrays.
TEST_F(JSArrayLateStoreTest, ASmallStoreKeepsItsElementsInItsBlockUntilItOutgrowsIt) {
    CollectorOn on;
    GC_AdoptGlobalObject(global_);
    auto inRoom = [](const QDObjectBase* store) { return (store->flags & OBJECT_FLAG_SLOTS_IN_ROOM) != 0; };
    auto elements = [](const QDObjectBase* store, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += std::string(RValue_GetText(&store->slots[i]) ? RValue_GetText(&store->slots[i]) : "?") + " ";
        return out;
    };
    for (const bool bySlot : {false, true}) {
        SCOPED_TRACE(bySlot ? "a slot past the elements" : "a ninth element");
        RValue a = NewEmpty(true);
        global_->AddRValue("held", &a, PROPERTY_ALL);
        for (int i = 0; i < 8; ++i) Call(a, "push", {Str(("e" + std::to_string(i)).c_str())});
        QDObjectBase* store = JS_ElementStore(a.pObj);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(inRoom(store));
        EXPECT_EQ(reinterpret_cast<char*>(store->slots), reinterpret_cast<char*>(store) + sizeof(QDObjectBase));
        GC_FullCollect();
        EXPECT_EQ(elements(store, 8), "e0 e1 e2 e3 e4 e5 e6 e7 ");
        if (bySlot)
            store->GetSlot(40);
        else
            Call(a, "push", {Str("e8")});
        EXPECT_FALSE(inRoom(store));
        EXPECT_EQ(elements(store, 8), "e0 e1 e2 e3 e4 e5 e6 e7 ");
        if (!bySlot) {
            EXPECT_EQ(Result(Get(a, "length")), "9");
        }
    }
    // Freed with its elements in the room, the block serves new Arrays.
    RValue small = NewEmpty(true);
    global_->AddRValue("small", &small, PROPERTY_ALL);
    Call(small, "push", {Str("x")});
    ASSERT_TRUE(inRoom(JS_ElementStore(small.pObj)));
    global_->AddReal("small", 0, PROPERTY_ALL);
    GC_FullCollect();
    for (int n : {1, 3}) {
        RValue b = NewEmpty(true);
        global_->AddRValue("next", &b, PROPERTY_ALL);
        for (int i = 0; i < n; ++i) Call(b, "push", {Str("n")});
        QDObjectBase* store = JS_ElementStore(b.pObj);
        EXPECT_TRUE(inRoom(store));
        EXPECT_EQ(elements(store, n), n == 1 ? "n " : "n n n ");
    }
}

}  // namespace
