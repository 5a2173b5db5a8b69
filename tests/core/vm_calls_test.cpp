// Locals and globals read back by push.l and push.g, exceptions across calls and frames, callv with bound
// and padded arguments, arguments of enclosing calls (scope -13 with levels), and calls of bodies made of
// arithmetic alone, which give what the general call gives.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/function_object.h"
#include "core/js_call.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "core/vm_stack.h"
#include "support/vm_harness.h"

namespace {

class VMCalls : public ::testing::Test {
protected:
    VMHarness vm;
    int32_t liveStrings = 0;
    void SetUp() override {
        liveStrings = VMString_LiveCount();
        VM_RegisterTryBuiltins();
        for (const char* n : {"@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@", "@@finish_finally@@"}) {
            int32_t id = -1;
            ASSERT_TRUE(Function_Find(n, &id));
            vm.tables.functions[n] = id;
        }
    }
    void TearDown() override {
        EXPECT_EQ(VMString_LiveCount(), liveStrings) << "string cells leaked";
        VM_ClearException();
    }
    RValue Run(const std::string& src, std::string* error = nullptr) {
        RValue r;
        r.kind = VALUE_UNSET;
        const std::string e = vm.Run(src, &r);
        if (error) *error = e;
        else EXPECT_EQ(e, "") << src;
        return r;
    }
};

std::string Num(double d) { return "push.d " + std::to_string(d) + "\nconv.d.v\n"; }
// try_hook(catch, finally) with the offsets as numbers; its result is dropped.
std::string Hook(int catchAt, int finallyAt) {
    return "push.i " + std::to_string(finallyAt) + "\nconv.i.v\npush.i " + std::to_string(catchAt) +
           "\nconv.i.v\ncall.i @@try_hook@@ argc=2\npopz.v\n";
}
const char* kUnhook = "call.i @@try_unhook@@ argc=0\npopz.v\n";

TEST_F(VMCalls, PushLocalAndGlobalReadWhatStoresWrote) {
    // Dense locals (the code's count, or the game's larger count) and the sparse map behind them.
    for (int32_t gameLocals : {0, 8}) {
        VM_SetLocalVariableCount(gameLocals);
        RValue r = Run(".locals 2\n" + Num(5) + "pop.v.v $a$ scope=local\n" + Num(3) +
                       "pop.v.v $b$ scope=local\npush.l.v $a$\npush.l.v $b$\nsub.v.v\nret.v");
        EXPECT_EQ(r.val, 2) << gameLocals;
    }
    VM_SetLocalVariableCount(0);
    std::string error;
    Run(".locals 2\npush.l.v $never$\nret.v", &error);
    EXPECT_EQ(error.rfind("local variable ", 0), 0u) << error;
    EXPECT_NE(error.find(", -2147483648) not set before reading it."), std::string::npos) << error;

    Variable_SetGlobalObject(QDObjectBase_Alloc(4, VALUE_UNSET, true));
    RValue r = Run(Num(9) + "pop.v.v $g$ scope=global\npush.g.v $g$\nret.v");
    EXPECT_EQ(r.val, 9);
    Run("push.g.v $other$\nret.v", &error);
    EXPECT_NE(error.find("index (100001) not set before reading it."), std::string::npos) << error;
    QDObjectBase_Free(Variable_GlobalObject());
    Variable_SetGlobalObject(nullptr);
}

// The catch block sits right after the first branch (offset 4), the try's body below it.
TEST_F(VMCalls, ThrowCaughtTwoCallsUp) {
    vm.Script("scr_inner", Num(5) + "call.i @@throw@@ argc=1\npopz.v\n" + Num(1) + "ret.v");
    vm.Script("scr_middle", Num(2) + "call.i scr_inner argc=0\nadd.v.v\nret.v");
    // Stack below the try: 100; inside its body: 7 and the middle call's work. The handler finds 100 and
    // the thrown 5 on top.
    const std::string main = "b start\ncatch: " + std::string(kUnhook) + "add.v.v\nret.v\nstart: " + Num(100) +
                             Hook(4, -1) + Num(7) + "call.i scr_middle argc=0\nadd.v.v\n" + kUnhook +
                             "ret.v";
    EXPECT_EQ(Run(main).val, 105);
    EXPECT_FALSE(JS_ExceptionInFlight());
    // Caught in the same call.
    const std::string same = "b start\ncatch: " + std::string(kUnhook) + "ret.v\nstart: " + Hook(4, -1) + Num(8) +
                             "call.i @@throw@@ argc=1\npopz.v\n" + Num(0) + "ret.v";
    EXPECT_EQ(Run(same).val, 8);
}

TEST_F(VMCalls, ThrowAfterTheStackGrewAndAcrossFrames) {
    // count(n): n == 0 throws n + 1000, else count(n - 1); 4000 calls deep grow the stack past its first
    // block between the try and the throw.
    vm.Script("count", "push.v $a$ scope=-13 id=0\npush.d 0\nset.d.v eq\nbf rec\n" + Num(1000) +
                           "call.i @@throw@@ argc=1\npopz.v\n"
                           "rec: push.v $a$ scope=-13 id=0\npush.d 1\nsub.d.v\ncall.i count argc=1\nret.v");
    const std::string main = "b start\ncatch: " + std::string(kUnhook) + "add.v.v\nret.v\nstart: " + Num(20) +
                             Hook(4, -1) + Num(4000) + "call.i count argc=1\nret.v";
    EXPECT_EQ(Run(main).val, 1020);
    // A built-in runs code in a frame of its own that throws: the try of the outer frame takes it.
    static CCode* inner;
    inner = vm.Code(Num(3) + "call.i count argc=1\nret.v", "inner_frame");
    vm.AddBuiltin("run_inner", [](RValue& result, CInstance*, CInstance*, int, RValue*) {
        VM_Execute(inner, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    });
    const std::string outer = "b start\ncatch: " + std::string(kUnhook) + "ret.v\nstart: " + Hook(4, -1) +
                              "call.i run_inner argc=0\nret.v";
    EXPECT_EQ(Run(outer).val, 1000);
    EXPECT_EQ(VM_CurrentFrame(), nullptr);
}

TEST_F(VMCalls, ArgumentsComeBackToTheCallerAfterEachReturn) {
    // scr_b(s): hooks a try it leaves hooked (its return frees it) and returns 1, its string argument let
    // go; scr_a(x, y): calls scr_b, then x - y read from its own arguments after that return.
    vm.Script("scr_b", Hook(0, -1) + Num(1) + "ret.v");
    vm.Script("scr_a", "push.s \"ab\"\nconv.s.v\ncall.i scr_b argc=1\npopz.v\n"
                       "push.v $x$ scope=-13 id=0\npush.v $y$ scope=-13 id=1\nsub.v.v\nret.v");
    // The frame's own arguments (100, 1) after the call: scr_a(10, 4) + 100 + 1.
    CCode* main = vm.Code(Num(4) + Num(10) + "call.i scr_a argc=2\npush.v $p$ scope=-13 id=0\nadd.v.v\n"
                          "push.v $q$ scope=-13 id=1\nadd.v.v\nret.v", "main_args");
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        RValue args[2] = {RValue(100.0), RValue(1.0)};
        RValue r;
        VM_Execute(main, nullptr, nullptr, &r, nullptr, 2, args, nullptr);
        EXPECT_EQ(r.Kind(), VALUE_REAL) << fast;
        EXPECT_EQ(r.val, 107) << fast;
        EXPECT_EQ(VM_CurrentFrame(), nullptr);
    }
    VM_SetFastPaths(true);
}

int g_finallyRuns = 0;
TEST_F(VMCalls, FinallyRethrowsToTheNextTry) {
    g_finallyRuns = 0;
    vm.AddBuiltin("mark", [](RValue&, CInstance*, CInstance*, int, RValue*) { ++g_finallyRuns; });
    // inner: try { throw 6 } finally { mark() }: the finally block re-throws to the caller's try.
    vm.Script("scr_fin", "b start\nfin: " + std::string(kUnhook) + "popz.v\ncall.i mark argc=0\npopz.v\n"
                         "call.i @@finish_finally@@ argc=0\npopz.v\n" + Num(0) + "ret.v\nstart: " + Hook(-1, 4) +
                         Num(6) + "call.i @@throw@@ argc=1\npopz.v\n" + Num(0) + "ret.v");
    const std::string main = "b start\ncatch: " + std::string(kUnhook) + "call.i @@finish_catch@@ argc=0\npopz.v\n"
                             "ret.v\nstart: " + Hook(4, -1) + "call.i scr_fin argc=0\nret.v";
    EXPECT_EQ(Run(main).val, 6);
    EXPECT_EQ(g_finallyRuns, 1);
    EXPECT_FALSE((VM_PendingException() != nullptr));
}

TEST_F(VMCalls, UncaughtThrowReportsTheValue) {
    std::string error;
    RValue r = Run("push.s \"boom\"\nconv.s.v\ncall.i @@throw@@ argc=1\npopz.v\n" + Num(1) + "ret.v", &error);
    EXPECT_EQ(std::string(Error_LastMessage()), "Unable to find a handler for exception boom\nNO CALLSTACK\n");
    EXPECT_EQ(r.kind, uint32_t(VALUE_UNSET)) << "the code stops at the throw";
}

// ---- callv ----
CScriptRef* MakeFunction(RValue* holder, CScript* script, int32_t declared) {
    CScriptRef* fn = RValue_NewScriptRef(holder);
    fn->script = script;
    fn->AddReal("length", declared, 0);
    return fn;
}

QDObjectBase* MakeArrayObject(std::initializer_list<double> elements) {
    QDObjectBase* store = QDObjectBase_Alloc(uint32_t(elements.size()), VALUE_UNSET, true);
    int32_t i = 0;
    for (double e : elements) *store->GetSlot(i++) = RValue(e);
    RValue holder;
    QDObjectBase* array = RValue_NewObject(&holder);
    array->className = "Array";
    RValue* s1 = array->GetSlot(1);
    s1->kind = VALUE_OBJECT;
    s1->pObj = store;
    return array;
}

RValue g_fnValue;
QD_BUILTIN(PushFunction) { result = g_fnValue; }

TEST_F(VMCalls, CallValueBoundArgumentsPaddingAndArgumentCount) {
    vm.AddBuiltin("fn", PushFunction);
    // a0 * 100 + a1 * 10 + a2, and the kind of a3 (undefined when padded).
    const int32_t digits = vm.Script("scr_digits", "push.v $a$ scope=-13 id=0\npush.d 100\nmul.d.v\n"
                                                   "push.v $a$ scope=-13 id=1\npush.d 10\nmul.d.v\nadd.v.v\n"
                                                   "push.v $a$ scope=-13 id=2\nadd.v.v\nret.v");
    const int32_t fourth = vm.Script("scr_fourth", "push.v $a$ scope=-13 id=3\nret.v");
    RValue selfValue;
    RValue_NewObject(&selfValue);
    // Bound this and bound arguments 1, 2 before the call's own 3.
    CScriptRef* fn = MakeFunction(&g_fnValue, g_scripts[size_t(digits)], 0);
    fn->boundThis = selfValue;
    RValue bound;
    bound.kind = VALUE_OBJECT;
    bound.pObj = MakeArrayObject({1, 2});
    fn->AddRValue("[[BoundArgs]]", &bound, 0);
    const std::string callv = Num(3) + "push.i 0\nconv.i.v\ncall.i fn argc=0\ncall.v argc=1\nret.v";
    EXPECT_EQ(Run(callv).val, 123);
    // Declared four, passed one: the missing three are undefined.
    g_fnValue.kind = VALUE_UNDEFINED;
    MakeFunction(&g_fnValue, g_scripts[size_t(fourth)], 4);
    RValue r = Run(Num(9) + "call.i fn argc=0\ncall.i fn argc=0\ncall.v argc=1\nret.v");
    EXPECT_EQ(r.kind, uint32_t(VALUE_UNDEFINED));
    g_fnValue.kind = VALUE_UNDEFINED;
}

// One call.v site calling function values of one script in turn: one declaring no arguments, one that
// names the script's code and declares four (as the script-object runtime makes them: the call passes one,
// the missing three are undefined, even after the site has cached the script), and one naming another code
// entry (the general call still runs the script's own code, with the named entry's flags). The quick calls
// give what the general call gives.
RValue g_fnValues[3];
std::vector<std::string> g_seenValues;
QD_BUILTIN(PickFunctionValue) { result = g_fnValues[int32_t(args[0].val) % 3]; }
QD_BUILTIN(SeeCallValue) {
    g_seenValues.push_back(args[0].Kind() == VALUE_REAL ? std::to_string(args[0].val) : "kind " + std::to_string(args[0].Kind()));
}

TEST_F(VMCalls, CallValueSiteKeepsEachFunctionValuesDeclaredArgumentsAndCode) {
    vm.AddBuiltin("pick", PickFunctionValue);
    vm.AddBuiltin("see", SeeCallValue);
    // (argument 0 is i % 3: 1 for the function that declares four, whose fourth it returns)
    const int32_t fourth = vm.Script("scr_fourth_of", "push.v $a$ scope=-13 id=0\npush.d 1\nset.d.v eq\nbf first\n"
                                                      "push.v $a$ scope=-13 id=3\nret.v\nfirst: push.v $a$ scope=-13 id=0\nret.v");
    const int32_t other = vm.Script("scr_other_code", "push.d 77\nconv.d.v\nret.v");
    CScript* script = g_scripts[size_t(fourth)];
    MakeFunction(&g_fnValues[0], script, 0);
    MakeFunction(&g_fnValues[1], script, 4)->code = script->GetCode();
    MakeFunction(&g_fnValues[2], script, 0)->code = g_scripts[size_t(other)]->GetCode();
    const std::string program = ".locals 1\n" + Num(0) + "pop.v.v $i$ scope=local\ntop: push.v $i$ scope=local\n"
                                "push.d 9\nset.d.v lt\nbf end\npush.v $i$ scope=local\npush.d 3\nmod.d.v\n"
                                "push.v $i$ scope=local\ncall.i pick argc=1\n"
                                "push.v $i$ scope=local\ncall.i pick argc=1\ncall.v argc=1\ncall.i see argc=1\npopz.v\n"
                                "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\n"
                                "end: push.i 0\nret.i";
    std::vector<std::string> seen[2];
    for (const bool fastPaths : {false, true}) {
        VM_SetFastPaths(fastPaths);
        g_seenValues.clear();
        Run(program);
        seen[fastPaths] = g_seenValues;
    }
    VM_SetFastPaths(true);
    ASSERT_EQ(seen[1].size(), 9u);
    EXPECT_EQ(seen[1], seen[0]);
    for (size_t i = 0; i < 9; i += 3) {
        EXPECT_EQ(seen[1][i], std::to_string(0.0)) << i;
        EXPECT_EQ(seen[1][i + 1], "kind " + std::to_string(VALUE_UNDEFINED)) << i;
        EXPECT_EQ(seen[1][i + 2], std::to_string(2.0)) << i;
    }
    for (RValue& v : g_fnValues) v.kind = VALUE_UNDEFINED;
    g_seenValues.clear();
}

// outer(a, b) makes a closure over its call and calls it; the closure reads and writes outer's b (scope
// -13, one level out) through outer's arguments object.
CScript* g_closureScript = nullptr;
QD_BUILTIN(MakeClosure) {
    RValue_ReleaseToUndefined(&result);
    CScriptRef* fn = MakeFunction(&result, g_closureScript, 0);
    fn->scope.kind = VALUE_OBJECT;
    fn->scope.pObj = VM_CurrentFrame()->locals;
}

TEST_F(VMCalls, ArgumentsOfEnclosingCalls) {
    vm.AddBuiltin("fn", PushFunction);
    vm.AddBuiltin("closure", MakeClosure);
    // inner: b = b * 2 (one level out, argument 1); return b + 1000.
    const int32_t inner = vm.Script("scr_inner", "push.v $b$ scope=-13 id=0x101\npush.d 2\nmul.d.v\n"
                                                 "pop.v.v $b$ scope=-13 id=0x101\n"
                                                 "push.v $b$ scope=-13 id=0x101\npush.d 1000\nadd.d.v\nret.v");
    g_closureScript = g_scripts[size_t(inner)];
    // outer (uses its arguments object, keeps its locals): closure()(); then its own b read back from the
    // arguments object one level out is not what it reads at level 0: the stack argument stays.
    const int32_t outer = vm.Script("scr_outer", ".args 0x6000\n.locals 1\ncall.i closure argc=0\n"
                                                 "dup.v 0\ncall.v argc=0\nret.v");
    MakeFunction(&g_fnValue, g_scripts[size_t(outer)], 2);
    EXPECT_EQ(Run(Num(21) + Num(4) + "call.i fn argc=0\ncall.i fn argc=0\ncall.v argc=2\nret.v").val, 1042);
    // Too many levels out: the write reports.
    const int32_t far = vm.Script("scr_far", Num(1) + "pop.v.v $b$ scope=-13 id=0x301\n" + Num(0) + "ret.v");
    g_closureScript = g_scripts[size_t(far)];
    std::string error;
    Run(Num(21) + Num(4) + "call.i fn argc=0\ncall.i fn argc=0\ncall.v argc=2\nret.v", &error);
    EXPECT_EQ(error, "Unable to find any instance for argument scope '1 / 3'");
    g_fnValue.kind = VALUE_UNDEFINED;
}


// ---- calls of arithmetic bodies ----
std::string Describe(const RValue& r, const std::string& error) {
    if (!error.empty()) return "error: " + error;
    char text[128];
    switch (r.Kind()) {
    case VALUE_REAL: snprintf(text, sizeof text, "real %.17g flags %u", r.val, r.flags); break;
    case VALUE_INT32: snprintf(text, sizeof text, "int32 %d", r.v32); break;
    case VALUE_INT64: snprintf(text, sizeof text, "int64 %lld", static_cast<long long>(r.v64)); break;
    case VALUE_BOOL: snprintf(text, sizeof text, "bool %g", r.val); break;
    case VALUE_STRING: return std::string("string ") + (r.pRefString && r.pRefString->text ? r.pRefString->text : "");
    default: snprintf(text, sizeof text, "kind %u", r.Kind()); break;
    }
    return text;
}

// What the code gives with the fast paths on ([0]) and with the general handlers alone ([1]).
std::array<std::string, 2> FastAndGeneral(VMHarness& vm, const std::string& src) {
    std::array<std::string, 2> results;
    for (bool fast : {true, false}) {
        VM_SetFastPaths(fast);
        RValue r;
        r.kind = VALUE_UNSET;
        const std::string error = vm.Run(src, &r);
        results[fast ? 0 : 1] = Describe(r, error);
        RValue_ReleaseToUndefined(&r);
    }
    VM_SetFastPaths(true);
    return results;
}

QD_BUILTIN(MakeInt32) {
    result.kind = VALUE_INT32;
    result.v32 = int32_t(args[0].val);
}
QD_BUILTIN(MakeBool) {
    result.kind = VALUE_BOOL;
    result.val = args[0].val != 0 ? 1.0 : 0.0;
}

TEST_F(VMCalls, ArithmeticBodiesGiveWhatTheCallGives) {
    vm.AddBuiltin("int32_of", MakeInt32);
    vm.AddBuiltin("bool_of", MakeBool);
    const std::string a0 = "push.v $a$ scope=-13 id=0\n", a1 = "push.v $b$ scope=-13 id=1\n",
                      a2 = "push.v $c$ scope=-13 id=2\n";
    struct Body {
        const char* name;
        std::string source;
        int argc;
    };
    const Body bodies[] = {
        {"p_f3", a0 + a1 + a2 + "mul.v.v\nadd.v.v\nret.v", 3},
        // typed and converted constants in every form, .d.v and .i.v operators
        {"p_forms", a0 + "push.d 0.5\nmul.d.v\npush.i 3\nsub.i.v\npush.e 7\nconv.i.v\nadd.v.v\n"
                         "push.l 5\nconv.l.v\nmul.v.v\n" + a1 + "div.v.v\nret.v", 2},
        {"p_div", a0 + a1 + "div.v.v\nret.v", 2},
        // reads argument 1 only: argument 0 is let go by the call
        {"p_second", a1 + "push.d 2\nmul.d.v\nret.v", 2},
        {"p_plus", a0 + a1 + "add.v.v\nret.v", 2},
        // an argument returned as it stands is not arithmetic: the call is made
        {"p_bare", a0 + "ret.v", 2},
    };
    for (const Body& b : bodies) vm.Script(b.name, b.source);
    // Argument values: each stored in a local first.
    const std::string real5 = Num(5), real3 = Num(3), real2 = Num(2), real0 = Num(0);
    const std::string int5 = Num(5) + "call.i int32_of argc=1\n", int0 = Num(0) + "call.i int32_of argc=1\n";
    const std::string int64 = "push.l 9007199254740993\nconv.l.v\n", boolean = Num(1) + "call.i bool_of argc=1\n";
    const std::string text = "push.s \"ab\"\nconv.s.v\n";
    struct Case {
        const Body* body;
        std::vector<std::string> arguments;
    };
    std::vector<Case> table;
    for (const Body& b : bodies)
        for (const auto& set : std::vector<std::vector<std::string>>{
                 {real5, real3, real2}, {int5, real3, int5}, {int5, int5, int5}, {int64, real2, real3},
                 {boolean, boolean, real3}, {real5, real0, real0}, {int5, int0, real0}})
            table.push_back({&b, set});
    // Strings: an argument the body does not read (the call lets it go), and ones it adds.
    table.push_back({&bodies[3], {text, real3}});
    table.push_back({&bodies[4], {text, text}});
    table.push_back({&bodies[5], {text, real3}});
    // Each call is made twice from one site, in a loop: the first resolves the site (and is made), the
    // second takes the site's own path. The site: right after its pushes (the result pushed, or popped to
    // a local), or after a branch (the call on its own).
    const auto looped = [](const std::string& setUp, const std::string& statement) {
        return ".locals 6\n" + setUp + "push.d 0\nconv.d.v\npop.v.v $n$ scope=local\ntop: " + statement +
               "push.v $n$ scope=local\npush.d 1\nadd.d.v\npop.v.v $n$ scope=local\n"
               "push.v $n$ scope=local\npush.d 2\nset.d.v lt\nbt top\npush.v $r$ scope=local\nret.v";
    };
    const char* shapes[] = {"", "pop", "branch"};
    int cases = 0;
    for (const Case& c : table) {
        const Body& b = *c.body;
        const auto& set = c.arguments;
        for (const char* shape : shapes) {
            std::string setUp = real0 + "pop.v.v $r$ scope=local\n";
            for (int k = 0; k < b.argc; ++k)
                setUp += set[size_t(k)] + "pop.v.v $l" + std::to_string(k) + "$ scope=local\n";
            std::string statement;
            for (int k = b.argc - 1; k >= 0; --k) statement += "push.v $l" + std::to_string(k) + "$ scope=local\n";
            const std::string call = std::string("call.i ") + b.name + " argc=" + std::to_string(b.argc) + "\n";
            if (std::string(shape) == "branch") statement += "b go\ngo: " + call + "pop.v.v $r$ scope=local\n";
            else if (std::string(shape) == "pop") statement += call + "pop.v.v $r$ scope=local\n";
            else statement += call + "b keep\nkeep: pop.v.v $r$ scope=local\n";
            const std::string src = looped(setUp, statement);
            const std::array<std::string, 2> results = FastAndGeneral(vm, src);
            EXPECT_EQ(results[0], results[1]) << b.name << " " << shape << "\n" << src;
            ++cases;
        }
    }
    EXPECT_EQ(cases, (6 * 7 + 3) * 3);
    // A run whose operands are the caller's own arguments (two of them, beside a constant), in a script
    // that loops twice over p_f3(b, a, 2) and p_plus(a, 0.5): each argument kind as above, and an argument
    // the caller does not have (the call reads it as undefined: an error either way).
    vm.Script("p_outer", ".locals 3\n" + real0 + "pop.v.v $r$ scope=local\n" + real0 +
                             "pop.v.v $n$ scope=local\ntop: " + Num(2) + a0 + a1 +
                             "call.i p_f3 argc=3\npop.v.v $r$ scope=local\n" + Num(0.5) + a0 +
                             "call.i p_plus argc=2\npush.v $r$ scope=local\nadd.v.v\npop.v.v $r$ scope=local\n"
                             "push.v $n$ scope=local\npush.d 1\nadd.d.v\npop.v.v $n$ scope=local\n"
                             "push.v $n$ scope=local\npush.d 2\nset.d.v lt\nbt top\npush.v $r$ scope=local\nret.v");
    int outer = 0;
    for (const auto& pair : std::vector<std::pair<std::string, std::string>>{
             {real5, real3}, {int5, real3}, {real5, int64}, {boolean, real2}, {text, real3}, {real3, ""}}) {
        const std::string src =
            pair.second + pair.first + "call.i p_outer argc=" + (pair.second.empty() ? "1" : "2") + "\nret.v";
        const std::array<std::string, 2> results = FastAndGeneral(vm, src);
        EXPECT_EQ(results[0], results[1]) << pair.first << pair.second;
        ++outer;
    }
    EXPECT_EQ(outer, 6);
    {
        RValue r;
        EXPECT_EQ(vm.Run(real3 + real5 + "call.i p_outer argc=2\nret.v", &r), "");
        // p_f3(3, 5, 2) = 3 + 5 * 2; p_plus(5, 0.5) added to it
        EXPECT_EQ(Describe(r, ""), "real 18.5 flags 0");
        RValue_ReleaseToUndefined(&r);
    }
    // A few by value, as a run of the argument pushes and after a branch: f3(5, 3, 2) from constants of
    // each form.
    RValue r;
    for (const char* between : {"", "b go\ngo: "}) {
        const auto run = [&](const std::string& arguments, const std::string& call) {
            return vm.Run(looped(real0 + "pop.v.v $r$ scope=local\n",
                                 arguments + between + call + "pop.v.v $r$ scope=local\n"),
                          &r);
        };
        EXPECT_EQ(run(Num(2) + Num(3) + Num(5), "call.i p_f3 argc=3\n"), "");
        EXPECT_EQ(Describe(r, ""), "real 11 flags 0");
        EXPECT_EQ(run("push.i.e 2\nconv.i.v\npush.i 3\nconv.i.v\n" + Num(5), "call.i p_f3 argc=3\n"), "");
        EXPECT_EQ(Describe(r, ""), "real 11 flags 0");
        // (5 * 0.5 - 3 + 7) * 5 / 2
        EXPECT_EQ(run(Num(2) + Num(5), "call.i p_forms argc=2\n"), "");
        EXPECT_EQ(Describe(r, ""), "real 16.25 flags 0");
        // Two integers divided: the general arithmetic's integer result, and its division by zero.
        EXPECT_EQ(run(int5 + int5, "call.i p_div argc=2\n"), "");
        EXPECT_EQ(Describe(r, ""), "int32 1");
        EXPECT_EQ(run(int0 + int5, "call.i p_div argc=2\n"), "DoDiv :: Divide by zero");
    }
    RValue_ReleaseToUndefined(&r);
}

// Bodies of one and of two operations, every opcode and pair of them, the first operation's result on the
// left or the right of the second, called from a run of argument pushes whose result is popped to a local:
// the value as the call gives it, with reals and with a bool among the arguments.
TEST_F(VMCalls, OneAndTwoOperationBodiesGiveWhatTheCallGives) {
    vm.AddBuiltin("bool_of", MakeBool);
    const std::string a0 = "push.v $a$ scope=-13 id=0\n", a1 = "push.v $b$ scope=-13 id=1\n",
                      a2 = "push.v $c$ scope=-13 id=2\n";
    const char* ops[] = {"add", "sub", "mul", "div"};
    std::vector<std::string> bodies;
    const auto body = [&](const std::string& name, const std::string& source) {
        vm.Script(name, source);
        bodies.push_back(name);
    };
    for (const std::string x : ops) {
        body("one_" + x, a0 + a1 + x + ".v.v\nret.v");
        for (const std::string y : ops) {
            body("left_" + x + "_" + y, a0 + a1 + x + ".v.v\n" + a2 + y + ".v.v\nret.v");   // (a x b) y c
            body("right_" + x + "_" + y, a0 + a1 + a2 + x + ".v.v\n" + y + ".v.v\nret.v");  // a y (b x c)
        }
    }
    int cases = 0;
    for (const std::string& name : bodies) {
        for (const std::string& b : {Num(3), Num(1) + "call.i bool_of argc=1\n"}) {
            const std::string src = ".locals 4\n" + Num(0) + "pop.v.v $r$ scope=local\n" + Num(7) +
                                    "pop.v.v $x$ scope=local\n" + b + "pop.v.v $y$ scope=local\n" + Num(0) +
                                    "pop.v.v $n$ scope=local\ntop: push.d 2\nconv.d.v\npush.v $y$ scope=local\n"
                                    "push.v $x$ scope=local\ncall.i " + name + " argc=3\npop.v.v $r$ scope=local\n"
                                    "push.v $n$ scope=local\npush.d 1\nadd.d.v\npop.v.v $n$ scope=local\n"
                                    "push.v $n$ scope=local\npush.d 2\nset.d.v lt\nbt top\npush.v $r$ scope=local\nret.v";
            const std::array<std::string, 2> results = FastAndGeneral(vm, src);
            EXPECT_EQ(results[0], results[1]) << src;
            EXPECT_EQ(results[0].rfind("real ", 0), 0u) << src;
            ++cases;
        }
    }
    EXPECT_EQ(cases, 2 * (4 + 32));
    // (7 - 3) / 2 and 7 - 3 / 2: the operands in their order
    const std::string src = ".locals 2\n" + Num(0) + "pop.v.v $r$ scope=local\npush.d 2\nconv.d.v\n" + Num(3) +
                            Num(7) + "call.i ";
    const std::string end = " argc=3\npop.v.v $r$ scope=local\npush.v $r$ scope=local\nret.v";
    EXPECT_EQ(Run(src + "left_sub_div" + end).val, 2);
    EXPECT_EQ(Run(src + "right_div_sub" + end).val, 5.5);
}

// Scripts whose entry is `if (X <cmp> C) return Y` over their arguments give what the call gives, for every
// argument kind, at and around the constant (the epsilon), with the return on either side of the branch and
// Y another argument than X; also across the message pump's branch count (many calls from one loop).
TEST_F(VMCalls, LeafGuardedBodiesGiveWhatTheCallGives) {
    vm.AddBuiltin("int32_of", MakeInt32);
    vm.AddBuiltin("bool_of", MakeBool);
    const std::string a0 = "push.v $a$ scope=-13 id=0\n", a1 = "push.v $b$ scope=-13 id=1\n";
    // g_lt: n < 2 ? n : n - 1 (push.d form); g_ge: a >= 3 ? b : 7 (integer constant, the return on the taken
    // side); g_eq: a == 0.3 ? a : 0; g_str: a < 2 ? a : "s" + a (a string argument on either side).
    vm.Script("g_lt", a0 + "push.d 2\nset.d.v lt\nbf r\n" + a0 + "ret.v\nr: " + a0 + "push.d 1\nsub.d.v\nret.v");
    vm.Script("g_ge", a0 + "push.i.e 3\nconv.i.v\nset.v.v ge\nbt y\npush.d 7\nconv.d.v\nret.v\ny: " + a1 + "ret.v");
    vm.Script("g_eq", a0 + "push.d 0.3\nset.d.v eq\nbf r\n" + a0 + "ret.v\nr: push.d 0\nconv.d.v\nret.v");
    const std::string text = "push.s \"ab\"\nconv.s.v\n";
    const std::string values[] = {Num(1), Num(2), Num(1.9999999999), Num(3), Num(-5), Num(0.1) + Num(0.2) + "add.v.v\n",
                                  Num(1) + "call.i int32_of argc=1\n", Num(4) + "call.i int32_of argc=1\n",
                                  "push.l 1\nconv.l.v\n", Num(1) + "call.i bool_of argc=1\n", text};
    int cases = 0;
    for (const char* callee : {"g_lt", "g_ge", "g_eq"}) {
        const int argc = std::string(callee) == "g_ge" ? 2 : 1;
        for (const std::string& x : values) {
            for (const std::string& y : {Num(9), text}) {
                // Each call made twice from one site in a loop (the first resolves it), its value added up.
                const std::string call = (argc == 2 ? y : "") + x + "call.i " + callee + " argc=" + std::to_string(argc) + "\n";
                const std::string src = ".locals 4\n" + Num(0) + "pop.v.v $r$ scope=local\n" + Num(0) +
                                        "pop.v.v $n$ scope=local\ntop: " + call + "push.v $r$ scope=local\nadd.v.v\n"
                                        "pop.v.v $r$ scope=local\npush.v $n$ scope=local\npush.d 1\nadd.d.v\n"
                                        "pop.v.v $n$ scope=local\npush.v $n$ scope=local\npush.d 2\nset.d.v lt\nbt top\n"
                                        "push.v $r$ scope=local\nret.v";
                const std::array<std::string, 2> results = FastAndGeneral(vm, src);
                EXPECT_EQ(results[0], results[1]) << callee << "\n" << src;
                ++cases;
                if (argc == 1) break;  // (one argument: no Y of its own)
            }
        }
    }
    EXPECT_EQ(cases, 11 * 4);
    // By value, and over 20,000 calls (the message pump's branch count passes 4096 several times): fib(20).
    vm.Script("g_fib", a0 + "push.i.e 2\nconv.i.v\nset.v.v lt\nbf r\n" + a0 + "ret.v\nr: " + a0 +
                           "push.i.e 1\nconv.i.v\nsub.v.v\ncall.i g_fib argc=1\n" + a0 +
                           "push.i.e 2\nconv.i.v\nsub.v.v\ncall.i g_fib argc=1\nadd.v.v\nret.v");
    RValue r;
    EXPECT_EQ(vm.Run(Num(20) + "call.i g_fib argc=1\nret.v", &r), "");
    EXPECT_EQ(Describe(r, ""), "real 6765 flags 0");
    EXPECT_EQ(vm.Run(Num(2.5) + "call.i g_lt argc=1\n" + Num(1.5) + "call.i g_lt argc=1\nadd.v.v\nret.v", &r), "");
    EXPECT_EQ(Describe(r, ""), "real 3 flags 0");
    RValue_ReleaseToUndefined(&r);
}

}  // namespace
