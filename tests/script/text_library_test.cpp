// The text and number part of the script-object library: String objects and String.prototype, RegExp
// over PCRE2 with replace and split, Number and Math, Date and JSON. Where the runtime does what
// ECMAScript does, a case is compared with Node.js running the same expression (one node process per
// table); where it differs on purpose (byte positions of pattern searches, the C library's number forms,
// UTC-only dates, json-c's values), the case carries its own answer and the reason.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "core/c_random.h"
#include "script/library_fixture.h"
#include "script/regexp.h"

using namespace scriptlibrarytest;

namespace {
// A stand-alone replacer whose answer is not whole, which tells the two replace paths apart: after
// a text search 2.5 is written as "2.5", after a RegExp search as "2.50". It ignores its
// arguments; RecordArguments is the one that looks at them.
QD_BUILTIN(ReplacerHalf) { RValue_SetReal(&result, 2.5); }
// A whole number is written as "3" on both replace paths, so those cases can be compared with Node
// unmarked. ExecConvertsLastIndex also uses this function as a valueOf.
QD_BUILTIN(ReplacerThree) { RValue_SetReal(&result, 3); }
// Records its arguments as "a|b|c" in the global "seen" and returns "<>".
QD_BUILTIN(RecordArguments) {
    std::string seen;
    for (int i = 0; i < argc; ++i) {
        RValue t;
        t.kind = VALUE_UNDEFINED;
        F_JS_ToString(&t, &args[i]);
        // The separator goes before each argument but the first, so a call without arguments
        // leaves an empty text. That is how ExecConvertsLastIndex tells "called with nothing", an
        // empty text, from "not called", undefined. An argument whose conversion yields no text
        // adds nothing after its separator.
        seen += (i ? "|" : "") + std::string(RValue_GetText(&t) ? RValue_GetText(&t) : "");
    }
    RValue s = testsupport::Str(seen.c_str());
    // A later call replaces the record of an earlier one, so a test must read "seen" before it
    // triggers the next recording, as LastIndexFollowsExecNotTest does.
    JS_DefineValue(Variable_GlobalObject(), "seen", &s, PROPERTY_ALL);
    RValue_SetString(&result, "<>");
}

// Short names that keep the case tables readable: constructors for the objects under test, callers
// for the functions on Math, JSON and Date, and the two drivers, ScanTranscript for exec loops and
// BesideNode for tables compared with Node. The tables hold closures over the fixture, so they
// have to run while the test object is alive.
class TextLibraryTest : public ScriptLibraryFixture {
protected:
    // Builds a String object, not a string value; a test that needs the plain value, as exec's
    // subject or an argument, uses Str instead.
    RValue S(const char* text) { return New("String", {Str(text)}); }
    // Without flags the constructor gets one argument, so the path with absent flags is exercised
    // and not the one with an empty flags text.
    RValue Rx(const char* pattern, const char* flags = nullptr) {
        return flags ? New("RegExp", {Str(pattern), Str(flags)}) : New("RegExp", {Str(pattern)});
    }
    RValue NumObj(double d) { return New("Number", {Num(d)}); }
    RValue Math(const char* f, std::vector<RValue> args) { return Call(Global("Math"), f, std::move(args)); }
    RValue Json(const char* f, std::vector<RValue> args) { return Call(Global("JSON"), f, std::move(args)); }
    RValue DateFn(const char* f, std::vector<RValue> args) { return Call(Global("Date"), f, std::move(args)); }
    // Gives a string's bare text, where Show puts it in quotes. A value of another kind falls back
    // to Show, so a wrong result appears in the failure message and is not read as text.
    std::string Text(const RValue& v) { return v.Kind() == VALUE_STRING ? RValue_GetText(&v) : Show(v); }
    // "throws Name: message" of the last call, or the value's text.
    std::string Outcome(const RValue& v) {
        // A throw takes precedence over the returned value, so a case that throws is reported by
        // its error even if something came back as well. The argument has been evaluated by now,
        // which means the call under test has already run.
        const std::string thrown = Thrown();
        return thrown.empty() ? Show(v) : thrown;
    }
    // A scan as scripts write it: exec until null, stepping lastIndex past an empty match; each match as
    // index[groups]@lastIndex, then the failed search's lastIndex. A pattern without g is searched once.
    std::string ScanTranscript(const RValue& rx, const RValue& subject, bool global) {
        std::string out;
        // The bound turns a lastIndex that fails to advance into a transcript ending in "runaway"
        // and not an endless loop. It also limits a scan to 64 searches, the failing last one
        // included, so longer subjects need their own loop, as the 3000-match text has.
        for (int guard = 0; guard < 64; ++guard) {
            const RValue m = Call(rx, "exec", {subject});
            const std::string last = Show(Get(rx, "lastIndex"));
            if (m.Kind() != VALUE_OBJECT) return out + "null@" + last;
            const std::string index = Show(Get(m, "index"));
            out += index + Show(m) + "@" + last;
            // A pattern without g starts at 0 on each exec, so going on would find the same match
            // until the guard ran out.
            if (!global) return out;
            out += " ";
            if (index == last) {
                RValue next = Num(std::stod(last) + 1);
                JS_Put(rx.pObj, &next, "lastIndex", false);
            }
        }
        return out + "runaway";
    }

    // One row of a comparison table: the expression Node evaluates and the call that must give the
    // same result here. The two are written separately, so a change to one needs the same change
    // in the other.
    struct Case {
        std::string js;
        // Kept as a closure so that building the table runs nothing. BesideNode calls it and takes
        // its value or its throw before the next row runs.
        std::function<RValue()> ours;
        const char* marked = nullptr;  // the runtime's own answer where it differs from ES on purpose
    };
    // Gathers all expressions first and hands them to Node together, then pairs the results with
    // the rows by position. The order of the table is therefore the only link between an answer
    // and its row.
    void BesideNode(const std::vector<Case>& cases) {
        // GTEST_SKIP returns from this helper, not from the test that called it, so BesideNode
        // should stay the last statement of its callers. Without Node the marked rows are not
        // checked either, though their answers are written in the table.
        if (!NodeInstalled()) GTEST_SKIP() << "node is not installed (scripts/setup.sh installs Debian nodejs)";
        std::vector<std::string> expressions;
        for (const Case& c : cases) expressions.push_back(c.js);
        // The second argument defines in JavaScript the counterparts of ReplacerHalf and
        // ReplacerThree, so that rows can name half and three in their expressions. Another native
        // replacer used in a table needs its counterpart here.
        const std::vector<std::string> node = NodeResults(expressions,
            "const half = () => 2.5, three = () => 3;\n");
        // Stops before the loop if Node returned another number of results, since node[i] would
        // then read past the end or belong to another row.
        ASSERT_EQ(node.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            // Result names a thrown error without its message, as the marked answers such as
            // "throws RangeError" show. Messages are checked in the tables that go through
            // Outcome.
            const std::string ours = Result(cases[i].ours());
            if (cases[i].marked) {
                EXPECT_EQ(ours, cases[i].marked) << cases[i].js << " (node: " << node[i] << ")";
                // Fails as soon as Node gives the marked answer too, so a marker cannot outlast
                // the difference it documents. A row that starts to agree should lose its marker.
                EXPECT_NE(node[i], cases[i].marked) << cases[i].js << " is no longer a difference";
            } else {
                EXPECT_EQ(ours, node[i]) << cases[i].js;
            }
        }
    }
};

RValue Bool(bool b) {
    RValue v;
    RValue_SetBool(&v, b);
    return v;
}
}  // namespace

