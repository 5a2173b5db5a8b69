// Assembled programs run through the interpreter, one group per instruction family.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/function_object.h"
#include "core/function_registry.h"
#include "core/instance_fwd.h"
#include "core/runner_flags.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/timing.h"
#include "core/vm_exec.h"
#include "core/vm_stack.h"
#include "support/console_capture.h"
#include "support/fake_game.h"
#include "support/vm_harness.h"

namespace {

std::string Str(const RValue& v) { return v.Kind() == VALUE_STRING && v.pRefString ? v.pRefString->text : "<not a string>"; }

struct Case {
    const char* source;
    double expected;
};

class VMExec : public ::testing::Test {
protected:
    VMHarness vm;
    int32_t liveStrings = 0;
    void SetUp() override { liveStrings = VMString_LiveCount(); }
    void TearDown() override { EXPECT_EQ(VMString_LiveCount(), liveStrings) << "string cells leaked"; }

    double RunNumber(const std::string& src) {
        RValue r;
        r.kind = VALUE_UNSET;
        EXPECT_EQ(vm.Run(src, &r), "") << src;
        EXPECT_TRUE(r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL || r.Kind() == VALUE_INT32 || r.Kind() == VALUE_INT64)
            << src << " kind " << r.kind;
        if (r.Kind() == VALUE_INT32) return r.v32;
        if (r.Kind() == VALUE_INT64) return double(r.v64);
        return r.val;
    }
    std::string RunError(const std::string& src) {
        RValue r;
        return vm.Run(src, &r);
    }
};

TEST_F(VMExec, ArithmeticTable) {
    const Case cases[] = {
        {"push.i 7\npush.i 2\ndiv.i.i\nret.i", 3},
        {"push.d 7\npush.i 2\ndiv.i.d\nret.d", 3.5},
        {"push.i 7\npush.i 2\nrem.i.i\nret.i", 3},
        {"push.i -7\npush.i 2\nrem.i.i\nret.i", -3},
        {"push.d 7.9\npush.d 2.5\nrem.d.d\nret.d", 3},
        {"push.i -7\npush.i 3\nmod.i.i\nret.i", -1},
        {"push.d 5.5\npush.i 2\nmod.i.d\nret.d", 1.5},
        {"push.i 3\npush.i 4\nmul.i.i\nret.i", 12},
        {"push.l 5\npush.i 2\nsub.i.l\nret.l", 3},
        {"push.i 2147483647\npush.i 1\nadd.i.i\nret.i", -2147483648.0},  // int32 wraps
        {"push.i -2147483648\npush.i -1\ndiv.i.i\nret.i", -2147483648.0},  // no trap
        {"push.i -2147483648\npush.i -1\nmod.i.i\nret.i", 0},
        {"push.i 12\npush.i 10\nand.i.i\nret.i", 8},
        {"push.i 12\npush.i 10\nxor.i.i\nret.i", 6},
        {"push.d 6.7\npush.b true\nand.b.d\nret.d", 0},
        {"push.d 6.7\npush.b true\nor.b.d\nret.d", 7},
        {"push.b true\npush.b false\nor.b.b\nret.b", 1},
        {"push.d 1\npush.i 70\nshl.i.d\nret.d", 0},
        {"push.i 1\npush.i 33\nshl.i.i\nret.i", 2},
        {"push.d -8\npush.i 1\nshr.i.d\nret.d", 18446744073709551616.0},
        {"push.l -8\npush.i 1\nshr.i.l\nret.l", -4},
        {"push.i -8\npush.i 1\nshr.i.i unsigned\nret.i", 2147483644.0},
        {"push.l -8\npush.i 200\nshr.i.l\nret.l", -1},
        {"push.i 5\nneg.i.i\nret.i", -5},
        {"push.b true\nnot.b.b\nret.b", 0},
        {"push.d 5\nnot.d.d\nret.d", -6},
        {"push.b true\nconv.b.v\nneg.v.v\nret.v", -1},
        {"push.b true\nconv.b.v\nnot.v.v\nret.v", -2},
    };
    for (const Case& c : cases) EXPECT_EQ(RunNumber(c.source), c.expected) << c.source;
    EXPECT_TRUE(std::isinf(RunNumber("push.d 1\npush.d 0\ndiv.d.d\nret.d")));
}

TEST_F(VMExec, ArithmeticResultKinds) {
    RValue r;
    EXPECT_EQ(vm.Run("push.b true\nconv.b.v\nneg.v.v\nret.v", &r), "");
    EXPECT_EQ(r.kind, uint32_t(VALUE_BOOL));  // a bool stays kind 13
    EXPECT_EQ(vm.Run("push.l 3\nconv.l.v\npush.i 4\nadd.i.v\nret.v", &r), "");
    EXPECT_EQ(r.kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(r.v64, 7);
}

TEST_F(VMExec, ArithmeticErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"push.i 1\npush.i 0\ndiv.i.i\nret.i", "DoDiv :: Divide by zero"},
        {"push.l 1\npush.i 0\ndiv.i.l\nret.l", "DoDiv :: Divide by zero"},
        {"push.i 1\npush.d 0.5\nrem.d.i\nret.d", "DoRem :: Divide by zero"},
        {"push.i 1\npush.d 1e-11\nmod.d.i\nret.d", "DoMod :: Divide by zero"},
        {"push.i 5\npush.i 0\nmod.i.i\nret.i", "DoMod :: Divide by zero"},
        {"push.s \"ab\"\npush.i 1\nadd.i.s\nret.v", "DoAdd :: Execution Error"},
        {"push.s \"ab\"\npush.i 1\nsub.i.s\nret.v", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.s \"ab\"\nneg.s.s\nret.v", "DoNeg :: Execution Engine - Cannot operate on string type"},
        {"push.v $u$ scope=-14\npush.i 1\ndiv.i.v\nret.v", "DoDiv :2: Malformed variable"},
        {"push.f 1\npush.i 1\nadd.i.f\nret.v", "DoAdd :: Execution Error"},
    };
    for (auto& c : cases) EXPECT_EQ(RunError(c.first), c.second) << c.first;
}

// The operand texts of the typed forms, one row per handler: an unset operand is a kind outside the
// table (malformed), not an undefined one.
TEST_F(VMExec, OperandErrorTexts) {
    vm.Script("scr_undef", "ret.e");
    const char* unset = "push.v $u$ scope=-14\n";
    const char* undef = "call.i scr_undef argc=0\n";
    const char* array = ".locals 2\npush.i 1\nconv.i.v\npush.i 0\npop.v.v $a$ scope=local index\npush.v $a$ scope=local\n";
    struct Row {
        const char* op;
        const char* unsetRight;
        const char* unsetLeft;
        const char* undefRight;
        const char* arrayLeft;
    };
    const Row rows[] = {
        {"mul", "Variable is malformed", "Variable is malformed", "undefined value", "Variable is malformed"},
        {"div", "DoDiv :1: Malformed variable", "DoDiv :2: Malformed variable", "DoDiv :1: undefined value",
         "DoDiv :2: illegal array use"},
        {"rem", "DoRem :1: Malformed variable", "DoRem :2: Malformed variable", "DoRem :1: undefined value",
         "DoRem :2: illegal array use"},
        {"mod", "DoMod :1: Malformed variable", "DoMod :2: Malformed variable", "DoMod :1: undefined value",
         "DoMod :2: illegal array use"},
        {"add", "DoAdd :1: Malformed variable", "DoAdd :2: Malformed variable", "DoAdd :1: undefined value",
         "DoAdd :2: illegal array use"},
        {"sub", "DoSub :1: Malformed variable", "DoSub :2: Malformed variable", "DoSub :1: undefined value",
         "DoSub :2: illegal array use"},
        {"and", "DoAnd :1: Malformed variable", "DoAnd :2: Malformed variable", "DoAnd :1: undefined value",
         "DoAnd :2: illegal array use"},
        {"or", "DoOr :1: Malformed variable", "DoOr :2: Malformed variable", "DoOr :1: undefined value",
         "DoOr :2: illegal array use"},
        {"xor", "DoXor :1: Malformed variable", "DoXor :2: Malformed variable", "DoXor :1: undefined value",
         "DoXor :2: illegal array use"},
        {"shl", "DoShl :: Malformed variable", "DoShl :2: Malformed variable", "DoShl :: undefined value",
         "DoShl :2: illegal array use"},
        {"shr", "DoShr :1: Malformed variable", "DoShr :2: Malformed variable", "DoShr :1: undefined value",
         "DoShr :2: illegal array use"},
    };
    for (const Row& r : rows) {
        const std::string op = r.op;
        EXPECT_EQ(RunError(std::string("push.i 1\n") + unset + op + ".v.i\nret.v"), r.unsetRight) << op;
        EXPECT_EQ(RunError(std::string(unset) + "push.i 1\n" + op + ".i.v\nret.v"), r.unsetLeft) << op;
        EXPECT_EQ(RunError(std::string("push.i 1\n") + undef + op + ".v.i\nret.v"), r.undefRight) << op;
        EXPECT_EQ(RunError(std::string(array) + "push.i 1\n" + op + ".i.v\nret.v"), r.arrayLeft) << op;
    }
    EXPECT_EQ(RunError(std::string(unset) + "neg.v.v\nret.v"), "DoNeg :1: Malformed variable");
    EXPECT_EQ(RunError(std::string(undef) + "neg.v.v\nret.v"), "DoNeg :1: undefined value");
    EXPECT_EQ(RunError(std::string(unset) + "not.v.v\nret.v"), "DoNot :: Malformed variable");
    EXPECT_EQ(RunError(std::string(undef) + "not.v.v\nret.v"), "DoNot :: Malformed variable");
    EXPECT_EQ(RunError(std::string(array) + "not.v.v\nret.v"), "DoNot :: illegal array use");
}

TEST_F(VMExec, StringRepeatAndConcat) {
    RValue r;
    const std::pair<const char*, const char*> cases[] = {
        {"push.i 3\npush.s \"ab\"\nconv.s.v\nmul.v.i\nret.v", "ababab"},
        {"push.d 2.9\npush.s \"ab\"\nconv.s.v\nmul.v.d\nret.v", "abab"},
        {"push.i 0\npush.s \"ab\"\nconv.s.v\nmul.v.i\nret.v", ""},
        {"push.i -2\npush.s \"ab\"\nconv.s.v\nmul.v.i\nret.v", ""},
        {"push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nret.s", "abcd"},
        {"push.s \"ab\"\nconv.s.v\npush.s \"cd\"\nconv.s.v\nadd.v.v\nret.v", "abcd"},
        {"push.s \"\"\npush.s \"cd\"\nadd.s.s\nret.s", "cd"},
    };
    vm.tables.strings.reserve(8);
    for (auto& c : cases) {
        EXPECT_EQ(vm.Run(c.first, &r), "") << c.first;
        EXPECT_EQ(Str(r), c.second) << c.first;
    }
    RValue_ReleaseToUndefined(&r);
}

TEST_F(VMExec, Comparisons) {
    const Case cases[] = {
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d eq\nret.b", 1},
        {"push.d 1\npush.d 1.00000000001\nset.d.d lt\nret.b", 0},
        {"push.i 2147483647\npush.i -1\nset.i.i lt\nret.b", 1},  // the 32-bit difference wraps
        {"push.d 1\npush.d 2\nset.d.d 0\nret.b", 0},              // compare kind 0 pushes false
        {"push.s \"1\"\npush.i 1\nset.i.s eq\nret.b", 0},
        {"push.s \"1\"\npush.i 1\nset.i.s ne\nret.b", 1},
        {"push.s \"1\"\npush.i 1\nset.i.s lt\nret.b", 0},
        {"push.s \"abc\"\npush.s \"abd\"\nset.s.s lt\nret.b", 1},
        {"push.v $u$ scope=-14\npush.v $u$ scope=-14\nset.v.v eq\nret.b", 0},  // unset is malformed: see errors
    };
    for (size_t i = 0; i + 1 < std::size(cases); ++i) EXPECT_EQ(RunNumber(cases[i].source), cases[i].expected) << cases[i].source;
    EXPECT_EQ(RunError(cases[8].source), "DoSet :1: Malformed variable");
    // NaN differences are false for every kind, not-equal included.
    for (const char* k : {"lt", "le", "eq", "ne", "ge", "gt"}) {
        const std::string src = std::string("push.d 0\npush.d 0\ndiv.d.d\npush.d 1\nset.d.d ") + k + "\nret.b";
        EXPECT_EQ(RunNumber(src), 0) << k;
    }
    // Epsilon 1e-11 still holds 0.1 + 0.2 == 0.3.
    VM_SetCompareEpsilon(1e-11);
    EXPECT_EQ(RunNumber(cases[0].source), 1);
    VM_SetCompareEpsilon(1e-10);
}

TEST_F(VMExec, NullStringComparesAsEmpty) {
    // The entry "<null>" stands for a string constant whose table entry names no string: it pushes a null
    // string.
    auto cmp = [&](const char* left, const char* right, const char* kind) {
        CCode* code = vm.Code(std::string("push.s \"") + left + "\"\npush.s \"" + right + "\"\nset.s.s " + kind + "\nret.b");
        vm.strings.Install(vm.tables.strings, [](const std::string& s) { return s == "<null>"; });
        RValue r;
        r.kind = VALUE_UNSET;
        EXPECT_EQ(vm.Run(code, &r), "");
        return r.Kind() == VALUE_BOOL || r.Kind() == VALUE_REAL ? r.val : -1.0;
    };
    EXPECT_FALSE(cmp("<null>", "a", "gt") == 1 && cmp("a", "<null>", "gt") == 1);
    EXPECT_EQ(cmp("a", "<null>", "gt"), 1);
    EXPECT_EQ(cmp("<null>", "", "eq"), 1);
    EXPECT_EQ(cmp("<null>", "a", "lt"), 1);
}

