// The script-object library as a game sees it after its start-up: Array and Array.prototype, Object and
// Object.prototype, [[Put]], Function and Boolean, the global functions, for-in and the "tk" namespace.
// Results of arrays and the Object functions are compared with Node.js running the same expressions (one
// node process for the whole table); where the runtime differs on purpose, the case carries its own
// expected text and says why.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/error_report.h"
#include "core/function_object.h"
#include "core/function_registry.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "script/compiled_code_builtins.h"
#include "script/for_in_iterator.h"
#include "script/runtime_start.h"
#include "support/process_output.h"
#include "support/values.h"

#include "script/library_fixture.h"

using namespace scriptlibrarytest;

namespace {

// Checks the library in two ways: one table of operations is run here and in node and compared
// text by text, and the remaining tests state by hand what such a table cannot show, such as error
// messages, property attributes, for-in order and the state of the element store. The small native
// handlers serve as callbacks, comparators and setters; those used in the table have script twins
// of the same purpose in the text handed to NodeResults, and the two must be changed together. The
// fixture rebuilds the library for each test, but exceptions stay pending within a test, so checks
// call Thrown() both to read one and to clear it.
QD_BUILTIN(TimesTwo) { RValue_SetReal(&result, argc > 0 ? args[0].val * 2 : 0); }
// Reads val without converting the argument, so the arrays given to it hold numbers only.
QD_BUILTIN(IsEven) { RValue_SetBool(&result, argc > 0 && std::fmod(args[0].val, 2) == 0); }
// With fewer than two arguments this gives 0 where the script twin would give NaN, so the cases
// let it run only with two.
QD_BUILTIN(Sum) { RValue_SetReal(&result, argc > 1 ? args[0].val + args[1].val : 0); }
// As a comparator it sorts upwards: 1 - 9 is negative, so 1 goes first. As a reducer it shows the
// direction of the walk, because subtraction depends on order: from 10 over [1, 2, 3] it gives 4,
// and from the right without a start 3 - 2 - 1 gives 0.
QD_BUILTIN(Difference) { RValue_SetReal(&result, argc > 1 ? args[0].val - args[1].val : 0); }
QD_BUILTIN(Half) { RValue_SetReal(&result, 0.5); }
QD_BUILTIN(NotANumber) { RValue_SetReal(&result, JS_NaN()); }
QD_BUILTIN(ThirdLength) {
    // The third argument of an array callback is the thing being walked. Asking it for "length"
    // tells an array object from the bare element store.
    if (argc > 2 && args[2].Kind() == VALUE_OBJECT) JS_Get(args[2].pObj, &result, "length");
}
// The answer tells which object the call ran on. There is no null check, so it must be called with
// a self.
QD_BUILTIN(ThisTag) { JS_Get(reinterpret_cast<QDObjectBase*>(self), &result, "tag"); }
QD_BUILTIN(Zero) { RValue_SetReal(&result, 0); }
QD_BUILTIN(MinusOne) { RValue_SetReal(&result, -1); }
// A setter that records the value it was given on its this.
QD_BUILTIN(RecordOnThis) {
    // Stored under a name other than the one being written, so a test can see which object was
    // this and still ask whether the written name became an own property.
    if (argc > 0) JS_DefineValue(reinterpret_cast<QDObjectBase*>(self), "recorded", &args[0], PROPERTY_ALL);
}

class ScriptLibraryTest : public ScriptLibraryFixture {};

}  // namespace