// String methods count UTF-16 units although the text is held as UTF-8: "😀" is four bytes and must
// report length 2, as Node does. Pattern searches count bytes instead, so searching "éb" for /b/
// gives 2 where Node gives 1, and that row is marked.
TEST_F(TextLibraryTest, StringMethodsBesideNode) {
    // Some rows worked through: replacing the first X of 'aXbX' puts in the match "X", the text
    // before it "a" and the text after it "bX", giving "a[XabX]bX". '$11' means group 11, "k", in
    // the pattern with twelve groups, but group 1 followed by a literal 1, "a1", in the one with
    // three. fromCharCode(65601) keeps the low 16 bits, 65, so it is "A". lastIndexOf('bc', 3)
    // passes over the occurrence at 4 and gives 1.
    const std::vector<Case> cases = {
        {"new String('h\\u00e9llo').length", [&] { return Get(S("héllo"), "length"); }},
        {"new String('\\u{1F600}').length", [&] { return Get(S("😀"), "length"); }},
        {"new String('ab')['1']", [&] { return Get(S("ab"), "1"); }},
        {"new String('ab')['2']", [&] { return Get(S("ab"), "2"); }},
        {"new String('ab')['01']", [&] { return Get(S("ab"), "01"); }},
        {"new String('ab')['-0']", [&] { return Get(S("ab"), "-0"); }},
        {"'abc'.charAt(5)", [&] { return Call(S("abc"), "charAt", {Num(5)}); }},
        {"'abc'.charAt(-1)", [&] { return Call(S("abc"), "charAt", {Num(-1)}); }},
        {"'h\\u00e9llo'.charAt(2)", [&] { return Call(S("héllo"), "charAt", {Num(2)}); }},
        {"'abc'.charCodeAt(5)", [&] { return Call(S("abc"), "charCodeAt", {Num(5)}); }, "0"},  // 0, not NaN
        {"'\\u{1F600}'.charCodeAt(1)", [&] { return Call(S("😀"), "charCodeAt", {Num(1)}); }},
        {"String.fromCharCode(65, 0, 66)", [&] { return Call(Global("String"), "fromCharCode", {Num(65), Num(0), Num(66)}); },
         "\"A\""},  // a unit 0 ends the text
        {"String.fromCharCode(0xD83D, 0xDE00)", [&] { return Call(Global("String"), "fromCharCode", {Num(0xD83D), Num(0xDE00)}); }},
        {"String.fromCharCode(0xD83D, 65)", [&] { return Call(Global("String"), "fromCharCode", {Num(0xD83D), Num(65)}); },
         "\"A\""},  // the pending high surrogate is dropped
        {"String.fromCharCode(0xE000)", [&] { return Call(Global("String"), "fromCharCode", {Num(0xE000)}); }},
        {"String.fromCharCode(65601)", [&] { return Call(Global("String"), "fromCharCode", {Num(65601)}); }},
        {"String.fromCharCode(127)", [&] { return Call(Global("String"), "fromCharCode", {Num(127)}); }},
        {"'abc'.lastIndexOf('c', -1)", [&] { return Call(S("abc"), "lastIndexOf", {Str("c"), Num(-1)}); }},
        {"'abc'.lastIndexOf('a', -1)", [&] { return Call(S("abc"), "lastIndexOf", {Str("a"), Num(-1)}); },
         "-1"},  // a negative position finds nothing
        {"'abc'.lastIndexOf('')", [&] { return Call(S("abc"), "lastIndexOf", {Str("")}); }},
        {"'abcabc'.lastIndexOf('bc', 3)", [&] { return Call(S("abcabc"), "lastIndexOf", {Str("bc"), Num(3)}); }},
        {"'abcabc'.indexOf('c', 3)", [&] { return Call(S("abcabc"), "indexOf", {Str("c"), Num(3)}); }},
        {"'h\\u00e9llo'.indexOf('l')", [&] { return Call(S("héllo"), "indexOf", {Str("l")}); }},
        {"'  a b \\t'.trim()", [&] { return Call(S("  a b \t"), "trim"); }},
        {"'   '.trim()", [&] { return Call(S("   "), "trim"); }},
        {"''.trim()", [&] { return Call(S(""), "trim"); }},
        {"'\\va\\v'.trim()", [&] { return Call(S("\va\v"), "trim"); }, "\"\va\v\""},  // a vertical tab stays
        {"'\\u0130'.toLowerCase()", [&] { return Call(S("İ"), "toLowerCase"); }, "\"i\""},  // simple mapping only
        {"'\\u00df'.toUpperCase()", [&] { return Call(S("ß"), "toUpperCase"); }, "\"ß\""},
        {"'\\u01C4'.toLowerCase()", [&] { return Call(S("Ǆ"), "toLowerCase"); }},
        {"'H\\u00e9LLo'.toUpperCase()", [&] { return Call(S("HéLLo"), "toUpperCase"); }},
        {"'aXbX'.replace('X', '[$&$`$\\']')", [&] { return Call(S("aXbX"), "replace", {Str("X"), Str("[$&$`$']")}); }},
        {"'abc'.replace('b', '$')", [&] { return Call(S("abc"), "replace", {Str("b"), Str("$")}); }},
        {"'abc'.replace('b', '$1')", [&] { return Call(S("abc"), "replace", {Str("b"), Str("$1")}); }},
        {"'abc'.replace('z', 'y')", [&] { return Call(S("abc"), "replace", {Str("z"), Str("y")}); }},
        {"'abc'.replace('', '-')", [&] { return Call(S("abc"), "replace", {Str(""), Str("-")}); }},
        {"'abc'.replace('b', three)", [&] { return Call(S("abc"), "replace", {Str("b"), Fn(ReplacerThree)}); }},
        {"'a,b,c'.split(',')", [&] { return Call(S("a,b,c"), "split", {Str(",")}); }},
        {"'a,b,c'.split(',', 2)", [&] { return Call(S("a,b,c"), "split", {Str(","), Num(2)}); }},
        {"'x'.split()", [&] { return Call(S("x"), "split"); }},
        {"'x'.split(undefined, 0)", [&] { return Call(S("x"), "split", {Undef(), Num(0)}); },
         "[\"x\"]"},  // an undefined separator gives the whole text whatever the limit
        {"'x'.split(',', 0)", [&] { return Call(S("x"), "split", {Str(","), Num(0)}); }},
        {"''.split(',')", [&] { return Call(S(""), "split", {Str(",")}); }},
        {"''.split('')", [&] { return Call(S(""), "split", {Str("")}); }},
        {"'ab'.split('')", [&] { return Call(S("ab"), "split", {Str("")}); }},
        {"'a1b2c'.split(/(\\d)/)", [&] { return Call(S("a1b2c"), "split", {Rx("(\\d)")}); }},
        {"''.split(/x/)", [&] { return Call(S(""), "split", {Rx("x")}); }},
        {"''.split(/(?:)/)", [&] { return Call(S(""), "split", {Rx("(?:)")}); }},
        {"'ab'.split(/(?:)/)", [&] { return Call(S("ab"), "split", {Rx("(?:)")}); }},
        {"'a,b,'.split(/,/)", [&] { return Call(S("a,b,"), "split", {Rx(",")}); }},
        {"'abcd'.slice(-3, -1)", [&] { return Call(S("abcd"), "slice", {Num(-3), Num(-1)}); }},
        {"'abcd'.slice(2, 1)", [&] { return Call(S("abcd"), "slice", {Num(2), Num(1)}); }},
        {"'abcd'.substring(3, 1)", [&] { return Call(S("abcd"), "substring", {Num(3), Num(1)}); }},
        {"'a'.concat(1, null, 'b')", [&] { return Call(S("a"), "concat", {Num(1), Null(), Str("b")}); }},
        {"'b'.localeCompare('a')", [&] { return Call(S("b"), "localeCompare", {Str("a")}); }},
        {"'aXbX'.replace(/X/g, '[$&]')", [&] { return Call(S("aXbX"), "replace", {Rx("X", "g"), Str("[$&]")}); }},
        {"'abc'.replace(/(b)/, '$1$2')", [&] { return Call(S("abc"), "replace", {Rx("(b)"), Str("$1$2")}); },
         "\"abc\""},  // a group the pattern does not have appends nothing
        {"'aXbXc'.replace(/X/g, '$`')", [&] { return Call(S("aXbXc"), "replace", {Rx("X", "g"), Str("$`")}); }},
        {"'abc'.replace(/x*/g, '-')", [&] { return Call(S("abc"), "replace", {Rx("x*", "g"), Str("-")}); }},
        {"'abcdefghijkl'.replace(/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)/, '$11')",
         [&] { return Call(S("abcdefghijkl"), "replace", {Rx("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)"), Str("$11")}); }},
        {"'abc'.replace(/(a)(b)(c)/, '$11')", [&] { return Call(S("abc"), "replace", {Rx("(a)(b)(c)"), Str("$11")}); }},
        {"'abc'.replace(/b/, half)", [&] { return Call(S("abc"), "replace", {Rx("b"), Fn(ReplacerHalf)}); },
         "\"a2.50c\""},  // the runner's value text: two decimals for a number that is not whole
        {"'abc'.replace(/b/, three)", [&] { return Call(S("abc"), "replace", {Rx("b"), Fn(ReplacerThree)}); }},
        {"'\\u00e9b'.search(/b/)", [&] { return Call(S("éb"), "search", {Rx("b")}); }, "2"},  // bytes
        {"'abab'.match(/b/g)", [&] { return Call(S("abab"), "match", {Rx("b", "g")}); }},
        {"'abab'.match(/x/g)", [&] { return Call(S("abab"), "match", {Rx("x", "g")}); }},
        {"'abab'.match('ba')", [&] { return Call(S("abab"), "match", {Str("ba")}); }},
        {"'ab'.match(/(?:)/g)", [&] { return Call(S("ab"), "match", {Rx("(?:)", "g")}); }},
        {"String.prototype.toString.call(String.prototype)",
         [&] { return CallFunction(Get(Proto("String"), "toString"), Proto("String").pObj, {}); },
         "throws TypeError"},  // String.prototype's class is not "String"
        {"'a'.toLocaleUpperCase()", [&] { return Call(S("a"), "toLocaleUpperCase"); }, "throws ReferenceError"},
    };
    BesideNode(cases);
}

