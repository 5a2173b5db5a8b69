// Writes the runtime's Unicode character table (general category, simple upper and lower case mappings of
// every code point) as C++ arrays, from the Unicode Character Database files UnicodeData.txt and
// DerivedAge.txt: only code points assigned in version 8.0 or earlier are kept, and a case mapping to a
// character assigned later is dropped, so the table is the 8.0 one whatever newer database is installed.
//
// Layout: two stages. Stage one has 4352 entries (code point >> 8), each the start in stage two of the
// 256 record numbers of that block; identical blocks share one run. Record 0 is the unassigned record.
// The output depends only on the input files (records numbered in code point order), so two runs write
// the same bytes.
//
// Usage: generate_unicode_table UnicodeData.txt DerivedAge.txt out.inc
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {
constexpr uint32_t kCodePoints = 0x110000;
const char* const kCategories[] = {"Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps",
                                   "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co"};

struct Record {
    int category = 0;
    int32_t upper = -1;
    int32_t lower = -1;
    bool operator<(const Record& o) const {
        return std::tie(category, upper, lower) < std::tie(o.category, o.upper, o.lower);
    }
};

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) out.push_back(field);
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "generate_unicode_table: %s\n", what.c_str());
    std::exit(1);
}

// Versions up to 8.0 from DerivedAge.txt ("0000..001F ; 1.1 # ...").
std::vector<bool> ReadAges(const char* path) {
    std::ifstream in(path);
    if (!in) Fail(std::string("cannot read ") + path);
    std::vector<bool> old(kCodePoints, false);
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        const std::string body = Trim(line.substr(0, hash));
        if (body.empty()) continue;
        const auto parts = Split(body, ';');
        if (parts.size() < 2) continue;
        const std::string range = Trim(parts[0]);
        const double version = std::strtod(Trim(parts[1]).c_str(), nullptr);
        const size_t dots = range.find("..");
        const uint32_t first = static_cast<uint32_t>(std::strtoul(range.c_str(), nullptr, 16));
        const uint32_t last =
            dots == std::string::npos ? first : static_cast<uint32_t>(std::strtoul(range.c_str() + dots + 2, nullptr, 16));
        if (version > 8.05 || last >= kCodePoints) continue;
        for (uint32_t c = first; c <= last; ++c) old[c] = true;
    }
    return old;
}

int CategoryNumber(const std::string& name) {
    for (int i = 0; i < static_cast<int>(sizeof kCategories / sizeof kCategories[0]); ++i)
        if (name == kCategories[i]) return i;
    Fail("unknown general category " + name);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) Fail("usage: generate_unicode_table UnicodeData.txt DerivedAge.txt out.inc");
    const std::vector<bool> old = ReadAges(argv[2]);
    std::vector<Record> table(kCodePoints);
    std::ifstream in(argv[1]);
    if (!in) Fail(std::string("cannot read ") + argv[1]);
    std::string line;
    uint32_t rangeFirst = 0;
    bool inRange = false;
    while (std::getline(in, line)) {
        const auto f = Split(line, ';');
        if (f.size() < 14) continue;
        const uint32_t cp = static_cast<uint32_t>(std::strtoul(f[0].c_str(), nullptr, 16));
        if (cp >= kCodePoints) continue;
        Record r;
        r.category = CategoryNumber(f[2]);
        if (!f[12].empty()) r.upper = static_cast<int32_t>(std::strtoul(f[12].c_str(), nullptr, 16));
        if (!f[13].empty()) r.lower = static_cast<int32_t>(std::strtoul(f[13].c_str(), nullptr, 16));
        const std::string& name = f[1];
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ", First>") == 0) {
            rangeFirst = cp;
            inRange = true;
            continue;
        }
        const uint32_t first = inRange && name.size() > 7 && name.compare(name.size() - 7, 7, ", Last>") == 0 ? rangeFirst : cp;
        inRange = false;
        for (uint32_t c = first; c <= cp; ++c) table[c] = r;
    }
    for (uint32_t c = 0; c < kCodePoints; ++c) {
        Record& r = table[c];
        if (!old[c]) {
            r = Record{};
            continue;
        }
        if (r.upper >= 0 && (static_cast<uint32_t>(r.upper) >= kCodePoints || !old[static_cast<uint32_t>(r.upper)])) r.upper = -1;
        if (r.lower >= 0 && (static_cast<uint32_t>(r.lower) >= kCodePoints || !old[static_cast<uint32_t>(r.lower)])) r.lower = -1;
    }

    std::vector<Record> records{Record{}};
    std::map<Record, uint16_t> recordIndex{{Record{}, 0}};
    std::vector<uint16_t> stage1;
    std::vector<uint16_t> stage2;
    std::map<std::vector<uint16_t>, uint16_t> blocks;
    for (uint32_t block = 0; block < kCodePoints / 256; ++block) {
        std::vector<uint16_t> numbers(256);
        for (uint32_t low = 0; low < 256; ++low) {
            const Record& r = table[block * 256 + low];
            auto it = recordIndex.find(r);
            if (it == recordIndex.end()) {
                it = recordIndex.emplace(r, static_cast<uint16_t>(records.size())).first;
                records.push_back(r);
            }
            numbers[low] = it->second;
        }
        auto found = blocks.find(numbers);
        if (found == blocks.end()) {
            if (stage2.size() + 256 > 0xFFFF) Fail("stage two too large");
            found = blocks.emplace(numbers, static_cast<uint16_t>(stage2.size())).first;
            stage2.insert(stage2.end(), numbers.begin(), numbers.end());
        }
        stage1.push_back(found->second);
    }

    std::ostringstream out;
    out << "// Generated by tools/unicode_table/generate_unicode_table.cpp from the Unicode Character Database\n"
           "// (code points assigned in version 8.0 or earlier). Do not edit.\n";
    out << "static const uint16_t kUnicodeStage1[" << stage1.size() << "] = {";
    for (size_t i = 0; i < stage1.size(); ++i) out << (i % 16 ? "," : ",\n") << stage1[i];
    out << "};\nstatic const uint16_t kUnicodeStage2[" << stage2.size() << "] = {";
    for (size_t i = 0; i < stage2.size(); ++i) out << (i % 32 ? "," : ",\n") << stage2[i];
    out << "};\nstatic const UnicodeCharacterRecord kUnicodeRecords[" << records.size() << "] = {";
    for (size_t i = 0; i < records.size(); ++i)
        out << (i ? ",\n" : "\n") << "{" << records[i].category << "," << records[i].upper << "," << records[i].lower << "}";
    out << "};\n";
    std::string text = out.str();
    // The first separator of each array is a lone comma before the first line break.
    for (size_t p; (p = text.find("{,\n")) != std::string::npos;) text.replace(p, 3, "{\n");
    std::ofstream file(argv[3], std::ios::binary);
    file << text;
    if (!file) Fail(std::string("cannot write ") + argv[3]);
    return 0;
}
