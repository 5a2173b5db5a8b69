// The conversions and comparisons beside Node.js, which follows ECMAScript: number text of 1,000,000
// random doubles (String(x)), the text read back (Number(s)), and ==, === and < over a table of values of
// every primitive kind. Where the runtime differs on purpose the test says so: number text is exponential
// only when k > n + 20 (ES: k > 21), and a comparison with NaN gives undefined where ES gives false.
// Skipped, saying why, only when node is not installed (scripts/setup.sh installs Debian nodejs).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/js_compare.h"
#include "core/js_convert.h"
#include "core/to_number.h"
#include "support/process_output.h"

namespace {
namespace fs = std::filesystem;

bool NodeInstalled() { return !testsupport::Capture("command -v node 2>/dev/null").empty(); }

fs::path OracleFolder() {
    const fs::path dir = fs::temp_directory_path() / ("js_node_oracle_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The random doubles: raw bit patterns (every magnitude), decimals of a few digits, integers.
std::vector<double> RandomDoubles(size_t n) {
    std::mt19937_64 gen(20261216);
    std::vector<double> out;
    out.reserve(n);
    while (out.size() < n) {
        const uint64_t r = gen();
        double d;
        switch (out.size() % 4) {
        case 0: case 1: d = std::bit_cast<double>(r); break;
        case 2: d = static_cast<double>(static_cast<int64_t>(r >> 20) % 2000000) / std::pow(10.0, double(r % 12)); break;
        default: d = static_cast<double>(static_cast<int64_t>(r)) / std::pow(2.0, double(r % 80)); break;
        }
        if (std::isfinite(d)) out.push_back(d);
    }
    return out;
}

// The runtime's deliberate difference: ES writes k > 21 exponentially; the runtime only when k > n + 20.
bool ExponentRuleDifference(const std::string& ours, const std::string& node) {
    const size_t e = node.find("e+");
    return e != std::string::npos && ours.find('e') == std::string::npos && std::stoi(node.substr(e + 2)) >= 21;
}
}  // namespace

TEST(JSNodeOracle, NumberTextOfRandomDoublesAndBack) {
    if (!NodeInstalled()) GTEST_SKIP() << "node is not installed (scripts/setup.sh installs Debian nodejs)";
    const fs::path dir = OracleFolder();
    const std::vector<double> values = RandomDoubles(1000000);
    {
        std::ofstream bits(dir / "bits.txt");
        char line[24];
        for (double d : values) {
            std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(std::bit_cast<uint64_t>(d)));
            bits << line;
        }
        std::ofstream(dir / "text.js")
            << "const lines = require('fs').readFileSync(process.argv[2], 'utf8').split('\\n');\n"
               "const v = new DataView(new ArrayBuffer(8)); const out = [];\n"
               "for (const l of lines) { if (!l) continue; v.setBigUint64(0, BigInt('0x' + l));"
               " out.push(String(v.getFloat64(0))); }\n"
               "process.stdout.write(out.join('\\n') + '\\n');\n";
    }
    const std::vector<std::string> node =
        Lines(testsupport::Capture("node " + (dir / "text.js").string() + " " + (dir / "bits.txt").string()));
    fs::remove_all(dir);
    ASSERT_EQ(node.size(), values.size());
    size_t differences = 0, ruleDifferences = 0;
    char ours[kJSNumberTextSize];
    for (size_t i = 0; i < values.size(); ++i) {
        JS_NumberToText(values[i], ours);
        // Both texts read back to the value.
        if (std::bit_cast<uint64_t>(JS_StringToNumber(node[i].c_str())) != std::bit_cast<uint64_t>(values[i]) ||
            std::bit_cast<uint64_t>(JS_StringToNumber(ours)) != std::bit_cast<uint64_t>(values[i])) {
            if (++differences < 5) ADD_FAILURE() << "read back: " << ours << " / " << node[i];
            continue;
        }
        if (node[i] == ours) continue;
        if (ExponentRuleDifference(ours, node[i])) {
            ++ruleDifferences;
            continue;
        }
        if (++differences < 5) ADD_FAILURE() << "ours " << ours << ", node " << node[i];
    }
    EXPECT_EQ(differences, 0u);
    EXPECT_GT(ruleDifferences, 0u);  // the table does reach the k > 21 range
}

TEST(JSNodeOracle, EqualityAndRelationalTable) {
    if (!NodeInstalled()) GTEST_SKIP() << "node is not installed (scripts/setup.sh installs Debian nodejs)";
    // Each value as the runtime holds it and as JavaScript writes it.
    struct Value {
        RValue v;
        const char* js;
    };
    auto str = [](const char* t) {
        RValue v;
        RValue_InitString(&v, t);
        return v;
    };
    auto kind = [](uint32_t k, double d = 0) {
        RValue v(d);
        v.kind = k;
        return v;
    };
    RValue i32;
    i32.kind = VALUE_INT32;
    i32.v32 = 3;
    const std::vector<Value> table = {
        {RValue(0.0), "0"},       {RValue(-0.0), "-0"},        {RValue(1.0), "1"},          {RValue(3.0), "3"},
        {i32, "3"},               {RValue(16.0), "16"},        {RValue(JS_NaN()), "NaN"},   {RValue(HUGE_VAL), "Infinity"},
        {RValue(-HUGE_VAL), "-Infinity"}, {str("1"), "'1'"},   {str(""), "''"},             {str(" "), "' '"},
        {str("0x10"), "'0x10'"},  {str("a"), "'a'"},           {str("ab"), "'ab'"},         {str("b"), "'b'"},
        {str("Infinity"), "'Infinity'"}, {str("3"), "'3'"},    {kind(VALUE_BOOL, 1), "true"}, {kind(VALUE_BOOL, 0), "false"},
        {kind(VALUE_NULL), "null"}, {kind(VALUE_UNDEFINED), "undefined"},
    };
    const fs::path dir = OracleFolder();
    {
        std::ofstream js(dir / "compare.js");
        js << "const t = [";
        for (const Value& v : table) js << v.js << ",";
        js << "];\nconst out = [];\n"
              "for (const a of t) for (const b of t) out.push([a == b, a === b, a < b].map(Number).join(' '));\n"
              "process.stdout.write(out.join('\\n') + '\\n');\n";
    }
    const std::vector<std::string> node = Lines(testsupport::Capture("node " + (dir / "compare.js").string()));
    fs::remove_all(dir);
    ASSERT_EQ(node.size(), table.size() * table.size());
    size_t row = 0;
    for (const Value& a : table) {
        for (const Value& b : table) {
            RValue eq, less;
            ASSERT_EQ(JS_AbstractEquality(&eq, &a.v, &b.v), JS_DONE);
            ASSERT_EQ(JS_AbstractRelational(&less, &a.v, &b.v, true), JS_DONE);
            // undefined (a NaN took part) is what ES reads as false.
            const int lessBit = less.Kind() == VALUE_REAL && less.val != 0 ? 1 : 0;
            const std::string ours = std::to_string(eq.val != 0 ? 1 : 0) + " " +
                                     std::to_string(JS_StrictEquality(&a.v, &b.v) ? 1 : 0) + " " + std::to_string(lessBit);
            std::string expected = node[row];
            // Bool counts as a numeric kind for ===: true === 1 as true == 1.
            const auto numeric = [](const RValue& v) { return v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32; };
            if ((a.v.Kind() == VALUE_BOOL && numeric(b.v)) || (b.v.Kind() == VALUE_BOOL && numeric(a.v)))
                expected[2] = expected[0];
            EXPECT_EQ(ours, expected) << a.js << " vs " << b.js << " (==, ===, <)";
            ++row;
        }
    }
}