TEST_F(TextLibraryTest, StringObjectsReportTheirUnits) {
    RValue s = S("😀");
    // Each half of the pair is a lone surrogate, written in its own three-byte form.
    for (const char* index : {"0", "1"}) {
        const RValue half = Get(s, index);
        // Stops here if the index yields something other than a string, because strlen below needs
        // a text to read.
        ASSERT_EQ(half.Kind(), VALUE_STRING) << index;
        EXPECT_EQ(std::strlen(RValue_GetText(&half)), 3u) << index;
    }
    JSPropertyView view;
    JS_GetOwnProperty(s.pObj, &view.v, "1");
    // Compares the whole flags value and does not test one bit, so an index property that became
    // writable or deletable would fail even though it still enumerates.
    EXPECT_EQ(view.v.flags, static_cast<uint32_t>(PROPERTY_ENUMERABLE));
    // "héllo" is six bytes but five units, so exactly five keys show that the enumeration counts
    // units too.
    RValue keys = Call(Global("Object"), "keys", {S("héllo")});
    EXPECT_EQ(Show(keys), "[\"0\",\"1\",\"2\",\"3\",\"4\"]");
}

TEST_F(TextLibraryTest, RegExpObjects) {
    // Expected texts include the error message, unlike those in the Node tables. A group that took
    // no part gives two different results: in /a(b)?c/ on "xac" it comes after the last group that
    // matched and is undefined, while in /(a)?(b)/ on "b" a later group matched, so it is an empty
    // text. The flags text is rebuilt in a fixed order, "mig" becoming "gim".
    const struct {
        const char* what;
        std::function<RValue()> run;
        std::string expected;
    } cases[] = {
        {"flags gg", [&] { return Rx("a", "gg"); }, "throws SyntaxError: malformed flags in RegExp"},
        {"flags x", [&] { return Rx("a", "x"); }, "throws SyntaxError: malformed flags in RegExp"},
        {"flags gx", [&] { return Rx("a", "gx"); }, "throws SyntaxError: malformed flags in RegExp"},
        {"flags mig", [&] { return Call(Rx("a", "mig"), "toString"); }, "\"/a/gim\""},
        {"RegExp(re, 'i')", [&] { return New("RegExp", {Rx("a"), Str("i")}); },
         "throws TypeError: flags is not undefined at RegExp construction"},
        {"RegExp(re) copies", [&] { return Call(New("RegExp", {Rx("a/b", "ig")}), "toString"); }, "\"/a/b/gi\""},
        {"/a(b)?c/ on xac", [&] { return Call(Rx("a(b)?c"), "exec", {Str("xac")}); }, "[\"ac\",undefined]"},
        {"/(a)?(b)/ on b", [&] { return Call(Rx("(a)?(b)"), "exec", {Str("b")}); }, "[\"b\",\"\",\"b\"]"},
        {"exec index bytes", [&] { return Get(Call(Rx("b"), "exec", {Str("éb")}), "index"); }, "2"},
        {"exec input", [&] { return Get(Call(Rx("b"), "exec", {Str("xbx")}), "input"); }, "\"xbx\""},
        {"i folds ASCII", [&] { return Call(Rx("a", "i"), "test", {Str("A")}); }, "true"},
        {"i leaves é", [&] { return Call(Rx("é", "i"), "test", {Str("É")}); }, "false"},
        {"exec off RegExp", [&] { return CallFunction(Get(Proto("RegExp"), "exec"), Proto("Object").pObj, {Str("a")}); },
         "throws TypeError: NoMessage"},
        // RegExp.prototype has the class but no pattern: the search ends at once.
        {"exec on the prototype", [&] { return Call(Proto("RegExp"), "exec", {Str("a")}); }, "null"},
        {"test on the prototype", [&] { return Call(Proto("RegExp"), "test", {Str("a")}); }, "false"},
        // "global" is fixed at construction: a redefinition is refused, and the search still starts at 0.
        {"global redefined",
         [&] {
             const RValue rx = Rx("a");
             Call(Global("Object"), "defineProperty", {rx, Str("global"), Obj({{"value", Num(1)}})});
             // The refusal is read before the further calls and folded into the returned text, so
             // one row can check the throw, the match position and the unchanged property
             // together.
             const std::string refused = Thrown();
             // Starting at 1 would find the second "a" if the object had become global. An index
             // of 0 shows that the search ignored lastIndex.
             RValue one = Num(1);
             JS_Put(rx.pObj, &one, "lastIndex", false);
             const RValue m = Call(rx, "exec", {Str("aa")});
             return Str((refused + " | " + Show(Get(m, "index")) + " " + Show(Get(rx, "global"))).c_str());
         },
         "\"throws TypeError: NoMessage | 0 false\""},
        // A lastIndex that is no number is converted for the search and replaced by a number after it.
        {"lastIndex text",
         [&] {
             const RValue rx = Rx("a", "g");
             // Read as 2, the text starts the search on "aaaa" at the third letter, so the match
             // is at 2 and ends at 3. Show quotes strings, so the bare 3 in the answer also shows
             // that lastIndex is a number afterwards.
             RValue two = Str("2");
             JS_Put(rx.pObj, &two, "lastIndex", false);
             const RValue m = Call(rx, "exec", {Str("aaaa")});
             return Str((Show(Get(m, "index")) + " " + Show(Get(rx, "lastIndex"))).c_str());
         },
         "\"2 3\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(c.run()), c.expected) << c.what;

    // PCRE2's own text for a pattern it refuses.
    int code = 0;
    PCRE2_SIZE offset = 0;
    // The expected message is taken from the linked library, so a different wording in another
    // PCRE2 release does not break the test. What is checked is that the constructor passes the
    // library's text on unchanged after its own error name.
    pcre2_code* refused = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("("), 1, 0, &code, &offset, nullptr);
    ASSERT_EQ(refused, nullptr);
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    // The returned value is of no interest; the call is made for the error that Thrown reads next.
    Rx("(");
    EXPECT_EQ(Thrown(), std::string("throws SyntaxError: ") + reinterpret_cast<const char*>(message));
}

TEST_F(TextLibraryTest, LastIndexFollowsExecNotTest) {
    RValue rx = Rx("a(b)?c");
    // In "xac" the match "ac" covers positions 1 to 3, so lastIndex becomes 3 even without g.
    Call(rx, "exec", {Str("xac")});
    EXPECT_EQ(Show(Get(rx, "lastIndex")), "3") << "set although not global";
    RValue g = Rx("a", "g");
    // A start of 10 lies beyond the two letters of "aa", so a global exec fails although the text
    // contains matches, and the failure resets lastIndex to 0.
    RValue far = Num(10);
    JS_Put(g.pObj, &far, "lastIndex", false);
    EXPECT_EQ(Show(Call(g, "exec", {Str("aa")})), "null");
    EXPECT_EQ(Show(Get(g, "lastIndex")), "0");
    RValue t = Rx("b");
    // 5 lies beyond "abc", so the match shows that a pattern without g starts at 0, and the
    // unchanged 5 shows that test wrote nothing. The exec that follows fails and sets the same
    // property to 0, so a failed exec writes lastIndex without g as well.
    RValue five = Num(5);
    JS_Put(t.pObj, &five, "lastIndex", false);
    EXPECT_EQ(Show(Call(t, "test", {Str("abc")})), "true");
    EXPECT_EQ(Show(Get(t, "lastIndex")), "5") << "test never writes lastIndex";
    Call(t, "exec", {Str("zz")});
    EXPECT_EQ(Show(Get(t, "lastIndex")), "0") << "no match";

    // A search PCRE2 gives up on (its match limit) ends as no match instead of being tried again.
    RValue runaway = Rx("(a|aa)+$");
    // A value other than 0 is put in first, so that the 0 read afterwards must have been written
    // by the abandoned search.
    RValue seven = Num(7);
    JS_Put(runaway.pObj, &seven, "lastIndex", false);
    const std::string subject = std::string(60, 'a') + "b";
    EXPECT_EQ(Show(Call(runaway, "exec", {Str(subject.c_str())})), "null");
    EXPECT_EQ(Show(Get(runaway, "lastIndex")), "0");
    // Replace treats the abandoned search as no match and returns the subject unchanged, with no
    // error raised.
    EXPECT_EQ(Text(Call(S(subject.c_str()), "replace", {runaway, Str("x")})), subject);

    // The replacer sees the match, its offset in bytes and the subject.
    Call(S("éa"), "replace", {Str("a"), Fn(RecordArguments)});
    EXPECT_EQ(Text(Global("seen")), "a|2|éa");
    Call(S("xaby"), "replace", {Rx("a(b)(z)?"), Fn(RecordArguments)});
    // The groups up to the last that took part: a trailing group that did not is not passed.
    EXPECT_EQ(Text(Global("seen")), "ab|b|1|xaby");
}

TEST_F(TextLibraryTest, ExecScansGiveEachMatchAndLastIndex) {
    RValue cut;
    cut.kind = VALUE_UNDEFINED;
    // The length is given explicitly because the literal holds a zero byte. The octal escape ends
    // before the letter b, so these are five characters: a, 1, zero, b, 2.
    RValue_SetStringN(&cut, "a1\0b2", 5);  // a string value stops at its first zero byte
    // Positions are bytes. In "éaébé" the first match covers 0 to 3 and the second 3 to 6; the
    // last é has no character after it, so the scan ends in null. The number 12345 is scanned as
    // its text: "12", then "34", and the lone 5 cannot match two digits.
    const struct {
        const char* pattern;
        const char* flags;
        RValue subject;
        std::string expected;
    } cases[] = {
        {"[0-9]+", "g", Str("a1 22 333x"), "1[\"1\"]@2 3[\"22\"]@5 6[\"333\"]@9 null@0"},
        {"(\\w)(\\d)?", "g", Str("a1b"), "0[\"a1\",\"a\",\"1\"]@2 2[\"b\",\"b\",undefined]@3 null@0"},
        {"x*", "g", Str("axx"), "0[\"\"]@0 1[\"xx\"]@3 3[\"\"]@3 null@0"},
        {"", "g", Str(""), "0[\"\"]@0 null@0"},
        {"é(.)", "g", Str("éaébé"), "0[\"éa\",\"a\"]@3 3[\"éb\",\"b\"]@6 null@0"},
        {"b(c)?", nullptr, Str("abcab"), "1[\"bc\",\"c\"]@3"},
        {"^a", "gm", Str("a\nab\na"), "0[\"a\"]@1 2[\"a\"]@3 5[\"a\"]@6 null@0"},
        {"A", "gi", Str("aAb"), "0[\"a\"]@1 1[\"A\"]@2 null@0"},
        {"\\d\\d", "g", Num(12345), "0[\"12\"]@2 2[\"34\"]@4 null@0"},
        {"[0-9a-z]", "g", cut, "0[\"a\"]@1 1[\"1\"]@2 null@0"},
        {"z", "g", Str("abc"), "null@0"},
    };
    for (const auto& c : cases) {
        const RValue rx = Rx(c.pattern, c.flags);
        // The presence of flags stands for the g flag here, which holds because each row with
        // flags includes g. A row with other flags alone would need the letter itself checked, or
        // the scan would repeat its first match up to the guard.
        EXPECT_EQ(ScanTranscript(rx, c.subject, c.flags != nullptr), c.expected) << c.pattern;
    }
    // A String object as the subject scans its text.
    EXPECT_EQ(ScanTranscript(Rx("[a-z]\\d", "g"), S("x1y2"), true), "0[\"x1\"]@2 2[\"y2\"]@4 null@0");

    // A long text built by concatenation: every match found in order, the last ending at the text's end.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "w" + std::to_string(i % 10) + " ";
    // The cut at 1500 falls between two of the three-byte words, and the halves are joined by the
    // runtime's own concat, so the subject is a string the runtime built and not one made by Str.
    const RValue subject = Call(S(text.substr(0, 1500).c_str()), "concat", {Str(text.substr(1500).c_str())});
    ASSERT_EQ(subject.Kind(), VALUE_STRING);
    const RValue rx = Rx("w(\\d)", "g");
    int found = 0;
    bool inOrder = true;
    // No step past empty matches is needed, since each match is two characters long. The loop
    // relies on exec moving lastIndex forward on the same object and ends with the failing search,
    // which is why lastIndex is 0 afterwards.
    for (RValue m = Call(rx, "exec", {subject}); m.Kind() == VALUE_OBJECT; m = Call(rx, "exec", {subject})) {
        // Word k starts at byte 3k and carries the digit k mod 10, so match 12 must be at 36 with
        // the text "w2" and the group "2". Folding the checks into one flag reports one failure
        // and not thousands.
        inOrder = inOrder && Show(Get(m, "index")) == std::to_string(3 * found) &&
                  Show(m) == "[\"w" + std::to_string(found % 10) + "\",\"" + std::to_string(found % 10) + "\"]";
        ++found;
    }
    EXPECT_EQ(found, 3000);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(Show(Get(rx, "lastIndex")), "0");
}

// exec writes its result Array's store and slots in place; the same Array built the general way (search,
// then define "index" and "input", put "length", put each element) must be identical: names in order,
// values, attributes, the store's slots and its capacity, and lastIndex afterwards.
TEST_F(TextLibraryTest, ExecResultMatchesTheGeneralBuild) {
    // Writes out all that the comparison covers as one text: the own properties in order with
    // their flags, then the element store. Two arrays that look alike to a script still differ
    // here if their order, attributes or storage differ.
    const auto dump = [&](const RValue& v) {
        if (v.Kind() != VALUE_OBJECT) return Show(v);
        std::string out;
        const RValue names = Call(Global("Object"), "getOwnPropertyNames", {v});
        // The names come back as an array, which is read straight from its element store. The loop
        // accepts a missing store and then lists no names.
        QDObjectBase* nameStore = JS_ElementStore(names.pObj);
        for (int32_t i = 0; nameStore && i < nameStore->slotCount; ++i) {
            const char* name = RValue_GetText(&nameStore->slots[i]);
            JSPropertyView p;
            JS_GetOwnProperty(v.pObj, &p.v, name);
            out += std::string(name) + "=" + (JS_IsAccessorPair(&p.v) ? "pair" : Show(p.v)) + "/" + std::to_string(p.v.flags) + " ";
        }
        const QDObjectBase* store = JS_ElementStore(v.pObj);
        out += "| count " + std::to_string(store->slotCount) + " capacity " + std::to_string(store->capacity) + ":";
        // Runs up to the capacity and not the count, so the unused slots at the end must agree in
        // kind and flags too. Values are added for strings only, which covers the texts of the
        // match and its groups.
        for (uint32_t i = 0; i < store->capacity; ++i)
            out += " " + std::to_string(store->slots[i].kind) + "/" + std::to_string(store->slots[i].flags) +
                   (store->slots[i].Kind() == VALUE_STRING ? "/" + Show(store->slots[i]) : "");
        return out;
    };
    // The general build from a twin RegExp's search.
    const auto general = [&](const RValue& rx, const RValue& subject, int64_t start) {
        const char* text = RValue_GetText(&subject);
        const size_t n = std::strlen(text);
        RegExpMatch m;
        // A negative start is turned away before the cast, which would turn it into a huge
        // unsigned position. A start past the end is passed on for the search itself to refuse.
        // Either failure leaves what exec leaves: null, and a lastIndex of 0. After a match this
        // helper does not write lastIndex, so the twin keeps what JS_RegExpSearch left there.
        if (start < 0 || JS_RegExpSearch(rx.pObj, text, n, static_cast<size_t>(start), &m) < 0) {
            RValue zero = Num(0);
            JS_Put(rx.pObj, &zero, "lastIndex", false);
            return Null();
        }
        RValue made;
        QDObjectBase* arr = JS_CreateArray(&made, 0);
        // pairs[0] is the whole match. "index" and "input" are defined before the length and the
        // elements, because the dump lists names in order and another sequence would show as a
        // difference.
        RValue index = Num(static_cast<double>(m.pairs[0].start));
        JS_DefineValue(arr, "index", &index, PROPERTY_ALL);
        JS_DefineValue(arr, "input", &subject, PROPERTY_ALL);
        uint32_t groups = 0;
        pcre2_code* code = nullptr;
        int error = 0;
        PCRE2_SIZE offset = 0;
        const RValue source = Get(rx, "source");
        // The match may hold fewer pairs than the pattern has groups, so the number of groups is
        // asked of a fresh compilation. The i and m flags are left out because they do not change
        // how many groups a pattern has.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(RValue_GetText(&source)), PCRE2_ZERO_TERMINATED,
                             PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS, &error, &offset, nullptr);
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
        pcre2_code_free(code);
        // One more than the groups, for the whole match at element 0: /(a)?(b)/ gives a length of
        // 3.
        RValue length = Num(groups + 1);
        JS_Put(arr, &length, "length", false);
        for (uint32_t k = 0; k <= groups; ++k) {
            RValue item = Undef();
            // Three cases are kept apart. Past the end of the pairs the element stays undefined,
            // as for both groups of /a(b)?(c)?/ on "xa". A pair that exists but is not set gives
            // an empty text, as for group 1 of /(a)?(b)/ on "b". A set pair gives its bytes from
            // start up to, but not including, end.
            if (k < m.pairs.size()) {
                const RegExpPair& p = m.pairs[k];
                if (p.set) RValue_SetStringN(&item, text + p.start, p.end - p.start);
                else RValue_SetString(&item, "");
            }
            RValue key = Num(k);
            JS_ArrayPutIndex(&made, &key, &item);
        }
        return made;
    };
    const struct {
        const char* pattern;
        const char* flags;
        const char* subject;
        // A double, so that rows can hold fractions, NaN and the infinities as a script could
        // store them.
        double lastIndex;
    } cases[] = {
        {"([a-z]+) ([0-9]+)", nullptr, "abc 123 def 4", 0},
        {"([a-z]+) ([0-9]+)", "g", "abc 123 def 4", 7},
        {"x*", "g", "abc", 1},              // an empty match
        {"", nullptr, "", 0},               // an empty match on the empty text
        {"é(.)(é)?", "g", "aébéé", 1},      // two-byte text, byte positions
        {"😀(.)", nullptr, "a😀b", 0},      // a four-byte character
        {"a(b)?(c)?", nullptr, "xa", 0},    // groups past PCRE2's count
        {"(a)?(b)", nullptr, "b", 0},       // a group below the count that did not take part
        {"(a)|(b)(c)?", "g", "ab", 1},
        {"a", "g", "aaa", 3},               // lastIndex at the end: no match
        {"a", "g", "aaa", 10},              // lastIndex beyond the end
        {"a", "g", "aaa", -1},
        {"a", nullptr, "ba", 10},           // lastIndex ignored without g
        {"\\Gb", "g", "abab", 1},           // a search that retries each start
        {"^B", "gim", "a\nb", 0},
        {"z", nullptr, "abc", 0},           // no match
        // Elements that share a text already made: the subject, an earlier group, an earlier empty text.
        {"(a+)", nullptr, "aa", 0},         // the match and its group span the whole subject
        {"^(é+)$", nullptr, "éé", 0},
        {"((a)(b))", nullptr, "xab", 0},    // nested groups of one span
        {"(x*)(y*)()", "g", "zz", 1},       // empty groups
        {"(a)?()(b)?(c)", nullptr, "c", 0}, // unset groups beside an empty one
        {"(b)|(c)", "g", "éébc", 5},        // multi-byte text before the match
        // lastIndex numbers that ToInteger changes.
        {"a", "g", "aaa", 1.7},
        {"a", "g", "aaa", -0.5},
        {"a", "g", "aaa", NAN},
        {"a", "g", "aaa", INFINITY},
        {"a", "g", "aaa", -INFINITY},
    };
    for (const auto& c : cases) {
        // Each side needs its own object, because a search changes lastIndex and the second one
        // would otherwise start from what the first had left.
        const RValue rx = Rx(c.pattern, c.flags), twin = Rx(c.pattern, c.flags);
        RValue last = Num(c.lastIndex);
        JS_Put(rx.pObj, &last, "lastIndex", false);
        JS_Put(twin.pObj, &last, "lastIndex", false);
        const RValue subject = Str(c.subject);
        const RValue ours = Call(rx, "exec", {subject});
        // Repeats ToInteger for the twin: NaN becomes 0, 1.7 becomes 1 and -0.5 becomes 0. The
        // infinities cannot be cast to an integer, so they become plus or minus 1e15, which fits
        // in 64 bits and lies far outside each subject here.
        const double from = std::isnan(c.lastIndex) ? 0 : std::isinf(c.lastIndex) ? std::copysign(1e15, c.lastIndex) : std::trunc(c.lastIndex);
        // Without g the twin starts at 0 whatever lastIndex holds, so the row with /a/ on "ba" and
        // a lastIndex of 10 still finds its match at 1.
        const RValue expected = general(twin, subject, c.flags && std::strchr(c.flags, 'g') ? static_cast<int64_t>(from) : 0);
        EXPECT_EQ(dump(ours), dump(expected)) << c.pattern << " on " << c.subject;
        EXPECT_EQ(Show(Get(rx, "lastIndex")), Show(Get(twin, "lastIndex"))) << c.pattern << " on " << c.subject;
        // test searches from the same start and leaves lastIndex as it was.
        const RValue tester = Rx(c.pattern, c.flags);
        // A third object is used, since rx and twin have had their lastIndex changed by the
        // searches above.
        JS_Put(tester.pObj, &last, "lastIndex", false);
        EXPECT_EQ(Show(Call(tester, "test", {subject})), expected.Kind() == VALUE_OBJECT ? "true" : "false") << c.pattern;
        // The texts are compared and not the numbers, because NaN is not equal to itself and the
        // NaN row would fail although nothing had changed.
        EXPECT_EQ(Show(Get(tester, "lastIndex")), Show(last)) << c.pattern;
    }
}