TEST_F(VMExec, Conversions) {
    const Case cases[] = {
        {"push.s \"true\"\nconv.s.b\nret.b", 1},
        {"push.s \"TRUE\"\nconv.s.b\nret.b", 0},
        {"push.s \"42abc\"\nconv.s.i\nret.i", 42},
        {"push.s \"2.5\"\nconv.s.d\nret.d", 2.5},
        {"push.d 0.5\nconv.d.b\nret.b", 0},
        {"push.d 0.6\nconv.d.b\nret.b", 1},
        {"push.d -2.7\nconv.d.i\nret.i", -2},
        {"push.l 4294967298\nconv.l.i\nret.i", 2},
        {"push.i 7\nconv.i.v\nret.v", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(RunNumber(c.source), c.expected) << c.source;
    RValue r;
    EXPECT_EQ(vm.Run("push.i 7\nconv.i.v\nret.v", &r), "");
    EXPECT_EQ(r.kind, uint32_t(VALUE_REAL));  // a number, not an int32 value
    EXPECT_EQ(vm.Run("push.d 1.5\nconv.d.s\nret.s", &r), "");
    EXPECT_EQ(Str(r), "1.5");
    EXPECT_EQ(vm.Run("push.b false\nconv.b.s\nret.s", &r), "");
    EXPECT_EQ(Str(r), "false");
    RValue_ReleaseToUndefined(&r);
    EXPECT_EQ(RunError("push.v $u$ scope=-14\nconv.v.d\nret.d"), "DoConv :1: Could not find variable");
}

TEST_F(VMExec, LocalsDupRotateAndPopz) {
    EXPECT_EQ(RunNumber(".locals 2\npush.d 4\nconv.d.v\npop.v.v $a$ scope=local\npush.v $a$ scope=local\n"
                        "push.v $a$ scope=local\nmul.v.v\nret.v"), 16);
    // dup 0 copies the top once; 0x8002 copies the item two down; swap 0x0121 moves the top two below the next.
    EXPECT_EQ(RunNumber("push.d 3\ndup.d 0\nmul.d.d\nret.d"), 9);
    EXPECT_EQ(RunNumber("push.d 5\npush.d 1\npush.d 2\ndup.d 0x8002\nret.d"), 5);
    EXPECT_EQ(RunNumber("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 3\nconv.d.v\ndup.v 0x0121\n"
                        "popz.v\npopz.v\nret.v"), 2);
    EXPECT_EQ(RunNumber("push.i 1\npush.i 2\ndup.i 1\nadd.i.i\nadd.i.i\nadd.i.i\nret.i"), 6);
    // Rotation: the top int moves below the 8 bytes under it.
    EXPECT_EQ(RunNumber("push.i 7\npush.i 1\npush.i 2\npop.e.i 0x0002\nret.i"), 1);
    // Strings: dup shares the holder, popz drops a reference; nothing is left behind (checked in TearDown).
    EXPECT_EQ(RunNumber("push.s \"x\"\ndup.s 0\npopz.s\nconv.s.v\npopz.v\npush.i 1\nret.i"), 1);
    EXPECT_EQ(RunError("push.d 1\ndup.d 0x0121\nret.d"), "Argument type 0 currently unhandled by DoDup swap mode");
    EXPECT_EQ(RunError("push.i 1\nconv.i.v\npop.v.v $q$ scope=all\nret.i"),
              "Pop :: Execution Error - Variable references invalid object (-3).<unknown variable>");
}

TEST_F(VMExec, StackGrowsForLargeDup) {
    // Doubling copies up to 256 values (4 KiB) at once, past the end of the first 32 KiB block.
    std::string src = "push.d 2\nconv.d.v\ndup.v 0\n";
    for (int n = 1; n < 256; n = n * 2 + 1) src += "dup.v " + std::to_string(n) + "\n";
    for (int i = 0; i < 7; ++i) src += "dup.v 0xFF\n";
    EXPECT_EQ(RunNumber(src + "ret.v"), 2);
}

// ---- calls ----
int g_builtinCalls = 0;
double g_builtinFirstResult = -1;
QD_BUILTIN(SumArgs) {
    ++g_builtinCalls;
    g_builtinFirstResult = result.val + (result.kind == VALUE_REAL ? 0 : 1000);
    double s = 0;
    for (int i = 0; i < argc; ++i) s += args[i].val;
    result.val = s;
}

std::string PushArgs(int n) {
    std::string s;
    for (int i = n; i >= 1; --i) s += "push.d " + std::to_string(i) + "\nconv.d.v\n";
    return s;
}

TEST_F(VMExec, CallsBuiltinScriptsExtensions) {
    vm.AddBuiltin("sum", SumArgs);
    // A built-in with three arguments leaves one value; it sees the real 0 as its result on entry.
    EXPECT_EQ(RunNumber(PushArgs(3) + "call.i sum argc=3\nret.v"), 6);
    EXPECT_EQ(g_builtinFirstResult, 0);
    // A built-in call with 4-byte items below leaves them intact.
    EXPECT_EQ(RunNumber("push.i 40\n" + PushArgs(2) + "call.i sum argc=2\npopz.v\nret.i"), 40);
    // A 10-argument script: argument 9 minus argument 0.
    vm.Script("scr_ten", "push.v $a$ scope=-13 id=9\npush.v $a$ scope=-13 id=0\nsub.v.v\nret.v");
    EXPECT_EQ(RunNumber("push.i 5\n" + PushArgs(10) + "call.i scr_ten argc=10\nconv.v.i\nadd.i.i\nret.i"), 14);
    // script_execute: argument 0 names the script, the rest are its arguments.
    const int32_t idx = vm.Script("scr_sub", "push.v $a$ scope=-13 id=0\npush.v $a$ scope=-13 id=1\nsub.v.v\nret.v");
    EXPECT_EQ(RunNumber("push.d 3\nconv.d.v\npush.d 10\nconv.d.v\npush.i " + std::to_string(idx) +
                        "\nconv.i.v\ncall.i 499999 argc=3\nret.v"), 7);
    // Running off the end and exit both give the caller 0.
    vm.Script("scr_off", "push.d 1\npopz.d");
    vm.Script("scr_exit", "exit.i\npush.d 5\nconv.d.v\nret.v");
    EXPECT_EQ(RunNumber("push.d 9\nconv.d.v\ncall.i scr_off argc=1\nret.v"), 0);
    EXPECT_EQ(RunNumber("call.i scr_exit argc=0\nret.v"), 0);
    // Extension ids from 500000, index 0 included: with no extensions loaded the call takes its
    // arguments and gives the real 0.
    EXPECT_EQ(RunNumber("push.d 5\nconv.d.v\ncall.i 500000 argc=1\nret.v"), 0);
    EXPECT_EQ(RunNumber("push.i 40\ncall.i 500002 argc=0\npopz.v\nret.i"), 40);
    EXPECT_EQ(RunError("call.i 100077 argc=0\nret.v"), "call to non-existent script\n");
}

TEST_F(VMExec, DeepRecursionAndManyArguments) {
    // count(n) = n == 0 ? 0 : 1 + count(n - 1), 10,000 deep inside one frame.
    vm.Script("count",
              "push.v $a$ scope=-13 id=0\npush.d 0\nset.d.v eq\nbf rec\npush.d 0\nconv.d.v\nret.v\n"
              "rec: push.v $a$ scope=-13 id=0\npush.d 1\nsub.d.v\ncall.i count argc=1\npush.d 1\nadd.d.v\nret.v");
    EXPECT_EQ(RunNumber("push.d 10000\nconv.d.v\ncall.i count argc=1\nret.v"), 10000);
    vm.AddBuiltin("sum", SumArgs);
    EXPECT_EQ(RunNumber(PushArgs(200) + "call.i sum argc=200\nret.v"), 20100);
    vm.Script("scr_many", "push.v $a$ scope=-13 id=199\nret.v");
    EXPECT_EQ(RunNumber(PushArgs(200) + "call.i scr_many argc=200\nret.v"), 200);
}

// ---- with-environments ----
std::vector<int32_t> g_visits;
QD_BUILTIN(RecordSelf) {
    g_visits.push_back(self ? FakeInstance::Of(self)->id : -1);
    result.val = 0;
}

// The world of the with-environment tests: instances 100001-100004 of object 3.
void UseFourInstances(FakeWorld& world) {
    Instance_SetWorld(&world);
    world.objectNames[3] = "obj";
    for (int i = 0; i < 4; ++i) world.Add(100001 + i, 3);
}

TEST_F(VMExec, WithEnvironments) {
    FakeWorld world;
    UseFourInstances(world);
    vm.AddBuiltin("rec", RecordSelf);
    const char* body = "pushenv done\nbody: call.i rec argc=0\npopz.v\ndone: popenv body\npush.i 0\nret.i";
    g_visits.clear();
    EXPECT_EQ(vm.Run(std::string("push.i -3\n") + body, nullptr), "");
    EXPECT_EQ(g_visits, (std::vector<int32_t>{100004, 100003, 100002, 100001}));
    g_visits.clear();
    EXPECT_EQ(vm.Run(std::string("push.i 100002\n") + body, nullptr), "");
    EXPECT_EQ(g_visits, (std::vector<int32_t>{100002}));
    g_visits.clear();
    EXPECT_EQ(vm.Run(std::string("push.i -4\n") + body, nullptr), "");
    EXPECT_TRUE(g_visits.empty());
    EXPECT_EQ(RunError(std::string("push.i -5\n") + body), "Cannot use global in with statement");
    // Breaking out of a list environment frees its array (the sanitizer checks) and restores self.
    g_visits.clear();
    const std::string breakOut = "push.i 3\npushenv done\nbody: call.i rec argc=0\npopz.v\npopenv leave\nb out\n"
                                 "done: popenv body\nout: call.i rec argc=0\nret.v";
    EXPECT_EQ(vm.Run(breakOut, nullptr, world.room[0]->Inst()), "");
    EXPECT_EQ(g_visits, (std::vector<int32_t>{100004, 100001}));
    Instance_SetWorld(nullptr);
}

TEST_F(VMExec, CallsGiveSelfBackAfterWithEnvironments) {
    // A call whose code has a with-environment gives the caller its self back, even when it returns from
    // inside the environment; a call whose code has none leaves self as it was. Fast calls and the
    // general handlers alike.
    FakeWorld world;
    UseFourInstances(world);
    vm.AddBuiltin("rec", RecordSelf);
    vm.Script("scr_with_ret", "push.i 100003\npushenv done\nbody: call.i rec argc=0\npopz.v\npush.d 1\nconv.d.v\nret.v\n"
                              "done: popenv body\npush.d 0\nconv.d.v\nret.v");
    vm.Script("scr_no_with", "call.i rec argc=0\nret.v");
    vm.Script("scr_nested", "push.i 100004\npushenv done\nbody: call.i scr_no_with argc=0\npopz.v\n"
                            "done: popenv body\ncall.i scr_with_ret argc=0\nret.v");
    const std::string src = "call.i rec argc=0\npopz.v\ncall.i scr_with_ret argc=0\npopz.v\ncall.i rec argc=0\npopz.v\n"
                            "call.i scr_no_with argc=0\npopz.v\ncall.i scr_nested argc=0\npopz.v\ncall.i rec argc=0\n"
                            "popz.v\npush.i 0\nret.i";
    for (bool fast : {false, true}) {
        VM_SetFastPaths(fast);
        g_visits.clear();
        EXPECT_EQ(vm.Run(src, nullptr, world.room[0]->Inst()), "") << fast;
        EXPECT_EQ(g_visits, (std::vector<int32_t>{100001, 100003, 100001, 100001, 100004, 100003, 100001})) << fast;
    }
    VM_SetFastPaths(true);
    Instance_SetWorld(nullptr);
}

// ---- runs of one code entry for instance after instance ----
CCode* g_innerCode = nullptr;
// Runs an entry of its own, on a stack block taken for it, while the caller's run waits on its own.
QD_BUILTIN(RunInner) {
    RValue r;
    VM_ExecuteCode(g_innerCode, self, other, &r);
    RValue_ReleaseToUndefined(&r);
}
// How deep the run of this self recurses: instance 100002 past its first stack block, the others not.
QD_BUILTIN(SelfDepth) { result.val = self && FakeInstance::Of(self)->id == 100002 ? 10000 : 3; }

TEST_F(VMExec, RepeatedRunsOfOneEntryMatchSingleRuns) {
    // Each run sees its own self and leaves its own result. One run recurses past the block held from run
    // to run; the runs after it must not go on in the block its growth gave back, which the inner entry's
    // run (started from inside the next run, with its value 7 pending) would then take and write over.
    FakeWorld world;
    UseFourInstances(world);
    vm.AddBuiltin("rec", RecordSelf);
    vm.AddBuiltin("run_inner", RunInner);
    vm.AddBuiltin("self_depth", SelfDepth);
    vm.Script("count",
              "push.v $a$ scope=-13 id=0\npush.d 0\nset.d.v eq\nbf deeper\npush.d 0\nconv.d.v\nret.v\n"
              "deeper: push.v $a$ scope=-13 id=0\npush.d 1\nsub.d.v\ncall.i count argc=1\npush.d 1\nadd.d.v\nret.v");
    g_innerCode = vm.Code("push.d 99\nconv.d.v\npush.d 98\nconv.d.v\npopz.v\nret.v", "inner");
    CCode* entry = vm.Code("call.i rec argc=0\npopz.v\ncall.i self_depth argc=0\ncall.i count argc=1\n"
                           "push.d 7\nconv.d.v\ncall.i run_inner argc=0\npopz.v\nadd.v.v\nret.v", "entry");
    g_visits.clear();
    std::vector<double> results;
    {
        VMCodeRuns runs(entry);
        for (int i = 0; i < 4; ++i) {
            RValue r;
            runs.Run(world.room[size_t(i)]->Inst(), world.room[size_t(i)]->Inst(), &r);
            results.push_back(r.Kind() == VALUE_REAL ? r.val : -1);
        }
    }
    EXPECT_EQ(g_visits, (std::vector<int32_t>{100001, 100002, 100003, 100004}));
    EXPECT_EQ(results, (std::vector<double>{10, 10007, 10, 10}));
    // Inside a call with arguments, a run reads them as VM_ExecuteCode's run does.
    CCode* reader = vm.Code("push.v $a$ scope=-13 id=1\nret.v", "reader");
    RValue given[2];
    given[1].val = 42;
    RValue* const savedArgs = Code_CurrentArgs();
    const int32_t savedCount = Code_CurrentArgCount();
    Code_SetCurrentArgs(given);
    Code_SetCurrentArgCount(2);
    RValue r;
    {
        VMCodeRuns runs(reader);
        runs.Run(nullptr, nullptr, &r);
    }
    Code_SetCurrentArgs(savedArgs);
    Code_SetCurrentArgCount(savedCount);
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.val, 42);
    Instance_SetWorld(nullptr);
}

TEST_F(VMExec, TraceSeesEveryScriptCall) {
    // With the trace on, every script call and return goes through the handlers that report it: the
    // same text with the fast paths as without them.
    vm.Script("trace_fib", "push.v $n$ scope=-13 id=0\npush.d 2\nset.d.v lt\nbf r\npush.v $n$ scope=-13 id=0\nret.v\n"
                           "r: push.v $n$ scope=-13 id=0\npush.d 1\nsub.d.v\ncall.i trace_fib argc=1\n"
                           "push.v $n$ scope=-13 id=0\npush.d 2\nsub.d.v\ncall.i trace_fib argc=1\nadd.v.v\nret.v");
    const std::string src = "push.d 6\nconv.d.v\ncall.i trace_fib argc=1\nret.v";
    std::string traces[2];
    for (int fast = 0; fast < 2; ++fast) {
        VM_SetFastPaths(fast == 1);
        {
            testsupport::ConsoleCapture capture(testsupport::ConsoleCapture::kDebug);
            VM_SetScriptTrace(true);
            EXPECT_EQ(RunNumber(src), 8);
            VM_SetScriptTrace(false);
            traces[fast] = capture.console.text;
        }
    }
    VM_SetFastPaths(true);
    EXPECT_EQ(traces[1], traces[0]);
    size_t calls = 0;
    for (size_t at = traces[1].find("script call = trace_fib"); at != std::string::npos;
         at = traces[1].find("script call = trace_fib", at + 1))
        ++calls;
    EXPECT_EQ(calls, 25u);  // fib(6) makes 25 calls
}

int g_execPumps = 0;
TEST_F(VMExec, BranchCounterPumpsMessages) {
    const TimingHooks savedTiming = Timing_GetHooks();
    Timing_SetHooks({.pump = [] { ++g_execPumps; }});
    Timing_NoteDrain(0);  // no drain noted: every batch pumps
    g_execPumps = 0;
    VM_SetBranchCount(0);
    // 10,000 iterations: one b per iteration.
    EXPECT_EQ(RunNumber(".locals 1\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
                        "top: push.v $i$ scope=local\npush.d 10000\nset.d.v lt\nbf end\n"
                        "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\n"
                        "end: push.v $i$ scope=local\nret.v"), 10000);
    EXPECT_EQ(VM_BranchCount(), 20001u);
    EXPECT_EQ(g_execPumps, 4);
    // A loop with a body store, started just below a pump: the fused loop counts and pumps as the
    // instructions one by one do.
    const std::string body = ".locals 2\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\npush.d 0\nconv.d.v\n"
                             "pop.v.v $x$ scope=local\ntop: push.v $i$ scope=local\npush.d 3000\nset.d.v lt\nbf end\n"
                             "push.v $x$ scope=local\npush.d 2\nadd.d.v\npop.v.v $x$ scope=local\n"
                             "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\n"
                             "end: push.v $x$ scope=local\nret.v";
    for (uint32_t start : {4090u, 4095u}) {
        uint32_t counts[2];
        int pumps[2];
        for (int fast = 0; fast < 2; ++fast) {
            VM_SetFastPaths(fast == 1);
            VM_SetBranchCount(start);
            g_execPumps = 0;
            EXPECT_EQ(RunNumber(body), 6000);
            counts[fast] = VM_BranchCount();
            pumps[fast] = g_execPumps;
        }
        VM_SetFastPaths(true);
        EXPECT_EQ(counts[1], counts[0]) << start;
        EXPECT_EQ(pumps[1], pumps[0]) << start;
        EXPECT_EQ(pumps[1], 2) << start;
    }
    Timing_SetHooks(savedTiming);
}

// ---- native stack overflow ----
CCode* g_recurse = nullptr;
QD_BUILTIN(Recurse) {
    VM_Execute(g_recurse, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
}

TEST_F(VMExec, NativeStackOverflowEndsTheProcess) {
    vm.AddBuiltin("again", Recurse);
    g_recurse = vm.Code("call.i again argc=0\nret.v", "deep_code");
    EXPECT_EXIT(
        {
            static TErrStreamConsole err;
            Console_SetMain(&err);
            Runner_SetLaunchedByPlayer(false);
            RValue r;
            VM_Execute(g_recurse, nullptr, nullptr, &r, nullptr, 0, nullptr, nullptr);
        },
        ::testing::ExitedWithCode(255), "Stack overflow detected - deep_code");
}

}  // namespace

// ---- fast paths ----
// Every fast path of the interpreter against the general handlers alone: the same value (kind, flags and
// payload) or the same error, for operands the fast forms take and for those they hand on.
TEST_F(VMExec, FastPathsMatchGeneralHandlers) {
    const std::string loop =
        ".locals 4\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\npush.d 0\nconv.d.v\npop.v.v $x$ scope=local\n"
        "top: push.v $i$ scope=local\npush.d 10\nset.d.v lt\nbf end\n"
        "push.v $x$ scope=local\npush.d 0.5\nadd.d.v\npop.v.v $x$ scope=local\n"
        "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\nend: ";
    const std::string str = ".locals 4\npush.s \"ab\"\nconv.s.v\npop.v.v $s$ scope=local\n";
    const std::string boolean = ".locals 4\npush.i 1\nconv.i.b\nconv.b.v\npop.v.v $t$ scope=local\n";
    const std::string int64 = ".locals 4\npush.l 5\nconv.l.v\npop.v.v $l$ scope=local\n";
    const std::string fill = ".locals 4\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
                             "top: push.v $i$ scope=local\npush.d 40000\nset.d.v lt\nbf end\n"
                             "push.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\npop.v.v $a$ scope=local index\n"
                             "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\nend: ";
    vm.Script("fast_arg", "push.v $a$ scope=-13 id=0\npush.d 2\nset.d.v lt\nbf r\npush.d 1\nconv.d.v\nret.v\n"
                          "r: push.v $a$ scope=-13 id=0\npush.d 1\nsub.d.v\nret.v");
    vm.Script("fast_str", "push.s \"r\"\nconv.s.v\nret.v");
    // arr[i] = argument0 for i < 5, then arr[3]
    vm.Script("fast_elem_arg", ".locals 2\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
                               "t: push.v $i$ scope=local\npush.d 5\nset.d.v lt\nbf e\npush.v $a$ scope=-13 id=0\n"
                               "push.v $i$ scope=local\nconv.v.i\npop.v.v $arr$ scope=local index\n"
                               "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb t\n"
                               "e: push.i 3\npush.v $arr$ scope=local index\nret.v");
    // fast_sum(n) = n <= 0 ? 0 : n + fast_sum(n - 1), through a local.
    vm.Script("fast_sum", ".locals 1\npush.v $a$ scope=-13 id=0\npush.d 0\nset.d.v le\nbf r\npush.d 0\nconv.d.v\nret.v\n"
                          "r: push.v $a$ scope=-13 id=0\npush.d 1\nsub.d.v\npop.v.v $m$ scope=local\n"
                          "push.v $m$ scope=local\ncall.i fast_sum argc=1\npush.v $a$ scope=-13 id=0\nadd.v.v\nret.v");
    vm.Script("fast_loop_arg", ".locals 2\npush.d 0\nconv.d.v\npop.v.v $s$ scope=local\npush.d 0\nconv.d.v\n"
                               "pop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.d 3\nset.d.v lt\nbf e\n"
                               "push.v $a$ scope=-13 id=0\npush.d 10\nmul.d.v\npop.v.v $s$ scope=local\n"
                               "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\n"
                               "e: push.v $s$ scope=local\nret.v");
    // The call-heavy shapes whose instructions follow one another without a dispatch between: an argument
    // computed for a call, a variable returned, a sum returned.
    vm.Script("fast_fib", "push.v $n$ scope=-13 id=0\npush.d 2\nset.d.v lt\nbf r\npush.v $n$ scope=-13 id=0\nret.v\n"
                          "r: push.v $n$ scope=-13 id=0\npush.d 1\nsub.d.v\ncall.i fast_fib argc=1\n"
                          "push.v $n$ scope=-13 id=0\npush.d 2\nsub.d.v\ncall.i fast_fib argc=1\nadd.v.v\nret.v");
    vm.Script("fast_pass", "push.v $a$ scope=-13 id=0\nret.v");
    vm.Script("fast_next", "push.v $a$ scope=-13 id=0\npush.d 1\nadd.d.v\ncall.i fast_pass argc=1\n"
                           "push.v $a$ scope=-13 id=0\nadd.v.v\nret.v");
    // A counted loop, i from START while i CMP N, around a body; a body summing a[i] into s; s set to 0.
    const auto countedLoop = [](const char* start, const char* cmp, const char* n, const std::string& body,
                            const char* step = "push.d 1\nadd.d.v\n") {
        return std::string("push.d ") + start + "\nconv.d.v\npop.v.v $i$ scope=local\nt3: push.v $i$ scope=local\npush.d " +
               n + "\nset.d.v " + cmp + "\nbf e3\n" + body + "push.v $i$ scope=local\n" + step +
               "pop.v.v $i$ scope=local\nb t3\ne3: ";
    };
    const std::string sumA = "push.v $s$ scope=local\npush.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\n"
                             "add.v.v\npop.v.v $s$ scope=local\n";
    const std::string s0 = "push.d 0\nconv.d.v\npop.v.v $s$ scope=local\n";
    // The same from 0 while i CMP the local n.
    const auto nLoop = [](const char* cmp, const std::string& body) {
        return std::string("push.d 0\nconv.d.v\npop.v.v $i$ scope=local\nt4: push.v $i$ scope=local\npush.v $n$ scope=local\n") +
               "set.v.v " + cmp + "\nbf e4\n" + body + "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\n" +
               "b t4\ne4: ";
    };
    std::vector<std::string> programs = {
        "push.d 12\nconv.d.v\ncall.i fast_fib argc=1\nret.v",
        "push.s \"q\"\nconv.s.v\ncall.i fast_pass argc=1\nret.v",                     // a string argument returned
        "push.d 2\nconv.d.v\ncall.i fast_next argc=1\nret.v",
        "push.s \"q\"\nconv.s.v\ncall.i fast_next argc=1\nret.v",                     // add.d.v of a string: error
        "push.i 3\nconv.i.v\ncall.i fast_pass argc=1\npush.s \"p\"\nconv.s.v\nadd.v.v\nret.v",
        loop + "push.v $x$ scope=local\nret.v",                                      // compare-branch, arith-store
        loop + "push.v $i$ scope=local\npush.d 2\nmul.d.v\nret.v",                   // arith-push
        str + "push.v $s$ scope=local\npush.d 1\nset.d.v lt\nbf e\npush.i 1\nret.i\ne: push.i 2\nret.i",
        str + "push.v $s$ scope=local\npush.d 1\nset.d.v ne\nret.b",                  // set of a string
        str + "push.v $s$ scope=local\npush.d 1\nadd.d.v\nret.v",                     // add of a string: error
        str + "push.d 3\nconv.d.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\npush.d 1\nsub.d.v\n"
              "pop.v.v $s$ scope=local\npush.v $s$ scope=local\nret.v",                  // a string local overwritten
        boolean + "push.v $t$ scope=local\npush.d 0.5\nset.d.v gt\nbt y\npush.i 0\nret.i\ny: push.i 1\nret.i",
        boolean + "push.v $t$ scope=local\npush.d 3\nmul.d.v\nret.v",
        boolean + "push.v $t$ scope=local\nconv.v.i\nret.i",
        int64 + "push.v $l$ scope=local\npush.d 2\nadd.d.v\nret.v",                   // int64: the general path
        int64 + "push.v $l$ scope=local\npush.d 2\nadd.d.v\npop.v.v $l$ scope=local\npush.v $l$ scope=local\nret.v",
        ".locals 2\npush.v $u$ scope=local\npush.d 1\nadd.d.v\nret.v",                // unset local: error
        ".locals 2\npush.v $u$ scope=local\npush.d 1\nset.d.v lt\nbf e\ne: push.i 0\nret.i",
        ".locals 2\npush.d 0\npush.d 0\ndiv.d.d\nconv.d.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\n"
        "conv.v.i\nret.i",                                                           // NaN as an index
        ".locals 2\npush.d 0.1\npush.d 0.2\nadd.d.d\nconv.d.v\npop.v.v $x$ scope=local\n"
        "push.v $x$ scope=local\npush.d 0.3\nset.d.v eq\nret.b",                       // epsilon
        fill + "push.d 39999\nconv.d.v\npop.v.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
               "push.v $a$ scope=local index\nret.v",                                  // a row filled cell by cell
        fill + "push.i 32001\npush.v $a$ scope=local index\nret.v",
        fill + "push.i 5\nconv.i.v\npush.i 80000\npop.v.v $a$ scope=local index\npush.i 0\nret.i",  // out of range
        fill + "push.i 5\nconv.i.v\npush.i -1\npop.v.v $a$ scope=local index\npush.i 0\nret.i",     // negative
        fill + "push.i 3\npush.v $a$ scope=local index\npush.i 7\npop.v.v $a$ scope=local index\n"
               "push.i 7\npush.v $a$ scope=local index\nret.v",                        // element to element
        fill + "push.v $a$ scope=local\npop.v.v $b$ scope=local\npush.d 9\nconv.d.v\npush.i 4\n"
               "pop.v.v $a$ scope=local index\npush.i 4\npush.v $b$ scope=local index\nret.v",  // copy on write
        fill + "push.i 4\npush.v $b$ scope=local index\nret.v",                       // not an array
        fill + "push.d 6\nconv.d.v\npush.i 40010\npop.v.v $a$ scope=local index\npush.i 40005\n"
               "push.v $a$ scope=local index\npush.i 40010\npush.v $a$ scope=local index\nadd.v.v\nret.v",  // a gap
        // The element moved straight from an index in a local (a[i]), and each case that takes the general
        // path instead: past the end, negative, a string stored or read, a shared array, no array.
        fill + "push.d 40000\nconv.d.v\npop.v.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
               "push.v $a$ scope=local index\nret.v",
        fill + "push.d -1\nconv.d.v\npop.v.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
               "push.v $a$ scope=local index\nret.v",
        fill + "push.d -1\nconv.d.v\npop.v.v $i$ scope=local\npush.d 2\nconv.d.v\npush.v $i$ scope=local\nconv.v.i\n"
               "pop.v.v $a$ scope=local index\npush.i 0\nret.i",
        fill + "push.d 40003\nconv.d.v\npop.v.v $i$ scope=local\npush.d 2\nconv.d.v\npush.v $i$ scope=local\n"
               "conv.v.i\npop.v.v $a$ scope=local index\npush.v $i$ scope=local\nconv.v.i\n"
               "push.v $a$ scope=local index\npush.i 40001\npush.v $a$ scope=local index\nadd.v.v\nret.v",
        fill + "push.d 8\nconv.d.v\npop.v.v $i$ scope=local\npush.s \"e\"\nconv.s.v\npush.v $i$ scope=local\n"
               "conv.v.i\npop.v.v $a$ scope=local index\npush.v $i$ scope=local\nconv.v.i\n"
               "push.v $a$ scope=local index\nret.v",
        fill + "push.v $a$ scope=local\npop.v.v $b$ scope=local\npush.d 4\nconv.d.v\npop.v.v $i$ scope=local\n"
               "push.d 9\nconv.d.v\npush.v $i$ scope=local\nconv.v.i\npop.v.v $a$ scope=local index\n"
               "push.v $i$ scope=local\nconv.v.i\npush.v $b$ scope=local index\nret.v",
        fill + "push.d 4\nconv.d.v\npush.v $i$ scope=local\nconv.v.i\npop.v.v $i$ scope=local index\n"
               "push.i 40000\npush.v $i$ scope=local index\nret.v",
        // x op a[i] and a[i] = x in one step (x, i whole locals), and each case that takes the general path
        // instead: x or the element not a real, the target not a plain value, an index past the end, a
        // string or an unset x stored, a shared array.
        fill + "push.d 0\nconv.d.v\npop.v.v $s$ scope=local\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
               "t2: push.v $i$ scope=local\npush.d 40000\nset.d.v lt\nbf e2\npush.v $s$ scope=local\n"
               "push.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\nadd.v.v\npop.v.v $s$ scope=local\n"
               "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb t2\ne2: push.v $s$ scope=local\nret.v",
        fill + "push.d 7\nconv.d.v\npop.v.v $i$ scope=local\npush.d 2.5\nconv.d.v\npop.v.v $s$ scope=local\n"
               "push.v $s$ scope=local\npush.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\nsub.v.v\n"
               "pop.v.v $s$ scope=local\npush.v $s$ scope=local\nret.v",
        fill + "push.d 7\nconv.d.v\npop.v.v $i$ scope=local\npush.i 1\nconv.i.b\nconv.b.v\npop.v.v $s$ scope=local\n"
               "push.v $s$ scope=local\npush.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\nmul.v.v\nret.v",
        fill + "push.d 7\nconv.d.v\npop.v.v $i$ scope=local\npush.s \"p\"\nconv.s.v\npop.v.v $s$ scope=local\n"
               "push.v $s$ scope=local\npush.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\nadd.v.v\nret.v",
        fill + "push.d 7\nconv.d.v\npop.v.v $i$ scope=local\npush.s \"p\"\nconv.s.v\npop.v.v $s$ scope=local\n"
               "push.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\nadd.v.v\n"
               "pop.v.v $s$ scope=local\npush.v $s$ scope=local\nret.v",
        fill + "push.i 9\nconv.i.v\npush.i 3\npop.v.v $a$ scope=local index\npush.d 3\nconv.d.v\npop.v.v $i$ scope=local\n"
               "push.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\nadd.v.v\nret.v",
        fill + "push.s \"e\"\nconv.s.v\npush.i 3\npop.v.v $a$ scope=local index\npush.d 3\nconv.d.v\n"
               "pop.v.v $i$ scope=local\npush.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
               "push.v $a$ scope=local index\nadd.v.v\nret.v",
        fill + "push.d 40000\nconv.d.v\npop.v.v $i$ scope=local\npush.v $i$ scope=local\npush.v $i$ scope=local\n"
               "conv.v.i\npush.v $a$ scope=local index\nadd.v.v\nret.v",
        fill + "push.s \"e\"\nconv.s.v\npop.v.v $s$ scope=local\npush.d 5\nconv.d.v\npop.v.v $i$ scope=local\n"
               "push.v $s$ scope=local\npush.v $i$ scope=local\nconv.v.i\npop.v.v $a$ scope=local index\n"
               "push.i 5\npush.v $a$ scope=local index\nret.v",
        fill + "push.d 5\nconv.d.v\npop.v.v $i$ scope=local\npush.v $u$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
               "pop.v.v $a$ scope=local index\npush.i 5\npush.v $a$ scope=local index\nret.v",
        fill + "push.v $a$ scope=local\npop.v.v $b$ scope=local\npush.d 6\nconv.d.v\npop.v.v $i$ scope=local\n"
               "push.d 0.5\nconv.d.v\npop.v.v $s$ scope=local\npush.v $s$ scope=local\npush.v $i$ scope=local\n"
               "conv.v.i\npop.v.v $a$ scope=local index\npush.i 6\npush.v $a$ scope=local index\npush.i 6\n"
               "push.v $b$ scope=local index\nadd.v.v\nret.v",
        fill + "push.d 45000\nconv.d.v\npop.v.v $i$ scope=local\npush.v $i$ scope=local\npush.v $i$ scope=local\n"
               "conv.v.i\npop.v.v $a$ scope=local index\npush.i 44999\npush.v $a$ scope=local index\nret.v",
        // Whole loops with element runs: an element that is no real (the run takes over: an error, a mixed
        // sum), a shared array (copied by the run, then the loop goes on), an index other than the counter,
        // a read past the end, a count down, an argument stored, the counter changed by the element's sum.
        fill + "push.s \"e\"\nconv.s.v\npush.i 5\npop.v.v $a$ scope=local index\n" + s0 + countedLoop("0", "lt", "10", sumA) +
            "push.v $s$ scope=local\nret.v",
        fill + "push.i 9\nconv.i.v\npush.i 5\npop.v.v $a$ scope=local index\n" + s0 + countedLoop("0", "lt", "10", sumA) +
            "push.v $s$ scope=local\nret.v",
        fill + "push.v $a$ scope=local\npop.v.v $b$ scope=local\npush.d 7\nconv.d.v\npop.v.v $s$ scope=local\n" +
            countedLoop("0", "lt", "10", "push.v $s$ scope=local\npush.v $i$ scope=local\nconv.v.i\npop.v.v $a$ scope=local index\n") +
            "push.i 3\npush.v $a$ scope=local index\npush.i 3\npush.v $b$ scope=local index\nadd.v.v\nret.v",
        fill + countedLoop("0", "lt", "10", "push.v $i$ scope=local\npush.d 2\nmul.d.v\npop.v.v $j$ scope=local\n"
                                        "push.v $i$ scope=local\npush.v $j$ scope=local\nconv.v.i\npop.v.v $a$ scope=local index\n") +
            "push.i 18\npush.v $a$ scope=local index\npush.i 7\npush.v $a$ scope=local index\nadd.v.v\nret.v",
        fill + s0 + countedLoop("0", "lt", "40005", sumA) + "push.v $s$ scope=local\nret.v",
        fill + s0 +
            countedLoop("9", "ge", "0", "push.v $s$ scope=local\npush.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\n"
                                    "sub.v.v\npop.v.v $s$ scope=local\n", "push.d 1\nsub.d.v\n") +
            "push.v $s$ scope=local\nret.v",
        // Whole loops whose bound is a local: an element sum, the bound lowered by the body (read on every
        // pass), a body of arithmetic alone, a bound that is a string (the runs take the loop) or an int64.
        fill + s0 + "push.d 12\nconv.d.v\npop.v.v $n$ scope=local\n" + nLoop("lt", sumA) + "push.v $s$ scope=local\nret.v",
        fill + s0 + "push.d 30\nconv.d.v\npop.v.v $n$ scope=local\n" +
            nLoop("lt", sumA + "push.v $n$ scope=local\npush.d 2\nsub.d.v\npop.v.v $n$ scope=local\n") +
            "push.v $s$ scope=local\npush.v $n$ scope=local\nadd.v.v\nret.v",
        s0 + "push.d 7\nconv.d.v\npop.v.v $n$ scope=local\n" +
            nLoop("le", "push.v $s$ scope=local\npush.d 1.5\nadd.d.v\npop.v.v $s$ scope=local\n") +
            "push.v $s$ scope=local\nret.v",
        fill + s0 + "push.s \"9\"\nconv.s.v\npop.v.v $n$ scope=local\n" + nLoop("lt", sumA) + "push.v $s$ scope=local\nret.v",
        fill + s0 + "push.l 6\nconv.l.v\npop.v.v $n$ scope=local\n" + nLoop("lt", sumA) + "push.v $s$ scope=local\nret.v",
        "push.d 2.5\nconv.d.v\ncall.i fast_elem_arg argc=1\nret.v",
        "push.s \"w\"\nconv.s.v\ncall.i fast_elem_arg argc=1\nret.v",
        fill + countedLoop("0", "lt", "100", "push.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
                                         "push.v $a$ scope=local index\nadd.v.v\npop.v.v $i$ scope=local\n") +
            "push.v $i$ scope=local\nret.v",
        "push.d 7\nconv.d.v\ncall.i fast_arg argc=1\nret.v",
        "push.d 1\nconv.d.v\ncall.i fast_arg argc=1\nret.v",
        "push.s \"x\"\nconv.s.v\ncall.i fast_arg argc=1\nret.v",                      // string argument: error
        "call.i fast_str argc=0\nret.v",                                              // a string returned
        "push.d 40\nconv.d.v\ncall.i fast_sum argc=1\nret.v",                        // locals across calls
        "push.s \"w\"\nconv.s.v\npush.d 3\nconv.d.v\ncall.i fast_sum argc=2\nret.v",  // a string argument released
        "push.d 4\nconv.d.v\ncall.i fast_arg argc=1\ncall.i fast_str argc=0\nadd.v.v\nret.v",
        // The loop's step branches into a test whose variable the body turned into a string.
        ".locals 4\npush.d 0\nconv.d.v\npop.v.v $c$ scope=local\npush.d 0\nconv.d.v\npop.v.v $x$ scope=local\n"
        "top: push.v $c$ scope=local\npush.d 5\nset.d.v lt\nbf e\npush.s \"q\"\nconv.s.v\npop.v.v $c$ scope=local\n"
        "push.v $x$ scope=local\npush.d 1\nadd.d.v\npop.v.v $x$ scope=local\nb top\ne: push.v $x$ scope=local\nret.v",
        // Whole loops of arithmetic stores: a body store over a string local (handed to its run, which
        // overwrites it), a body read of a string (an error), an argument read, a loop left by bt, a
        // body of several stores whose later ones read what the earlier ones wrote.
        ".locals 4\npush.s \"s\"\nconv.s.v\npop.v.v $y$ scope=local\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
        "top: push.v $i$ scope=local\npush.d 6\nset.d.v lt\nbf e\npush.v $i$ scope=local\npush.d 3\nmul.d.v\n"
        "pop.v.v $y$ scope=local\npush.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\n"
        "e: push.v $y$ scope=local\nret.v",
        str + "push.d 0\nconv.d.v\npop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.d 6\nset.d.v lt\nbf e\n"
              "push.v $s$ scope=local\npush.d 3\nmul.d.v\npop.v.v $y$ scope=local\npush.v $i$ scope=local\n"
              "push.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\ne: push.i 0\nret.i",
        "push.d 7\nconv.d.v\ncall.i fast_loop_arg argc=1\nret.v",
        ".locals 4\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.d 9\nset.d.v ge\n"
        "bt e\npush.v $i$ scope=local\npush.d 2\nadd.d.v\npop.v.v $i$ scope=local\nb top\ne: push.v $i$ scope=local\nret.v",
        ".locals 4\npush.d 1\nconv.d.v\npop.v.v $x$ scope=local\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
        "push.d 0\nconv.d.v\npop.v.v $z$ scope=local\n"
        "top: push.v $i$ scope=local\npush.d 30\nset.d.v lt\nbf e\npush.v $x$ scope=local\npush.d 1.5\nmul.d.v\n"
        "pop.v.v $x$ scope=local\npush.v $x$ scope=local\npush.d 0.25\nsub.d.v\npop.v.v $z$ scope=local\n"
        "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\n"
        "e: push.v $z$ scope=local\nret.v",
        // A loop's step whose test reads the variable it stored, in steps of 0.1 up to 1 (the epsilon at the
        // end), with a call in the body (no whole-loop step), in the double form and the converted-constant
        // form; and a step storing another variable than its test reads.
        ".locals 4\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.d 1\nset.d.v lt\n"
        "bf e\npush.v $i$ scope=local\ncall.i fast_arg argc=1\npop.v.v $z$ scope=local\npush.v $i$ scope=local\n"
        "push.d 0.1\nadd.d.v\npop.v.v $i$ scope=local\nb top\ne: push.v $i$ scope=local\npush.v $z$ scope=local\n"
        "add.v.v\nret.v",
        ".locals 4\npush.i.e 0\nconv.i.v\npop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.i.e 1\nconv.i.v\n"
        "set.v.v lt\nbf e\npush.v $i$ scope=local\ncall.i fast_arg argc=1\npop.v.v $z$ scope=local\n"
        "push.v $i$ scope=local\npush.d 0.1\nconv.d.v\nadd.v.v\npop.v.v $i$ scope=local\nb top\n"
        "e: push.v $i$ scope=local\npush.v $z$ scope=local\nadd.v.v\nret.v",
        ".locals 4\npush.i.e 0\nconv.i.v\npop.v.v $i$ scope=local\npush.i.e 0\nconv.i.v\npop.v.v $j$ scope=local\n"
        "top: push.v $i$ scope=local\npush.i.e 4\nconv.i.v\nset.v.v lt\nbf e\npush.v $j$ scope=local\n"
        "call.i fast_arg argc=1\npop.v.v $i$ scope=local\npush.v $j$ scope=local\npush.i.e 1\nconv.i.v\nadd.v.v\n"
        "pop.v.v $j$ scope=local\nb top\ne: push.v $j$ scope=local\nret.v",
        // A step over a string local: the general path, and the branch after it.
        str + "push.d 0\nconv.d.v\npop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.d 3\nset.d.v lt\nbf e\n"
              "push.v $s$ scope=local\npush.d 2\nadd.d.v\npop.v.v $s$ scope=local\nb top\ne: push.i 0\nret.i",
    };
    // Compare-and-branch of every comparison kind, each with its own prepared test: bt and bf, on a local
    // and on an argument, at the constant, inside and just outside the epsilon, far off, and NaN.
    vm.Script("fast_cmp_arg", "push.v $a$ scope=-13 id=0\npush.d 2\nset.d.v ne\nbt y\npush.i 0\nret.i\n"
                              "y: push.i 1\nret.i");
    const std::string values[] = {"push.d 2\n", "push.d 2.00000000001\n", "push.d 1.99999999999\n",
                                  "push.d 2.000000001\n", "push.d 1.999999999\n", "push.d -3\n", "push.d 7\n",
                                  "push.d 0\npush.d 0\ndiv.d.d\n"};
    for (const char* kind : {"lt", "le", "eq", "ne", "ge", "gt"}) {
        for (const char* branch : {"bt", "bf"}) {
            for (const std::string& v : values) {
                programs.push_back(".locals 2\n" + v + "conv.d.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\n"
                                   "push.d 2\nset.d.v " + kind + "\n" + branch + " y\npush.i 0\nret.i\n"
                                   "y: push.i 1\nret.i");
            }
        }
    }
    for (const std::string& v : values) programs.push_back(v + "conv.d.v\ncall.i fast_cmp_arg argc=1\nret.v");
    // An argument id with bits 8-15 set: never a fast form (the fast forms read the id's low byte), so the
    // general path decides for the compare, the arithmetic and the plain read alike.
    vm.Script("fast_far_arg", "push.v $a$ scope=-13 id=256\npush.d 2\nset.d.v lt\nbf r\npush.d 1\nconv.d.v\nret.v\n"
                              "r: push.v $a$ scope=-13 id=256\npush.d 1\nsub.d.v\npush.v $a$ scope=-13 id=256\nadd.v.v\n"
                              "ret.v");
    programs.push_back("push.d 5\nconv.d.v\ncall.i fast_far_arg argc=1\nret.v");
    // Each operation of an argument's arithmetic pushed, summed by add.v.v and returned by ret.v; with a
    // string, an int32 and a bool argument the general handlers decide.
    vm.Script("fast_ops", "push.v $a$ scope=-13 id=0\npush.d 1.5\nsub.d.v\npush.v $a$ scope=-13 id=0\npush.d 3\nmul.d.v\n"
                          "add.v.v\npush.v $a$ scope=-13 id=0\npush.d 0.25\nadd.d.v\nadd.v.v\nret.v");
    for (const char* v : {"push.d 2\nconv.d.v\n", "push.s \"s\"\nconv.s.v\n", "push.i 4\nconv.i.v\n",
                          "push.i 1\nconv.i.b\nconv.b.v\n"})
        programs.push_back(std::string(v) + "call.i fast_ops argc=1\nret.v");
    CCode* far = vm.Code("push.v $a$ scope=-13 id=256\npush.d 2\nset.d.v lt\nbf r\npush.v $a$ scope=-13 id=256\n"
                         "ret.v\nr: push.v $a$ scope=-13 id=0\nret.v");
    far->code->Predecode();
    EXPECT_LT(far->code->slots[0], VM_SLOT_FIRST_FAST);
    EXPECT_LT(far->code->slots[4], VM_SLOT_FIRST_FAST);
    // (A push.v returned at once: the return reads the value where it lies.)
    EXPECT_EQ(far->code->slots[6], VM_SLOT_RETURN_VAR);
    programs.push_back("push.s \"2\"\nconv.s.v\ncall.i fast_cmp_arg argc=1\nret.v");  // a string: error
    for (const std::string& src : programs) {
        RValue fast, slow;
        fast.kind = slow.kind = VALUE_UNSET;
        VM_SetFastPaths(false);
        const std::string slowError = vm.Run(src, &slow);
        VM_SetFastPaths(true);
        const std::string fastError = vm.Run(src, &fast);
        EXPECT_EQ(fastError, slowError) << src;
        EXPECT_EQ(fast.kind, slow.kind) << src;
        EXPECT_EQ(fast.flags, slow.flags) << src;
        if (fast.Kind() == VALUE_STRING && slow.Kind() == VALUE_STRING) {
            EXPECT_EQ(Str(fast), Str(slow)) << src;
        } else if (fast.Kind() == slow.Kind() && fast.Kind() != VALUE_ARRAY) {
            EXPECT_EQ(fast.v64, slow.v64) << src;
        }
        RValue_ReleaseToUndefined(&fast);
        RValue_ReleaseToUndefined(&slow);
    }
    // Call sites resolved once and reached again, inside scripts too: each mode gets scripts of its own,
    // pre-decoded in that mode, so that the calls in them take the fast call and return as well. One-
    // and two-argument returns, strings let go, locals made per call, a site reached from a loop.
    auto siteResults = [&](const std::string& m) {
        vm.Script("site_fib" + m, "push.v $n$ scope=-13 id=0\npush.d 2\nset.d.v lt\nbf r\npush.v $n$ scope=-13 id=0\n"
                                  "ret.v\nr: push.v $n$ scope=-13 id=0\npush.d 1\nsub.d.v\ncall.i site_fib" + m +
                                  " argc=1\npush.v $n$ scope=-13 id=0\npush.d 2\nsub.d.v\ncall.i site_fib" + m +
                                  " argc=1\nadd.v.v\nret.v");
        vm.Script("site_sum" + m, ".locals 1\npush.v $a$ scope=-13 id=0\npush.d 0\nset.d.v le\nbf r\npush.d 0\nconv.d.v\n"
                                  "ret.v\nr: push.v $a$ scope=-13 id=0\npush.d 1\nsub.d.v\npop.v.v $m$ scope=local\n"
                                  "push.v $m$ scope=local\ncall.i site_sum" + m + " argc=1\npush.v $a$ scope=-13 id=0\n"
                                  "add.v.v\nret.v");
        vm.Script("site_pass" + m, "push.v $a$ scope=-13 id=0\nret.v");
        vm.Script("site_two" + m, "push.v $a$ scope=-13 id=0\npush.v $b$ scope=-13 id=1\nadd.v.v\nret.v");
        vm.Script("site_loop" + m, ".locals 2\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\npush.s \"\"\nconv.s.v\n"
                                   "pop.v.v $s$ scope=local\ntop: push.v $i$ scope=local\npush.d 4\nset.d.v lt\nbf e\n"
                                   "push.v $s$ scope=local\npush.s \"ab\"\nconv.s.v\ncall.i site_two" + m + " argc=2\n"
                                   "call.i site_pass" + m + " argc=1\npop.v.v $s$ scope=local\npush.v $i$ scope=local\n"
                                   "push.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\ne: push.v $s$ scope=local\nret.v");
        const std::string calls[] = {
            "push.d 15\nconv.d.v\ncall.i site_fib" + m + " argc=1\nret.v",
            "push.d 25\nconv.d.v\ncall.i site_sum" + m + " argc=1\nret.v",
            "call.i site_loop" + m + " argc=0\nret.v",
            "push.s \"x\"\nconv.s.v\ncall.i site_fib" + m + " argc=1\nret.v",  // a string argument: error
            // Several arguments, not all reals: plain ones of other kinds with a string, and without one.
            "push.s \"w\"\nconv.s.v\npush.l 5\nconv.l.v\npush.d 3\nconv.d.v\ncall.i site_sum" + m + " argc=3\nret.v",
            "push.i 1\nconv.i.b\nconv.b.v\npush.l 5\nconv.l.v\npush.d 3\nconv.d.v\ncall.i site_sum" + m +
                " argc=3\nret.v",
        };
        std::vector<std::string> out;
        for (const std::string& src : calls) {
            RValue r;
            r.kind = VALUE_UNSET;
            std::string error = vm.Run(src, &r);
            // The scripts' names differ by the mode's mark only.
            for (size_t at = error.find(m); at != std::string::npos; at = error.find(m)) error.erase(at, m.size());
            out.push_back(error + "|" + std::to_string(r.kind) + "|" +
                          (r.Kind() == VALUE_STRING ? Str(r) : std::to_string(r.v64)));
            RValue_ReleaseToUndefined(&r);
        }
        return out;
    };
    VM_SetFastPaths(false);
    const std::vector<std::string> general = siteResults("_g");
    VM_SetFastPaths(true);
    const std::vector<std::string> fastSites = siteResults("_f");
    EXPECT_EQ(fastSites, general);
    EXPECT_EQ(general[2], "|" + std::to_string(VALUE_STRING) + "|abababab");
    // The programs above do run the fast forms: the counted loop as one fused step, and the runs below.
    CCode* counted = vm.Code(loop + "push.v $x$ scope=local\nret.v");
    counted->code->Predecode();
    EXPECT_EQ(counted->code->slots[6], VM_SLOT_FUSED_LOOP);
    CCode* code = vm.Code(fill + "push.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\npush.d 1\n"
                                 "mul.d.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\nret.v");
    code->code->Predecode();
    const uint8_t* slots = code->code->slots;
    const std::vector<int> expected = {
        VM_SLOT_K_PUSH_VAR, VM_SLOT_CONV_DOUBLE_VAR, VM_SLOT_POP_LOCAL_WHOLE, VM_SLOT_ELEMENT_LOOP, 0, VM_SLOT_SET_DV, 24, VM_SLOT_ELEMENT_STORE,
        VM_SLOT_FUSED_PUSH_INDEX, VM_SLOT_CONV_VAR_INT, VM_SLOT_POP_LOCAL_INDEXED, VM_SLOT_K_STORE_LOOP, 0,
        VM_SLOT_ADD_DV, VM_SLOT_POP_LOCAL_WHOLE, 22, VM_SLOT_FUSED_PUSH_INDEX, VM_SLOT_CONV_VAR_INT,
        VM_SLOT_PUSH_LOCAL_INDEXED, 0, VM_SLOT_MUL_DV, VM_SLOT_POP_LOCAL_WHOLE, VM_SLOT_RETURN_VAR, VM_SLOT_RET_VAR};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(slots[i], expected[i]) << "instruction " << i;
    // The end of the code has its own slot after the last instruction.
    EXPECT_EQ(slots[expected.size()], VM_SLOT_END);
    // s = s + a[i] in a loop's body: one step from the first push.
    CCode* sums = vm.Code(fill + "push.d 0\nconv.d.v\npop.v.v $s$ scope=local\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
                                 "t2: push.v $i$ scope=local\npush.d 9\nset.d.v lt\nbf e2\npush.v $s$ scope=local\n"
                                 "push.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\nadd.v.v\n"
                                 "pop.v.v $s$ scope=local\nb t2\ne2: push.v $s$ scope=local\nret.v");
    sums->code->Predecode();
    EXPECT_EQ(sums->code->slots[26], VM_SLOT_ELEMENT_ARITH);
    EXPECT_EQ(sums->code->slots[22], VM_SLOT_ELEMENT_LOOP);
    CCode* bounded = vm.Code(fill + s0 + "push.d 12\nconv.d.v\npop.v.v $n$ scope=local\n" + nLoop("lt", sumA) +
                             "push.v $s$ scope=local\nret.v");
    bounded->code->Predecode();
    EXPECT_EQ(bounded->code->slots[25], VM_SLOT_ELEMENT_LOOP);
    // Each operation of an arithmetic pushed gets a slot of its own, and so do add.v.v and ret.v (ret.i
    // keeps the general one).
    CCode* pushes = vm.Code("push.v $a$ scope=-13 id=0\npush.d 1\nsub.d.v\npush.v $a$ scope=-13 id=0\npush.d 2\n"
                            "mul.d.v\nadd.v.v\npush.v $a$ scope=-13 id=0\npush.d 3\nadd.d.v\nadd.v.v\nret.v\nret.i");
    pushes->code->Predecode();
    const std::vector<int> pushSlots = {VM_SLOT_FUSED_ARITH_PUSH_SUB, 0, VM_SLOT_SUB_DV, VM_SLOT_FUSED_ARITH_PUSH_MUL, 0,
                                        VM_SLOT_MUL_DV, VM_SLOT_ADD_VV, VM_SLOT_FUSED_ARITH_PUSH, 0, VM_SLOT_ADD_DV,
                                        VM_SLOT_ADD_VV, VM_SLOT_RET_VAR, VMOP_RET & 0x1F};
    for (size_t i = 0; i < pushSlots.size(); ++i) EXPECT_EQ(pushes->code->slots[i], pushSlots[i]) << "instruction " << i;
    // Each comparison kind and branch of a compare-and-branch run gets a slot of its own.
    const char* kinds[] = {"lt", "le", "eq", "ne", "ge", "gt"};
    std::vector<int> seenSlots;
    for (int k = 0; k < 6; ++k) {
        for (const char* branch : {"bf", "bt"}) {
            CCode* c = vm.Code(".locals 2\npush.d 1\nconv.d.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\n"
                               "push.d 2\nset.d.v " + std::string(kinds[k]) + "\n" + branch +
                               " y\npush.i 0\nret.i\ny: push.i 1\nret.i");
            c->code->Predecode();
            seenSlots.push_back(c->code->slots[3]);
        }
    }
    std::vector<int> allSlots;
    for (int slot = VM_SLOT_FUSED_COMPARE_FIRST; slot <= VM_SLOT_FUSED_COMPARE_LAST; ++slot) allSlots.push_back(slot);
    EXPECT_EQ(seenSlots, allSlots);
}

TEST_F(VMExec, LocalsOnlyForCodeThatReachesThem) {
    // A call of code that reaches no local runs without a "Locals" object; one that does gets its own,
    // and the caller's come back after the call.
    static std::vector<bool> seen;
    seen.clear();
    vm.AddBuiltin("has_locals", [](RValue& result, CInstance*, CInstance*, int, RValue*) {
        seen.push_back(VM_CurrentFrame()->locals != nullptr);
        result.val = 0;
    });
    vm.Script("scr_plain", ".locals 3\ncall.i has_locals argc=0\nret.v");
    vm.Script("scr_local", ".locals 1\ncall.i has_locals argc=0\npop.v.v $x$ scope=local\npush.l.v $x$\nret.v");
    // A scope taken from the stack may name the locals.
    vm.Script("scr_dynamic", "call.i has_locals argc=0\npopz.v\npush.i -7\npush.v $y$ scope=stack\nret.v");
    EXPECT_EQ(RunError(".locals 1\ncall.i scr_plain argc=0\npop.v.v $z$ scope=local\ncall.i scr_local argc=0\n"
                       "popz.v\ncall.i has_locals argc=0\npopz.v\npush.l.v $z$\nret.v"), "");
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
    seen.clear();
    EXPECT_NE(RunError("call.i scr_dynamic argc=0\nret.v"), "");  // y was never set
    EXPECT_EQ(seen, (std::vector<bool>{true}));
}

TEST_F(VMExec, CallLocalsStartUnsetEveryCall) {
    // A call's "Locals" are reused by later calls: what one call left must not show in the next.
    vm.Script("scr_fill", ".locals 3\npush.s \"left\"\nconv.s.v\npop.v.v $x$ scope=local\npush.d 5\nconv.d.v\n"
                          "pop.v.v $y$ scope=local\npush.d 1\nconv.d.v\nret.v");
    vm.Script("scr_read", ".locals 3\npush.v $y$ scope=local\nret.v");
    const std::string alone = RunError("call.i scr_read argc=0\nret.v");
    EXPECT_NE(alone, "") << "reading an unset local is an error";
    EXPECT_EQ(RunError("call.i scr_fill argc=0\npopz.v\ncall.i scr_read argc=0\nret.v"), alone);
    // Many nested calls in a row (more than are kept) and again.
    vm.Script("scr_nest", ".locals 2\npush.v $a$ scope=-13 id=0\npush.d 0\nset.d.v gt\nbf z\n"
                          "push.v $a$ scope=-13 id=0\npush.d 1\nsub.d.v\npop.v.v $n$ scope=local\n"
                          "push.v $n$ scope=local\ncall.i scr_nest argc=1\npush.v $n$ scope=local\nadd.v.v\nret.v\n"
                          "z: push.d 0\nconv.d.v\nret.v");
    for (int run = 0; run < 2; ++run) EXPECT_EQ(RunNumber("push.d 100\nconv.d.v\ncall.i scr_nest argc=1\nret.v"), 4950);
}

namespace {
int g_probeCalls = 0;
}

// Pops, argument counts, rotations, duplications and records that reach past what the running call has on
// the stack (its own arguments and the caller's items lie beyond its record) are reported before any item
// is touched; with and without the fast paths, and in a called script as at the top.
TEST_F(VMExec, CodeCannotLeaveItsStack) {
    vm.AddBuiltin("probe", [](RValue&, CInstance*, CInstance*, int, RValue*) { ++g_probeCalls; });
    vm.Script("take_two", "popz.v\npopz.v\npush.i 0\nconv.i.v\nret.v");
    vm.Script("bare_ret", "ret.v");
    vm.Script("zero", "push.i 0\nconv.i.v\nret.v");
    std::string pops;
    for (int i = 0; i < 128; ++i) pops += "popz.i\n";
    const std::vector<std::string> programs = {
        pops + "push.i 1\nret.i",
        "push.i 1\nconv.i.v\ncall.i probe argc=63\nret.v",                   // argc beyond its one value
        "push.i 1\nconv.i.v\npop.e.v 0x7f00\npush.i 1\nret.i",               // rotation dropping 508 bytes
        "push.i 1\nconv.i.v\npop.e.v 0x007f\nret.v",                         // rotation under 508 bytes
        "push.i 1\nconv.i.v\npush.i 2\nconv.i.v\ncall.i take_two argc=1\nret.v",  // the caller's items
        "call.i bare_ret argc=0\nret.v",                                     // ret.v of nothing
        "push.i 1\nconv.i.v\ncall.i zero argc=4\nret.v",                    // a script's argc
        "push.d 1\nconv.d.v\nadd.v.v\nret.v",
        "push.d 1\nadd.d.v\nret.v",
        "push.d 1\nset.d.v lt\nret.b",
        "push.i 1\ndup.i 200\nret.i",
        "push.i 1\nconv.i.v\ndup.v 0x0121\nret.v",                          // swap mode over missing values
        "bf e\ne: push.i 0\nret.i",
        "b o\nback: push.i 0\nret.i\no: popenv back",                       // a record that is not there
        "push.i -9\npush.v $x$ scope=stack\nret.v",                          // the object of a popped scope
        "push.i -10\npop.v.v $x$ scope=stack\npush.i 0\nret.i",
        ".locals 1\npop.v.v $x$ scope=local\npush.i 0\nret.i",
        ".locals 1\npush.v $a$ scope=local index\nret.v",
        "ret.v",
        "popz.s\npush.i 0\nret.i",
    };
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        for (const std::string& src : programs) {
            g_probeCalls = 0;
            EXPECT_EQ(RunError(src), "Stack underflow") << src << (fast ? "" : " (general handlers)");
            EXPECT_EQ(g_probeCalls, 0) << src;
        }
    }
    VM_SetFastPaths(true);
    // What fits exactly still runs: a rotation over all the items there are, a call of all of them.
    EXPECT_EQ(RunNumber("push.i 1\nconv.i.v\npush.i 3\npop.e.i 0x0004\npopz.v\nret.i"), 3);
    EXPECT_EQ(RunNumber("push.i 7\nconv.i.v\npush.i 2\nconv.i.v\ncall.i zero argc=2\nret.v"), 0);
}