TEST_F(ScriptLibraryTest, ArraysAndObjectFunctionsBesideNode) {
    // Only this test of the file needs node, so a machine without it still runs the others.
    if (!NodeInstalled()) GTEST_SKIP() << "node is not installed (scripts/setup.sh installs Debian nodejs)";
    struct Case {
        std::string js;
        // A function and not a ready value: the work is done when the loop reaches the case, so an
        // exception left pending belongs to that case and not to another one in the table.
        std::function<RValue()> ours;
        const char* marked = nullptr;  // the runtime's own answer where it differs from ES on purpose
    };
    auto arr = [&](std::vector<RValue> v) { return Arr(std::move(v)); };
    const std::vector<Case> cases = {
        // the constructor
        {"Array(3)", [&] { return CallFunction(Global("Array"), global_, {Num(3)}); }},
        {"new Array('3')", [&] { return New("Array", {Str("3")}); }},
        {"new Array(1, 2)", [&] { return New("Array", {Num(1), Num(2)}); }},
        {"new Array(2.5)", [&] { return New("Array", {Num(2.5)}); }},
        {"new Array(-1)", [&] { return New("Array", {Num(-1)}); }},
        {"new Array(4294967296)", [&] { return New("Array", {Num(4294967296.0)}); }},
        {"Array.isArray(Array.prototype)",
         [&] { return Call(Global("Array"), "isArray", {Proto("Array")}); },
         "false"},  // Array.prototype is a plain object of class "[[Array]]"
        {"Array.isArray([])", [&] { return Call(Global("Array"), "isArray", {arr({})}); }},
        // length and elements
        {"(() => { const a = []; a[5] = 1; return a.length; })()", [&] {
             RValue a = arr({});
             RValue one = Num(1);
             // Writing element 5 of an empty array must move the length to 6, one past the highest
             // index, although elements 0 to 4 were never given.
             JS_Put(a.pObj, &one, "5", false);
             return Get(a, "length");
         }},
        {"(() => { const a = [1, 2, 3, 4, 5]; a.length = 2; return a; })()", [&] {
             RValue a = arr({Num(1), Num(2), Num(3), Num(4), Num(5)});
             RValue two = Num(2);
             // Shortening drops the elements from index 2 on, so the array returned is [1,2].
             JS_Put(a.pObj, &two, "length", false);
             return a;
         }},
        {"[1, 2, 3][10]", [&] { return Get(arr({Num(1), Num(2), Num(3)}), "10"); }},
        // join, toString, concat
        {"[1, , 3].join()", [&] { return Call(arr({Num(1), Hole(), Num(3)}), "join"); },
         "\"1,3\""},  // an absent element suppresses the separator after it
        {"[1, undefined, 3].join()", [&] { return Call(arr({Num(1), Undef(), Num(3)}), "join"); }},
        {"[1, 2].join(undefined)", [&] { return Call(arr({Num(1), Num(2)}), "join", {Undef()}); },
         "\"1undefined2\""},  // an undefined separator is its text
        {"[1, null, 'a'].join('-')", [&] { return Call(arr({Num(1), Null(), Str("a")}), "join", {Str("-")}); }},
        {"[1, [2, 3]].toString()", [&] { return Call(arr({Num(1), arr({Num(2), Num(3)})}), "toString"); }},
        {"[1, , 2].concat(3, [4])", [&] { return Call(arr({Num(1), Hole(), Num(2)}), "concat", {Num(3), arr({Num(4)})}); },
         "[1,2,\"3\",4]"},  // holes vanish and other items become their text
        {"[1].concat([2, 3], [[4]])", [&] { return Call(arr({Num(1)}), "concat", {arr({Num(2), Num(3)}), arr({arr({Num(4)})})}); }},
        // push, pop, shift, unshift, reverse
        {"[1, 2].push(3)", [&] { return Call(arr({Num(1), Num(2)}), "push", {Num(3)}); }},
        {"[1].push(2, 3)", [&] { return Call(arr({Num(1)}), "push", {Num(2), Num(3)}); }},
        {"(() => { const a = [1]; a.push(2, 3); return a; })()", [&] {
             RValue a = arr({Num(1)});
             // The result of push, the new length 3, is dropped here; this case looks at the
             // array, and the one before it at the returned number.
             Call(a, "push", {Num(2), Num(3)});
             return a;
         }},
        {"[].pop()", [&] { return Call(arr({}), "pop"); }},
        {"(() => { const a = [1, 2, 3]; return [a.pop(), a]; })()", [&] {
             RValue a = arr({Num(1), Num(2), Num(3)});
             // p takes the 3 and a keeps [1,2], so the text is [3,[1,2]]. Pairing the returned
             // value with the array afterwards checks both effects of a method in one comparison,
             // as the cases below do too.
             RValue p = Call(a, "pop");
             return arr({p, a});
         }},
        {"[].shift()", [&] { return Call(arr({}), "shift"); }},
        {"(() => { const a = [1, 2, 3]; return [a.shift(), a]; })()", [&] {
             RValue a = arr({Num(1), Num(2), Num(3)});
             // Takes the 1 from the front and moves the rest down, giving [1,[2,3]].
             RValue s = Call(a, "shift");
             return arr({s, a});
         }},
        {"(() => { const a = [3]; return [a.unshift(1, 2), a]; })()", [&] {
             RValue a = arr({Num(3)});
             // Gives the new length, and both items keep their given order in front of the 3:
             // [3,[1,2,3]].
             RValue n = Call(a, "unshift", {Num(1), Num(2)});
             return arr({n, a});
         }},
        {"[1, 2, 3, 4].reverse()", [&] { return Call(arr({Num(1), Num(2), Num(3), Num(4)}), "reverse"); }},
        {"[1, , 3, 4, ].reverse()", [&] { return Call(arr({Num(1), Hole(), Num(3), Num(4)}), "reverse"); },
         "[4,3,undefined,1]"},  // deleting an element leaves undefined, not a hole
        // slice, splice
        {"[1, 2, 3, 4, 5].slice(-2)", [&] { return Call(arr({Num(1), Num(2), Num(3), Num(4), Num(5)}), "slice", {Num(-2)}); }},
        {"[1, 2, 3, 4, 5].slice(1, -1)", [&] { return Call(arr({Num(1), Num(2), Num(3), Num(4), Num(5)}), "slice", {Num(1), Num(-1)}); }},
        {"(() => { const a = [1, 2, 3]; return [a.splice(1, 1), a]; })()", [&] {
             RValue a = arr({Num(1), Num(2), Num(3)});
             // One element goes from index 1: the result is [[2],[1,3]].
             RValue r = Call(a, "splice", {Num(1), Num(1)});
             return arr({r, a});
         }},
        {"(() => { const a = [1, 2, 3]; return [a.splice(1, 0, 'v'), a]; })()", [&] {
             RValue a = arr({Num(1), Num(2), Num(3)});
             // A delete count of 0 makes this a pure insertion: nothing is returned and 'v' lands
             // before the 2, giving [[],[1,"v",2,3]].
             RValue r = Call(a, "splice", {Num(1), Num(0), Str("v")});
             return arr({r, a});
         }},
        {"(() => { const a = [1, 2, 3, 4]; return [a.splice(1, 2, 'x', 'y', 'z'), a]; })()", [&] {
             RValue a = arr({Num(1), Num(2), Num(3), Num(4)});
             // Two elements out and three in, so the 4 behind them has to move up by one:
             // [[2,3],[1,"x","y","z",4]].
             RValue r = Call(a, "splice", {Num(1), Num(2), Str("x"), Str("y"), Str("z")});
             return arr({r, a});
         }},
        {"(() => { const a = [1, 2, 3]; return [a.splice(1), a]; })()", [&] {
             RValue a = arr({Num(1), Num(2), Num(3)});
             // Without a delete count the cut runs to the end, giving [[2,3],[1]].
             RValue r = Call(a, "splice", {Num(1)});
             return arr({r, a});
         }},
        {"(() => { const a = [1, 2, 3]; return [a.splice(), a]; })()", [&] {
             RValue a = arr({Num(1), Num(2), Num(3)});
             // With no arguments at all nothing is removed, unlike a call with only a start:
             // [[],[1,2,3]].
             RValue r = Call(a, "splice");
             return arr({r, a});
         }},
        // indexOf, lastIndexOf
        {"[1, 2, 3, 2].indexOf(2)", [&] { return Call(arr({Num(1), Num(2), Num(3), Num(2)}), "indexOf", {Num(2)}); }},
        {"[1, 2, 3].indexOf('2')", [&] { return Call(arr({Num(1), Num(2), Num(3)}), "indexOf", {Str("2")}); }},
        {"[1, 2, 3].indexOf(3, -1)", [&] { return Call(arr({Num(1), Num(2), Num(3)}), "indexOf", {Num(3), Num(-1)}); },
         "-1"},  // a negative start finds nothing
        {"[1, 2, 3, 2].lastIndexOf(2)", [&] { return Call(arr({Num(1), Num(2), Num(3), Num(2)}), "lastIndexOf", {Num(2)}); }},
        {"[1, 2, 3, 2].lastIndexOf(2, 10)", [&] { return Call(arr({Num(1), Num(2), Num(3), Num(2)}), "lastIndexOf", {Num(2), Num(10)}); }},
        {"[1, 2, 3, 2].indexOf(2, 2)", [&] { return Call(arr({Num(1), Num(2), Num(3), Num(2)}), "indexOf", {Num(2), Num(2)}); }},
        {"[1, 2, 3, 2].lastIndexOf(2, 2)", [&] { return Call(arr({Num(1), Num(2), Num(3), Num(2)}), "lastIndexOf", {Num(2), Num(2)}); }},
        {"[2, 1].lastIndexOf(2, -1)", [&] { return Call(arr({Num(2), Num(1)}), "lastIndexOf", {Num(2), Num(-1)}); },
         "-1"},  // a negative start finds nothing here too
        // callbacks
        {"[].every(isEven)", [&] { return Call(arr({}), "every", {Fn(IsEven)}); }},
        {"[].some(isEven)", [&] { return Call(arr({}), "some", {Fn(IsEven)}); }},
        {"[2, 4, 5].every(isEven)", [&] { return Call(arr({Num(2), Num(4), Num(5)}), "every", {Fn(IsEven)}); }},
        {"[1, 3, 4].some(isEven)", [&] { return Call(arr({Num(1), Num(3), Num(4)}), "some", {Fn(IsEven)}); }},
        {"[1, , 3].map(timesTwo)", [&] { return Call(arr({Num(1), Hole(), Num(3)}), "map", {Fn(TimesTwo)}); }},
        {"[1, 2, 3, 4].filter(isEven)", [&] { return Call(arr({Num(1), Num(2), Num(3), Num(4)}), "filter", {Fn(IsEven)}); }},
        {"[1, 2, 3].reduce(sum)", [&] { return Call(arr({Num(1), Num(2), Num(3)}), "reduce", {Fn(Sum)}); }},
        {"[1, 2, 3].reduce(difference, 10)", [&] { return Call(arr({Num(1), Num(2), Num(3)}), "reduce", {Fn(Difference), Num(10)}); }},
        {"[1, 2, 3].reduceRight(difference)", [&] { return Call(arr({Num(1), Num(2), Num(3)}), "reduceRight", {Fn(Difference)}); }},
        {"[].reduce(sum)", [&] { return Call(arr({}), "reduce", {Fn(Sum)}); }},
        {"[].reduceRight(sum)", [&] { return Call(arr({}), "reduceRight", {Fn(Sum)}); }},
        {"[7].map(thirdLength)", [&] { return Call(arr({Num(7)}), "map", {Fn(ThirdLength)}); },
         "[undefined]"},  // callbacks get the element store, which has no "length"
        {"[1].forEach()", [&] { return Call(arr({Num(1)}), "forEach"); }},
        // sort
        {"[10, 9, 1].sort()", [&] { return Call(arr({Num(10), Num(9), Num(1)}), "sort"); }},
        {"[3, undefined, 1, 'b', 'a'].sort()", [&] { return Call(arr({Num(3), Undef(), Num(1), Str("b"), Str("a")}), "sort"); }},
        {"[10, 9, 1].sort(difference)", [&] { return Call(arr({Num(10), Num(9), Num(1)}), "sort", {Fn(Difference)}); }},
        {"[1, 2].sort(undefined)", [&] { return Call(arr({Num(1), Num(2)}), "sort", {Undef()}); },
         "throws TypeError"},  // an explicit undefined comparator is not callable
        {"['b', , 'a'].sort()", [&] { return Call(arr({Str("b"), Hole(), Str("a")}), "sort"); },
         "[<hole>,\"a\",\"b\"]"},  // a hole sorts by its text "[[unknown]]", not last
        // Object
        {"Object.keys(Object.create(null, {a: {value: 1, enumerable: true}, b: {value: 2}}))", [&] {
             // The descriptor of b leaves enumerable out, which counts as false, so keys must name
             // only a.
             RValue props = Obj({{"a", Obj({{"value", Num(1)}, {"enumerable", testsupport::Bool(1)}})},
                                 {"b", Obj({{"value", Num(2)}})}});
             RValue o = Call(Global("Object"), "create", {Null(), props});
             return Call(Global("Object"), "keys", {o});
         }},
        {"Object.getOwnPropertyNames(Object.create(null, {a: {value: 1, enumerable: true}, b: {value: 2}})).length", [&] {
             RValue props = Obj({{"a", Obj({{"value", Num(1)}, {"enumerable", testsupport::Bool(1)}})},
                                 {"b", Obj({{"value", Num(2)}})}});
             // The same two properties as in the case above, but getOwnPropertyNames also counts
             // the one that is not enumerable, so the length is 2.
             RValue o = Call(Global("Object"), "create", {Null(), props});
             return Get(Call(Global("Object"), "getOwnPropertyNames", {o}), "length");
         }},
        {"Object.create(5)", [&] { return Call(Global("Object"), "create", {Num(5)}); }},
        {"(() => { const p = {}; const o = Object.create(p, {x: {value: 1}}); return [o.x, p.x]; })()", [&] {
             RValue p = Obj({});
             RValue props = Obj({{"x", Obj({{"value", Num(1)}})}});
             // The second argument defines x on the new object and must leave its prototype alone,
             // so the pair reads [1,undefined].
             RValue o = Call(Global("Object"), "create", {p, props});
             return arr({Get(o, "x"), Get(p, "x")});
         }},
        {"(() => { const o = {}; try { Object.defineProperties(o, {a: {value: 1}, b: {get: 5}}); } catch (e) {} return Object.getOwnPropertyNames(o).length; })()", [&] {
             RValue o = Obj({});
             // The getter 5 is not callable, so the whole call must fail. Descriptors are all read
             // before a property is defined, so even the valid a is not made and the count is 0.
             RValue props = Obj({{"a", Obj({{"value", Num(1)}})}, {"b", Obj({{"get", Num(5)}})}});
             Call(Global("Object"), "defineProperties", {o, props});
             // Plays the part of the script's catch. Without it the exception would still be
             // pending when Result looks, and the case would print a throw instead of the count.
             Thrown();
             return Get(Call(Global("Object"), "getOwnPropertyNames", {o}), "length");
         }},
        {"(() => { const o = {a: 1}; Object.freeze(o); return [Object.isFrozen(o), Object.isExtensible(o)]; })()", [&] {
             RValue o = Obj({{"a", Num(1)}});
             Call(Global("Object"), "freeze", {o});
             // Freezing also ends extensibility, so the pair is [true,false].
             return arr({Call(Global("Object"), "isFrozen", {o}), Call(Global("Object"), "isExtensible", {o})});
         }},
        {"(() => { const o = {a: 1}; Object.seal(o); return [Object.isSealed(o), Object.isFrozen(o)]; })()", [&] {
             RValue o = Obj({{"a", Num(1)}});
             Call(Global("Object"), "seal", {o});
             // Sealing leaves a writable, so the object is sealed but not frozen: [true,false].
             return arr({Call(Global("Object"), "isSealed", {o}), Call(Global("Object"), "isFrozen", {o})});
         }},
        {"({}).toString()", [&] { return Call(Obj({}), "toString"); }},
        {"Object.prototype.toString.call([])", [&] {
             // The method is taken from Object.prototype because an array finds its own toString
             // first, which joins the elements. Run on an array it must name the class: [object
             // Array].
             return CallFunction(Get(Proto("Object"), "toString"), arr({}).pObj, {});
         }},
        {"typeof Object(5)", [&] {
             RValue o = CallFunction(Global("Object"), global_, {Num(5)});
             // Str and not a bare name, because typeof gives a string in script and show() puts
             // quotes around it.
             return Str(o.Kind() == VALUE_OBJECT ? "object" : "other");
         }},
        {"(() => { const o = {}; return new Object(o) === o; })()", [&] {
             RValue o = Obj({});
             RValue n = New("Object", {o});
             RValue b;
             // Comparing the two pointers is the counterpart of === on objects: new Object must
             // hand back the object it was given, not a copy.
             RValue_SetBool(&b, n.pObj == o.pObj);
             return b;
         }},
        {"({a: 1}).hasOwnProperty('a')", [&] { return Call(Obj({{"a", Num(1)}}), "hasOwnProperty", {Str("a")}); }},
        {"({a: 1}).hasOwnProperty('toString')", [&] { return Call(Obj({{"a", Num(1)}}), "hasOwnProperty", {Str("toString")}); }},
        {"({a: 1}).propertyIsEnumerable('a')", [&] { return Call(Obj({{"a", Num(1)}}), "propertyIsEnumerable", {Str("a")}); },
         "1"},  // the number 1, not true
        {"({}).propertyIsEnumerable('x')", [&] { return Call(Obj({}), "propertyIsEnumerable", {Str("x")}); },
         "0"},  // the number 0, not false
        {"Object.prototype.isPrototypeOf([])", [&] { return Call(Proto("Object"), "isPrototypeOf", {arr({})}); }},
        {"Object.getOwnPropertyDescriptor({a: 1}, 'a').writable", [&] {
             // Obj defines its properties with all attributes, as an object literal does, so
             // writable is true on both sides.
             return Get(Call(Global("Object"), "getOwnPropertyDescriptor", {Obj({{"a", Num(1)}}), Str("a")}), "writable");
         }},
        // Function and Boolean
        {"Function.prototype()", [&] { return CallFunction(Proto("Function"), global_, {}); }},
        {"sum.apply(null, [1, 2])", [&] { return Call(Fn(Sum), "apply", {Null(), arr({Num(1), Num(2)})}); }},
        {"sum.apply(null, 5)", [&] { return Call(Fn(Sum), "apply", {Null(), Num(5)}); }},
        {"sum.call(null, 2, 3)", [&] { return Call(Fn(Sum), "call", {Null(), Num(2), Num(3)}); }},
        {"Boolean.prototype.toString()", [&] { return Call(Proto("Boolean"), "toString"); }},
        {"Boolean.prototype.valueOf()", [&] { return Call(Proto("Boolean"), "valueOf"); }},
        {"Boolean.prototype.toString.call(5)", [&] {
             RValue five, n = Num(5);
             // CallFunction takes an object as self, so the number is wrapped first. The wrapper
             // is still not a Boolean, and the method must refuse it with a TypeError.
             F_JS_ToObject(&five, &n);
             return CallFunction(Get(Proto("Boolean"), "toString"), five.pObj, {});
         }},
        {"new Boolean(1).toString()", [&] { return Call(New("Boolean", {Num(1)}), "toString"); }},
        {"Boolean('')", [&] { return CallFunction(Global("Boolean"), global_, {Str("")}); }},
        // the global functions
        {"parseInt('12px')", [&] { return CallFunction(Global("parseInt"), global_, {Str("12px")}); }},
        {"parseInt(' -0x1A')", [&] { return CallFunction(Global("parseInt"), global_, {Str(" -0x1A")}); }},
        {"parseInt('0x1A', 16)", [&] { return CallFunction(Global("parseInt"), global_, {Str("0x1A"), Num(16)}); }},
        {"parseInt('0x1A', 10)", [&] { return CallFunction(Global("parseInt"), global_, {Str("0x1A"), Num(10)}); }},
        {"parseInt('z', 37)", [&] { return CallFunction(Global("parseInt"), global_, {Str("z"), Num(37)}); }},
        {"parseInt('7', 1)", [&] { return CallFunction(Global("parseInt"), global_, {Str("7"), Num(1)}); }},
        {"parseInt('ff', 16)", [&] { return CallFunction(Global("parseInt"), global_, {Str("ff"), Num(16)}); }},
        {"parseInt('4294967297')", [&] { return CallFunction(Global("parseInt"), global_, {Str("4294967297")}); },
         "1"},  // digits accumulate modulo 2^32
        {"parseInt()", [&] { return CallFunction(Global("parseInt"), global_, {}); }},
        {"parseFloat(' 3.5e2xyz')", [&] { return CallFunction(Global("parseFloat"), global_, {Str(" 3.5e2xyz")}); }},
        {"parseFloat('abc')", [&] { return CallFunction(Global("parseFloat"), global_, {Str("abc")}); }},
        {"parseFloat('1e999')", [&] { return CallFunction(Global("parseFloat"), global_, {Str("1e999")}); },
         "NaN"},  // a literal too large for a double
        {"parseFloat('\\v1')", [&] { return CallFunction(Global("parseFloat"), global_, {Str("\v1")}); },
         "NaN"},  // only tab, LF, FF, CR and space are skipped
        {"isNaN('abc')", [&] { return CallFunction(Global("isNaN"), global_, {Str("abc")}); }},
        {"isNaN()", [&] { return CallFunction(Global("isNaN"), global_, {}); }},
        {"isFinite('12')", [&] { return CallFunction(Global("isFinite"), global_, {Str("12")}); }},
        {"isFinite(Infinity)", [&] { return CallFunction(Global("isFinite"), global_, {Global("Infinity")}); }},
        {"decodeURI('%41')", [&] { return CallFunction(Global("decodeURI"), global_, {Str("%41")}); },
         "throws ReferenceError"},  // the URI functions are not implemented
    };
    std::vector<std::string> expressions;
    // Kept in table order, since the results come back as lines and node[i] has to belong to
    // cases[i].
    for (const Case& c : cases) expressions.push_back(c.js);
    // Script twins of the native handlers above, under the names that the expressions use.
    const std::vector<std::string> node = NodeResults(expressions,
        "const timesTwo = x => x * 2, isEven = x => x % 2 === 0, sum = (a, b) => a + b;\n"
        "const difference = (a, b) => a - b, half = () => 0.5, notANumber = () => NaN;\n"
        "const thirdLength = (a, b, c) => c.length;\n");
    // Must stop the test here: if node failed to run the script there are too few lines, and
    // node[i] below would read past the end.
    ASSERT_EQ(node.size(), cases.size());
    size_t marked = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        // ours() runs first and Result then looks for a pending exception, which takes precedence
        // over the returned value and is cleared for the next case.
        const std::string ours = Result(cases[i].ours());
        if (cases[i].marked) {
            EXPECT_EQ(ours, cases[i].marked) << cases[i].js << " (node: " << node[i] << ")";
            // Also checks that node still answers otherwise. If both sides ever agree, the marked
            // text no longer describes a difference and the case belongs with the plain ones.
            EXPECT_NE(node[i], cases[i].marked) << cases[i].js << " is no longer a difference";
            ++marked;
        } else {
            EXPECT_EQ(ours, node[i]) << cases[i].js;
        }
    }
    // Makes sure that the branch for deliberate differences was used at all.
    EXPECT_GT(marked, 0u);
}

