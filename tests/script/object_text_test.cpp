// Script objects as values meet them: the printer gives an object the text its "toString" gives (found
// along the prototypes, called on the object), and the name "prototype" is a function object's slot 0 while
// it stays an ordinary property of every other object; fields a script object gains through self are
// enumerable like any property made by assignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/js_object.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/value_text.h"
#include "core/variable_ids.h"
#include "script/compiled_code_builtins.h"

#include "script/library_fixture.h"

using namespace scriptlibrarytest;

namespace {

std::string Printed(const RValue& v) {
    char* t = RValue_ToNewText(&v);
    std::string s = t ? t : "";
    MemoryManager_Free(t);
    return s;
}

// toString handlers: print self inside itself, print a fresh object with the same toString, give no
// string, throw.
QD_BUILTIN(PrintsItself) {
    RValue me;
    me.kind = VALUE_OBJECT;
    me.pObj = reinterpret_cast<QDObjectBase*>(self);
    RValue_SetString(&result, ("<" + Printed(me) + ">").c_str());
    me.kind = VALUE_UNDEFINED;  // a view of self
}
RValue g_chainToString;
QD_BUILTIN(PrintsAnother) {
    RValue fresh;
    QDObjectBase* o = JS_NewPlainObject(&fresh);
    JS_DefineValue(o, "toString", &g_chainToString, PROPERTY_ALL);
    RValue_SetString(&result, ("x" + Printed(fresh)).c_str());
}
// An engine array whose cell's toString lets go of the array while it is printed.
RValue g_heldArray;
QD_BUILTIN(DropsTheArray) {
    RValue_ReleaseToUndefined(&g_heldArray);
    RValue_SetString(&result, "dropped");
}
QD_BUILTIN(GivesANumber) { RValue_SetReal(&result, 5); }
QD_BUILTIN(Throws) { JS_ThrowTypeError("from toString"); }

class ObjectTextTest : public ScriptLibraryFixture {
protected:
    RValue WithToString(BuiltinHandler h) { return Obj({{"toString", Fn(h)}}); }
    // The slot number the interpreter's member access uses for a name.
    static int32_t Member(const char* name) { return Variable_FindSlot(nullptr, name); }
};

TEST_F(ObjectTextTest, AnObjectPrintsAsItsToStringGivesIt) {
    RValue bare;
    JS_NewPlainObject(&bare)->prototype = nullptr;  // Object.create(null): no toString anywhere
    const struct {
        const char* what;
        RValue value;
        const char* text;
    } cases[] = {
        {"array", Arr({Num(1), Num(2), Num(3)}), "1,2,3"},
        {"nested array", Arr({Arr({Num(1), Str("a")}), Num(3)}), "1,a,3"},
        {"plain object", Obj({}), "[object Object]"},
        {"error", New("Error", {Str("boom")}), "Error: boom"},
        {"type error", New("TypeError", {Str("bad")}), "TypeError: bad"},
        {"String object", New("String", {Str("hi")}), "hi"},
        {"Number object", New("Number", {Num(2.5)}), "2.5"},
        {"own toString giving a number", WithToString(GivesANumber), ""},
        {"no toString on the chain", bare, ""},
        {"toString printing itself", WithToString(PrintsItself), "<>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Printed(c.value), c.text) << c.what;
    EXPECT_EQ(Thrown(), "");
    // Inside an engine array each object prints the same way.
    RValue cells;
    cells.kind = VALUE_UNDEFINED;
    RValue a = Arr({Num(1), Num(2)});
    Array_SetValue(&cells, &a, 1);
    EXPECT_EQ(Printed(cells), "{ { 0,1,2 },  }");
}

TEST_F(ObjectTextTest, ToStringChainsAndThrowsEndWithoutText) {
    g_chainToString = Fn(PrintsAnother);
    const std::string chain = Printed(WithToString(PrintsAnother));
    g_chainToString = Undef();
    ASSERT_FALSE(chain.empty());
    EXPECT_LT(chain.size(), 1000u);
    EXPECT_EQ(chain.find_first_not_of('x'), std::string::npos) << chain;

    // The array printed is the one whose last holder let it go (the printer kept it while printing).
    g_heldArray.kind = VALUE_UNDEFINED;
    RValue dropper = WithToString(DropsTheArray);
    Array_SetValue(&g_heldArray, &dropper, 0);
    RValue two = Num(2);
    Array_SetValue(&g_heldArray, &two, 1);
    EXPECT_EQ(Printed(g_heldArray), "{ { dropped,2 },  }");
    EXPECT_EQ(g_heldArray.Kind(), VALUE_UNDEFINED);

    // A throw is not swallowed: the object prints nothing and the exception is the caller's.
    EXPECT_EQ(Printed(WithToString(Throws)), "");
    EXPECT_EQ(Thrown(), "throws TypeError: from toString");
}

TEST_F(ObjectTextTest, PrototypeNamesSlotZeroOfFunctionsOnly) {
    for (const char* ctor : {"Object", "Function", "Array", "String", "Number", "Boolean", "Error", "RegExp", "Date"}) {
        const RValue c = Global(ctor);
        const RValue byName = Get(c, "prototype");
        ASSERT_EQ(byName.Kind(), VALUE_OBJECT) << ctor;
        EXPECT_EQ(byName.pObj, Proto(ctor).pObj) << ctor;
        RValue byMember;
        JS_ReadMember(c.pObj, Member("prototype"), &byMember);
        EXPECT_EQ(byMember.pObj, Proto(ctor).pObj) << ctor;
        RValue own;
        JS_GetOwnProperty(c.pObj, &own, "prototype");
        EXPECT_EQ(own.pObj, Proto(ctor).pObj) << ctor;
        own.kind = VALUE_UNSET;  // a view
    }
    // String.prototype is read-only (attributes 0): a [[Put]] leaves it.
    RValue other = Obj({});
    RValue s = Global("String");
    EXPECT_EQ(JS_Put(s.pObj, &other, "prototype", false), 0);
    EXPECT_EQ(Get(s, "prototype").pObj, Proto("String").pObj);

    // A function's slot 0 is written by name ([[Put]]) and by member.
    RValue f = Fn(GivesANumber);
    EXPECT_EQ(Get(f, "prototype").Kind(), VALUE_UNDEFINED);  // a native function has none
    RValue p1 = Obj({{"tag", Num(1)}});
    EXPECT_EQ(JS_Put(f.pObj, &p1, "prototype", false), 1);
    ASSERT_NE(JS_OwnSlot(f.pObj, 0), nullptr);
    EXPECT_EQ(JS_OwnSlot(f.pObj, 0)->pObj, p1.pObj);
    RValue p2 = Obj({{"tag", Num(2)}});
    JS_WriteMember(f.pObj, Member("prototype"), &p2);
    EXPECT_EQ(JS_OwnSlot(f.pObj, 0)->pObj, p2.pObj);
    EXPECT_EQ(Get(Get(f, "prototype"), "tag").val, 2);
    // What `new` makes then inherits from it.
    RValue made;
    JS_DefaultConstruct(made, static_cast<CScriptRef*>(f.pObj), nullptr, 0, nullptr);
    EXPECT_EQ(Get(made, "tag").val, 2);

    // On objects whose slot 0 is the constructor back-link, "prototype" is an ordinary property.
    RValue literal;
    literal.kind = VALUE_UNDEFINED;
    for (const BuiltinRow& row : ScriptObject_SpecialRows())  // an array literal, as compiled code makes it
        if (std::string(row.name) == "@@NewArray@@") row.handler(literal, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(literal.Kind(), VALUE_OBJECT);
    for (RValue o : {literal, New("Error", {Str("e")}), New("Boolean", {Num(1)})}) {
        const RValue* link = JS_OwnSlot(o.pObj, 0);
        ASSERT_TRUE(link && link->Kind() == VALUE_OBJECT) << o.pObj->className;
        QDObjectBase* const before = link->pObj;
        EXPECT_EQ(Get(RValue(*link), "constructor").pObj, o.pObj) << o.pObj->className;
        EXPECT_EQ(Get(o, "prototype").Kind(), VALUE_UNDEFINED);
        RValue five = Num(5);
        JS_Put(o.pObj, &five, "prototype", false);
        EXPECT_EQ(Get(o, "prototype").val, 5);
        RValue six = Num(6);
        JS_WriteMember(o.pObj, Member("prototype"), &six);
        RValue read;
        JS_ReadMember(o.pObj, Member("prototype"), &read);
        EXPECT_EQ(read.val, 6);
        EXPECT_EQ(JS_OwnSlot(o.pObj, 0)->pObj, before);
    }
    EXPECT_EQ(Thrown(), "");
}

TEST_F(ObjectTextTest, FieldsGainedThroughSelfAreEnumerable) {
    // A script object as a constructor's self (slots for the game's instance names).
    QDObjectBase* o = QDObjectBase_Alloc(4, VALUE_UNSET, false);
    JS_SetDefaultHooks(o);
    JS_SetPrototype(o, JS_ObjectPrototype());
    RValue ov;
    ov.kind = VALUE_OBJECT;
    ov.pObj = o;
    auto* self = reinterpret_cast<CInstance*>(o);
    RValue one = Num(1), two = Num(2);
    ASSERT_TRUE(Variable_SetValue_Direct(self, VARIABLE_SLOT_BASE + Member("field"), ARRAY_INDEX_WHOLE, &one));
    ASSERT_TRUE(Variable_SetValue_Direct(self, VARIABLE_SLOT_BASE + Member("list"), 2, &two));
    EXPECT_EQ(o->GetSlot(Member("field"))->flags, uint32_t(PROPERTY_ALL));
    EXPECT_EQ(o->GetSlot(Member("list"))->flags, uint32_t(PROPERTY_ALL));
    // A property defined without enumerable is not one self made.
    JS_DefineValue(o, "hidden", &one, PROPERTY_WRITABLE);
    ASSERT_TRUE(Variable_SetValue_Direct(self, VARIABLE_SLOT_BASE + Member("hidden"), ARRAY_INDEX_WHOLE, &two));
    const RValue object = Global("Object");
    const RValue keys = Call(object, "keys", {ov});
    EXPECT_EQ(Printed(keys), "field,list");
    ov.kind = VALUE_UNDEFINED;
    // A room instance's variables keep the flags word the value brings.
    QDObjectBase* inst = QDObjectBase_Alloc(4, VALUE_UNSET, false);
    inst->kind = OBJECT_KIND_INSTANCE;
    ASSERT_TRUE(Variable_SetValue_Direct(reinterpret_cast<CInstance*>(inst), VARIABLE_SLOT_BASE + Member("field"),
                                         ARRAY_INDEX_WHOLE, &one));
    EXPECT_EQ(inst->GetSlot(Member("field"))->flags, 0u);
    inst->kind = OBJECT_KIND_PLAIN;
}

}  // namespace