// Code that takes a value cell or a string handle from bytes it pushed as another kind (or another kind from
// one) is damaged: a handler would read a pointer out of a number or drop a reference it holds. It is
// refused before any of it runs, at the top and in a called script, with and without the fast paths.
// Scalars of one width stand in for each other, as compilers write them.
TEST_F(VMExec, CodeTakingItemsOfAnotherKindIsRefused) {
    vm.AddBuiltin("probe", [](RValue&, CInstance*, CInstance*, int, RValue*) { ++g_probeCalls; });
    const std::string probe = "call.i probe argc=0\npopz.v\n";
    const std::vector<std::string> damaged = {
        // a string cell taken as the numbers of an arithmetic (the shape a fuzzer found)
        probe + "push.d 1\nconv.d.v\npush.s \"tone\"\nconv.s.v\nmul.i.d\npopz.d\npush.i 0\nret.i",
        probe + "push.d 1\ncall.i probe argc=1\nret.v",                 // a double as an argument cell
        probe + "push.i 1\nconv.i.v\npopz.i\npush.i 0\nret.i",          // a value cell dropped as an int
        probe + "push.s \"x\"\npopz.i\npush.i 0\nret.i",                // a string handle taken as an int
        probe + "push.i 0\nconv.i.v\nbt e\ne: push.i 0\nret.i",         // a branch on a value cell
        probe + "push.d 2\nret.v",                                       // a double returned as a value
        probe + "push.i 1\npush.i 2\nconv.i.v\ndup.v 1\npopz.v\npopz.v\npopz.v\npush.i 0\nret.i",
        // a value cell taken as an element's index (where the stack then runs out)
        probe + "push.d 1\nconv.d.v\npop.v.v $a$ scope=local index\npush.i 0\nret.i",
        // the result of an arithmetic taken as an argument cell
        probe + "push.d 1\npush.d 2\npush.d 3\nadd.d.d\ncall.i probe argc=1\nret.v",
        // numbers taken as an argument cell where a branch lands
        probe + "push.d 1\npush.d 2\nb j\nj: call.i probe argc=1\nret.v",
        // paths that meet with a string handle and a number in one place, the place taken as a string
        probe + "push.i 0\nbt a\npush.s \"x\"\nb j\na: push.i 5\nj: conv.s.v\npopz.v\npush.i 0\nret.i",
        // paths that meet with items of other sizes, a value cell then taken from below them: on one path
        // it would be read 4 bytes off
        probe + "push.d 1\nconv.d.v\npush.i 0\nbt a\npush.i 1\nb j\na: push.d 2\nj: popz.i\ncall.i probe argc=1\nret.v",
        // a with-environment's record taken as a number
        probe + "push.i 3\npushenv d\nb: popz.i\nd: popenv b\npush.i 0\nret.i",
        // a rotation that moves the stack pointer down over stale bytes, taken as a string handle
        probe + "pop.e.v 0xff00\nconv.s.v\npopz.v\npush.i 0\nret.i",
        // a member store with its double above the object: the object's cell would be read from the double
        probe + "push.i 1\nconv.i.v\npush.d 2\npop.v.d $x$ scope=-9\npush.i 0\nret.i",
        // the bool of a logical not and of conv's ToBoolean form taken as value cells
        probe + "push.i 1\nconv.i.v\nnot.v.v mode=1\nret.v",
        probe + "push.i 1\nconv.i.v\nconv.v.b mode=1\nret.v",
    };
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        for (const std::string& src : damaged) {
            g_probeCalls = 0;
            EXPECT_NE(RunError(src).find("Damaged code"), std::string::npos) << src;
            EXPECT_EQ(g_probeCalls, 0) << src;
        }
    }
    VM_SetFastPaths(true);
    vm.Script("damaged", "push.d 1\nconv.d.v\npopz.i\npush.i 0\nconv.i.v\nret.v");
    EXPECT_NE(RunError("call.i damaged argc=0\nret.v").find("Damaged code"), std::string::npos);
    // A stack-object scope worked out at run time (here read from a local) would take its object from
    // whatever lies below: the two numbers. Only a scope the code pushed as a constant may.
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        EXPECT_NE(RunError(".locals 1\npush.i -9\nconv.i.v\npop.v.v $s$ scope=local\npush.d 1\npush.d 2\n"
                           "push.v $s$ scope=local\nconv.v.i\npush.v $x$ scope=stack\nret.v")
                      .find("Damaged code: the instruction at 56 takes a scope of -9"),
                  std::string::npos);
    }
    VM_SetFastPaths(true);
    // Ints as conditions, mixed-width arithmetic, copies of what is on top: all still run.
    EXPECT_EQ(RunNumber("push.i 1\nbt t\npush.i 0\nret.i\nt: push.i 2\nret.i"), 2);
    EXPECT_EQ(RunNumber("push.d 1\npush.i 2\nadd.i.d\nret.d"), 3);
    EXPECT_EQ(RunNumber("push.i 3\ndup.i 0\nmul.i.i\nret.i"), 9);
    EXPECT_EQ(RunNumber("push.s \"ab\"\nconv.s.v\ndup.v 0\npopz.v\npopz.v\npush.i 4\nret.i"), 4);
    // Paths that meet with numbers of other widths, then a value pushed and returned; two ints dropped as
    // one double; typed strings added.
    EXPECT_EQ(RunNumber("push.i 1\nbf o\npush.i 5\nb j\no: push.d 1\nj: push.d 2\nconv.d.v\nret.v"), 2);
    EXPECT_EQ(RunNumber("push.i 1\npush.i 2\npopz.d\npush.i 3\nret.i"), 3);
    EXPECT_EQ(RunNumber("push.s \"a\"\npush.s \"b\"\nadd.s.s\npopz.s\npush.i 5\nret.i"), 5);
    // The script-object forms give a value cell (a bool for not and ToBoolean), typed operands too.
    EXPECT_EQ(RunNumber("push.d 7\nconv.d.v\npush.s \"2\"\nconv.s.v\nsub.v.v mode=1\nret.v"), 5);
    EXPECT_EQ(RunNumber("push.d 7\npush.s \"2\"\nmul.s.d mode=1\nret.v"), 14);
    EXPECT_EQ(RunNumber("push.d 1\nconv.d.v\nnot.v.v mode=1\nret.b"), 0);
    EXPECT_EQ(RunNumber("push.s \"12\"\nconv.s.v mode=2\nret.v"), 12);
    EXPECT_EQ(RunNumber("push.i 5\nconv.i.b mode=1\nret.b"), 1);
}