// Where the runtime refuses what would exhaust memory or read what was never given.
TEST_F(ScriptLibraryTest, LimitsAndMisuseThrowInsteadOfFailing) {
    const struct {
        const char* what;
        // The value it returns is ignored; only the exception left pending is compared, here with
        // its full message, which the table beside node leaves out.
        std::function<RValue()> run;
        const char* thrown;
    } cases[] = {
        {"new Array(4294967295)", [&] { return New("Array", {Num(4294967295.0)}); }, "throws RangeError: NoMessage"},
        {"length = 4e9", [&] {
             // 4e9 is below 4294967295 and so a valid length in the language; it is refused for
             // its size, not its form.
             RValue a = Arr({Num(1)}), n = Num(4e9);
             JS_Put(a.pObj, &n, "length", false);
             return a;
         }, "throws RangeError: NoMessage"},
        {"element 2^26", [&] {
             // Elements sit in the store by index, so this single element at 67108864 would need
             // 67108865 slots.
             RValue a = Arr({}), one = Num(1);
             JS_Put(a.pObj, &one, "67108864", false);
             return a;
         }, "throws RangeError: NoMessage"},
        {"indexOf on a plain object", [&] {
             // The method is taken from Array.prototype and run on an object that has no element
             // store. The language would accept such an object; this runtime throws.
             return CallFunction(Get(Proto("Array"), "indexOf"), Obj({}).pObj, {Num(1)});
         }, "throws TypeError: NoMessage"},
        {"sort on a plain object", [&] {
             return CallFunction(Get(Proto("Array"), "sort"), Obj({}).pObj, {});
         }, "throws TypeError: NoMessage"},
        {"reduce of [] without a start", [&] { return Call(Arr({}), "reduce", {Fn(Sum)}); },
         "throws TypeError: Reduce of empty array with no initial value"},
        {"apply with 100000 arguments", [&] {
             // The argument has a length and no elements: the claimed count of 100000 is enough
             // for a RangeError. A number in this place fails in a different way, with the
             // TypeError expected further down.
             return Call(Fn(Sum), "apply", {Null(), Obj({{"length", Num(100000)}})});
         }, "throws RangeError: NoMessage"},
        {"sort(undefined)", [&] { return Call(Arr({Num(1)}), "sort", {Undef()}); },
         "throws TypeError: Could not call comparison function from Array.prototype.sort"},
        {"map without a callback", [&] { return Call(Arr({Num(1)}), "map"); },
         "throws TypeError: Could not call comparison function from Array.prototype.map"},
        {"Object.create(5)", [&] { return Call(Global("Object"), "create", {Num(5)}); }, "throws TypeError: NoMessage"},
        {"caller of a bound function", [&] { return Get(Call(Fn(Sum, 2), "bind", {Null()}), "caller"); },
         "throws TypeError: NoMessage"},
        {"apply with a number", [&] { return Call(Fn(Sum), "apply", {Null(), Num(5)}); },
         "throws TypeError: Second argument to Function.prototype.apply is not an object"},
        {"decodeURI", [&] { return CallFunction(Global("decodeURI"), global_, {Str("x")}); },
         "throws ReferenceError: unimplemented function"},
        {"call on a plain object", [&] { return CallFunction(Get(Proto("Function"), "call"), Obj({}).pObj, {}); },
         "throws TypeError: Using Function.prototype.call on a non-callable object"},
        {"bind on a plain object", [&] { return CallFunction(Get(Proto("Function"), "bind"), Obj({}).pObj, {}); },
         "throws TypeError: Using Function.prototype.bind on a non-callable object"},
        {"Boolean valueOf on a plain object", [&] {
             // valueOf has to look at what its this really is; reached through the prototype it
             // can meet an object that is no Boolean.
             return CallFunction(Get(Proto("Boolean"), "valueOf"), Obj({}).pObj, {});
         }, "throws TypeError: Boolean.valueOf : object is not a Boolean"},
        {"filter without a callback", [&] { return Call(Arr({Num(1)}), "filter"); },
         "throws TypeError: Could not call comparison function from Array.prototype.filter"},
    };
    for (const auto& c : cases) {
        c.run();
        // Thrown() clears what it reads, so a case that fails to throw gives "" and cannot pass on
        // the error of the case before it.
        EXPECT_EQ(Thrown(), c.thrown) << c.what;
    }
    // A key whose text cannot be made: no property, the conversion's error left as it was thrown.
    RValue noText = Obj({{"toString", Num(1)}, {"valueOf", Num(2)}});
    RValue o = Obj({{"a", Num(1)}});
    // noText has numbers as both toString and valueOf, so neither can be called and no key text
    // comes out. The answer is false, and the error of the conversion stays pending.
    EXPECT_EQ(Show(Call(o, "hasOwnProperty", {noText})), "false");
    EXPECT_NE(Thrown(), "");
    // The same key again, answered with the number 0, which is what this method gives in place of
    // false.
    EXPECT_EQ(Show(Call(o, "propertyIsEnumerable", {noText})), "0");
    // The check after hasOwnProperty cleared the first error, so this one can only come from
    // propertyIsEnumerable.
    EXPECT_NE(Thrown(), "");
}

