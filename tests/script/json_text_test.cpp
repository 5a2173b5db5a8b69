// JSON.parse's two readers: the direct one must take the plain JSON games write, and whatever it takes it
// must make exactly as json-c's tokener path makes it; what it declines is left to json-c.
#include <fstream>
#include <string>
#include <vector>

#include "script/json_text.h"
#include "support/script_value_text.h"
#include "library_fixture.h"

namespace scriptlibrarytest {
namespace {
using testsupport::ScriptValueText;

class JsonTextTest : public ScriptLibraryFixture {
protected:
    // Both readers on one text: whether the direct one took it, and both values' texts.
    struct Both {
        bool direct = false;
        JSONTextStatus tokener = JSONTextStatus::Refused;
        std::string directText, tokenerText;
    };
    Both Read(const std::string& text) {
        Both b;
        RValue a, t;
        a.kind = t.kind = VALUE_UNDEFINED;
        b.direct = JSONText_ReadDirect(text.c_str(), &a);
        size_t end = 0;
        b.tokener = JSONText_ReadTokener(text.c_str(), &t, &end);
        b.directText = ScriptValueText(a);
        b.tokenerText = ScriptValueText(t);
        return b;
    }
    RValue Parse(const std::string& text) { return Call(Global("JSON"), "parse", {Str(text.c_str())}); }
    // Records over more member names than the reader keeps at hand, each in another order, with names
    // that are prefixes of others and a name repeated inside one record (its later value wins).
    static std::string ManyNames() {
        std::string s = "[";
        for (int r = 0; r < 40; ++r) {
            s += r ? ",{" : "{";
            for (int m = 0; m < 12; ++m) {
                const int n = (r * 7 + m * 13) % 150;
                s += (m ? ",\"" : "\"") + std::string(size_t(n % 3 + 1), 'n') + std::to_string(n) + "\":" + std::to_string(r * m);
            }
            s += ",\"n1\":\"a\",\"n1\":{\"n\":" + std::to_string(r) + "}}";
        }
        return s + "]";
    }
    static std::string Nest(int levels, const std::string& inner) {
        return std::string(size_t(levels), '[') + inner + std::string(size_t(levels), ']');
    }
};

TEST_F(JsonTextTest, DirectReaderTakesPlainJsonAndMakesWhatTheTokenerMakes) {
    const std::vector<std::string> texts = {
        // records, as save files and level data hold them
        R"([{"id":0,"name":"item12","score":35.5,"tags":["a","b"],"on":true},{"id":1,"name":"x","score":-0.25,"tags":[],"on":false}])",
        R"({"player":{"pos":{"x":12.5,"y":-3},"inventory":[{"kind":"sword","n":1},{"kind":"potion","n":3}]},"level":4})",
        " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } , \"c\" : [ ] } \n",
        // scalars at the top
        "null", "true", "false", "0", "\"\"", "\"x\"",
        // numbers: the whole ones json-c's way (clamped to 32 bits, no negative zero), the rest nearest
        "[0,-0,7,-7,2147483647,2147483648,-2147483648,-2147483649,123456789012345678,-123456789012345678]",
        "[0.0,-0.0,1.5,-2.5e-3,1E2,1e+2,1e-2,0.1,0.30000000000000004,1.7976931348623157e308,2.2250738585072014e-308]",
        "[9007199254740993.0,123456789.123456789,1e22,1e23,4.9406564584124654e-300]",
        // strings: every short escape, \u below and above 0x800, raw UTF-8, quotes and slashes
        R"(["\"\\\/\b\f\n\r\t","\u0041\u00e9\u20ac\uFFFF\u0001","héllo 😀","a\"b","\\u0041"])",
        // members: an empty name, escaped names, a repeated name, null members
        R"({"":1,"a\nb":2,"\u00e9":3,"k":1,"j":2,"k":3,"n":null})",
        R"({"a":null,"b":[null,null],"a":{"x":1}})",
        Nest(kJSONDirectDepth, "1"),
        Nest(kJSONDirectDepth - 2, "{\"a\":[]}"),  // the object and its array are two levels more
        ManyNames(),
    };
    for (const std::string& text : texts) {
        const Both b = Read(text);
        EXPECT_TRUE(b.direct) << text;
        EXPECT_EQ(b.tokener, JSONTextStatus::Read) << text;
        EXPECT_EQ(b.directText, b.tokenerText) << text;
        // and JSON.parse gives that value
        EXPECT_EQ(ScriptValueText(Parse(text)), b.tokenerText) << text;
        EXPECT_EQ(Thrown(), "") << text;
    }
}

// Every text of the JSON test suite (accepted, refused and either) and a table of json-c's own
// extensions and edge cases: the direct reader declines or agrees; it never makes another value.
TEST_F(JsonTextTest, WhatTheDirectReaderTakesTheTokenerMakesTheSame) {
    std::vector<std::string> texts = {
        "", " ", "[1,]", "{\"a\":1,}", "01", "[01]", "-", "-x", "1.", ".5", "1e", "1e+", "[1,x]", "1 x", "[1,2",
        "\"\\u0000\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\x41\"", "\"\\u12\"", "\"a\tb\"", "'a'", "[NaN]",
        "[Infinity]", "[-Infinity]", "1e400", "-1e400", "1e-400", "12345678901234567890", "-12345678901234567890",
        "[1]\v", "[1]\f", "/* c */ [1]", "[1] // c", "{a:1}", "[true1]", "[nul]", "truex", "[1]]", "{\"a\" 1}",
        Nest(kJSONDirectDepth + 1, "1"), Nest(32, "1"), Nest(33, "1"),
    };
    const fs::path suite = fs::path(QD_TESTDATA_DIR) / "jsontestsuite/test_parsing";
    for (const auto& entry : fs::directory_iterator(suite)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        texts.push_back(text.c_str());  // a string value ends at a zero byte
    }
    size_t taken = 0;
    for (const std::string& text : texts) {
        const Both b = Read(text);
        if (!b.direct) {
            EXPECT_EQ(b.directText, "undefined") << text;
            continue;
        }
        ++taken;
        EXPECT_EQ(b.tokener, JSONTextStatus::Read) << text;
        EXPECT_EQ(b.directText, b.tokenerText) << text;
    }
    // The suite's plain accepted files go the direct way (about 80 of them).
    EXPECT_GT(taken, 60u);
}

// A refusal deep inside nested arrays drops what was built (the sanitizers see every string released).
TEST_F(JsonTextTest, ARefusalPartWayThroughLeavesTheNextReadWhole) {
    RValue out;
    out.kind = VALUE_UNDEFINED;
    EXPECT_FALSE(JSONText_ReadDirect("[[1,2,[3,{\"a\":[4,5,\"\\u0000\"]}]]]", &out));
    EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(JSONText_ReadDirect("[[1,2,[3,{\"a\":[4,5,\"z\"]}]]]", &out));
    EXPECT_EQ(ScriptValueText(out), Read("[[1,2,[3,{\"a\":[4,5,\"z\"]}]]]").tokenerText);
}
}  // namespace
}  // namespace scriptlibrarytest