// The fast paths and fused runs recognise a constant in every form a compiler writes it, and each form
// gives what the general handlers give: loops (fused whole and run by run), arithmetic pushed, stored and
// returned, comparisons of every kind around the constant, calls, and left operands the fast paths leave
// to the general path (an int64 and a string variable, a bool, an unset local).
TEST_F(VMExec, FastPathsMatchGeneralHandlersInEveryConstantForm) {
    struct Form {
        const char* push;  // the constant's instructions, %s its text
        const char* type;  // the operator's right operand type
        bool integral;     // integers only
    };
    const Form forms[] = {
        {"push.d %s\n", "d", false},           {"push.d %s\nconv.d.v\n", "v", false},
        {"push.i %s\n", "i", true},            {"push.i %s\nconv.i.v\n", "v", true},
        {"push.i.e %s\n", "i", true},          {"push.i.e %s\nconv.i.v\n", "v", true},
        {"push.e %s\n", "i", true},            {"push.l %s\n", "l", true},
        {"push.l %s\nconv.l.v\n", "v", true},
    };
    // Templates: {K:value} is the constant, {T} the operator's type (then ".v").
    const std::vector<std::string> templates = {
        // a counted loop of stores (a whole fused loop), the sum returned
        ".locals 4\npush.d 0\nconv.d.v\npop.v.v $x$ scope=local\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
        "top: push.v $i$ scope=local\n{K:10}set.{T}.v lt\nbf end\npush.v $x$ scope=local\n{K:3}add.{T}.v\n"
        "pop.v.v $x$ scope=local\npush.v $i$ scope=local\n{K:1}add.{T}.v\npop.v.v $i$ scope=local\nb top\n"
        "end: push.v $x$ scope=local\nret.v",
        // loops whose step stores another variable than it reads (i = x + 1), and one whose test reads
        // another than the step stores
        ".locals 4\npush.d 0\nconv.d.v\npop.v.v $x$ scope=local\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
        "top: push.v $i$ scope=local\n{K:10}set.{T}.v lt\nbf end\npush.v $i$ scope=local\npop.v.v $x$ scope=local\n"
        "push.v $x$ scope=local\n{K:1}add.{T}.v\npop.v.v $i$ scope=local\nb top\nend: push.v $x$ scope=local\nret.v",
        ".locals 4\npush.d 0\nconv.d.v\npop.v.v $x$ scope=local\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
        "top: push.v $x$ scope=local\n{K:9}set.{T}.v lt\nbf end\npush.v $i$ scope=local\npop.v.v $x$ scope=local\n"
        "push.v $i$ scope=local\n{K:1}add.{T}.v\npop.v.v $i$ scope=local\nb top\nend: push.v $i$ scope=local\nret.v",
        // s += i * 2 (a pushed product, then add.v.v), left by bt
        ".locals 4\npush.d 0\nconv.d.v\npop.v.v $s$ scope=local\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
        "top: push.v $i$ scope=local\n{K:7}set.{T}.v ge\nbt end\npush.v $s$ scope=local\npush.v $i$ scope=local\n"
        "{K:2}mul.{T}.v\nadd.v.v\npop.v.v $s$ scope=local\npush.v $i$ scope=local\n{K:1}add.{T}.v\n"
        "pop.v.v $i$ scope=local\nb top\nend: push.v $s$ scope=local\nret.v",
        // a recursive call with its arguments computed
        "push.d 12\nconv.d.v\ncall.i form_fib{F} argc=1\nret.v",
        // three arguments, one of them the constant
        "{K:2}" "{V}push.d 5\nconv.d.v\npush.d 1\nconv.d.v\ncall.i form_f3 argc=3\nret.v",
        // a string among the arguments the fused variable arithmetic reads: the general path decides
        "{K:2}{V}push.s \"s\"\nconv.s.v\npush.d 1\nconv.d.v\ncall.i form_f3 argc=3\nret.v",
        // left operands the fast paths do not take
        ".locals 2\npush.l 9\nconv.l.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\n{K:4}mul.{T}.v\nret.v",
        ".locals 2\npush.s \"a\"\nconv.s.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\n{K:4}add.{T}.v\nret.v",
        ".locals 2\npush.i 1\nconv.i.b\nconv.b.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\n{K:1}set.{T}.v eq\n"
        "ret.b",
        ".locals 2\npush.v $u$ scope=local\n{K:1}set.{T}.v lt\nbf e\ne: push.i 0\nret.i",  // unset: error
    };
    vm.Script("form_f3", "push.v $a$ scope=-13 id=0\npush.v $b$ scope=-13 id=1\npush.v $c$ scope=-13 id=2\n"
                         "mul.v.v\nadd.v.v\nret.v");
    auto expand = [](std::string text, const Form& form, int index) {
        for (size_t at; (at = text.find("{K:")) != std::string::npos;) {
            const size_t end = text.find('}', at);
            char buf[64];
            snprintf(buf, sizeof buf, form.push, text.substr(at + 3, end - at - 3).c_str());
            text.replace(at, end - at + 1, buf);
        }
        for (size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, form.type);
        // {V}: the constant just pushed made a variable (an argument) when the form left it typed
        const std::string conv = std::string(form.type) == "v" ? "" : std::string("conv.") + form.type + ".v\n";
        for (size_t at; (at = text.find("{V}")) != std::string::npos;) text.replace(at, 3, conv);
        for (size_t at; (at = text.find("{F}")) != std::string::npos;) text.replace(at, 3, std::to_string(index));
        return text;
    };
    std::vector<std::string> programs;
    for (size_t f = 0; f < std::size(forms); ++f) {
        const Form& form = forms[f];
        vm.Script("form_fib" + std::to_string(f),
                  expand("push.v $n$ scope=-13 id=0\n{K:2}set.{T}.v lt\nbf r\npush.v $n$ scope=-13 id=0\nret.v\n"
                         "r: push.v $n$ scope=-13 id=0\n{K:1}sub.{T}.v\ncall.i form_fib{F} argc=1\n"
                         "push.v $n$ scope=-13 id=0\n{K:2}sub.{T}.v\ncall.i form_fib{F} argc=1\nadd.v.v\nret.v",
                         form, int(f)));
        for (const std::string& t : templates) programs.push_back(expand(t, form, int(f)));
        // Every comparison kind and branch at, around and far from the constant, on a local.
        for (const char* kind : {"lt", "le", "eq", "ne", "ge", "gt"})
            for (const char* branch : {"bt", "bf"})
                for (const char* v : {"2", "1.99999999999", "2.000000001", "-3", "7"})
                    programs.push_back(expand(std::string(".locals 2\npush.d ") + v + "\nconv.d.v\npop.v.v $x$ scope=local\n"
                                              "push.v $x$ scope=local\n{K:2}set.{T}.v " + kind + "\n" + branch +
                                              " y\npush.i 0\nret.i\ny: push.i 1\nret.i", form, int(f)));
        if (!form.integral)
            programs.push_back(expand(".locals 2\npush.d 1\nconv.d.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\n"
                                      "{K:0.5}add.{T}.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\nret.v", form, int(f)));
    }
    for (const std::string& src : programs) {
        RValue fast, slow;
        fast.kind = slow.kind = VALUE_UNSET;
        VM_SetFastPaths(false);
        const std::string slowError = vm.Run(src, &slow);
        VM_SetFastPaths(true);
        const std::string fastError = vm.Run(src, &fast);
        EXPECT_EQ(fastError, slowError) << src;
        EXPECT_EQ(fast.kind, slow.kind) << src;
        if (fast.Kind() == VALUE_STRING && slow.Kind() == VALUE_STRING) {
            EXPECT_EQ(Str(fast), Str(slow)) << src;
        } else if (fast.Kind() == slow.Kind()) {
            EXPECT_EQ(fast.v64, slow.v64) << src;
        }
        RValue_ReleaseToUndefined(&fast);
        RValue_ReleaseToUndefined(&slow);
    }
    // The forms reach the fused runs: a loop's test and step over a converted integer constant.
    CCode* loop = vm.Code(expand(templates[0], forms[3], 3));
    loop->code->Predecode();
    int fusedSlots = 0;
    for (int32_t i = 0; i < loop->code->count; ++i)
        fusedSlots += loop->code->slots[i] == VM_SLOT_FUSED_LOOP || loop->code->slots[i] == VM_SLOT_K_STORE_LOOP ||
                      loop->code->slots[i] == VM_SLOT_K_ARITH_STORE;
    EXPECT_GE(fusedSlots, 3);
    // A compare-and-branch run over a converted integer constant gets its kind's and branch's own slot.
    CCode* test = vm.Code(expand(".locals 2\npush.v $x$ scope=local\n{K:2}set.{T}.v ge\nbt y\npush.i 0\nret.i\n"
                                 "y: push.i 1\nret.i", forms[5], 5));
    test->code->Predecode();
    EXPECT_EQ(test->code->slots[0], VM_KCompareBranchSlot(VMCMP_GE, true));
    // bf over it: the five-instruction form's own slot, the typed constant's (four) the general one's.
    for (const int f : {5, 4}) {
        CCode* bf = vm.Code(expand(".locals 2\npush.v $x$ scope=local\n{K:2}set.{T}.v ge\nbf y\npush.i 0\nret.i\n"
                                   "y: push.i 1\nret.i", forms[f], f));
        bf->code->Predecode();
        EXPECT_EQ(bf->code->slots[0], f == 5 ? VM_SLOT_KV_COMPARE_BF_FIRST + (VMCMP_GE - VMCMP_LT)
                                             : VM_KCompareBranchSlot(VMCMP_GE, false)) << f;
        // and a pushed difference: its own slot likewise
        CCode* sub = vm.Code(expand(".locals 2\npush.v $x$ scope=local\n{K:2}sub.{T}.v\nret.v", forms[f], f));
        sub->code->Predecode();
        EXPECT_EQ(sub->code->slots[0], f == 5 ? VM_SLOT_KV_ARITH_PUSH_SUB : VM_SLOT_K_ARITH_PUSH_SUB) << f;
    }
}