// Nothing here assumes how sort works inside: the order that one constant comparator leads to is
// compared with the order from another, so the test holds for whatever algorithm is used.
TEST_F(ScriptLibraryTest, ComparatorResultsCountAsTheirTruncatedSign) {
    auto sorted = [&](BuiltinHandler cmp) {
        // Five different values in no order, so that the comparator's answer can make a visible
        // difference to the outcome.
        return Show(Call(Arr({Num(5), Num(3), Num(9), Num(1), Num(7)}), "sort", {Fn(cmp)}));
    };
    EXPECT_EQ(sorted(Half), sorted(Zero));  // 0.5 is equal
    EXPECT_EQ(sorted(NotANumber), sorted(MinusOne));  // NaN is less
    // Gives the two checks above their meaning: if "equal" and "less" led to the same order, those
    // would pass whatever 0.5 and NaN counted as.
    EXPECT_NE(sorted(Zero), sorted(MinusOne));
}

TEST_F(ScriptLibraryTest, PutFollowsAttributesPrototypesAndSetters) {
    // A new name on a non-extensible object.
    RValue o = Obj({{"a", Num(1)}});
    Call(Global("Object"), "preventExtensions", {o});
    RValue two = Num(2);
    // The last argument chooses how a refusal is reported. With false the put only returns 0 and
    // throws nothing, as the next line confirms.
    EXPECT_EQ(JS_Put(o.pObj, &two, "b", false), 0);
    EXPECT_EQ(Thrown(), "");
    EXPECT_EQ(Show(Get(o, "b")), "undefined");
    // The same refused write with true: now it must raise a TypeError.
    JS_Put(o.pObj, &two, "b", true);
    EXPECT_EQ(Thrown(), "throws TypeError: NoMessage");
    // A non-writable own value.
    RValue frozen = Obj({{"a", Num(1)}});
    Call(Global("Object"), "freeze", {frozen});
    // Here the object does have the name, but freezing made it read-only, so the refusal comes
    // from the property's attributes and not from the object being closed to new names.
    JS_Put(frozen.pObj, &two, "a", true);
    EXPECT_EQ(Thrown(), "throws TypeError: NoMessage");
    EXPECT_EQ(Show(Get(frozen, "a")), "1");
    // A setter on the prototype runs with this = the object written to; nothing own is made.
    RValue proto = Obj({});
    // A setter without a getter. The pair is stored like a value under "p", and a put that finds
    // it has to call the setter instead of replacing it.
    QDObjectBase* pair = JS_CreateAccessorPair(nullptr, RecordOnThis);
    RValue pairValue;
    pairValue.kind = VALUE_OBJECT;
    pairValue.pObj = pair;
    JS_DefineValue(proto.pObj, "p", &pairValue, PROPERTY_ALL);
    RValue target = Call(Global("Object"), "create", {proto});
    RValue three = Num(3);
    // target has no p of its own, so the put must walk to proto to find the setter.
    JS_Put(target.pObj, &three, "p", true);
    EXPECT_EQ(Show(Get(target, "recorded")), "3");
    EXPECT_EQ(Show(Call(target, "hasOwnProperty", {Str("p")})), "false");
    // Had the setter run with the prototype as this, the 3 would have been recorded here.
    EXPECT_EQ(Show(Get(proto, "recorded")), "undefined");
    // A prototype's writable data: an own property with attributes 7, the prototype's unchanged.
    RValue base = Obj({{"q", Num(1)}});
    RValue child = Call(Global("Object"), "create", {base});
    // The inherited q is plain writable data, so there is no setter to call and the write makes an
    // own property on child.
    JS_Put(child.pObj, &three, "q", true);
    JSPropertyView own;
    // Looks at the own property only, so the flags read below cannot be those of q on the
    // prototype.
    JS_GetOwnProperty(child.pObj, &own.v, "q");
    EXPECT_EQ(own.v.flags, PROPERTY_ALL);
    EXPECT_EQ(Show(Get(base, "q")), "1");
    // An existing own property keeps its attributes.
    RValue hidden = Obj({});
    RValue one = Num(1);
    // Neither enumerable nor configurable, so the flags differ from those that a put gives to a
    // new property.
    JS_DefineValue(hidden.pObj, "h", &one, PROPERTY_WRITABLE);
    JS_Put(hidden.pObj, &three, "h", true);
    JSPropertyView h;
    JS_GetOwnProperty(hidden.pObj, &h.v, "h");
    // If the put had defined the property anew, the flags would be PROPERTY_ALL, as for child
    // above.
    EXPECT_EQ(h.v.flags, static_cast<uint32_t>(PROPERTY_WRITABLE));
    EXPECT_EQ(Show(Get(hidden, "h")), "3");
}