// A lastIndex that is not a number converts as ToInteger does, and is read and converted even when the
// pattern is not global (its valueOf runs).
TEST_F(TextLibraryTest, ExecConvertsLastIndex) {
    // The start comes from the converted value: " 1.9 " is read as 1.9 and cut to 1, so the match
    // is at 1 and ends at 2. A text that is no number starts at 0, as null and undefined do. "9"
    // converts well but lies past the five letters, so that exec gives null and resets lastIndex.
    const struct {
        const char* name;
        RValue value;
        const char* global;  // index@lastIndex after one exec of /a/g on "aaaaa"
    } cases[] = {
        {"'2'", Str("2"), "2@3"},
        {"' 1.9 '", Str(" 1.9 "), "1@2"},
        {"'x'", Str("x"), "0@1"},
        {"true", Bool(true), "1@2"},
        {"null", Null(), "0@1"},
        {"undefined", Undef(), "0@1"},
        {"{valueOf: three}", Obj({{"valueOf", Fn(ReplacerThree)}}), "3@4"},
        {"'9'", Str("9"), "null@0"},
    };
    for (const auto& c : cases) {
        const RValue rx = Rx("a", "g");
        RValue last = c.value;
        JS_Put(rx.pObj, &last, "lastIndex", false);
        const RValue m = Call(rx, "exec", {Str("aaaaa")});
        const std::string index = m.Kind() == VALUE_OBJECT ? Show(Get(m, "index")) : Show(m);
        EXPECT_EQ(index + "@" + Show(Get(rx, "lastIndex")), c.global) << c.name;
    }
    // Without g the search starts at 0 and lastIndex stays, but its valueOf has run.
    const RValue rx = Rx("a");
    // RecordArguments serves as the valueOf because it leaves a trace. Its result "<>" is no
    // number, which does not matter here since the search starts at 0 without g.
    RValue last = Obj({{"valueOf", Fn(RecordArguments)}});
    JS_Put(rx.pObj, &last, "lastIndex", false);
    // Checked before exec, so the trace found afterwards must come from that call and not from
    // storing the object in lastIndex.
    EXPECT_EQ(Show(Global("seen")), "undefined");
    EXPECT_EQ(Show(Get(Call(rx, "exec", {Str("baa")}), "index")), "1");
    // The record is an empty text, shown as a pair of quotes: valueOf ran and was given no
    // arguments.
    EXPECT_EQ(Show(Global("seen")), "\"\"");
}