namespace {
// The object that the methods below run on: slot 0 `total`, slots 1-5 function values.
QDObjectBase* g_methodObject = nullptr;
QD_BUILTIN(TheObject) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_OBJECT;
    result.pObj = g_methodObject;
}
}  // namespace

// Variables of self, other and the global object (whole and element, read and written), members of the
// object on the stack and method calls (callv on an object) take the quick forms where their values allow
// and give exactly what the general handlers give: results, kinds, error texts and the variables left.
TEST_F(VMExec, FastPathsMatchGeneralHandlersOnFieldsMembersAndMethods) {
    vm.AddBuiltin("the_object", TheObject);
    struct Form {
        const char* push;  // the constant's instructions, %s its text
        const char* type;  // the operator's right operand type
    };
    const Form forms[] = {{"push.i.e %s\nconv.i.v\n", "v"}, {"push.i %s\n", "i"}, {"push.d %s\nconv.d.v\n", "v"},
                          {"push.d %s\n", "d"}};
    // {S}: the scope; {K:n}: the constant; {T}: the operator's type; {V}: the constant made a variable.
    const std::vector<std::string> fieldTemplates = {
        // x += 3 ten times, the count in a local
        ".locals 2\n{K:0}{V}pop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\n{K:10}set.{T}.v lt\nbf end\n"
        "push.v $x$ scope={S} id=100000\n{K:3}add.{T}.v\npop.v.v $x$ scope={S} id=100000\npush.v $i$ scope=local\n"
        "{K:1}add.{T}.v\npop.v.v $i$ scope=local\nb top\nend: push.v $x$ scope={S} id=100000\nret.v",
        // a[i] = i * 3 for i < 20, then a[19] + a[5]
        ".locals 2\n{K:0}{V}pop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\n{K:20}set.{T}.v lt\nbf end\n"
        "push.v $i$ scope=local\n{K:3}mul.{T}.v\npush.v $i$ scope=local\nconv.v.i\npop.v.v $a$ scope={S} id=100002 index\n"
        "push.v $i$ scope=local\n{K:1}add.{T}.v\npop.v.v $i$ scope=local\nb top\n"
        "end: push.i 19\npush.v $a$ scope={S} id=100002 index\npush.i 5\npush.v $a$ scope={S} id=100002 index\n"
        "add.v.v\nret.v",
        // an element past the row read, one written at a negative index, one over a string element
        "{K:4}{V}push.i 2\npop.v.v $a$ scope={S} id=100002 index\npush.i 7\npush.v $a$ scope={S} id=100002 index\nret.v",
        "{K:4}{V}push.i 2\npop.v.v $a$ scope={S} id=100002 index\n{K:4}{V}push.i -1\n"
        "pop.v.v $a$ scope={S} id=100002 index\npush.i 0\nret.i",
        "push.s \"e\"\nconv.s.v\npush.i 1\npop.v.v $a$ scope={S} id=100002 index\n{K:6}{V}push.i 1\n"
        "pop.v.v $a$ scope={S} id=100002 index\npush.i 1\npush.v $a$ scope={S} id=100002 index\nret.v",
        // copy on write: b = a, then a[1] = 9 leaves b[1] as it was
        "{K:4}{V}push.i 1\npop.v.v $a$ scope={S} id=100002 index\npush.v $a$ scope={S} id=100002\n"
        "pop.v.v $b$ scope={S} id=100003\n{K:9}{V}push.i 1\npop.v.v $a$ scope={S} id=100002 index\n"
        "push.i 1\npush.v $b$ scope={S} id=100003 index\npush.i 1\npush.v $a$ scope={S} id=100002 index\nsub.v.v\nret.v",
        // a string read, a string written over a number, a number over a string
        "push.v $s$ scope={S} id=100001\nret.v",
        "push.s \"q\"\nconv.s.v\npop.v.v $x$ scope={S} id=100000\npush.v $x$ scope={S} id=100000\nret.v",
        "{K:4}{V}pop.v.v $s$ scope={S} id=100001\npush.v $s$ scope={S} id=100001\nret.v",
        // unset, and a slot past the object's: errors
        "push.v $u$ scope={S} id=100003\nret.v",
        "push.v $far$ scope={S} id=100040\nret.v",
        "push.v $x$ scope={S} id=100000\n{K:2}mul.{T}.v\npush.v $s$ scope={S} id=100001\nadd.v.v\nret.v",
        // x += i twice, x -= i and x *= i for i < 4 (the field updated by a local); a string field += a number
        ".locals 2\n{K:0}{V}pop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\n{K:4}set.{T}.v lt\nbf end\n"
        "push.v $x$ scope={S} id=100000\npush.v $i$ scope=local\nadd.v.v\npop.v.v $x$ scope={S} id=100000\n"
        "push.v $x$ scope={S} id=100000\npush.v $i$ scope=local\nadd.v.v\npop.v.v $x$ scope={S} id=100000\n"
        "push.v $x$ scope={S} id=100000\npush.v $i$ scope=local\nsub.v.v\npop.v.v $x$ scope={S} id=100000\n"
        "push.v $x$ scope={S} id=100000\npush.v $i$ scope=local\nmul.v.v\npop.v.v $x$ scope={S} id=100000\n"
        "push.v $i$ scope=local\n{K:1}add.{T}.v\npop.v.v $i$ scope=local\nb top\n"
        "end: push.v $x$ scope={S} id=100000\nret.v",
        ".locals 1\n{K:2}{V}pop.v.v $i$ scope=local\npush.v $s$ scope={S} id=100001\npush.v $i$ scope=local\nadd.v.v\n"
        "pop.v.v $s$ scope={S} id=100001\npush.v $s$ scope={S} id=100001\nret.v",
        // a field tested against a constant, taken and not (bf, bt), w set where a test went
        "push.v $x$ scope={S} id=100000\n{K:6}set.{T}.v gt\nbf no\n{K:1}{V}pop.v.v $x$ scope={S} id=100000\n"
        "no: push.v $x$ scope={S} id=100000\n{K:5}set.{T}.v ge\nbt yes\n{K:9}{V}pop.v.v $w$ scope={S} id=100002\n"
        "yes: push.v $x$ scope={S} id=100000\n{K:7}set.{T}.v ne\nbf end\n{K:3}{V}pop.v.v $w$ scope={S} id=100002\n"
        "end: push.v $w$ scope={S} id=100002\nret.v",
        // a string field and an unset one tested: what the comparison makes of them
        "push.v $s$ scope={S} id=100001\n{K:4}set.{T}.v lt\nbf e\npush.i 1\nret.i\ne: push.i 2\nret.i",
        "push.v $u$ scope={S} id=100003\n{K:4}set.{T}.v lt\nbf e\npush.i 1\nret.i\ne: push.i 2\nret.i",
        // fields updated by constants (every operation) and by fields of the same and of another scope
        "push.v $x$ scope={S} id=100000\n{K:3}sub.{T}.v\npop.v.v $x$ scope={S} id=100000\npush.v $x$ scope={S} id=100000\n"
        "{K:4}mul.{T}.v\npop.v.v $x$ scope={S} id=100000\npush.v $x$ scope={S} id=100000\n{K:2}add.{T}.v\n"
        "pop.v.v $x$ scope={S} id=100000\n{K:3}{V}pop.v.v $w$ scope={S} id=100002\npush.v $x$ scope={S} id=100000\n"
        "push.v $w$ scope={S} id=100002\nsub.v.v\npop.v.v $x$ scope={S} id=100000\npush.v $x$ scope={S} id=100000\n"
        "push.v $x$ scope={S} id=100000\nmul.v.v\npop.v.v $x$ scope={S} id=100000\npush.v $w$ scope={S} id=100002\n"
        "push.v $x$ scope=-5 id=100000\nadd.v.v\npop.v.v $w$ scope={S} id=100002\npush.v $x$ scope={S} id=100000\nret.v",
        // a field updated by a string field, by an unset one, and a string field updated by a constant
        "push.v $x$ scope={S} id=100000\npush.v $s$ scope={S} id=100001\nadd.v.v\npop.v.v $x$ scope={S} id=100000\n"
        "push.v $x$ scope={S} id=100000\nret.v",
        "push.v $x$ scope={S} id=100000\npush.v $u$ scope={S} id=100003\nadd.v.v\npop.v.v $x$ scope={S} id=100000\n"
        "push.v $x$ scope={S} id=100000\nret.v",
        "push.v $s$ scope={S} id=100001\n{K:2}add.{T}.v\npop.v.v $s$ scope={S} id=100001\npush.v $s$ scope={S} id=100001\n"
        "ret.v",
        // a bool field updated and tested; a field counting to 5000 in a loop of its own (past the message
        // pump's count of branches)
        "push.v $x$ scope={S} id=100000\npush.v $x$ scope={S} id=100000\nset.v.v eq\nconv.b.v\n"
        "pop.v.v $w$ scope={S} id=100002\npush.v $w$ scope={S} id=100002\n{K:1}set.{T}.v eq\nbf e\n"
        "push.v $w$ scope={S} id=100002\n{K:2}add.{T}.v\npop.v.v $w$ scope={S} id=100002\n"
        "e: push.v $w$ scope={S} id=100002\nret.v",
        // a field tested against a field of its scope, a local and the global one; then against a string
        // field and an unset one
        ".locals 1\n{K:3}{V}pop.v.v $w$ scope={S} id=100002\n{K:6}{V}pop.v.v $i$ scope=local\n"
        "push.v $x$ scope={S} id=100000\npush.v $w$ scope={S} id=100002\nset.v.v gt\nbf a\n"
        "{K:1}{V}pop.v.v $w$ scope={S} id=100002\na: push.v $x$ scope={S} id=100000\npush.v $i$ scope=local\n"
        "set.v.v le\nbt b\n{K:2}{V}pop.v.v $w$ scope={S} id=100002\nb: push.v $x$ scope={S} id=100000\n"
        "push.v $x$ scope=-5 id=100000\nset.v.v eq\nbf c\n{K:4}{V}pop.v.v $w$ scope={S} id=100002\n"
        "c: push.v $w$ scope={S} id=100002\nret.v",
        "push.v $x$ scope={S} id=100000\npush.v $s$ scope={S} id=100001\nset.v.v lt\nbf e\npush.i 1\nret.i\n"
        "e: push.i 2\nret.i",
        "push.v $x$ scope={S} id=100000\npush.v $u$ scope={S} id=100003\nset.v.v lt\nbf e\npush.i 1\nret.i\n"
        "e: push.i 2\nret.i",
        "{K:0}{V}pop.v.v $w$ scope={S} id=100002\ntop: push.v $w$ scope={S} id=100002\n{K:5000}set.{T}.v lt\nbf end\n"
        "push.v $w$ scope={S} id=100002\n{K:1}add.{T}.v\npop.v.v $w$ scope={S} id=100002\nb top\n"
        "end: push.v $w$ scope={S} id=100002\nret.v",
    };
    const std::vector<std::string> methodTemplates = {
        // obj.add(v): the member read off the object on the stack, then callv on the object
        "{K:4}{V}call.i the_object argc=0\ncall.i the_object argc=0\npush.v $add$ scope=-9 id=100001\ncall.v argc=1\nret.v",
        // ten calls of a method that runs off its end, from a loop; then obj.total
        ".locals 2\n{K:0}{V}pop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\n{K:10}set.{T}.v lt\nbf end\n"
        "push.v $i$ scope=local\ncall.i the_object argc=0\ncall.i the_object argc=0\npush.v $off$ scope=-9 id=100002\n"
        "call.v argc=1\npopz.v\npush.v $i$ scope=local\n{K:1}add.{T}.v\npop.v.v $i$ scope=local\nb top\n"
        "end: call.i the_object argc=0\npush.v $total$ scope=-9 id=100000\nret.v",
        // a method calling itself through the object, 20 deep; one with locals of its own
        "{K:20}{V}call.i the_object argc=0\ncall.i the_object argc=0\npush.v $rec$ scope=-9 id=100003\ncall.v argc=1\nret.v",
        "{K:3}{V}call.i the_object argc=0\ncall.i the_object argc=0\npush.v $loc$ scope=-9 id=100004\ncall.v argc=1\nret.v",
        // a string argument (added to a number: an error), an error inside the method, a number as the
        // value called on, a member that is no function, an unset member
        "push.s \"z\"\nconv.s.v\ncall.i the_object argc=0\ncall.i the_object argc=0\npush.v $add$ scope=-9 id=100001\n"
        "call.v argc=1\nret.v",
        "call.i the_object argc=0\ncall.i the_object argc=0\npush.v $bad$ scope=-9 id=100005\ncall.v argc=0\nret.v",
        "{K:1}{V}{K:2}{V}call.i the_object argc=0\npush.v $add$ scope=-9 id=100001\ncall.v argc=1\nret.v",
        "{K:1}{V}call.i the_object argc=0\ncall.i the_object argc=0\npush.v $total$ scope=-9 id=100000\n"
        "call.v argc=1\nret.v",
        "call.i the_object argc=0\npush.v $none$ scope=-9 id=100006\nret.v",
        "{K:5}{V}push.v $total$ scope=-9 id=100000\nret.v",
        // one call site calling two methods in turn (one without locals, one with), then obj.total
        ".locals 3\n{K:0}{V}pop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\n{K:6}set.{T}.v lt\nbf end\n"
        "call.i the_object argc=0\npush.v $off$ scope=-9 id=100002\npop.v.v $fn$ scope=local\n"
        "push.v $i$ scope=local\n{K:2}mod.{T}.v\n{K:0}set.{T}.v eq\nbt go\n"
        "call.i the_object argc=0\npush.v $loc$ scope=-9 id=100004\npop.v.v $fn$ scope=local\n"
        "go: push.v $i$ scope=local\ncall.i the_object argc=0\npush.v $fn$ scope=local\ncall.v argc=1\npopz.v\n"
        "push.v $i$ scope=local\n{K:1}add.{T}.v\npop.v.v $i$ scope=local\nb top\n"
        "end: call.i the_object argc=0\npush.v $total$ scope=-9 id=100000\nret.v",
        // obj.off(i) and obj.off(2), the object in a local, from a loop that makes the local a number at i = 5
        // (the member read then fails); the same over two arguments, the first a string
        ".locals 3\ncall.i the_object argc=0\npop.v.v $o$ scope=local\n{K:0}{V}pop.v.v $i$ scope=local\n"
        "top: push.v $i$ scope=local\n{K:8}set.{T}.v lt\nbf end\npush.v $i$ scope=local\npush.v $o$ scope=local\n"
        "push.v $o$ scope=local\npush.v $off$ scope=-9 id=100002\ncall.v argc=1\npopz.v\n{K:2}{V}push.v $o$ scope=local\n"
        "push.v $o$ scope=local\npush.v $off$ scope=-9 id=100002\ncall.v argc=1\npopz.v\npush.v $i$ scope=local\n"
        "{K:5}set.{T}.v eq\nbf skip\n{K:3}{V}pop.v.v $o$ scope=local\nskip: push.v $i$ scope=local\n{K:1}add.{T}.v\n"
        "pop.v.v $i$ scope=local\nb top\nend: call.i the_object argc=0\npush.v $total$ scope=-9 id=100000\nret.v",
        // methods that return a value, make locals of their own and call themselves, called from such statements
        ".locals 3\ncall.i the_object argc=0\npop.v.v $o$ scope=local\n{K:0}{V}pop.v.v $i$ scope=local\n"
        "top: push.v $i$ scope=local\n{K:4}set.{T}.v lt\nbf end\npush.v $i$ scope=local\npush.v $o$ scope=local\n"
        "push.v $o$ scope=local\npush.v $add$ scope=-9 id=100001\ncall.v argc=1\npopz.v\npush.v $i$ scope=local\n"
        "push.v $o$ scope=local\npush.v $o$ scope=local\npush.v $loc$ scope=-9 id=100004\ncall.v argc=1\n"
        "pop.v.v $r$ scope=local\npush.v $i$ scope=local\npush.v $o$ scope=local\npush.v $o$ scope=local\n"
        "push.v $rec$ scope=-9 id=100003\ncall.v argc=1\npush.v $r$ scope=local\nadd.v.v\npop.v.v $r$ scope=local\n"
        "push.v $i$ scope=local\n{K:1}add.{T}.v\npop.v.v $i$ scope=local\nb top\nend: push.v $r$ scope=local\n"
        "call.i the_object argc=0\npush.v $total$ scope=-9 id=100000\nadd.v.v\nret.v",
        ".locals 3\ncall.i the_object argc=0\npop.v.v $o$ scope=local\npush.s \"s\"\nconv.s.v\npop.v.v $s$ scope=local\n"
        "{K:0}{V}pop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\n{K:4}set.{T}.v lt\nbf end\n"
        "push.v $i$ scope=local\npush.v $s$ scope=local\npush.v $o$ scope=local\npush.v $o$ scope=local\n"
        "push.v $off$ scope=-9 id=100002\ncall.v argc=2\npopz.v\npush.v $i$ scope=local\n{K:1}add.{T}.v\n"
        "pop.v.v $i$ scope=local\nb top\nend: push.v $o$ scope=local\npush.v $total$ scope=-9 id=100000\nret.v",
    };
    auto expand = [](std::string text, const Form& form, const std::string& scope) {
        for (size_t at; (at = text.find("{K:")) != std::string::npos;) {
            const size_t end = text.find('}', at);
            char buf[64];
            snprintf(buf, sizeof buf, form.push, text.substr(at + 3, end - at - 3).c_str());
            text.replace(at, end - at + 1, buf);
        }
        for (size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, form.type);
        const std::string conv = std::string(form.type) == "v" ? "" : std::string("conv.") + form.type + ".v\n";
        for (size_t at; (at = text.find("{V}")) != std::string::npos;) text.replace(at, 3, conv);
        for (size_t at; (at = text.find("{S}")) != std::string::npos;) text.replace(at, 3, scope);
        return text;
    };
    std::vector<std::string> programs;
    for (const Form& form : forms) {
        for (const char* scope : {"-1", "-2", "-5"})
            for (const std::string& t : fieldTemplates) programs.push_back(expand(t, form, scope));
        for (const std::string& t : methodTemplates) programs.push_back(expand(t, form, ""));
    }
    // The method programs again on an object that keeps its variables in the sparse map, as room instances do.
    const size_t denseCount = programs.size();
    for (const Form& form : forms)
        for (const std::string& t : methodTemplates) programs.push_back(expand(t, form, ""));
    // (other keeps its variables in the sparse map, as room instances do)
    auto fresh = [](double x, bool dense = true) {
        QDObjectBase* o = QDObjectBase_Alloc(4, VALUE_UNSET, dense);
        *o->GetSlot(0) = RValue(x);
        RValue_InitString(o->GetSlot(1), "ab");
        return o;
    };
    auto describe = [](const RValue& v) {
        char number[32];
        snprintf(number, sizeof number, "%.17g", v.val);
        return std::to_string(v.kind) + ":" + std::to_string(v.flags) + ":" +
               (v.Kind() == VALUE_STRING  ? Str(v)
                : v.Kind() == VALUE_ARRAY ? std::string("array")
                : v.Kind() == VALUE_OBJECT ? std::string("object")
                : v.Kind() == VALUE_REAL  ? std::string(number)
                                          : std::to_string(v.v64));
    };
    // Each mode pre-decodes scripts of its own (m marks their names) and runs every program on new objects.
    auto results = [&](const std::string& m) {
        const std::string total = "push.v $total$ scope=self id=100000\n";
        const int32_t add = vm.Script("m_add" + m, total + "push.v $v$ scope=-13 id=0\nadd.v.v\n"
                                      "pop.v.v $total$ scope=self id=100000\n" + total + "ret.v");
        const int32_t off = vm.Script("m_off" + m, total + "push.v $v$ scope=-13 id=0\nadd.v.v\n"
                                      "pop.v.v $total$ scope=self id=100000\n");
        const int32_t rec = vm.Script("m_rec" + m, "push.v $n$ scope=-13 id=0\npush.i.e 0\nconv.i.v\nset.v.v le\nbf r\n"
                                      "push.i.e 0\nconv.i.v\nret.v\nr: push.v $n$ scope=-13 id=0\npush.i.e 1\nconv.i.v\n"
                                      "sub.v.v\ncall.i the_object argc=0\ncall.i the_object argc=0\n"
                                      "push.v $rec$ scope=-9 id=100003\ncall.v argc=1\npush.v $n$ scope=-13 id=0\n"
                                      "add.v.v\nret.v");
        const int32_t loc = vm.Script("m_loc" + m, ".locals 1\npush.v $v$ scope=-13 id=0\npop.v.v $t$ scope=local\n"
                                      "push.v $t$ scope=local\n" + total + "mul.v.v\nret.v");
        const int32_t bad = vm.Script("m_bad" + m, total + "push.s \"x\"\nconv.s.v\nsub.v.v\nret.v");
        std::vector<std::string> out;
        for (size_t p = 0; p < programs.size(); ++p) {
            const std::string& src = programs[p];
            QDObjectBase* self = fresh(5);
            QDObjectBase* other = fresh(100, false);
            Variable_SetGlobalObject(fresh(7));
            g_methodObject = QDObjectBase_Alloc(7, VALUE_UNSET, p < denseCount);
            *g_methodObject->GetSlot(0) = RValue(1.0);
            int32_t slot = 1;
            for (int32_t script : {add, off, rec, loc, bad})
                RValue_NewScriptRef(g_methodObject->GetSlot(slot++))->script = g_scripts[size_t(script)];
            RValue r;
            r.kind = VALUE_UNSET;
            std::string error = vm.Run(src, &r, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other));
            for (size_t at = error.find(m); at != std::string::npos; at = error.find(m)) error.erase(at, m.size());
            std::string line = error + "|" + describe(r);
            for (QDObjectBase* o : {self, other, Variable_GlobalObject(), g_methodObject})
                for (int32_t i : {0, 1, 2}) line += "|" + describe(*o->GetSlot(i));
            out.push_back(line);
            RValue_ReleaseToUndefined(&r);
        }
        Variable_SetGlobalObject(nullptr);
        g_methodObject = nullptr;
        return out;
    };
    VM_SetFastPaths(false);
    const std::vector<std::string> general = results("_g");
    VM_SetFastPaths(true);
    const std::vector<std::string> fast = results("_f");
    ASSERT_EQ(fast.size(), programs.size());
    for (size_t i = 0; i < programs.size(); ++i) EXPECT_EQ(fast[i], general[i]) << programs[i];
    // What the loops and calls give (no error, a real): self.x + 30, obj.add(4), obj.total after ten
    // calls adding 0-9, rec(20), loc(3), obj.total after the even calls added 0, 2 and 4; and the forms
    // are the quick ones.
    const size_t method = 3 * fieldTemplates.size();
    const std::pair<size_t, const char*> values[] = {
        {0, "|0:0:35|"}, {12, "|0:0:27|"}, {method, "|0:0:5|"}, {method + 1, "|0:0:46|"}, {method + 2, "|0:0:210|"}, {method + 3, "|0:0:3|"},
        {method + 10, "|0:0:7|"}};
    for (const auto& [at, prefix] : values) EXPECT_EQ(fast[at].rfind(prefix, 0), 0u) << fast[at];
    CCode* code = vm.Code("push.v $x$ scope=-1 id=100000\npop.v.v $x$ scope=-5 id=100000\npush.i 1\n"
                          "push.v $a$ scope=-2 id=100002 index\npush.i 2\npop.v.v $a$ scope=-1 id=100002 index\n"
                          "call.i the_object argc=0\ncall.i the_object argc=0\npush.v $add$ scope=-9 id=100001\n"
                          "call.v argc=0\npopz.v");
    code->code->Predecode();
    const std::vector<int> expected = {VM_SLOT_PUSH_FIELD, VM_SLOT_POP_FIELD, VM_SLOT_PUSH_INT,
                                       VM_SLOT_PUSH_FIELD_INDEXED, VM_SLOT_PUSH_INT, VM_SLOT_POP_FIELD_INDEXED,
                                       VM_SLOT_CALL_BUILTIN, VM_SLOT_CALL_BUILTIN, VM_SLOT_MEMBER_CALL,
                                       VM_SLOT_CALL_VALUE, VM_SLOT_POPZ_VAR};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(code->code->slots[i], expected[i]) << "instruction " << i;
    // A field updated by a local or argument is one step; a different variable or scope popped is not.
    CCode* update = vm.Code(".locals 1\npush.v $x$ scope=-1 id=100000\npush.v $v$ scope=-13 id=0\nmul.v.v\n"
                            "pop.v.v $x$ scope=-1 id=100000\npush.v $x$ scope=-5 id=100000\npush.v $i$ scope=local\n"
                            "add.v.v\npop.v.v $x$ scope=-1 id=100000\npush.v $x$ scope=-2 id=100000\n"
                            "push.v $i$ scope=local\nsub.v.v\npop.v.v $y$ scope=-2 id=100001");
    update->code->Predecode();
    EXPECT_EQ(update->code->slots[0], VM_SLOT_FIELD_ARITH_STORE);
    EXPECT_EQ(update->code->slots[4], VM_SLOT_PUSH_FIELD);
    EXPECT_EQ(update->code->slots[8], VM_SLOT_PUSH_FIELD);
    // A field tested against a constant, and one updated by a constant or a field, are one step each; an
    // update stored to another variable is not.
    CCode* runs = vm.Code("push.v $x$ scope=-1 id=100000\npush.i.e 3\nconv.i.v\nset.v.v lt\nbf e\n"
                          "push.v $x$ scope=-2 id=100000\npush.d 2\nmul.d.v\npop.v.v $x$ scope=-2 id=100000\n"
                          "push.v $x$ scope=-5 id=100000\npush.v $y$ scope=-1 id=100001\nsub.v.v\n"
                          "pop.v.v $x$ scope=-5 id=100000\npush.v $x$ scope=-1 id=100000\npush.i 1\nadd.i.v\n"
                          "pop.v.v $y$ scope=-1 id=100001\ne: push.i 0\nret.i");
    runs->code->Predecode();
    EXPECT_EQ(runs->code->slots[0], VM_SLOT_FIELD_K_COMPARE);
    EXPECT_EQ(runs->code->slots[5], VM_SLOT_FIELD_UPDATE);
    EXPECT_EQ(runs->code->slots[9], VM_SLOT_FIELD_UPDATE);
    EXPECT_EQ(runs->code->slots[13], VM_SLOT_PUSH_FIELD);
    CCode* compares = vm.Code(".locals 1\npush.v $x$ scope=-1 id=100000\npush.v $i$ scope=local\nset.v.v lt\nbf e\n"
                              "push.v $x$ scope=-1 id=100000\npush.v $y$ scope=-2 id=100001\nset.v.v ge\nbt e\n"
                              "e: push.i 0\nret.i");
    compares->code->Predecode();
    EXPECT_EQ(compares->code->slots[0], VM_SLOT_FIELD_V_COMPARE);
    EXPECT_EQ(compares->code->slots[4], VM_SLOT_FIELD_V_COMPARE);
    // A member read for its value, not called.
    CCode* member = vm.Code("call.i the_object argc=0\npush.v $total$ scope=-9 id=100000\nret.v");
    member->code->Predecode();
    EXPECT_EQ(member->code->slots[1], VM_SLOT_PUSH_MEMBER);
    // A method call statement over one object local is one run; over two different locals it is not.
    CCode* statement = vm.Code(".locals 3\npush.v $x$ scope=local\npush.v $o$ scope=local\npush.v $o$ scope=local\n"
                               "push.v $off$ scope=-9 id=100002\ncall.v argc=1\npopz.v\npush.v $x$ scope=local\n"
                               "push.v $o$ scope=local\npush.v $p$ scope=local\npush.v $off$ scope=-9 id=100002\n"
                               "call.v argc=1\npopz.v");
    statement->code->Predecode();
    EXPECT_EQ(statement->code->slots[0], VM_SLOT_METHOD_RUN);
    EXPECT_EQ(statement->code->slots[6], VM_SLOT_PUSH_VAR);
    EXPECT_EQ(statement->code->slots[7], VM_SLOT_PUSH_VAR);
}