TEST_F(ScriptLibraryTest, ForInNamesAndThePrototypeWalk) {
    // Collects what a for-in loop would visit into one text separated by spaces, so that order and
    // repetition are checked along with the names.
    auto names = [&](const RValue& v) {
        ForInIterator it(v.pObj, 1);
        it.walkPrototypes = true;
        std::string out;
        RValue n;
        n.kind = VALUE_UNDEFINED;
        while (it.Next(&n)) {
            out += std::string(out.empty() ? "" : " ") + RValue_GetText(&n);
            // The name has been copied into out by now, so n can be emptied before Next fills it
            // again.
            RValue_ReleaseToUndefined(&n);
        }
        return out;
    };
    RValue o = Obj({{"a", Num(1)}});
    RValue one = Num(1);
    JS_DefineValue(o.pObj, "b", &one, PROPERTY_WRITABLE);
    // b is not enumerable and is left out. The walk also goes on to Object.prototype, whose
    // methods must not appear either.
    EXPECT_EQ(names(o), "a");
    RValue a = Arr({Num(10), Num(20), Num(30)});
    RValue x = Str("x");
    JS_Put(a.pObj, &x, "x", false);
    // The named property comes before the elements, although it was added after them.
    EXPECT_EQ(names(a), "x 0 1 2");
    RValue pushed = Arr({});
    Call(pushed, "push", {Num(1)});
    Call(pushed, "push", {Num(2)});
    // Elements made by push are listed like those placed straight into the store.
    EXPECT_EQ(names(pushed), "0 1");
    // A shadowed name is yielded again from the prototype when both hold the same value.
    RValue proto = Obj({{"p", Num(1)}});
    RValue same = Call(Global("Object"), "create", {proto});
    // The put makes an own p holding 1, the same value as on the prototype, which is the condition
    // for the repeated name.
    JS_Put(same.pObj, &one, "p", false);
    EXPECT_EQ(names(same), "p p");
    RValue other = Call(Global("Object"), "create", {proto});
    RValue two = Num(2);
    JS_Put(other.pObj, &two, "p", false);
    // The own p is 2 and the prototype's is 1. The values differ, so the inherited name is passed
    // over and p appears once.
    EXPECT_EQ(names(other), "p");
}