TEST_F(TextLibraryTest, NumbersAndMathBesideNode) {
    // Rounding goes half to even, so 2.5 gives 2 and -1.5 gives -2 where Node gives 3 and -1; 3.5
    // and -2.5 come out alike under both rules and stay unmarked. Some unmarked rows differ from
    // what C's pow would give: pow(1, Infinity) is NaN in ECMAScript and 1 in C. In radix 2, -2.5
    // is "-10.1", with the sign written ahead of the digits of the absolute value.
    const std::vector<Case> cases = {
        {"Math.max()", [&] { return Math("max", {}); }},
        {"Math.min()", [&] { return Math("min", {}); }},
        {"Math.max(1, NaN, 3)", [&] { return Math("max", {Num(1), Num(JS_NaN()), Num(3)}); }},
        {"Math.min(3, '1')", [&] { return Math("min", {Num(3), Str("1")}); }},
        {"Math.abs()", [&] { return Math("abs", {}); }},
        {"Math.atan2(1)", [&] { return Math("atan2", {Num(1)}); }},
        {"Math.pow(2, 0.5)", [&] { return Math("pow", {Num(2), Num(0.5)}); }},
        {"Math.pow(-8, 1/3)", [&] { return Math("pow", {Num(-8), Num(1.0 / 3)}); }},
        {"Math.pow(-2, 3)", [&] { return Math("pow", {Num(-2), Num(3)}); }},
        {"Math.pow(-Infinity, 3)", [&] { return Math("pow", {Num(-INFINITY), Num(3)}); }},
        {"Math.pow(-0, -3)", [&] { return Math("pow", {Num(-0.0), Num(-3)}); }},
        {"Math.pow(1, Infinity)", [&] { return Math("pow", {Num(1), Num(INFINITY)}); }},
        {"Math.pow(NaN, 0)", [&] { return Math("pow", {Num(JS_NaN()), Num(0)}); }},
        {"Math.pow(0.5, -Infinity)", [&] { return Math("pow", {Num(0.5), Num(-INFINITY)}); }},
        {"Math.pow(-2, 4294967296)", [&] { return Math("pow", {Num(-2), Num(4294967296.0)}); },
         "NaN"},  // a y beyond 32 bits never counts as an integer
        {"Math.round(2.5)", [&] { return Math("round", {Num(2.5)}); }, "2"},  // half to even
        {"Math.round(3.5)", [&] { return Math("round", {Num(3.5)}); }},
        {"Math.round(0.5)", [&] { return Math("round", {Num(0.5)}); }, "0"},
        {"Math.round(-1.5)", [&] { return Math("round", {Num(-1.5)}); }, "-2"},
        {"Math.round(-2.5)", [&] { return Math("round", {Num(-2.5)}); }},
        {"Math.round(NaN)", [&] { return Math("round", {Num(JS_NaN())}); }, "0"},
        {"Math.round(3e9)", [&] { return Math("round", {Num(3e9)}); }, "0"},  // through a 32-bit integer
        {"(255).toString(16)", [&] { return Call(NumObj(255), "toString", {Num(16)}); }},
        {"(-255).toString(2)", [&] { return Call(NumObj(-255), "toString", {Num(2)}); }},
        {"(0.5).toString(2)", [&] { return Call(NumObj(0.5), "toString", {Num(2)}); }},
        {"(-2.5).toString(2)", [&] { return Call(NumObj(-2.5), "toString", {Num(2)}); }},
        {"(-0.5).toString(2)", [&] { return Call(NumObj(-0.5), "toString", {Num(2)}); }},
        {"(255).toString(16, 0)", [&] { return Call(NumObj(255), "toString", {Num(16), Num(0)}); },
         "\"255\""},  // two arguments: decimal
        {"(255).toString(1)", [&] { return Call(NumObj(255), "toString", {Num(1)}); }},
        {"(Infinity).toString(2)", [&] { return Call(NumObj(INFINITY), "toString", {Num(2)}); }},
        {"(1e21).toFixed(2)", [&] { return Call(NumObj(1e21), "toFixed", {Num(2)}); }},
        {"(1.5).toFixed()", [&] { return Call(NumObj(1.5), "toFixed"); }},
        {"(2.345).toFixed(1)", [&] { return Call(NumObj(2.345), "toFixed", {Num(1)}); }},
        {"(1).toFixed(21)", [&] { return Call(NumObj(1), "toFixed", {Num(21)}); }, "throws RangeError"},
        {"(123.45).toExponential()", [&] { return Call(NumObj(123.45), "toExponential"); },
         "\"1.23450e+02\""},  // the C library's form: five digits, two exponent digits
        {"(5).toPrecision(3)", [&] { return Call(NumObj(5), "toPrecision", {Num(3)}); }},
        {"(123).toPrecision(2)", [&] { return Call(NumObj(123), "toPrecision", {Num(2)}); }, "\"1.2e+02\""},
        {"(123).toPrecision()", [&] { return Call(NumObj(123), "toPrecision"); }},
        {"(1).toPrecision(0)", [&] { return Call(NumObj(1), "toPrecision", {Num(0)}); }},
        {"Number('x')", [&] { return CallFunction(Global("Number"), global_, {Str("x")}); }},
        {"new Number().valueOf()", [&] { return Call(New("Number", {}), "valueOf"); }},
        {"Number.MIN_VALUE", [&] { return Get(Global("Number"), "MIN_VALUE"); }},
        {"Number.MAX_VALUE", [&] { return Get(Global("Number"), "MAX_VALUE"); }},
        {"Math.PI", [&] { return Get(Global("Math"), "PI"); }},
        {"Math.SQRT1_2", [&] { return Get(Global("Math"), "SQRT1_2"); }},
        {"Number.prototype.toString.call(new String('1'))",
         [&] { return CallFunction(Get(Proto("Number"), "toString"), S("1").pObj, {}); }},
    };
    BesideNode(cases);
}