// A store over a variable a script object has keeps the slot's property flags (so Object.keys still lists
// it), in every quick form and in the general handlers alike: a whole store, an update by a constant or a
// local, a method body run in registers or over cells, a method call statement. A room instance's variable
// takes the flags the value brings (a computed number brings none).
TEST_F(VMExec, StoresOverAScriptObjectsVariablesKeepTheirFlags) {
    vm.AddBuiltin("the_object", TheObject);
    const std::string total = "push.v $total$ scope=self id=100000\n";
    const int32_t add = vm.Script("keep_add", total + "push.v $v$ scope=-13 id=0\nadd.v.v\npop.v.v $total$ scope=self id=100000\n");
    struct Program {
        const char* what;
        std::string source;
        double total;  // slot 0 afterwards (from 5)
    };
    const Program programs[] = {
        {"whole store", "push.d 3\nconv.d.v\npop.v.v $total$ scope=self id=100000", 3},
        {"update by a constant", total + "push.d 2\nmul.d.v\npop.v.v $total$ scope=self id=100000", 10},
        {"update by a local", ".locals 1\npush.d 4\nconv.d.v\npop.v.v $i$ scope=local\n" + total +
                                  "push.v $i$ scope=local\nadd.v.v\npop.v.v $total$ scope=self id=100000", 9},
        {"method body in registers", "push.d 2\nconv.d.v\ncall.i the_object argc=0\ncall.i the_object argc=0\n"
                                     "push.v $add$ scope=-9 id=100001\ncall.v argc=1\npopz.v", 7},
        {"method body over cells", "push.i 2\nconv.i.v\ncall.i the_object argc=0\ncall.i the_object argc=0\n"
                                   "push.v $add$ scope=-9 id=100001\ncall.v argc=1\npopz.v", 7},
        {"method statement", ".locals 2\ncall.i the_object argc=0\npop.v.v $o$ scope=local\npush.d 1\nconv.d.v\n"
                             "pop.v.v $x$ scope=local\npush.v $x$ scope=local\npush.v $o$ scope=local\n"
                             "push.v $o$ scope=local\npush.v $add$ scope=-9 id=100001\ncall.v argc=1\npopz.v\n"
                             "push.v $x$ scope=local\npush.v $o$ scope=local\npush.v $o$ scope=local\n"
                             "push.v $add$ scope=-9 id=100001\ncall.v argc=1\npopz.v", 7},
    };
    for (const bool fastPaths : {true, false}) {
        VM_SetFastPaths(fastPaths);
        for (const Program& p : programs) {
            for (const int32_t kind : {int32_t(OBJECT_KIND_PLAIN), int32_t(OBJECT_KIND_INSTANCE)}) {
                for (const bool dense : {true, false}) {
                    // self and the object the methods run on are one object
                    QDObjectBase* o = QDObjectBase_Alloc(4, VALUE_UNSET, dense);
                    *o->GetSlot(0) = RValue(5.0);
                    o->GetSlot(0)->flags = PROPERTY_ALL;
                    RValue_NewScriptRef(o->GetSlot(1))->script = g_scripts[size_t(add)];
                    o->kind = kind;
                    g_methodObject = o;
                    RValue r;
                    const std::string error = vm.Run(p.source + "\npush.i 0\nret.i", &r, reinterpret_cast<CInstance*>(o));
                    const std::string where = std::string(p.what) + (fastPaths ? " (quick)" : " (general)") +
                                              (kind == OBJECT_KIND_INSTANCE ? " instance" : " script object") +
                                              (dense ? " dense" : " sparse");
                    EXPECT_EQ(error, "") << where;
                    EXPECT_EQ(o->GetSlot(0)->Kind(), uint32_t(VALUE_REAL)) << where;
                    EXPECT_EQ(o->GetSlot(0)->val, p.total) << where;
                    EXPECT_EQ(o->GetSlot(0)->flags, kind == OBJECT_KIND_INSTANCE ? 0u : uint32_t(PROPERTY_ALL)) << where;
                    o->kind = OBJECT_KIND_PLAIN;
                    g_methodObject = nullptr;
                }
            }
        }
    }
    VM_SetFastPaths(true);
}

