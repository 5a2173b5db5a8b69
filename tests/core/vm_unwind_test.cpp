// What code still holds on the interpreter stack when an error stops it or a thrown value leaves it: the
// items the code decides at a point (a table of stack shapes), and their release, each once, through the
// interpreter with the fast paths on and off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"
#include "core/vm_unwind.h"
#include "support/fake_game.h"
#include "support/vm_harness.h"

namespace {

// The items as letters, bottom first: S string, V value, E with-environment, 4 and 8 numbers; "?" when the
// code does not decide them.
std::string Shape(const std::vector<VMHeldItem>& items) {
    std::string out;
    for (const VMHeldItem& i : items) {
        if (!out.empty()) out += ' ';
        switch (i.kind) {
        case VMHeldKind::String: out += 'S'; break;
        case VMHeldKind::Var: out += 'V'; break;
        case VMHeldKind::Env: out += 'E'; break;
        case VMHeldKind::Raw: out += std::to_string(i.size); break;
        }
    }
    return out;
}

// The instruction after the code's first break (which takes nothing) is the point looked at.
int32_t MarkOffset(const VMBuffer* b) {
    for (int32_t at = 0; at + 4 <= b->runSize; at += VM_InstructionSize(VM_ReadU32(b->code + at)))
        if ((VM_ReadU32(b->code + at) >> 24) == VMOP_BREAK) return at + VM_InstructionSize(VM_ReadU32(b->code + at));
    return -1;
}

RefString* g_held = nullptr;
// A string value sharing the test's holder: its count tells whether every copy was let go.
QD_BUILTIN(Held) {
    g_held->Retain();
    result.kind = VALUE_STRING;
    result.pRefString = g_held;
}
QD_BUILTIN(Fail) { VM_Fail(const_cast<VMExecFrame*>(VM_CurrentFrame()), "failed here"); }

class VMUnwind : public ::testing::Test {
protected:
    VMHarness vm;
    int32_t liveStrings = 0;
    void SetUp() override {
        liveStrings = VMString_LiveCount();
        g_held = RefString_New("held");
        vm.AddBuiltin("held", Held);
        vm.AddBuiltin("fail", Fail);
        VM_RegisterTryBuiltins();
        for (const char* name : {"@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@"}) {
            int32_t id = -1;
            ASSERT_TRUE(Function_Find(name, &id));
            vm.tables.functions[name] = id;
        }
    }
    void TearDown() override {
        EXPECT_EQ(VMString_LiveCount(), liveStrings) << "string cells left";
        EXPECT_EQ(g_held->refCount, 1) << "string values left";
        RefString_Release(g_held);
        g_held = nullptr;
    }
    std::string ShapeAtMark(const std::string& source, size_t* below = nullptr) {
        CCode* c = vm.Code(source + "\nexit.i");
        c->code->Predecode();
        std::vector<VMHeldItem> items;
        size_t in = 0;
        if (!VM_HeldItemsAt(c->code, 0, MarkOffset(c->code), &items, &in)) return "?";
        if (below) *below = in;
        return Shape(items);
    }
};

TEST_F(VMUnwind, ItemsTheCodeDecidesAtAPoint) {
    struct ShapeCase {
        const char* what;
        const char* source;
        const char* shape;
    };
    const ShapeCase cases[] = {
        {"constants of every type", "push.s \"a\"\npush.d 1.5\npush.i 3\npush.l 5\npush.b true\npush.e 7\npush.f 0.5\nbreak 7",
         "S 8 4 8 4 4 4"},
        {"conversions and typed arithmetic",
         "push.s \"a\"\nconv.s.v\npush.d 1\npush.i 2\nadd.i.d\npush.s \"b\"\npush.s \"c\"\nadd.s.s\npush.i 1\npush.i 2\nset.i.i lt\nbreak 7",
         "V 8 S 4"},
        {"duplicates of each kind",
         "push.s \"a\"\ndup.s 0\npush.i 1\npush.i 2\ndup.i 1\npush.s \"b\"\nconv.s.v\ndup.v 0\nbreak 7", "S S 4 4 4 4 V V"},
        {"an item copied from below", "push.s \"a\"\nconv.s.v\npush.i 1\npush.i 2\npush.i 3\npush.i 4\ndup.v 0x8001\nbreak 7",
         "V 4 4 4 4 V"},
        {"a swap of value cells",
         "push.s \"a\"\nconv.s.v\npush.i 1\nconv.i.v\npush.i 2\npush.i 3\npush.i 4\npush.i 5\ndup.v 0x0112\nbreak 7",
         "4 4 4 4 V V"},
        {"a rotation, then bytes dropped",
         "push.s \"a\"\nconv.s.v\npush.i 1\npush.i 2\npush.s \"b\"\nconv.s.v\npop.e.v 0x0102\nbreak 7", "V V 4"},
        {"calls take their arguments",
         "push.s \"a\"\npush.i 1\nconv.i.v\npush.i 2\nconv.i.v\ncall.i held argc=2\npush.i 3\nconv.i.v\ncall.i held argc=1\nbreak 7",
         "S V V"},
        {"a store and a read through the stack's object",
         "push.s \"a\"\npush.v $o$ scope=local\npush.i.e -9\npush.v $x$ scope=stack\npush.v $o$ scope=local\n"
         "push.d 1\nconv.d.v\npush.i.e -9\npop.v.v $x$ scope=stack\nbreak 7",
         "S V"},
        {"inside a with-environment and at its loop",
         "push.s \"a\"\npush.i -3\npushenv done\nb body\ndone: popenv body\nexit.i\nbody: push.s \"b\"\nconv.s.v\nbreak 7",
         "S E V"},
        {"a try's handler: the try's stack and the thrown value",
         "b start\ncatch: push.s \"h\"\nbreak 7\nexit.i\nstart: push.s \"a\"\nconv.s.v\npush.i -1\nconv.i.v\npush.i 4\nconv.i.v\n"
         "call.i @@try_hook@@ argc=2\npopz.v\npush.s \"x\"\nexit.i",
         "V V S"},
        {"paths that meet with the same items", "push.s \"a\"\npush.i 1\nbf other\npush.d 1\nb join\nother: push.d 2\njoin: break 7",
         "S 8"},
        {"paths that meet with different items", "push.i 1\nbf other\npush.s \"a\"\nb join\nother: push.d 1\njoin: break 7",
         "?"},
        {"a string taken as a number", "push.s \"a\"\npush.i 1\nadd.i.i\nbreak 7", "?"},
        {"code no path reaches", "exit.i\nbreak 7", "?"},
        // Instructions that report go no further: a typed float or string arithmetic and a negated string
        // push nothing the next instruction could find.
        {"past a float arithmetic", "push.i 1\nbt over\npush.f 0.5\npush.f 0.5\nadd.f.f\nover: break 7", ""},
        {"past a string subtraction", "push.i 1\nbt over\npush.s \"a\"\npush.s \"b\"\nsub.s.s\nover: break 7", ""},
        {"past a negated string", "push.i 1\nbt over\npush.s \"a\"\nneg.s.s\nover: break 7", ""},
        // A branch takes 4 bytes: of a double, half stays, which no item the code pushed is.
        {"a branch on a double", "push.d 1\nbt over\nover: break 7", "?"},
        // A copy from below takes bytes as they lie: two ints copied as one double are two ints again.
        {"a double's bytes copied from two ints", "push.i 1\npush.i 2\npush.d 3\ndup.d 0x8001\nbreak 7", "4 4 8 4 4"},
    };
    for (const ShapeCase& c : cases) EXPECT_EQ(ShapeAtMark(c.source), c.shape) << c.what;
    // What stays below an instruction's inputs: a call's arguments, a store's value and index.
    const struct {
        const char* source;
        size_t below;
    } inputs[] = {
        {"push.s \"a\"\npush.i 1\nconv.i.v\npush.i 2\nconv.i.v\nbreak 7\ncall.i held argc=2", 1},
        {"push.s \"a\"\npush.d 1\nconv.d.v\npush.i 0\nbreak 7\npop.v.v $x$ scope=local index", 1},
        {"push.s \"a\"\npush.s \"b\"\nconv.s.v\npush.s \"c\"\nconv.s.v\nbreak 7\ndup.v 1", 3},  // copies, takes none
        {"push.s \"a\"\npush.i -3\npushenv done\nbody: break 7\ndone: popenv body", 1},
    };
    for (const auto& c : inputs) {
        size_t below = 99;
        ShapeAtMark(c.source, &below);
        EXPECT_EQ(below, c.below) << c.source;
    }
}

struct RunCase {
    const char* what;
    std::string source;
    const char* error;  // "" when the code ends without one (and its handler gives 1), "*" any, "uncaught"
};

// Scripts the run cases call: each holds strings and values of every kind when the call below it ends.
void AddScripts(VMHarness& vm) {
    vm.Script("scr_fail", "call.i held argc=0\npush.s \"f\"\ncall.i held argc=0\nconv.v.s\npush.d 1\ncall.i fail argc=0\n"
                          "popz.v\npush.d 0\nconv.d.v\nret.v");
    vm.Script("scr_throw", ".locals 1\ncall.i held argc=0\npop.v.v $mine$ scope=local\npush.s \"t\"\ncall.i held argc=0\n"
                           "dup.v 0\npush.d 5\nconv.d.v\ncall.i @@throw@@ argc=1\npopz.v\npush.d 0\nconv.d.v\nret.v");
    vm.Script("scr_middle", "push.s \"m\"\ncall.i held argc=0\npush.i 2\ncall.i held argc=0\ncall.i held argc=0\n"
                            "call.i scr_throw argc=2\nret.v");
    vm.Script("scr_middle_fail", "call.i held argc=0\npush.s \"m\"\ncall.i held argc=0\ncall.i scr_fail argc=1\nret.v");
    // with-environments over four instances (a list) and over two, strings above their records
    vm.Script("scr_with_list", "call.i held argc=0\npush.i 3\npushenv done\nbody: push.s \"w\"\ncall.i held argc=0\n"
                               "call.i scr_throw argc=0\npopz.v\npopz.v\npopz.s\ndone: popenv body\nret.v");
    vm.Script("scr_with_pair", "call.i held argc=0\npush.i 4\npushenv done\nbody: push.s \"w\"\ncall.i held argc=0\n"
                               "call.i scr_fail argc=0\npopz.v\npopz.v\npopz.s\ndone: popenv body\nret.v");
}

// A try around a call, caught: the handler shows what it got and what lay below the try.
std::string Caught(const std::string& call) {
    return "b start\ncatch: call.i @@try_unhook@@ argc=0\npopz.v\ncall.i @@finish_catch@@ argc=0\npopz.v\n"
           "popz.v\npopz.v\npush.i 1\nret.i\n"
           "start: call.i held argc=0\npush.i -1\nconv.i.v\npush.i 4\nconv.i.v\ncall.i @@try_hook@@ argc=2\npopz.v\n"
           "push.s \"above the try\"\ncall.i held argc=0\npush.d 2\n" +
           call + "\npush.i 0\nret.i";
}

TEST_F(VMUnwind, EverythingHeldIsReleasedOnce) {
    FakeWorld world;
    Instance_SetWorld(&world);
    world.objectNames[3] = "four";
    world.objectNames[4] = "two";
    for (int i = 0; i < 4; ++i) world.Add(100001 + i, 3);
    for (int i = 0; i < 2; ++i) world.Add(100005 + i, 4);
    AddScripts(vm);
    const RunCase cases[] = {
        {"an error with strings and values on the stack",
         "call.i held argc=0\npush.s \"a\"\npush.d 1\ncall.i held argc=0\nconv.v.s\ncall.i held argc=0\ndup.v 0\n"
         "call.i fail argc=0\npopz.v\npush.i 0\nret.i",
         "failed here"},
        {"an error two calls down", "push.s \"a\"\ncall.i held argc=0\ncall.i scr_middle_fail argc=0\npush.i 0\nret.i",
         "failed here"},
        {"an instruction's own error", ".locals 1\ncall.i held argc=0\npush.s \"a\"\npush.v $unset$ scope=local\npush.i 0\nret.i",
         "*"},
        {"an operation's error on a string and a string value",
         "push.s \"a\"\npush.s \"b\"\npush.i 1\nsub.i.s\npush.i 0\nret.i", "*"},
        {"an operation's error on string values", "call.i held argc=0\ncall.i held argc=0\nsub.v.v\npush.i 0\nret.i", "*"},
        {"a negation's error on a string value", "call.i held argc=0\ncall.i held argc=0\nneg.v.v\npush.i 0\nret.i", "*"},
        {"a call of a value that is no function", "call.i held argc=0\ncall.i held argc=0\npush.d 3\nconv.d.v\ncall.v argc=1\n"
         "push.i 0\nret.i", "*"},
        {"a throw caught two calls up", Caught("call.i scr_middle argc=0"), ""},
        {"a throw caught where the try is", Caught("push.d 5\nconv.d.v\ncall.i @@throw@@ argc=1"), ""},
        {"a throw out of a with-environment over a list", Caught("call.i scr_with_list argc=0"), ""},
        {"an error in a with-environment over two instances", "push.s \"a\"\ncall.i scr_with_pair argc=0\npush.i 0\nret.i",
         "failed here"},
        {"an error in a try's handler",
         "b start\ncatch: push.s \"h\"\ncall.i held argc=0\ncall.i fail argc=0\npush.i 1\nret.i\n"
         "start: call.i held argc=0\npush.i -1\nconv.i.v\npush.i 4\nconv.i.v\ncall.i @@try_hook@@ argc=2\npopz.v\n"
         "call.i scr_middle argc=0\npush.i 0\nret.i",
         "failed here"},
        {"a throw no try takes", "push.s \"a\"\ncall.i held argc=0\ncall.i scr_middle argc=0\npush.i 0\nret.i",
         "uncaught"},
        // the instruction finds fewer items than it takes: it touches none of them, all are let go
        {"a call of more arguments than there are", "push.s \"a\"\nconv.s.v\ncall.i held argc=0\ncall.i held argc=9\npush.i 0\nret.i",
         "Stack underflow"},
    };
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        for (const RunCase& c : cases) {
            RValue r;
            const std::string error = vm.Run(c.source, &r);
            if (std::string(c.error) == "*") {
                EXPECT_NE(error, "") << c.what;
            } else if (std::string(c.error) == "uncaught") {
                EXPECT_NE(std::string(Error_LastText() ? Error_LastText() : "").find("Unable to find a handler"),
                          std::string::npos);
            } else {
                EXPECT_EQ(error, c.error) << c.what << (fast ? "" : " (general handlers)");
            }
            if (c.error[0] == 0) {
                EXPECT_EQ(r.Kind() == VALUE_REAL ? r.val : -1.0, 1.0) << c.what << " reached its handler";
            }
            RValue_ReleaseToUndefined(&r);
            EXPECT_EQ(g_held->refCount, 1) << c.what << (fast ? "" : " (general handlers)");
        }
    }
    VM_SetFastPaths(true);
    VM_ClearException();
    Instance_SetWorld(nullptr);
}