TEST_F(ScriptLibraryTest, ArrayLengthAndElementsAsTheStoreHoldsThem) {
    RValue a = Arr({Num(1), Num(2), Num(3), Num(4), Num(5)});
    RValue n = Num(2);
    JS_Put(a.pObj, &n, "length", false);
    // The elements past the new length are gone for good: the regrowth below does not bring 3, 4
    // and 5 back.
    EXPECT_EQ(Show(a), "[1,2]");
    n = Num(8);
    JS_Put(a.pObj, &n, "length", false);
    // Growing from 2 to 8 adds six elements, and they print as undefined and not as <hole>: the
    // new slots are filled, not left unset.
    EXPECT_EQ(Show(a), "[1,2,undefined,undefined,undefined,undefined,undefined,undefined]");
    // The empty name is element 0.
    RValue z = Str("z");
    JS_Put(a.pObj, &z, "", false);
    EXPECT_EQ(Show(Get(a, "0")), "\"z\"");
    // "length" is configurable: deleting it leaves the elements.
    RValue deleted;
    // deleted receives the answer that a script's delete expression would give.
    JS_Delete(a.pObj, &deleted, "length", false);
    EXPECT_EQ(Show(deleted), "true");
    EXPECT_EQ(Show(Get(a, "length")), "undefined");
    // "length" is a property beside the store, so element 1 can still be read after it has gone.
    EXPECT_EQ(Show(Get(a, "1")), "2");
    // The length getter with Array.prototype as this.
    RValue proto = Proto("Array");
    JSPropertyView pair;
    // Fetches the property itself and not its value: the view then holds the accessor pair, whose
    // getter can be run on any object.
    JS_GetProperty(Arr({}).pObj, &pair.v, "length");
    RValue length;
    // Runs the getter taken from an array with Array.prototype as this. That is a plain object and
    // not an array, so the getter has to cope with one and give 0.
    JS_CallGetter(proto.pObj, &length, &pair.v);
    EXPECT_EQ(Show(length), "0");
}