namespace {
// The script-object runtime's `this` as it gives it: self's object.
QD_BUILTIN(ThisObject) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_OBJECT;
    result.pObj = reinterpret_cast<QDObjectBase*>(self);
}
}  // namespace

// A method reading and writing members of `this` (call.i @@This@@ then the member, as compiled code does),
// the object duplicated for the member call: the quick forms (this without a call, the member store, the
// duplicate) give what the general handlers give, for every kind the object's member and the value may hold.
TEST_F(VMExec, ThisMembersAndDuplicatesMatchGeneralHandlers) {
    vm.AddBuiltin("the_object", TheObject);
    vm.AddBuiltin("@@This@@", ThisObject);
    const std::string self = "call.i @@This@@ argc=0\n";
    // this.total = this.total + v; this.last = v; return this.total
    const int32_t add = vm.Script("this_add", self + "push.v $total$ scope=-9 id=100000\npush.v $v$ scope=-13 id=0\nadd.v.v\n" +
                                              self + "pop.v.v $total$ scope=-9 id=100000\npush.v $v$ scope=-13 id=0\n" +
                                              self + "pop.v.v $last$ scope=-9 id=100002\n" + self +
                                              "push.v $total$ scope=-9 id=100000\nret.v");
    const std::string call = "call.i the_object argc=0\ndup.v 0\npush.v $add$ scope=-9 id=100001\ncall.v argc=1\n";
    const std::string programs[] = {
        "push.d 2\nconv.d.v\n" + call + "ret.v",
        "push.i 3\nconv.i.v\n" + call + "ret.v",
        "push.l 4\nconv.l.v\n" + call + "ret.v",
        "push.i 1\nconv.i.b\nconv.b.v\n" + call + "ret.v",
        "push.s \"s\"\nconv.s.v\n" + call + "ret.v",
        "call.i the_object argc=0\n" + call + "ret.v",
        // a duplicate of each kind, the two added
        "push.i 5\nconv.i.v\ndup.v 0\nadd.v.v\nret.v", "push.l 5\nconv.l.v\ndup.v 0\nadd.v.v\nret.v",
        "push.s \"ab\"\nconv.s.v\ndup.v 0\nadd.v.v\nret.v", "push.d 1.5\nconv.d.v\ndup.v 0\nadd.v.v\nret.v",
        // this outside a method: self's object
        self + "push.v $total$ scope=-9 id=100000\nret.v",
    };
    auto describe = [](const RValue& v) {
        return std::to_string(v.kind) + ":" + std::to_string(v.flags) + ":" +
               (v.Kind() == VALUE_STRING ? Str(v) : v.Kind() == VALUE_OBJECT ? "object" : std::to_string(v.v64));
    };
    std::vector<std::string> out[2];
    for (const bool fastPaths : {false, true}) {
        VM_SetFastPaths(fastPaths);
        for (const std::string& src : programs) {
            for (const uint32_t totalKind : {uint32_t(VALUE_REAL), uint32_t(VALUE_STRING), uint32_t(VALUE_UNSET)}) {
                QDObjectBase* o = QDObjectBase_Alloc(4, VALUE_UNSET, false);
                if (totalKind == VALUE_REAL) *o->GetSlot(0) = RValue(10.0);
                if (totalKind == VALUE_STRING) RValue_InitString(o->GetSlot(0), "t");
                if (totalKind != VALUE_UNSET) o->GetSlot(0)->flags = PROPERTY_ALL;
                RValue_NewScriptRef(o->GetSlot(1))->script = g_scripts[size_t(add)];
                *o->GetSlot(2) = RValue(0.0);
                g_methodObject = o;
                RValue r;
                r.kind = VALUE_UNSET;
                std::string line = vm.Run(src, &r, reinterpret_cast<CInstance*>(o)) + "|" + describe(r);
                for (int32_t i : {0, 2}) line += "|" + describe(*o->GetSlot(i));
                out[fastPaths].push_back(line);
                RValue_ReleaseToUndefined(&r);
                g_methodObject = nullptr;
            }
        }
    }
    VM_SetFastPaths(true);
    ASSERT_EQ(out[1].size(), out[0].size());
    for (size_t i = 0; i < out[0].size(); ++i) EXPECT_EQ(out[1][i], out[0][i]) << programs[i / 3];
    // obj.add(2) over a total of 10: the total 12 and the last 2, stored whole (no script-object runtime
    // runs here: no [[Put]])
    const std::string stored = "|0:0:" + std::to_string(std::bit_cast<int64_t>(12.0)) + "|0:0:" +
                               std::to_string(std::bit_cast<int64_t>(2.0));
    ASSERT_GE(out[1][0].size(), stored.size());
    EXPECT_EQ(out[1][0].substr(out[1][0].size() - stored.size()), stored) << out[1][0];
    // The quick forms are chosen: this, the member store, the duplicate.
    CCode* code = vm.Code(self + "pop.v.v $total$ scope=-9 id=100000\ncall.i the_object argc=0\ndup.v 0\npopz.v\npopz.v");
    code->code->Predecode();
    EXPECT_EQ(code->code->slots[0], VM_SLOT_CALL_THIS);
    EXPECT_EQ(code->code->slots[1], VM_SLOT_POP_MEMBER);
    EXPECT_EQ(code->code->slots[2], VM_SLOT_CALL_BUILTIN);
    EXPECT_EQ(code->code->slots[3], VM_SLOT_DUP_VAR);
}

// Arithmetic and comparisons of two variables (on the stack, from locals, from fields) and a method adding
// its argument to a field, over every pair of number kinds (real, bool, int32, int64) and some that are no numbers: the
// quick forms give exactly what the general handlers give (result kind, flags and bits, error text, the
// field left), and integers keep their kinds and wrap.
TEST_F(VMExec, QuickArithmeticMatchesGeneralHandlersOnEveryNumberKind) {
    vm.AddBuiltin("the_object", TheObject);
    auto value = [](uint32_t kind, int64_t bits) {
        RValue v;
        v.kind = kind;
        v.v64 = bits;
        return v;
    };
    double d = 2.5, one = 1.0;
    int64_t dBits, oneBits;
    std::memcpy(&dBits, &d, 8);
    std::memcpy(&oneBits, &one, 8);
    const std::vector<RValue> values = {value(VALUE_REAL, dBits),          value(VALUE_BOOL, oneBits),
                                        value(VALUE_INT32, -7),            value(VALUE_INT32, INT32_MAX),
                                        value(VALUE_INT64, int64_t(1) << 40), value(VALUE_INT64, INT64_MAX),
                                        value(VALUE_UNDEFINED, 0)};
    const std::string a = "push.v $a$ scope=self id=100000\n", b = "push.v $b$ scope=self id=100001\n";
    std::vector<std::string> programs;
    for (const char* op : {"add", "sub", "mul"}) {
        programs.push_back(a + b + op + ".v.v\nret.v");
        programs.push_back(".locals 2\n" + a + "pop.v.v $x$ scope=local\n" + b + "pop.v.v $y$ scope=local\n"
                           "push.v $x$ scope=local\npush.v $y$ scope=local\n" + op + ".v.v\nret.v");
    }
    for (const char* cmp : {"lt", "le", "eq", "ne", "ge", "gt"})
        programs.push_back(a + b + "set.v.v " + cmp + "\nbf no\npush.i 1\nconv.i.v\nret.v\nno: push.i 0\nconv.i.v\nret.v");
    // obj.add(b) on an object whose total is a (total += v, returned)
    programs.push_back(b + "call.i the_object argc=0\ncall.i the_object argc=0\npush.v $add$ scope=-9 id=100001\n"
                       "call.v argc=1\nret.v");
    // obj.m(b), twice from one call site (the second time from the site's cache), of methods that only do
    // total op= v and run off their end (run where they are called when the values allow), then obj.total;
    // the call's own value; a first argument that holds a string (the method reads the second); the
    // function value called from a local
    const std::string object = "call.i the_object argc=0\n";
    auto twice = [&](const std::string& call, const std::string& after, const std::string& before = "",
                     const std::string& times = "2") {
        return ".locals 6\n" + before + "push.i.e 0\nconv.i.v\npop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.i " +
               times + "\nconv.i.v\nset.v.v lt\nbf end\n" + call + "push.v $i$ scope=local\npush.i.e 1\nconv.i.v\nadd.v.v\n"
               "pop.v.v $i$ scope=local\nb top\nend: " + after;
    };
    const std::string total = object + "push.v $total$ scope=-9 id=100000\nret.v";
    for (const char* m : {"2", "3", "4"})
        programs.push_back(twice(b + object + object + "push.v $m$ scope=-9 id=10000" + m + "\ncall.v argc=1\npopz.v\n", total));
    programs.push_back(twice(b + object + object + "push.v $m$ scope=-9 id=100002\ncall.v argc=1\npop.v.v $r$ scope=local\n",
                             "push.v $r$ scope=local\nret.v"));
    programs.push_back(twice(b + "push.s \"s\"\nconv.s.v\n" + object + object + "push.v $m$ scope=-9 id=100005\ncall.v argc=2\n"
                             "popz.v\n", total));
    programs.push_back(twice(b + object + object + "push.v $m$ scope=-9 id=100003\npop.v.v $fn$ scope=local\n"
                             "push.v $fn$ scope=local\ncall.v argc=1\npopz.v\n", total));
    // the same statements with the object and the argument in locals (one step when the values allow), and
    // a value of the call kept
    const std::string locals = b + "pop.v.v $x$ scope=local\n" + object + "pop.v.v $o$ scope=local\n";
    const std::string pushes = "push.v $x$ scope=local\npush.v $o$ scope=local\npush.v $o$ scope=local\n";
    for (const char* m : {"1", "2", "3", "4"})
        programs.push_back(twice(pushes + "push.v $m$ scope=-9 id=10000" + m + "\ncall.v argc=1\npopz.v\n", total, locals));
    for (const char* m : {"1", "2"})
        programs.push_back(twice(pushes + "push.v $m$ scope=-9 id=10000" + m + "\ncall.v argc=1\npop.v.v $r$ scope=local\n",
                                 "push.v $r$ scope=local\nret.v", locals));
    // methods of several statements over self's variables: two updates and the total returned (its value,
    // then obj.count); a setter of an expression with a typed double returning another; the total before
    // an update returned (an item that stands for a variable stored after it)
    for (const char* m : {"6", "9"})
        programs.push_back(twice(pushes + "push.v $m$ scope=-9 id=10000" + m + "\ncall.v argc=1\npop.v.v $r$ scope=local\n",
                                 "push.v $r$ scope=local\nret.v", locals));
    programs.push_back(twice(pushes + "push.v $m$ scope=-9 id=100006\ncall.v argc=1\npopz.v\n",
                             object + "push.v $count$ scope=-9 id=100008\nret.v", locals));
    programs.push_back(twice(b + object + object + "push.v $m$ scope=-9 id=100007\ncall.v argc=1\npop.v.v $r$ scope=local\n",
                             "push.v $r$ scope=local\nret.v"));
    // methods with an if: total += v when v > 0 (then obj.total; and 3000 times, past the branch count's
    // multiple of 4096); total = v when total > v, total returned; count = v unless v < 2.5 (bt over a typed
    // double), count returned (a variable a skipped store leaves as it was)
    programs.push_back(twice(pushes + "push.v $m$ scope=-9 id=100010\ncall.v argc=1\npopz.v\n", total, locals));
    programs.push_back(twice(pushes + "push.v $m$ scope=-9 id=100010\ncall.v argc=1\npopz.v\n", total, locals, "3000"));
    for (const char* m : {"100011", "100012"})
        programs.push_back(twice(pushes + "push.v $m$ scope=-9 id=" + m + "\ncall.v argc=1\npop.v.v $r$ scope=local\n",
                                 "push.v $r$ scope=local\nret.v", locals));
    programs.push_back(twice(b + object + object + "push.v $m$ scope=-9 id=100012\ncall.v argc=1\npop.v.v $r$ scope=local\n",
                             "push.v $r$ scope=local\nret.v"));
    // methods with a local of its own: t = v * 2; total += t; return t. If v > 0, t = v * 0.5 and total += t.
    programs.push_back(twice(pushes + "push.v $m$ scope=-9 id=100013\ncall.v argc=1\npop.v.v $r$ scope=local\n",
                             "push.v $r$ scope=local\n" + object + "push.v $total$ scope=-9 id=100000\nadd.v.v\nret.v", locals));
    programs.push_back(twice(pushes + "push.v $m$ scope=-9 id=100014\ncall.v argc=1\npopz.v\n", total, locals));
    auto describe = [](const RValue& v) {
        return std::to_string(v.kind) + ":" + std::to_string(v.flags) + ":" +
               (v.Kind() == VALUE_STRING ? Str(v) : std::to_string(v.v64));
    };
    auto results = [&](const std::string& m) {
        const int32_t add = vm.Script("k_add" + m, "push.v $total$ scope=self id=100000\npush.v $v$ scope=-13 id=0\n"
                                      "add.v.v\npop.v.v $total$ scope=self id=100000\npush.v $total$ scope=self id=100000\nret.v");
        std::vector<int32_t> methods = {add};
        for (const char* op : {"add", "sub", "mul"})
            methods.push_back(vm.Script(std::string("k_") + op + m, std::string("push.v $total$ scope=self id=100000\n"
                                        "push.v $v$ scope=-13 id=0\n") + op + ".v.v\npop.v.v $total$ scope=self id=100000\n"));
        methods.push_back(vm.Script("k_second" + m, "push.v $total$ scope=self id=100000\npush.v $w$ scope=-13 id=1\n"
                                    "sub.v.v\npop.v.v $total$ scope=self id=100000\n"));
        const std::string total = "push.v $total$ scope=self id=100000\n", count = "push.v $count$ scope=self id=100008\n";
        methods.push_back(vm.Script("k_pair" + m, total + "push.v $v$ scope=-13 id=0\nadd.v.v\npop.v.v $total$ scope=self "
                                    "id=100000\n" + count + "push.i.e 1\nconv.i.v\nadd.v.v\npop.v.v $count$ scope=self "
                                    "id=100008\n" + total + "ret.v"));
        methods.push_back(vm.Script("k_set" + m, "push.v $v$ scope=-13 id=0\npush.d 2\nmul.d.v\npop.v.v $total$ scope=self "
                                    "id=100000\n" + total + count + "sub.v.v\nret.v"));
        methods.push_back(0);  // (slot 8: count)
        methods.push_back(vm.Script("k_old" + m, total + total + "push.v $v$ scope=-13 id=0\nadd.v.v\n"
                                    "pop.v.v $total$ scope=self id=100000\nret.v"));
        const std::string v = "push.v $v$ scope=-13 id=0\n";
        methods.push_back(vm.Script("k_if" + m, v + "push.i.e 0\nconv.i.v\nset.v.v gt\nbf skip\n" + total + v +
                                    "add.v.v\npop.v.v $total$ scope=self id=100000\nskip:"));
        methods.push_back(vm.Script("k_min" + m, total + v + "set.v.v gt\nbf keep\n" + v + "pop.v.v $total$ scope=self "
                                    "id=100000\nkeep: " + total + "ret.v"));
        methods.push_back(vm.Script("k_flag" + m, v + "push.d 2.5\nset.d.v lt\nbt low\n" + v + "pop.v.v $count$ scope=self "
                                    "id=100008\nlow: " + count + "ret.v"));
        methods.push_back(vm.Script("k_local" + m, ".locals 1\n" + v + "push.d 2\nmul.d.v\npop.v.v $t$ scope=local\n" + total +
                                    "push.v $t$ scope=local\nadd.v.v\npop.v.v $total$ scope=self id=100000\n"
                                    "push.v $t$ scope=local\nret.v"));
        methods.push_back(vm.Script("k_half" + m, ".locals 1\n" + v + "push.i.e 0\nconv.i.v\nset.v.v gt\nbf skip\n" + v +
                                    "push.d 0.5\nconv.d.v\nmul.v.v\npop.v.v $t$ scope=local\n" + total +
                                    "push.v $t$ scope=local\nadd.v.v\npop.v.v $total$ scope=self id=100000\nskip:"));
        std::vector<std::string> out;
        for (const std::string& src : programs) {
            for (const RValue& l : values) {
                for (const RValue& r : values) {
                    QDObjectBase* self = QDObjectBase_Alloc(2, VALUE_UNSET, true);
                    *self->GetSlot(0) = l;
                    *self->GetSlot(1) = r;
                    g_methodObject = QDObjectBase_Alloc(15, VALUE_UNSET, true);
                    *g_methodObject->GetSlot(0) = l;
                    for (size_t k = 0; k < methods.size(); ++k)
                        if (k + 1 != 8)
                            RValue_NewScriptRef(g_methodObject->GetSlot(int32_t(k) + 1))->script = g_scripts[size_t(methods[k])];
                    *g_methodObject->GetSlot(8) = r;
                    RValue result;
                    result.kind = VALUE_UNSET;
                    std::string error = vm.Run(src, &result, reinterpret_cast<CInstance*>(self));
                    for (size_t at = error.find(m); at != std::string::npos; at = error.find(m)) error.erase(at, m.size());
                    out.push_back(error + "|" + describe(result) + "|" + describe(*g_methodObject->GetSlot(0)));
                    RValue_ReleaseToUndefined(&result);
                }
            }
        }
        g_methodObject = nullptr;
        return out;
    };
    VM_SetFastPaths(false);
    const std::vector<std::string> general = results("_g");
    VM_SetFastPaths(true);
    const std::vector<std::string> fast = results("_f");
    ASSERT_EQ(fast.size(), general.size());
    const size_t n = values.size();
    for (size_t i = 0; i < fast.size(); ++i)
        EXPECT_EQ(fast[i], general[i]) << programs[i / (n * n)] << "\nleft " << describe(values[i / n % n]) << " right "
                                       << describe(values[i % n]);
    // int32 + int32 stays an int32; int32 * int32 wraps in 32 bits; int64 + int32 wraps in 64 bits and stays
    // an int64; a real with an int64 is a real; the method's field keeps the sum's kind.
    auto at = [&](size_t program, size_t l, size_t r) { return fast[program * n * n + l * n + r]; };
    EXPECT_EQ(at(0, 2, 3), "|7:0:2147483640|7:0:4294967289");
    EXPECT_EQ(at(5, 3, 3), "|7:0:1|7:0:2147483647");
    EXPECT_EQ(at(1, 5, 4), "|10:0:-9223370937343148033|10:0:9223372036854775807");
    EXPECT_EQ(at(0, 0, 4).substr(0, 3), "|0:");
    EXPECT_EQ(at(12, 2, 3), "|7:0:2147483640|7:0:2147483640");
    // int32 -7 < 2.5; INT64_MAX > 2^40; int32 -7 < INT32_MAX is false, the difference wrapping in 32 bits
    EXPECT_EQ(at(6, 2, 0), "|0:0:4607182418800017408|7:0:4294967289");
    EXPECT_EQ(at(11, 5, 4), "|0:0:4607182418800017408|10:0:9223372036854775807");
    EXPECT_EQ(at(6, 2, 3), "|0:0:0|7:0:4294967289");
    // Bodies with an if or a local run at the call site; a branch back, one with an item left across it, one
    // past a ret.v, one whose compare takes an item pushed before the if and a local that may be unset do not.
    const std::string self = "push.v $total$ scope=self id=100000\n", v = "push.v $v$ scope=-13 id=0\n";
    const std::string store = "pop.v.v $total$ scope=self id=100000\n";
    const std::pair<std::string, bool> shapes[] = {
        {v + "push.i.e 0\nconv.i.v\nset.v.v gt\nbf skip\n" + self + v + "add.v.v\n" + store + "skip:", true},
        {self + v + "set.v.v gt\nbt keep\n" + v + store + "keep: " + self + "ret.v", true},
        {"top: " + self + v + "set.v.v gt\nbf out\n" + self + v + "sub.v.v\n" + store + "b top\nout:", false},
        {self + "push.d 1\nset.d.v lt\nbt back\ntop: " + self + "push.d 1\nsub.d.v\n" + store + "back: " + self +
             "push.d 5\nset.d.v gt\nbt top\n", false},
        {self + self + v + "set.v.v gt\nbf keep\n" + v + "add.v.v\nkeep: " + store, false},
        {self + v + "set.v.v gt\nbf end\n" + self + "ret.v\nend: " + v + "ret.v", false},
        // a local set before the if and read after it; read before any store; set in the if and read after
        {".locals 1\n" + v + "pop.v.v $t$ scope=local\n" + self + v + "set.v.v gt\nbf keep\npush.v $t$ scope=local\n" +
             store + "keep: push.v $t$ scope=local\nret.v", true},
        {".locals 1\n" + v + "push.i.e 0\nconv.i.v\nset.v.v gt\nbf skip\n" + v + "push.d 0.5\nconv.d.v\nmul.v.v\n"
             "pop.v.v $t$ scope=local\n" + self + "push.v $t$ scope=local\nadd.v.v\n" + store + "skip:", true},
        {".locals 1\npush.v $t$ scope=local\n" + v + "add.v.v\npop.v.v $t$ scope=local\n", false},
        {".locals 1\n" + self + v + "set.v.v gt\nbf keep\n" + v + "pop.v.v $t$ scope=local\nkeep: push.v $t$ scope=local\n" +
             store, false},
    };
    for (size_t i = 0; i < std::size(shapes); ++i) {
        CCode* c = g_scripts[size_t(vm.Script("k_shape" + std::to_string(i), shapes[i].first))]->GetCode();
        c->code->Predecode();
        EXPECT_EQ(VM_FieldBodyAt(c->code, c->startOffset) != nullptr, shapes[i].second) << shapes[i].first;
    }
}

