// Native calls through the test tree's dll_echo.so: every accepted shape defined and called once (plain
// and decorated names), the values that reach the callee, the script built-ins' checks and messages,
// loading once per path and again after a free, the folder the libraries may come from, the entry points
// a "RegisterCallbacks" export receives, and -ext.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "io/dll_builtins.h"
#include "io/dll_calls.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"
#include "runner/async_queue.h"
#include "runner/command_line.h"
#include "runner/save_area.h"
#include "support/builtin_calls.h"
#include "support/values.h"

namespace fs = std::filesystem;
using testsupport::Call;
using testsupport::Num;
using testsupport::Str;

namespace {
// Calls a small native library both directly, with DLL_Define and DLL_Call, and through the script
// built-ins, and compares the results with the same sums and texts worked out here. A definition
// adds an entry to a table and gives its index, which every later call uses; a free leaves the
// index taken but makes calls through it give 0. That table, the folders and the parsed command
// line belong to the whole process, so the fixture resets them around each test and expected
// indices count from 0.
const char* const kStrings[] = {"a", "bc", "def", "ghij"};

class DllCalls : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("qd_dll_" + std::to_string(getpid()));
        // Clears what a run that ended early may have left under the same id; the copy below would
        // fail on an existing file.
        fs::remove_all(root);
        fs::create_directories(root / "game");
        fs::create_directories(root / "save");
        fs::create_directories(root / "elsewhere");
        fs::copy_file(fs::path(QD_BINARY_DIR) / "tests/dll_echo.so", root / "game/dll_echo.so");
        // The save folder comes first and the game folder, where libraries are looked for, second;
        // both are passed with a closing slash.
        LoadSave_SetFolders((root / "save/").c_str(), (root / "game/").c_str());
        DLLCalls_ResetState();
    }
    void TearDown() override {
        DLLCalls_ResetState();
        CommandLine_ResetState();
        LoadSave_SetFolders("", "");
        // The folder goes last, after the DLL state that was loaded from it.
        fs::remove_all(root);
    }
    static std::string Text(const RValue& v) {
        const char* t = RValue_GetText(&v);
        // A value without text becomes a visible word, since building a std::string from null is
        // undefined.
        return t ? t : "<none>";
    }
    // What an echo function gives for these arguments (see echo_library.c).
    static double EchoSum(const std::vector<RValue>& args) {
        double sum = 0;
        for (size_t i = 0; i < args.size(); ++i) {
            double v = args[i].val;
            if (args[i].Kind() == VALUE_STRING) {
                v = 0;
                // Bytes are added as unsigned, so "bc" counts as 98 + 99 = 197.
                for (const unsigned char* p = reinterpret_cast<const unsigned char*>(RValue_GetText(&args[i])); *p; ++p)
                    v += *p;
            }
            // The weight is the argument's place, so an exchange of two arguments shows: 1.5 and 2
            // give 1.5 + 4 = 5.5, but 2 and 1.5 give 5.
            sum += double(i + 1) * v;
        }
        return sum;
    }
    // Joins one piece per argument, so 2.5 and "xy" become r<2.5>s<xy>. The 17 digits are enough
    // to tell any two doubles apart.
    static std::string EchoText(const std::vector<RValue>& args) {
        std::string out;
        for (const RValue& a : args) {
            char part[64];
            if (a.Kind() == VALUE_STRING) std::snprintf(part, sizeof part, "s<%s>", RValue_GetText(&a));
            else std::snprintf(part, sizeof part, "r<%.17g>", a.val);
            out += part;
        }
        return out;
    }
    fs::path root;
    // A member is built before SetUp runs, so the text collects everything from there on; tests
    // search in it or clear it first.
    testsupport::ConsoleCapture consoles{testsupport::ConsoleCapture::kAll};
};