// Compiled code's array literal: its store starts at eight elements, so twenty must grow it.
TEST_F(ScriptLibraryTest, ArrayLiteralsOfThreeAndTwentyElements) {
    BuiltinHandler newArray = nullptr;
    // The handler is looked up by name in the table of rows for compiled code, because scripts
    // have no global function for it.
    for (const BuiltinRow& row : ScriptObject_SpecialRows())
        if (std::string(row.name) == "@@NewArray@@") newArray = row.handler;
    ASSERT_NE(newArray, nullptr);
    // Three elements fit into the eight and twenty do not, so both the plain path and the growing
    // path are taken.
    for (const int count : {3, 20}) {
        std::vector<RValue> elements;
        // Each value is ten times its index, so the last one is 20 for three elements and 190 for
        // twenty; an element put in the wrong place would show.
        for (int i = 0; i < count; ++i) elements.push_back(Num(10 * i));
        RValue a;
        newArray(a, nullptr, nullptr, count, elements.data());
        ASSERT_EQ(a.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Show(Get(a, "length")), std::to_string(count));
        // The last index is the one that a store which failed to grow would lose first. It is kept
        // as text because properties are reached by name.
        const std::string last = std::to_string(count - 1);
        EXPECT_EQ(Show(Get(a, last.c_str())), std::to_string(10 * (count - 1)));
        EXPECT_EQ(Show(Call(a, "propertyIsEnumerable", {Str(last.c_str())})), "1");  // a number, not a bool
        // Writable and configurable: the last element takes a new value, then goes.
        RValue seven = Num(7);
        // With true a refused write would throw instead of passing silently.
        JS_Put(a.pObj, &seven, last.c_str(), true);
        EXPECT_EQ(Show(Get(a, last.c_str())), "7");
        RValue deleted;
        // Deleting needs the element to be configurable; the answer true shows that it was.
        JS_Delete(a.pObj, &deleted, last.c_str(), true);
        EXPECT_EQ(Show(deleted), "true");
        for (RValue& e : elements) RValue_ReleaseToUndefined(&e);
    }
}