TEST_F(TextLibraryTest, RadixFractionsAndTextsStayBounded) {
    // A fraction that never ends in radix 3 stops where the text is full.
    const std::string third = Text(Call(NumObj(0.1), "toString", {Num(3)}));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with "0.".
    EXPECT_EQ(third.rfind("0.", 0), 0u);
    // The two bounds together show that the digits go on until the room is nearly used up and that
    // the text still ends inside it. Neither an early stop nor an overrun would pass.
    EXPECT_LT(third.size(), 1280u);
    EXPECT_GT(third.size(), 1000u);
    // Every digit is a radix-3 digit.
    EXPECT_EQ(third.find_first_not_of("012", 2), std::string::npos);
    // The fixed form of a huge negative number is written whole.
    const std::string fixed = Text(Call(NumObj(-1e300), "toFixed", {Num(20)}));
    // Sign, the 301 whole digits of 1e300, point and 20 decimals: 323 characters in all.
    EXPECT_EQ(fixed.size(), 1u + 301u + 1u + 20u);
}

TEST_F(TextLibraryTest, MathRandomDrawsTheSeededGenerator) {
    // The seed has to be the start value of x below, and nothing else may draw between here and
    // the loop, or the two sequences drift apart.
    CRandom_Seed(2101988);
    // The classic generator, transcribed here on its own.
    uint32_t x = 2101988;
    for (int i = 0; i < 5; ++i) {
        // Relies on unsigned 32-bit arithmetic wrapping around. With a wider type the high bits
        // would stay and later draws would differ.
        x = x * 214013u + 2531011u;
        // Takes bits 16 to 30 of the state, a number from 0 to 32767, and divides by 32767, so
        // both 0 and 1 are possible results. The doubles are compared exactly, which means the
        // runtime must divide by the same number.
        const double expected = static_cast<double>((x >> 16) & 0x7FFF) / 32767.0;
        const RValue r = Math("random", {});
        ASSERT_EQ(r.Kind(), VALUE_REAL);
        EXPECT_EQ(r.val, expected) << "draw " << i;
    }
}