// A method call statement whose site cached its method on an object holding the body's variable, run again
// on an object whose dense slots end before it: the call reports the read as the general path does, and
// nothing is read past the slots.
TEST_F(VMExec, MethodStatementOnShorterObjectTakesTheGeneralPath) {
    vm.AddBuiltin("the_object", TheObject);
    const int32_t far = vm.Script("m_far_short", "push.v $far$ scope=self id=100040\npush.v $v$ scope=-13 id=0\n"
                                                 "add.v.v\npop.v.v $far$ scope=self id=100040\n");
    CCode* code = vm.Code(".locals 2\ncall.i the_object argc=0\npop.v.v $o$ scope=local\npush.i.e 0\nconv.i.v\n"
                          "pop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.i.e 3\nconv.i.v\nset.v.v lt\n"
                          "bf end\npush.v $i$ scope=local\npush.v $o$ scope=local\npush.v $o$ scope=local\n"
                          "push.v $m$ scope=-9 id=100001\ncall.v argc=1\npopz.v\npush.v $i$ scope=local\npush.i.e 1\n"
                          "conv.i.v\nadd.v.v\npop.v.v $i$ scope=local\nb top\nend: push.v $o$ scope=local\n"
                          "push.v $far$ scope=-9 id=100040\nret.v");
    auto object = [&](int32_t capacity) {
        QDObjectBase* o = QDObjectBase_Alloc(capacity, VALUE_UNSET, true);
        RValue_NewScriptRef(o->GetSlot(1))->script = g_scripts[size_t(far)];
        return o;
    };
    g_methodObject = object(41);
    *g_methodObject->GetSlot(40) = RValue(1.0);
    RValue r;
    EXPECT_EQ(vm.Run(code, &r), "");
    EXPECT_EQ(r.val, 4.0);  // 1 + 0 + 1 + 2
    RValue_ReleaseToUndefined(&r);
    g_methodObject = object(4);
    const std::string error = vm.Run(code, &r);
    EXPECT_NE(error.find("(100040, -2147483648) not set before reading it"), std::string::npos) << error;
    RValue_ReleaseToUndefined(&r);
    g_methodObject = nullptr;
}

namespace {
// What the method statement below sees change on its fourth pass (Change(i), i == 3): it may change the
// objects and the argument it returns.
std::function<void(RValue&)> g_change;
QD_BUILTIN(Change) {
    RValue_ReleaseToUndefined(&result);
    result = RValue(argc > 0 ? args[0].val : 0.0);
    if (argc > 0 && args[0].val == 3 && g_change) g_change(result);
}
}  // namespace

// A method call statement bound to its method's body (total += v; count += 1 over dense slots) keeps to
// what it was bound to: when, after three passes, the argument, a variable, the object, its slots, the
// method or the function value changes, each later pass gives what the general call gives (its value, its
// error, both objects' variables), and a method replaced is bound anew.
TEST_F(VMExec, BoundMethodStatementFallsBackWhenItsAssumptionsBreak) {
    vm.AddBuiltin("the_object", TheObject);
    vm.AddBuiltin("change", Change);
    const std::string program =
        ".locals 3\npush.i.e 0\nconv.i.v\npop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.i.e 6\n"
        "conv.i.v\nset.v.v lt\nbf end\npush.v $i$ scope=local\ncall.i change argc=1\npop.v.v $a$ scope=local\n"
        "call.i the_object argc=0\npop.v.v $o$ scope=local\npush.v $a$ scope=local\npush.v $o$ scope=local\n"
        "push.v $o$ scope=local\npush.v $m$ scope=-9 id=100001\ncall.v argc=1\npopz.v\npush.v $i$ scope=local\n"
        "push.i.e 1\nconv.i.v\nadd.v.v\npop.v.v $i$ scope=local\nb top\nend: push.v $o$ scope=local\n"
        "push.v $total$ scope=-9 id=100000\nret.v";
    auto body = [](const char* op) {
        return std::string("push.v $total$ scope=self id=100000\npush.v $v$ scope=-13 id=0\n") + op +
               ".v.v\npop.v.v $total$ scope=self id=100000\npush.v $count$ scope=self id=100006\npush.d 1\n"
               "add.d.v\npop.v.v $count$ scope=self id=100006\n";
    };
    // Each change made on the fourth pass: to the argument, the first object (a, the one called on), the
    // second (b), the function value called (ref, a's and b's) or to the method (sub: total -= v instead).
    struct Case {
        const char* what;
        std::function<void(RValue& argument, QDObjectBase* a, QDObjectBase* b, CScriptRef* ref, int32_t sub)> change;
    };
    auto object = [](uint32_t capacity, bool dense) {
        QDObjectBase* o = QDObjectBase_Alloc(capacity, VALUE_UNSET, dense);
        *o->GetSlot(0) = RValue(0.0);
        if (capacity > 6) *o->GetSlot(6) = RValue(0.0);
        return o;
    };
    auto method = [](QDObjectBase* o, int32_t script) {
        CScriptRef* ref = RValue_NewScriptRef(o->GetSlot(1));
        ref->script = g_scripts[size_t(script)];
        return ref;
    };
    const std::vector<Case> cases = {
        {"nothing", [](RValue&, QDObjectBase*, QDObjectBase*, CScriptRef*, int32_t) {}},
        {"the argument an int32", [](RValue& v, QDObjectBase*, QDObjectBase*, CScriptRef*, int32_t) {
             v.kind = VALUE_INT32;
             v.v64 = 5;
         }},
        {"the argument a string", [](RValue& v, QDObjectBase*, QDObjectBase*, CScriptRef*, int32_t) {
             RValue_InitString(&v, "s");
         }},
        {"the argument undefined", [](RValue& v, QDObjectBase*, QDObjectBase*, CScriptRef*, int32_t) {
             v.kind = VALUE_UNDEFINED;
         }},
        {"total an int64", [](RValue&, QDObjectBase* a, QDObjectBase*, CScriptRef*, int32_t) {
             a->GetSlot(0)->kind = VALUE_INT64;
             a->GetSlot(0)->v64 = int64_t(1) << 40;
         }},
        {"count a bool", [](RValue&, QDObjectBase* a, QDObjectBase*, CScriptRef*, int32_t) {
             a->GetSlot(6)->kind = VALUE_BOOL;
         }},
        {"total a string", [](RValue&, QDObjectBase* a, QDObjectBase*, CScriptRef*, int32_t) {
             RValue_ReleaseToUndefined(a->GetSlot(0));
             RValue_InitString(a->GetSlot(0), "t");
         }},
        {"total unset", [](RValue&, QDObjectBase* a, QDObjectBase*, CScriptRef*, int32_t) {
             a->GetSlot(0)->kind = VALUE_UNSET;
         }},
        {"another object", [](RValue&, QDObjectBase*, QDObjectBase* b, CScriptRef*, int32_t) {
             g_methodObject = b;
         }},
        {"an object without count's slot", [&](RValue&, QDObjectBase* a, QDObjectBase*, CScriptRef*, int32_t) {
             g_methodObject = object(4, true);
             *g_methodObject->GetSlot(1) = *a->GetSlot(1);  // (the same function value)
         }},
        {"an object without the member's slot", [&](RValue&, QDObjectBase*, QDObjectBase*, CScriptRef*, int32_t) {
             g_methodObject = object(1, true);
         }},
        {"an object with sparse slots", [&](RValue&, QDObjectBase* a, QDObjectBase*, CScriptRef*, int32_t) {
             g_methodObject = object(8, false);
             *g_methodObject->GetSlot(1) = *a->GetSlot(1);
         }},
        {"the method replaced", [&](RValue&, QDObjectBase* a, QDObjectBase*, CScriptRef*, int32_t sub) {
             method(a, sub);
         }},
        {"the member a number", [](RValue&, QDObjectBase* a, QDObjectBase*, CScriptRef*, int32_t) {
             *a->GetSlot(1) = RValue(5.0);
         }},
        {"a variable of the function value's own", [](RValue&, QDObjectBase*, QDObjectBase*, CScriptRef* ref, int32_t) {
             *ref->GetSlot(0) = RValue(2.0);
         }},
        {"a bound self", [](RValue&, QDObjectBase*, QDObjectBase* b, CScriptRef* ref, int32_t) {
             ref->boundThis.kind = VALUE_OBJECT;
             ref->boundThis.pObj = b;
         }},
        {"a scope", [](RValue&, QDObjectBase*, QDObjectBase* b, CScriptRef* ref, int32_t) {
             ref->scope.kind = VALUE_OBJECT;
             ref->scope.pObj = b;
         }},
    };
    auto describe = [](const RValue& v) {
        return std::to_string(v.kind) + ":" + (v.Kind() == VALUE_STRING ? Str(v) : std::to_string(v.v64));
    };
    auto results = [&](const std::string& m, bool fast) {
        const int32_t add = vm.Script("b_add" + m, body("add"));
        const int32_t sub = vm.Script("b_sub" + m, body("sub"));
        std::vector<std::string> out;
        for (const Case& c : cases) {
            QDObjectBase* const a = object(8, true);
            QDObjectBase* const b = object(8, true);
            *b->GetSlot(0) = RValue(100.0);
            CScriptRef* const ref = method(a, add);
            *b->GetSlot(1) = *a->GetSlot(1);
            g_methodObject = a;
            g_change = [&](RValue& argument) { c.change(argument, a, b, ref, sub); };
            CCode* const code = vm.Code(program, ("b_run" + m).c_str());
            RValue r;
            r.kind = VALUE_UNSET;
            std::string error = vm.Run(code, &r);
            for (size_t at = error.find(m); at != std::string::npos; at = error.find(m)) error.erase(at, m.size());
            out.push_back(std::string(c.what) + ": " + error + "|" + describe(r) + "|" + describe(*a->GetSlot(0)) + "," +
                          describe(*a->GetSlot(6)) + "|" + describe(*b->GetSlot(0)) + "," + describe(*b->GetSlot(6)));
            RValue_ReleaseToUndefined(&r);
            if (fast) {
                // The statement was bound (the method replaced: bound again, to the site's second fill).
                const VMBuffer* const buffer = code->code;
                const VMMethodRun* run = nullptr;
                for (int32_t i = 0; i < buffer->count && !run; ++i)
                    if (buffer->slots[i] == VM_SLOT_METHOD_RUN) run = static_cast<const VMMethodRun*>(buffer->loopPlans[i]);
                EXPECT_TRUE(run && run->bound == kMethodRunBound) << c.what;
            }
            g_methodObject = nullptr;
            g_change = nullptr;
        }
        return out;
    };
    VM_SetFastPaths(false);
    const std::vector<std::string> general = results("_g", false);
    VM_SetFastPaths(true);
    const std::vector<std::string> fast = results("_f", true);
    EXPECT_EQ(fast, general);
    // The unchanged run adds 0 + 1 + ... + 5 to total and counts six calls.
    EXPECT_EQ(fast[0], "nothing: |0:" + std::to_string(std::bit_cast<int64_t>(15.0)) + "|0:" +
                           std::to_string(std::bit_cast<int64_t>(15.0)) + ",0:" + std::to_string(std::bit_cast<int64_t>(6.0)) +
                           "|0:" + std::to_string(std::bit_cast<int64_t>(100.0)) + ",0:0");
}

namespace {
// Function values of one script, each called in turn from one call.v site (PickFunction(i)).
std::vector<RValue> g_pickedFunctions;
QD_BUILTIN(PickFunction) {
    RValue_ReleaseToUndefined(&result);
    const size_t i = argc > 0 ? size_t(args[0].val) : 0;
    if (i < g_pickedFunctions.size()) result = g_pickedFunctions[i];
}
}  // namespace

// A call.v site keeps the script it called last, but every call still looks at its own function value: one
// with a bound self, one with a variable of its own, one with a scope, and the plain one
// again, all of the same script, called from one site, give what the general call gives.
TEST_F(VMExec, MethodSiteCacheStillSeesEachFunctionValue) {
    vm.AddBuiltin("the_object", TheObject);
    vm.AddBuiltin("pick_function", PickFunction);
    const std::string program =
        ".locals 2\npush.i.e 0\nconv.i.v\npop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\npush.i.e 5\n"
        "conv.i.v\nset.v.v lt\nbf end\npush.v $i$ scope=local\ncall.i the_object argc=0\npush.v $i$ scope=local\n"
        "call.i pick_function argc=1\ncall.v argc=1\npop.v.v $r$ scope=local\npush.v $i$ scope=local\npush.i.e 1\n"
        "conv.i.v\nadd.v.v\npop.v.v $i$ scope=local\nb top\nend: push.v $r$ scope=local\nret.v";
    auto describe = [](const RValue& v) { return std::to_string(v.kind) + ":" + std::to_string(v.v64); };
    auto results = [&](const std::string& m) {
        // total += v, then the arguments it was given (a padded one reads as undefined) and its self's total
        const int32_t add = vm.Script("c_add" + m, "push.v $total$ scope=self id=100000\npush.v $v$ scope=-13 id=0\n"
                                      "add.v.v\npop.v.v $total$ scope=self id=100000\npush.v $total$ scope=self id=100000\n"
                                      "ret.v");
        QDObjectBase* bound = QDObjectBase_Alloc(2, VALUE_UNSET, true);
        *bound->GetSlot(0) = RValue(100.0);
        QDObjectBase* scope = QDObjectBase_Alloc(2, VALUE_UNSET, true);
        g_methodObject = QDObjectBase_Alloc(2, VALUE_UNSET, true);
        *g_methodObject->GetSlot(0) = RValue(1.0);
        g_pickedFunctions.assign(5, RValue());
        std::vector<CScriptRef*> refs;
        for (RValue& v : g_pickedFunctions) {
            refs.push_back(RValue_NewScriptRef(&v));
            refs.back()->script = g_scripts[size_t(add)];
        }
        refs[1]->boundThis.kind = VALUE_OBJECT;
        refs[1]->boundThis.pObj = bound;
        *refs[2]->GetSlot(0) = RValue(2.0);
        refs[3]->scope.kind = VALUE_OBJECT;
        refs[3]->scope.pObj = scope;
        RValue r;
        r.kind = VALUE_UNSET;
        const std::string error = vm.Run(program, &r);
        const std::string out = error + "|" + describe(r) + "|" + describe(*g_methodObject->GetSlot(0)) + "|" +
                                describe(*bound->GetSlot(0));
        RValue_ReleaseToUndefined(&r);
        g_pickedFunctions.clear();
        g_methodObject = nullptr;
        return out;
    };
    VM_SetFastPaths(false);
    const std::string general = results("_g");
    VM_SetFastPaths(true);
    const std::string fast = results("_f");
    EXPECT_EQ(fast, general);
    // The bound call adds 1 to the bound object (101); the others add 0, 2, 3 and 4 to the object's 1.
    double total = 10, boundTotal = 101;
    int64_t totalBits, boundBits;
    std::memcpy(&totalBits, &total, 8);
    std::memcpy(&boundBits, &boundTotal, 8);
    EXPECT_EQ(fast, "|0:" + std::to_string(totalBits) + "|0:" + std::to_string(totalBits) + "|0:" + std::to_string(boundBits));
}