TEST_F(ScriptLibraryTest, FunctionsBoundAndTheNamespaceObject) {
    RValue f = Fn(Sum, 3);
    // The length of a bound function is what is left to pass: 3 declared less 2 bound is 1.
    EXPECT_EQ(Show(Get(Call(f, "bind", {Null(), Num(1), Num(2)}), "length")), "1");
    // Five bound arguments against a length of 3 would leave -2; the result stops at 0.
    EXPECT_EQ(Show(Get(Call(f, "bind", {Null(), Num(1), Num(2), Num(3), Num(4), Num(5)}), "length")), "0");
    // The cast gives the temporary an address to pass. It lives until the end of this statement,
    // by which time the text has been copied into the string.
    const std::string text = RValue_GetText(&static_cast<const RValue&>(Call(f, "toString")));
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(text.rfind("function ", 0), 0u);
    EXPECT_EQ(text.size(), std::string("function () {}").size() + 16);
    // call with undefined runs on the global object.
    RValue tagged = Fn(ThisTag);
    RValue tag = Str("global");
    // Only the global object carries this tag, so reading it back through ThisTag shows which
    // object became this.
    JS_DefineValue(global_, "tag", &tag, PROPERTY_ALL);
    EXPECT_EQ(Show(Call(tagged, "call", {Undef()})), "\"global\"");
    // tk holds every built-in with its registered count; neither tk nor the global object has a prototype.
    RValue tk = Global("tk");
    int32_t id = -1, count = -1;
    // Has to hold before the next line, which would otherwise ask for id -1.
    ASSERT_TRUE(Function_Find("draw_text", &id));
    // Only the count is wanted, so null is passed for the other outputs. Taking it from the table
    // keeps the check right if the fixture registers another number.
    Function_Get(id, nullptr, nullptr, &count, nullptr);
    EXPECT_EQ(Show(Get(Get(tk, "draw_text"), "length")), std::to_string(count));
    EXPECT_EQ(tk.pObj->prototype, nullptr);
    EXPECT_EQ(global_->prototype, nullptr);
    // The global object holds itself under the name "global", so a lookup must come back to the
    // same object and not to a copy.
    EXPECT_EQ(Global("global").pObj, global_);
    EXPECT_EQ(Global("tk").pObj, tk.pObj);
    // Object.getPrototypeOf(Object.create(null)): an object value holding no object.
    RValue p = Call(Global("Object"), "getPrototypeOf", {Call(Global("Object"), "create", {Null()})});
    EXPECT_EQ(p.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    // The missing prototype comes back as an object value with a null pointer and not as
    // VALUE_NULL, so code that takes such a result must test the pointer as well as the kind.
    EXPECT_EQ(p.pObj, nullptr);
}