TEST_F(TextLibraryTest, DatesAreUtc) {
    // Rows worked through: a year of 99 means 1999, so UTC(99, 11, 31) is one day before the value
    // for 2000. Months count from 0 and carry over, so month 13 of 2020 is February 2021. An
    // offset is subtracted to reach UTC: 04:05 at +01:30 becomes 02:35. Text that is no date
    // parses to 0, while a NaN argument to UTC stays NaN.
    const struct {
        const char* what;
        std::function<RValue()> run;
        const char* expected;
    } cases[] = {
        {"UTC(2000, 0)", [&] { return DateFn("UTC", {Num(2000), Num(0)}); }, "946684800000"},
        {"UTC(99, 11, 31)", [&] { return DateFn("UTC", {Num(99), Num(11), Num(31)}); }, "946598400000"},
        {"UTC(2020, 13, 1)", [&] { return DateFn("UTC", {Num(2020), Num(13), Num(1)}); }, "1612137600000"},
        {"UTC(2024, 1, 29, 13, 5, 9, 7)", [&] {
             return DateFn("UTC", {Num(2024), Num(1), Num(29), Num(13), Num(5), Num(9), Num(7)});
         }, "1709211909007"},
        {"UTC(NaN)", [&] { return DateFn("UTC", {Num(JS_NaN())}); }, "NaN"},
        {"new Date(1970, 0)", [&] { return Call(New("Date", {Num(1970), Num(0)}), "toISOString"); }, "\"1970-01-01T00:00:00.000Z\""},
        {"new Date(text)", [&] { return Call(New("Date", {Str("2001-02-03T04:05:06.007Z")}), "toISOString"); },
         "\"2001-02-03T04:05:06.007Z\""},
        {"new Date(offset text)", [&] { return Call(New("Date", {Str("2001-02-03T04:05:06.007+01:30")}), "toISOString"); },
         "\"2001-02-03T02:35:06.007Z\""},
        {"parse 2001", [&] { return DateFn("parse", {Str("2001")}); }, "978307200000"},
        {"parse a letter", [&] { return DateFn("parse", {Str("x")}); }, "0"},
        {"toISOString 0", [&] { return Call(New("Date", {Num(0)}), "toISOString"); }, "\"1970-01-01T00:00:00.000Z\""},
        {"toISOString -1", [&] { return Call(New("Date", {Num(-1)}), "toISOString"); }, "\"1969-12-31T23:59:59.999Z\""},
        {"toISOString leap day", [&] { return Call(New("Date", {Num(1709211909007.0)}), "toISOString"); },
         "\"2024-02-29T13:05:09.007Z\""},
        {"getTime", [&] { return Call(New("Date", {Num(0)}), "getTime"); }, "throws ReferenceError: unimplemented function"},
        {"Date()", [&] { return CallFunction(Global("Date"), global_, {}); }, "throws ReferenceError: unimplemented function"},
        {"toISOString off a Date", [&] { return CallFunction(Get(Proto("Date"), "toISOString"), Proto("Object").pObj, {}); },
         "throws RangeError: NoMessage"},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(c.run()), c.expected) << c.what;
    const RValue now = DateFn("now", {});
    ASSERT_EQ(now.Kind(), VALUE_REAL);
    // The clock is read in whole seconds and given in milliseconds, so the last three digits are
    // zero.
    EXPECT_EQ(std::fmod(now.val, 1000.0), 0.0);
    // A plausibility check on the unit: a result left in seconds would be about a thousand times
    // too small and fail.
    EXPECT_GT(now.val, 1.7e12);
}