TEST_F(VMUnwind, ReturnsWhereAnEnvironmentMayBeOpenTakeTheirHandler) {
    // Each ret.v as the pre-decoder leaves it, in order: "f" its fast slot, "r" returned by the push before it,
    // "g" the general handler (an environment may be open there, and the handler lets it go).
    auto rets = [&](const std::string& source) {
        CCode* c = vm.Code(source);
        VMBuffer* b = c->code;
        b->Predecode();
        std::string out;
        for (int32_t at = 0, i = 0; i < b->count; at += VM_InstructionSize(VM_ReadU32(b->code + at)), ++i) {
            if ((VM_ReadU32(b->code + at) >> 16) != ((uint32_t(VMOP_RET) << 8) | VMT_VAR)) continue;
            out += i > 0 && b->slots[i - 1] == VM_SLOT_RETURN_VAR ? 'r' : b->slots[i] == VM_SLOT_RET_VAR ? 'f' : 'g';
        }
        return out;
    };
    const struct {
        const char* what;
        const char* source;
        const char* rets;
    } cases[] = {
        {"no environment", ".locals 1\npush.d 1\nconv.d.v\nret.v\npush.v $r$ scope=local\nret.v", "fr"},
        {"inside one and after it",
         "push.i 3\npushenv done\nbody: push.d 1\nconv.d.v\nret.v\ndone: popenv body\npush.d 0\nconv.d.v\nret.v", "gf"},
        {"a local returned inside one and after it",
         ".locals 1\npush.i 3\npushenv done\nbody: push.v $r$ scope=local\nret.v\ndone: popenv body\npush.v $r$ scope=local\n"
         "ret.v", "gr"},
        {"inside the inner of two", "push.i 3\npushenv d1\nb1: push.i 4\npushenv d2\nb2: push.d 1\nconv.d.v\nret.v\n"
         "d2: popenv b2\nd1: popenv b1\npush.d 0\nconv.d.v\nret.v", "gf"},
        {"after the environment was left first",
         "push.i 3\npushenv done\nbody: popenv leave\npush.d 1\nconv.d.v\nret.v\ndone: popenv body\npush.d 0\nconv.d.v\nret.v",
         "ff"},
        {"paths that do not decide", "push.i 1\nbf other\npush.s \"a\"\nb join\nother: push.d 1\njoin: push.i 3\npushenv done\n"
         "body: popenv leave\nb out\ndone: popenv body\nout: push.d 0\nconv.d.v\nret.v", "g"},
        // Items other than environments: a value left below (a return from inside a switch) keeps the
        // handler too; a function's body the code jumps over is followed from its own entry.
        {"a value left below", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nret.v", "g"},
        {"a string handle left below a returned local",
         ".locals 1\npush.d 1\nconv.d.v\npop.v.v $r$ scope=local\npush.s \"a\"\npush.v $r$ scope=local\nret.v", "g"},
        {"a function's body jumped over", "b over\npush.d 2\nconv.d.v\nret.v\nover: push.d 1\nconv.d.v\nret.v", "ff"},
    };
    for (const auto& c : cases) EXPECT_EQ(rets(c.source), c.rets) << c.what;
}

std::vector<int32_t> g_selves;
QD_BUILTIN(NoteSelf) {
    g_selves.push_back(self ? FakeInstance::Of(self)->id : -1);
    result.val = 0;
}

TEST_F(VMUnwind, LeavingWithEnvironmentsEarly) {
    // Code that leaves with-environments by exit or return without popping them first: what they and the
    // code above them held is let go (the instance list of three or more, values, strings) and the caller
    // goes on with its own self. The caller's self is instance 100009; `rec` notes self.
    FakeWorld world;
    Instance_SetWorld(&world);
    world.objectNames[3] = "four";
    world.objectNames[4] = "two";
    world.objectNames[5] = "runner";
    for (int i = 0; i < 4; ++i) world.Add(100001 + i, 3);
    for (int i = 0; i < 2; ++i) world.Add(100005 + i, 4);
    CInstance* const self = world.Add(100009, 5)->Inst();
    vm.AddBuiltin("rec", NoteSelf);
    // with (four) { held(); "s"; return 7 }
    vm.Script("scr_ret_list", "push.i 3\npushenv done\nbody: call.i held argc=0\npush.s \"s\"\npush.d 7\nconv.d.v\nret.v\n"
                              "done: popenv body\npush.d 0\nconv.d.v\nret.v");
    // with (two) return held();   a value that holds something: the general return
    vm.Script("scr_ret_held", "push.i 4\npushenv done\nbody: call.i held argc=0\nret.v\ndone: popenv body\npush.d 0\nconv.d.v\n"
                              "ret.v");
    // with (two) with (four) { held(); exit }
    vm.Script("scr_exit_nested", "push.i 4\npushenv d1\nb1: push.i 3\npushenv d2\nb2: call.i held argc=0\nexit.i\n"
                                 "d2: popenv b2\nd1: popenv b1\npush.d 0\nconv.d.v\nret.v");
    // with (four) return r;   a local returned where it lies
    vm.Script("scr_ret_local", ".locals 1\npush.d 3\nconv.d.v\npop.v.v $r$ scope=local\npush.i 3\npushenv done\n"
                               "body: push.v $r$ scope=local\nret.v\ndone: popenv body\npush.d 0\nconv.d.v\nret.v");
    // with (four) exit;   as compilers write it: the environment left first
    vm.Script("scr_leave", "push.i 3\npushenv done\nbody: popenv leave\nexit.i\ndone: popenv body\npush.d 0\nconv.d.v\nret.v");
    const struct {
        const char* what;
        std::string source;
        double result;
        std::vector<int32_t> selves;
    } cases[] = {
        {"a return from a list in a called script",
         "call.i scr_ret_list argc=0\ncall.i rec argc=0\npopz.v\nret.v", 7, {100009}},
        {"a return of a held value from a pair", "call.i scr_ret_held argc=0\npopz.v\ncall.i rec argc=0\nret.v", 0, {100009}},
        {"an exit from nested environments", "call.i scr_exit_nested argc=0\ncall.i rec argc=0\npopz.v\nret.v", 0, {100009}},
        {"a return of a local", "call.i scr_ret_local argc=0\ncall.i rec argc=0\npopz.v\nret.v", 3, {100009}},
        {"the environment left first", "call.i scr_leave argc=0\ncall.i rec argc=0\npopz.v\nret.v", 0, {100009}},
        {"a call from inside the caller's environment",
         "push.i 4\npushenv done\nbody: call.i rec argc=0\npopz.v\ncall.i scr_ret_list argc=0\npopz.v\ncall.i rec argc=0\n"
         "popz.v\ndone: popenv body\ncall.i rec argc=0\nret.v",
         0, {100005, 100005, 100006, 100006, 100009}},
        {"an exit at the top", "push.s \"a\"\npush.i 3\npushenv done\nbody: call.i held argc=0\npush.s \"b\"\nexit.i\n"
         "done: popenv body\npush.d 1\nconv.d.v\nret.v", 0, {}},
        {"a return at the top", "push.i 4\npushenv d1\nb1: push.i 3\npushenv d2\nb2: call.i held argc=0\npush.d 2\nconv.d.v\n"
         "ret.v\nd2: popenv b2\nd1: popenv b1\npush.d 1\nconv.d.v\nret.v", 2, {}},
    };
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        for (const auto& c : cases) {
            CCode* code = vm.Code(c.source);
            // The first run makes what stays (pre-decoded code, call sites); the second makes nothing.
            for (int run = 0; run < 2; ++run) {
                const int64_t heap = MemoryManager_HeapBytes();
                g_selves.clear();
                RValue r;
                EXPECT_EQ(vm.Run(code, &r, self), "") << c.what;
                EXPECT_EQ(r.Kind() == VALUE_REAL ? r.val : -1.0, c.result) << c.what;
                EXPECT_EQ(g_selves, c.selves) << c.what;
                RValue_ReleaseToUndefined(&r);
                EXPECT_EQ(g_held->refCount, 1) << c.what << (fast ? "" : " (general handlers)");
                if (run == 1) {
                    EXPECT_EQ(MemoryManager_HeapBytes(), heap) << c.what << (fast ? "" : " (general handlers)");
                }
            }
        }
    }
    VM_SetFastPaths(true);
    Instance_SetWorld(nullptr);
}