// An all-real shape has one 'r' per argument in letters too, so the loop that builds the arguments
// treats both kinds alike; reals only selects the export's name.
struct Shape {
    std::string letters;  // 'r' and 's' in argument order ("" for none), or the real count for "real<N>"
    int reals = 0;        // 5 to 16: an all-real shape
};

std::vector<Shape> AllShapes() {
    std::vector<Shape> shapes;
    for (int n = 0; n <= 4; ++n)
        for (int bits = 0; bits < (1 << n); ++bits) {
            Shape s;
            // The highest bit is the first argument: with n = 2, bits = 1 gives "rs" and bits = 2
            // gives "sr".
            for (int i = 0; i < n; ++i) s.letters += (bits >> (n - 1 - i)) & 1 ? 's' : 'r';
            shapes.push_back(s);
        }
    // Above four arguments only reals are accepted, so there is one shape for each count.
    for (int n = 5; n <= 16; ++n) shapes.push_back({std::string(size_t(n), 'r'), n});
    return shapes;
}

TEST_F(DllCalls, EveryShapeIsFoundAndCalledWithItsArgumentsInOrder) {
    const std::vector<Shape> shapes = AllShapes();
    // 1 + 2 + 4 + 8 + 16 = 31 mixed shapes of 0 to 4 arguments, and 12 for the counts 5 to 16.
    ASSERT_EQ(shapes.size(), 31u + 12u);
    int calls = 0;
    for (const Shape& s : shapes)
        for (bool textResult : {false, true})
            for (bool decorated : {false, true}) {
                const std::string stem = s.reals ? "real" + std::to_string(s.reals) : "mix_" + s.letters;
                // Gives names such as mix_rs_r, dmix_rs_s and dreal7_r; without arguments the
                // letters are empty and the name is mix__r.
                const std::string name = (decorated ? "d" : "") + stem + (textResult ? "_s" : "_r");
                SCOPED_TRACE(name);
                std::vector<int32_t> types;
                std::vector<RValue> args;
                for (size_t i = 0; i < s.letters.size(); ++i) {
                    types.push_back(s.letters[i] == 's' ? 1 : 0);
                    // The reals are multiples of 1/8, starting 1.625, 2.375, so the weighted sums
                    // are exact in a double and can be compared for equality.
                    if (s.letters[i] == 's') args.push_back(Str(kStrings[i % 4]));
                    else args.push_back(Num(1.5 + double(i) * 0.75 + 0.125));
                }
                const int32_t index = DLL_Define("dll_echo.so", name.c_str(), 0, int32_t(types.size()), types.data(),
                                                 textResult);
                ASSERT_GE(index, 0);
                // The name asked for has no decoration in either case; the flag tells that a
                // decorated export was the one found.
                EXPECT_EQ(DLL_FunctionDecorated(index), decorated);
                RValue result;
                DLL_Call(index, int32_t(args.size()), args.data(), &result);
                // and the same through the script built-in, index first
                std::vector<RValue> withIndex = {Num(index)};
                withIndex.insert(withIndex.end(), args.begin(), args.end());
                const RValue viaBuiltin = Call(F_ExternalCall, withIndex);
                // The cast gives both pointers the same type, which the braced list needs, as
                // viaBuiltin is const and result is not.
                for (const RValue* r : {static_cast<const RValue*>(&result), &viaBuiltin}) {
                    if (textResult) {
                        // The kind is asserted first, so the text or the number is read only from
                        // a value that holds one.
                        ASSERT_EQ(r->Kind(), VALUE_STRING);
                        EXPECT_EQ(Text(*r), EchoText(args));
                    } else {
                        ASSERT_EQ(r->Kind(), VALUE_REAL);
                        EXPECT_EQ(r->val, EchoSum(args));
                    }
                }
                ++calls;
            }
    EXPECT_EQ(calls, 2 * 2 * 43);
    // Every definition shares the one load of the file.
    for (int32_t i = 1; i < DLL_FunctionCount(); ++i) EXPECT_EQ(DLL_FunctionModule(i), DLL_FunctionModule(0));
}