TEST_F(TextLibraryTest, JsonParseAndStringify) {
    // Null parses to undefined, and the booleans become 1 and 0, so they are written back as
    // numbers: true returns as 1.000000. Error positions count from 0, putting the x of "[1,x]" at
    // 3. Numbers are written with six decimals, and the two extra arguments in the {a: 1} row
    // change nothing. The outermost quotes in the stringify answers come from Show, not from the
    // JSON text.
    const struct {
        const char* what;
        std::function<RValue()> run;
        const char* expected;
    } cases[] = {
        {"null", [&] { return Json("parse", {Str("null")}); }, "undefined"},
        {"true", [&] { return Json("parse", {Str("true")}); }, "1"},
        {"[true,false]", [&] { return Json("parse", {Str("[true,false]")}); }, "[1,0]"},
        {"' 1.5 '", [&] { return Json("parse", {Str(" 1.5 ")}); }, "1.5"},
        {"[1,x]", [&] { return Json("parse", {Str("[1,x]")}); },
         "throws SyntaxError: JSON.parse - unexpected non-whitespace character at pos 3 of input"},
        {"1 x", [&] { return Json("parse", {Str("1 x")}); },
         "throws SyntaxError: JSON.parse - unexpected non-whitespace character at pos 2 of input"},
        {"[1,2", [&] { return Json("parse", {Str("[1,2")}); }, "throws SyntaxError: JSON.parse - error parsing input data"},
        {"empty", [&] { return Json("parse", {Str("")}); }, "throws SyntaxError: JSON.parse - error parsing input data"},
        {"nested", [&] { return Get(Get(Json("parse", {Str("{\"a\":{\"b\":[1,2]}}")}), "a"), "b"); }, "[1,2]"},
        {"stringify 1", [&] { return Json("stringify", {Num(1)}); }, "\"1.000000\""},
        {"stringify {a: 1}", [&] { return Json("stringify", {Obj({{"a", Num(1)}}), Num(5), Num(6)}); },
         "\"{ \"a\": 1.000000 }\""},
        {"stringify 'x'", [&] { return Json("stringify", {Str("x")}); }, "\"\"x\"\""},
        // Arrays are written from their element store; an absent element is null.
        {"stringify [1, hole, 'a']", [&] { return Json("stringify", {Arr({Num(1), Hole(), Str("a")})}); },
         "\"[ 1.000000, null, \"a\" ]\""},
        {"stringify []", [&] { return Json("stringify", {Arr({})}); }, "\"[ ]\""},
        {"stringify {a: [[2]]}", [&] { return Json("stringify", {Obj({{"a", Arr({Arr({Num(2)})})}})}); },
         "\"{ \"a\": [ [ 2.000000 ] ] }\""},
        {"parse then stringify", [&] { return Json("stringify", {Json("parse", {Str("{\"b\":[true,\"x\",[]]}")})}); },
         "\"{ \"b\": [ 1.000000, \"x\", [ ] ] }\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(c.run()), c.expected) << c.what;

    RValue parsed = Json("parse", {Str("{\"a\":{\"b\":[1,2]}}")});
    JSPropertyView a;
    JS_GetOwnProperty(parsed.pObj, &a.v, "a");
    // Properties made by the parser carry the full set of flags, like those a script creates by
    // assignment. The whole value is compared, so one missing attribute fails.
    EXPECT_EQ(a.v.flags, static_cast<uint32_t>(PROPERTY_ALL));

    const std::string deep32 = std::string(32, '[') + std::string(32, ']');
    const std::string deep33 = std::string(33, '[') + std::string(33, ']');
    // Makes sure that no error is left from the rows above, since the next checks read Thrown and
    // not a returned value.
    EXPECT_EQ(Thrown(), "");
    Json("parse", {Str(deep32.c_str())});
    EXPECT_EQ(Thrown(), "") << "32 levels parse";
    Json("parse", {Str(deep33.c_str())});
    // Compares only the beginning of the message, so the test fixes the error type and its prefix
    // but not the wording that follows.
    EXPECT_EQ(Thrown().rfind("throws SyntaxError: JSON.parse - ", 0), 0u) << "33 levels fail";
}

TEST_F(TextLibraryTest, JsonTestSuiteAcceptedFilesParse) {
    const fs::path suite = fs::path(QD_TESTDATA_DIR) / "jsontestsuite/test_parsing";
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(suite)) {
        const std::string name = entry.path().filename().string();
        // In this suite the prefix y_ marks texts a parser must accept. The other files are passed
        // over, so nothing is said here about texts that should be refused.
        if (name.rfind("y_", 0) != 0) continue;
        // Opened in binary mode and copied byte by byte, so line ends and odd bytes reach the
        // parser as they are in the file.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A text holding a zero byte cannot be a string value: the runner's strings end there.
        if (text.find('\0') != std::string::npos) continue;
        // Counted after both filters, so the total is the number of files really parsed.
        ++files;
        Json("parse", {Str(text.c_str())});
        // Only acceptance is checked: the parsed value is dropped, and a wrong value without an
        // error would pass here.
        EXPECT_EQ(Thrown(), "") << name;
    }
    // Without this minimum an empty directory or a changed naming scheme would let the test pass
    // with nothing parsed.
    EXPECT_GT(files, 80u);
}

// What would overflow a fixed buffer or the stack in a plain port is built on the heap here.
TEST_F(TextLibraryTest, LargeTextsAndOddReplacerResults) {
    const std::string big(10 * 1024 * 1024, 'a');
    const RValue upper = Call(S(big.c_str()), "toUpperCase");
    ASSERT_EQ(upper.Kind(), VALUE_STRING);
    // The length and the last letter together show that the text was neither cut short nor left
    // unconverted at its end.
    EXPECT_EQ(std::strlen(RValue_GetText(&upper)), big.size());
    EXPECT_EQ(RValue_GetText(&upper)[big.size() - 1], 'A');
    const std::string padded = " " + std::string(1024 * 1024, 'b') + " ";
    const RValue trimmed = Call(S(padded.c_str()), "trim");
    // One space is removed from each side, so exactly two characters fewer must remain of the
    // padded text.
    EXPECT_EQ(std::strlen(RValue_GetText(&trimmed)), padded.size() - 2);

    // The template is far longer than the subject, and the "$&" at its very end must still be
    // expanded: the result is "a", the 40000 letters, the matched "b" and the remaining "c".
    const std::string templ(40000, 'x');
    const RValue replaced = Call(S("abc"), "replace", {Str("b"), Str((templ + "$&").c_str())});
    EXPECT_EQ(std::string(RValue_GetText(&replaced)), "a" + templ + "bc");

    // Concat turns each argument into text by its kind, and undefined becomes the word and not an
    // empty text.
    EXPECT_EQ(Text(Call(S("x"), "concat", {Num(2.5), Bool(true), Undef()})), "x2.5trueundefined");
    // After a text search the replacer's 2.5 is written in its shortest form, unlike the "2.50" of
    // the RegExp row in StringMethodsBesideNode. The two paths convert the result differently and
    // need to stay apart.
    EXPECT_EQ(Text(Call(S("abc"), "replace", {Str("b"), Fn(ReplacerHalf)})), "a2.5c");
}