TEST_F(VMUnwind, ItemsLeftWhenCodeEndsItsCallAreLetGo) {
    // Code that ends its call with items still on the stack below what it returns: a ret or exit from inside
    // a switch (its value stays), a string handle pushed and never taken, code that runs off its end. What the
    // code decides they are is let go, in a called script and at the top, by the fast returns and the
    // handlers alike; what the caller gets is unchanged. `held` makes a string value of the test's holder.
    // return 1 from inside a switch on held()
    vm.Script("scr_switch_ret", "call.i held argc=0\npush.d 1\nconv.d.v\nret.v");
    // return r (a local, the fused push-and-return) from inside a switch on held()
    vm.Script("scr_switch_local", ".locals 1\npush.d 3\nconv.d.v\npop.v.v $r$ scope=local\ncall.i held argc=0\n"
                                  "push.v $r$ scope=local\nret.v");
    // exit from inside a switch, over a string handle
    vm.Script("scr_switch_exit", "push.s \"a\"\nconv.s.v\ncall.i held argc=0\npush.s \"b\"\nexit.i");
    // runs off its end over a value and a string handle
    vm.Script("scr_off_end", "call.i held argc=0\npush.s \"b\"");
    // paths that meet with a 4-byte and an 8-byte item: the code does not decide them, nothing is let go
    vm.Script("scr_undecided", "push.i 1\nbf other\npush.i 5\nb join\nother: push.d 1\njoin: push.d 2\nconv.d.v\nret.v");
    const struct {
        const char* what;
        std::string source;
        double result;  // -2: the holder's string
    } cases[] = {
        {"a return over a value", "call.i scr_switch_ret argc=0\nret.v", 1},
        {"a local returned over a value", "call.i scr_switch_local argc=0\nret.v", 3},
        {"an exit over values and a string", "call.i scr_switch_exit argc=0\nret.v", 0},
        {"a script that runs off its end", "call.i scr_off_end argc=0\nret.v", 0},
        {"items the code does not decide", "call.i scr_undecided argc=0\nret.v", 2},
        {"a return at the top over a value", "call.i held argc=0\npush.s \"a\"\npush.d 2\nconv.d.v\nret.v", 2},
        {"an exit at the top over a value", "push.s \"a\"\ncall.i held argc=0\nexit.i", 0},
        {"the top running off its end: its last value is the result", "call.i held argc=0\ncall.i held argc=0", -2},
    };
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        for (const auto& c : cases) {
            CCode* code = vm.Code(c.source);
            // The first run makes what stays (pre-decoded code, call sites); the second makes nothing.
            for (int run = 0; run < 2; ++run) {
                const int64_t heap = MemoryManager_HeapBytes();
                RValue r;
                EXPECT_EQ(vm.Run(code, &r), "") << c.what;
                if (c.result == -2)
                    EXPECT_TRUE(r.Kind() == VALUE_STRING && r.pRefString == g_held) << c.what;
                else
                    EXPECT_EQ(r.Kind() == VALUE_REAL ? r.val : -1.0, c.result) << c.what;
                RValue_ReleaseToUndefined(&r);
                EXPECT_EQ(g_held->refCount, 1) << c.what << (fast ? "" : " (general handlers)");
                if (run == 1) {
                    EXPECT_EQ(MemoryManager_HeapBytes(), heap) << c.what << (fast ? "" : " (general handlers)");
                }
            }
        }
    }
    VM_SetFastPaths(true);
}