TEST_F(DllCalls, StringsArriveAsTheValuesOwnTextAndPointersAsTheyAre) {
    const int32_t types[] = {1};
    const int32_t index = DLL_Define("dll_echo.so", "text_address", 0, 1, types, false);
    ASSERT_GE(index, 0);
    RValue text = Str("hello");
    RValue result;
    DLL_Call(index, 1, &text, &result);
    // The callee sees the address of the value's own text, not of a copy. The address travels back
    // as a double, which is exact up to 2^53.
    EXPECT_EQ(result.val, double(reinterpret_cast<uintptr_t>(text.pRefString->text)));
    int target = 0;
    RValue pointer;
    // The value is put together by hand: kind and pointer are all that the call needs to pass the
    // address on.
    pointer.kind = VALUE_PTR;
    pointer.ptr = &target;
    DLL_Call(index, 1, &pointer, &result);
    EXPECT_EQ(result.val, double(reinterpret_cast<uintptr_t>(&target)));
    // A real where a string is declared arrives as a null pointer.
    RValue number = Num(3);
    DLL_Call(index, 1, &number, &result);
    EXPECT_EQ(result.val, 0);
}

TEST_F(DllCalls, DefinitionChecksReportTheirMessages) {
    // While this object lives, a reported error is kept for Last() and the built-in goes on to
    // return -1.
    testsupport::ErrorsReturn errors;
    struct Case {
        const char* what;
        std::vector<RValue> args;
        const char* message;
    };
    // The file, the name, two numbers and the argument count come first, then one type per
    // argument. Here 17 types follow the count of 17, so the count itself is right and the limit
    // of 16 is what gets reported.
    std::vector<RValue> seventeen = {Str("dll_echo.so"), Str("real16_r"), Num(0), Num(0), Num(17)};
    for (int i = 0; i < 17; ++i) seventeen.push_back(Num(0));
    // The third of the five types is 1, a string.
    std::vector<RValue> fiveWithString = {Str("dll_echo.so"), Str("real5_r"), Num(0), Num(0), Num(5),
                                          Num(0),            Num(0),         Num(1), Num(0), Num(0)};
    const Case cases[] = {
        {"two announced, one type", {Str("dll_echo.so"), Str("mix_rr_r"), Num(0), Num(0), Num(2), Num(0)},
         "Wrong number of arguments to external_define()"},
        {"fewer than five", {Str("dll_echo.so"), Str("mix__r"), Num(0), Num(0)},
         "Wrong number of arguments to external_define()"},
        {"seventeen", seventeen, "DLL functions can have at most 16 arguments"},
        {"five with a string", fiveWithString, "DLL functions with more than 4 arguments cannot have string arguments"},
        {"no such export", {Str("dll_echo.so"), Str("missing"), Num(0), Num(0), Num(0)},
         "Error defining an external function."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a case that reports nothing would be compared with the message of the case
        // before it.
        errors.Clear();
        const RValue r = Call(F_ExternalDefine, c.args);
        EXPECT_EQ(r.val, -1);
        EXPECT_NE(errors.Last().find(c.message), std::string::npos) << errors.Last();
    }
    // A refused definition takes no index.
    EXPECT_EQ(DLL_FunctionCount(), 0);
    // DLL_Define's own limits, for the numbered forms and the extensions.
    const int32_t types[17] = {0, 1};
    // The second type is a string, yet the count is what gets reported here; the same array with 5
    // arguments fails for the string.
    EXPECT_EQ(DLL_Define("dll_echo.so", "real16_r", 0, 17, types, false), -1);
    EXPECT_NE(consoles.Text().find("function real16_r has too many parameters (limit 16) - has 17"), std::string::npos);
    EXPECT_EQ(DLL_Define("dll_echo.so", "real5_r", 0, 5, types, false), -1);
    EXPECT_NE(consoles.Text().find("function real5_r has more than 4 parameters and they are not all numbers"),
              std::string::npos);
}

TEST_F(DllCalls, TypeTwoIsRealAndTheNumberedFormsCallThrough) {
    testsupport::ErrorsReturn errors;
    // The fourth argument, 1, asks for a text result. The two types after the count are 2 and 1,
    // so the first argument is taken as a real and the second as a string.
    const RValue index =
        Call(F_ExternalDefine, {Str("dll_echo.so"), Str("mix_rs_s"), Num(1), Num(1), Num(2), Num(2), Num(1)});
    ASSERT_EQ(index.val, 0);
    const RValue r = Call(F_ExternalCall, {index, Num(2.5), Str("xy")});
    EXPECT_EQ(Text(r), "r<2.5>s<xy>");
    // The numbered form has no count: the two types 1 and 0 follow the name, and the result type
    // comes last.
    const RValue two = Call(F_ExternalDefine2, {Str("dll_echo.so"), Str("mix_sr_r"), Num(1), Num(0), Num(0)});
    ASSERT_EQ(two.val, 1);
    // The letter A counts 65 at place 1 and the 4 counts twice at place 2, which makes 73.
    EXPECT_EQ(Call(F_ExternalCall2, {two, Str("A"), Num(4)}).val, 65 + 2 * 4);
    // With eight arguments all are reals, so no types are given, only the result type.
    const RValue eight = Call(F_ExternalDefine8, {Str("dll_echo.so"), Str("real8_r"), Num(0)});
    ASSERT_EQ(eight.val, 2);
    std::vector<RValue> args = {eight};
    for (int i = 1; i <= 8; ++i) args.push_back(Num(i));
    // Each argument equals its place, so the weighted sum is the sum of the squares, 204.
    EXPECT_EQ(Call(F_ExternalCall8, args).val, 1 + 4 + 9 + 16 + 25 + 36 + 49 + 64);
}

TEST_F(DllCalls, CallsThatCannotBeMadeGiveTheirValueWithoutCalling) {
    testsupport::ErrorsReturn errors;
    // echo_init raises a counter inside the library and returns it, and echo_init_count only reads
    // it, which shows whether a call really reached the library.
    const RValue init = Call(F_ExternalDefine0, {Str("dll_echo.so"), Str("echo_init"), Num(0)});
    const RValue count = Call(F_ExternalDefine0, {Str("dll_echo.so"), Str("echo_init_count"), Num(0)});
    ASSERT_EQ(init.val, 0);
    ASSERT_EQ(count.val, 1);
    // For an index that is not defined, external_call gives -1 when it is negative while the
    // numbered forms give 0.
    EXPECT_EQ(Call(F_ExternalCall, {Num(-1)}).val, -1);
    EXPECT_EQ(Call(F_ExternalCall0, {Num(-1)}).val, 0);
    EXPECT_EQ(Call(F_ExternalCall0, {Num(7)}).val, 0);
    // Another argument count than defined: no call.
    EXPECT_EQ(Call(F_ExternalCall, {init, Num(1)}).val, 0);
    EXPECT_EQ(Call(F_ExternalCall1, {init, Num(1)}).val, 0);
    // A numbered form given fewer arguments than its number reads none past them.
    EXPECT_EQ(Call(F_ExternalCall2, {init}).val, 0);
    // More than 16 arguments: 0, and nothing past them is read.
    std::vector<RValue> many = {init};
    for (int i = 0; i < 17; ++i) many.push_back(Num(i));
    EXPECT_EQ(Call(F_ExternalCall, many).val, 0);
    // Still 0: none of the calls refused above ran echo_init.
    EXPECT_EQ(Call(F_ExternalCall0, {count}).val, 0);
    EXPECT_EQ(Call(F_ExternalCall0, {init}).val, 1);
    EXPECT_EQ(Call(F_ExternalCall0, {count}).val, 1);
    // -ext: traced, not called.
    ParseCommandLineArgs({"-ext"});
    // Without this check, a switch that was not taken in would look like a failure of the call
    // below.
    ASSERT_TRUE(Runner_StartupSettings().extTrace);
    EXPECT_EQ(Call(F_ExternalCall0, {init}).val, 0);
    CommandLine_ResetState();
    // The counter stands where it was before the traced call, so that call did not run.
    EXPECT_EQ(Call(F_ExternalCall0, {count}).val, 1);
}

// external_call of a definition of reals giving a real, with arguments its quick case does not take:
// each goes the general way and keeps its rule.
TEST_F(DllCalls, ExternalCallOfRealsKeepsEveryRuleForAnyArguments) {
    testsupport::ErrorsReturn errors;
    const int32_t types[2] = {0, 0};
    const int32_t index = DLL_Define("dll_echo.so", "mix_rr_r", 0, 2, types, false);
    ASSERT_GE(index, 0);
    // 1 * 1.5 + 2 * 2 = 5.5, a value that none of the refusals below can give.
    const double sum = EchoSum({Num(1.5), Num(2)});
    const struct {
        const char* what;
        std::vector<RValue> args;
        // A call that is not made gives 0, or -1 when the index is negative or absent.
        double expected;
    } cases[] = {
        {"reals", {Num(index), Num(1.5), Num(2)}, sum},
        {"a string converted", {Num(index), Str("1.5"), Num(2)}, sum},
        {"a fractional index truncated", {Num(index + 0.75), Num(1.5), Num(2)}, sum},
        {"one argument short", {Num(index), Num(1.5)}, 0},
        {"one argument over", {Num(index), Num(1.5), Num(2), Num(3)}, 0},
        {"an index past the table", {Num(index + 1), Num(1.5), Num(2)}, 0},
        {"a negative index", {Num(-1), Num(1.5), Num(2)}, -1},
        {"no index", {}, -1},
    };
    for (const auto& c : cases) {
        const RValue r = Call(F_ExternalCall, c.args);
        // The refused calls return a real as well, never an undefined value.
        EXPECT_EQ(r.Kind(), VALUE_REAL) << c.what;
        EXPECT_EQ(r.val, c.expected) << c.what;
    }
    ParseCommandLineArgs({"-ext"});
    // The switch is looked at when the call is made, so it also stops a definition made before it
    // was set.
    EXPECT_EQ(Call(F_ExternalCall, {Num(index), Num(1.5), Num(2)}).val, 0) << "-ext makes no call";
    CommandLine_ResetState();
    EXPECT_EQ(Call(F_ExternalCall, {Num(index), Num(1.5), Num(2)}).val, sum);
    DLL_Free("dll_echo.so");
    EXPECT_EQ(Call(F_ExternalCall, {Num(index), Num(1.5), Num(2)}).val, 0) << "after the free";
}

TEST_F(DllCalls, AFileLoadsOnceAndAFreeUnloadsItForEveryDefinition) {
    testsupport::ErrorsReturn errors;
    const int32_t none[1] = {0};
    const int32_t a = DLL_Define("dll_echo.so", "echo_init", 0, 0, none, false);
    // The full path and the bare name lead to the same file, so both definitions must share one
    // module.
    const int32_t b = DLL_Define((root / "game/dll_echo.so").c_str(), "echo_init_count", 0, 0, none, false);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_EQ(DLL_FunctionModule(a), DLL_FunctionModule(b));
    RValue result;
    DLL_Call(a, 0, nullptr, &result);
    DLL_Call(b, 0, nullptr, &result);
    // The count made through one definition is seen through the other, as both run in the same
    // loaded library.
    EXPECT_EQ(result.val, 1);
    Call(F_ExternalFree, {Num(3)});  // not a text: nothing happens
    EXPECT_TRUE(DLL_FunctionLoaded(a));
    Call(F_ExternalFree, {Str("dll_echo.so")});
    EXPECT_FALSE(DLL_FunctionLoaded(a));
    EXPECT_FALSE(DLL_FunctionLoaded(b));
    EXPECT_EQ(DLL_FunctionModule(a), nullptr);
    EXPECT_EQ(DLL_FunctionModule(b), nullptr);
    EXPECT_EQ(Call(F_ExternalCall0, {Num(b)}).val, 0);
    // Defined again: a new index and a new load (the library's counters start again).
    const int32_t c = DLL_Define("dll_echo.so", "echo_init_count", 0, 0, none, false);
    // The freed indices 0 and 1 are not given out again, so an old index in a script cannot come
    // to mean another function.
    ASSERT_EQ(c, 2);
    ASSERT_NE(DLL_FunctionModule(c), nullptr);
    DLL_Call(c, 0, nullptr, &result);
    EXPECT_EQ(result.val, 0);
}

TEST_F(DllCalls, AScriptsFreeLeavesAPackagesDefinitionsOfTheFileLoaded) {
    testsupport::ErrorsReturn errors;
    const int32_t none[1] = {0};
    // The package gives the full path and the script the bare name; both still end up on one
    // module.
    const int32_t package = DLL_DefineForPackage((root / "game/dll_echo.so").c_str(), "echo_init_count", 1, 0, none, false);
    const int32_t script = DLL_Define("dll_echo.so", "echo_init", 0, 0, none, false);
    ASSERT_GE(package, 0);
    ASSERT_GE(script, 0);
    // Kept for comparison only: an equal address later shows that the file was not loaded a second
    // time.
    const void* module = DLL_FunctionModule(package);
    EXPECT_EQ(DLL_FunctionModule(script), module);
    RValue result;
    DLL_Call(script, 0, nullptr, &result);
    Call(F_ExternalFree, {Str("dll_echo.so")});
    // Only the script's definition let go: the package's still calls the same loaded library.
    EXPECT_FALSE(DLL_FunctionLoaded(script));
    EXPECT_TRUE(DLL_FunctionLoaded(package));
    DLL_Call(package, 0, nullptr, &result);
    EXPECT_EQ(result.val, 1) << "the library stayed loaded: its counter kept the call";
    // Defined again, the script shares the library the package holds.
    const int32_t again = DLL_Define("dll_echo.so", "echo_init", 0, 0, none, false);
    EXPECT_EQ(DLL_FunctionModule(again), module);
    DLL_Call(again, 0, nullptr, &result);
    DLL_Call(package, 0, nullptr, &result);
    // One echo_init from before the free and one from after it, counted in the same library.
    EXPECT_EQ(result.val, 2);
    // A free by the resolved path, and again when nothing of the script's is left, changes nothing more.
    DLL_Free((root / "game/dll_echo.so").c_str());
    DLL_Free("dll_echo.so");
    // This definition was made with the bare name, and the free by full path covers it too.
    EXPECT_FALSE(DLL_FunctionLoaded(again));
    EXPECT_TRUE(DLL_FunctionLoaded(package));
    DLL_Call(package, 0, nullptr, &result);
    EXPECT_EQ(result.val, 2);
}

TEST_F(DllCalls, OnlyFilesInsideTheGamesFolderLoad) {
    // The same library is put in every place a name below can lead to, so a refusal is about the
    // place and not about a missing or broken file.
    fs::copy_file(root / "game/dll_echo.so", root / "save/saved.so");
    fs::copy_file(root / "game/dll_echo.so", root / "elsewhere/outside.so");
    fs::create_directories(root / "game/sub");
    fs::copy_file(root / "game/dll_echo.so", root / "game/sub/inner.so");
    fs::create_symlink(root / "elsewhere/outside.so", root / "game/link.so");
    // The name passes through the game folder, but the file it reaches lies in the save folder.
    fs::create_directory_symlink(root / "save", root / "game/saves");
    const std::string elsewhere = (root / "elsewhere/outside.so").string();
    const std::string inside = (root / "game/sub/inner.so").string();
    setenv("LD_LIBRARY_PATH", (root / "elsewhere").c_str(), 1);
    struct Case {
        std::string file;
        int code;  // 0: loads
    };
    // A path is judged by where it really ends, so links out of the folder are refused. One with
    // .. is refused even when it comes back inside, as sub/../dll_echo.so does, while a backslash
    // counts as a separator.
    const Case cases[] = {
        {"saved.so", kDLLErrorNotFound},          // only in the save area
        {"saves/saved.so", kDLLErrorAccessDenied},  // the save area through a link inside the folder
        {"../elsewhere/outside.so", kDLLErrorAccessDenied},
        {"sub/../dll_echo.so", kDLLErrorAccessDenied},
        {elsewhere, kDLLErrorAccessDenied},
        {"outside.so", kDLLErrorNotFound},  // a bare name found only on LD_LIBRARY_PATH
        {"link.so", kDLLErrorAccessDenied},  // a link that leaves the folder
        {"", kDLLErrorNotFound},
        {"sub\\inner.so", 0},
        {inside, 0},
    };
    const int32_t none[1] = {0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The code is searched for in the text, so the messages of the cases before must be gone.
        consoles.console.Clear();
        const int32_t index = DLL_Define(c.file.c_str(), "echo_init", 0, 0, none, false);
        if (c.code == 0) {
            EXPECT_GE(index, 0);
            continue;
        }
        EXPECT_EQ(index, -1);
        // The newline closes the number, so a code cannot match the beginning of a longer one.
        EXPECT_NE(consoles.Text().find("LoadLibraryA failed with error code " + std::to_string(c.code) + "\n"),
                  std::string::npos)
            << consoles.Text();
    }
    // The variable belongs to the process and would otherwise stay set for the tests that follow.
    unsetenv("LD_LIBRARY_PATH");
}

TEST_F(DllCalls, RegisterCallbacksReceivesTheRunnersEntryPoints) {
    // The fixture does not empty the queue, and the count of 1 below needs it empty at the start.
    AsyncQueue_Clear();
    const int32_t none[2] = {0, 0};
    // Defining this export is enough to hand over the entry points: the test never calls it, yet
    // callbacks_registered gives 1 afterwards.
    ASSERT_GE(DLL_Define("dll_echo.so", "RegisterCallbacks", 0, 0, none, false), 0);
    const int32_t registered = DLL_Define("dll_echo.so", "callbacks_registered", 0, 0, none, false);
    const int32_t post = DLL_Define("dll_echo.so", "post_event", 0, 2, none, false);
    RValue result;
    DLL_Call(registered, 0, nullptr, &result);
    EXPECT_EQ(result.val, 1);
    std::vector<RValue> args = {Num(70), Num(12.5)};
    // The arguments are the subtype 70 and a value for the map; the result is the id of the map
    // that the library made through the callbacks.
    DLL_Call(post, 2, args.data(), &result);
    const int32_t map = int32_t(result.val);
    ASSERT_GE(map, 0);
    // The event is only queued, not dispatched, so its map still exists and can be looked into.
    EXPECT_EQ(AsyncQueue_Count(), 1);
    CDS_Map* m = DsMap_Lookup(map);
    ASSERT_NE(m, nullptr);
    // A key that is missing gives an empty value, so the comparison fails instead of reading
    // through null.
    auto value = [m](const char* key) {
        const DsMapEntry* e = m->Find(Str(key));
        return e ? e->value : RValue();
    };
    EXPECT_EQ(Text(value("source")), "echo");
    EXPECT_EQ(value("value").val, 12.5);
    EXPECT_EQ(value("extra").val, 7);
    EXPECT_EQ(Text(value("note")), "added");
    // Drops the event that was never dispatched, so that it does not reach a later test.
    AsyncQueue_Clear();
}
}  // namespace