TEST_F(VMUnwind, TheCaughtValueIsLetGoWhenItsCatchEnds) {
    // Handlers at 4 (catch) and 8 (finally), through branches. The thrown value is a string value: once the
    // catch that took it is finished nothing holds it but what the code kept, and a finally block that the
    // throw passed first still hands it on.
    const std::string handlers = ".locals 1\nb start\nh1: b catch\nh2: b fin\n";
    const std::string hook = "push.i -1\nconv.i.v\npush.i 4\nconv.i.v\ncall.i @@try_hook@@ argc=2\npopz.v\n";
    const std::string throwHeld = "call.i held argc=0\ncall.i @@throw@@ argc=1\npopz.v\npush.i 0\nret.i\n";
    const std::string finish = "call.i @@try_unhook@@ argc=0\npopz.v\ncall.i @@finish_catch@@ argc=0\npopz.v\n";
    const struct {
        const char* what;
        std::string source;
        bool keeps;  // the code returns the caught value
    } cases[] = {
        {"a catch that drops it", handlers + "start: " + hook + throwHeld + "catch: " + finish +
         "popz.v\npush.d 1\nconv.d.v\nret.v\nfin: exit.i", false},
        {"a catch that keeps it", handlers + "start: " + hook + throwHeld + "catch: pop.v.v $e$ scope=local\n" +
         finish + "push.v $e$ scope=local\nret.v\nfin: exit.i", true},
        {"a finally passed on the way",
         handlers + "start: " + hook + "push.i 8\nconv.i.v\npush.i -1\nconv.i.v\ncall.i @@try_hook@@ argc=2\npopz.v\n" +
         throwHeld + "fin: popz.v\ncall.i @@try_unhook@@ argc=0\npopz.v\ncall.i @@finish_finally@@ argc=0\npopz.v\n"
         "push.i 0\nret.i\ncatch: pop.v.v $e$ scope=local\n" + finish + "push.v $e$ scope=local\nret.v",
         true},
        {"offsets the code pushed as reals", handlers + "start: push.d -1\nconv.d.v\npush.d 4\nconv.d.v\n"
         "call.i @@try_hook@@ argc=2\npopz.v\n" + throwHeld + "catch: " + finish + "popz.v\npush.d 1\nconv.d.v\nret.v\n"
         "fin: exit.i", false},
        {"a finally after the catch",
         handlers + "start: " + "push.i 8\nconv.i.v\npush.i 4\nconv.i.v\ncall.i @@try_hook@@ argc=2\npopz.v\n" + throwHeld +
         "catch: popz.v\n" + finish + "call.i @@finish_finally@@ argc=0\npopz.v\npush.d 1\nconv.d.v\nret.v\nfin: exit.i",
         false},
    };
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("@@finish_finally@@", &id));
    vm.tables.functions["@@finish_finally@@"] = id;
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        for (const auto& c : cases) {
            RValue r;
            EXPECT_EQ(vm.Run(c.source, &r), "") << c.what;
            if (c.keeps) {
                EXPECT_TRUE(r.Kind() == VALUE_STRING && r.pRefString == g_held) << c.what;
            } else {
                EXPECT_EQ(r.Kind() == VALUE_REAL ? r.val : -1.0, 1.0) << c.what;
            }
            RValue_ReleaseToUndefined(&r);
            EXPECT_FALSE((VM_PendingException() != nullptr)) << c.what;
            EXPECT_EQ(g_held->refCount, 1) << c.what << (fast ? "" : " (general handlers)");
        }
    }
    VM_SetFastPaths(true);
}

TEST_F(VMUnwind, ACatchThatStartsNoInstructionEndsTheCallWithTheValueLetGo) {
    // The catch named lies past the code's end or inside an instruction: the throw goes to the end with the
    // thrown value on the stack, and the call lets it go as it lets go of any item left at its end.
    for (const char* at : {"1024", "4"}) {
        vm.Script(std::string("scr_lost_") + at, std::string("push.i -1\nconv.i.v\npush.i ") + at +
                      "\nconv.i.v\ncall.i @@try_hook@@ argc=2\npopz.v\ncall.i held argc=0\ncall.i @@throw@@ argc=1\n"
                      "popz.v\npush.d 0\nconv.d.v\nret.v");
    }
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        for (const char* at : {"1024", "4"}) {
            RValue r;
            EXPECT_EQ(vm.Run(std::string("call.i scr_lost_") + at + " argc=0\npopz.v\npush.d 1\nconv.d.v\nret.v", &r), "")
                << at;
            EXPECT_EQ(r.Kind() == VALUE_REAL ? r.val : -1.0, 1.0) << at;
            // (no catch finished the value: it stays pending until the host's clean start)
            VM_ClearException();
            EXPECT_EQ(g_held->refCount, 1) << at << (fast ? "" : " (general handlers)");
        }
    }
    VM_SetFastPaths(true);
}

}  // namespace
