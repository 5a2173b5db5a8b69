// Counts of the game file's chunks against what the chunk can hold: each chunk reader the program's
// start-up installs gets a small body whose count is huge, or whose many entries all point at one
// record (so that nothing is out of bounds, yet every entry would copy that record's lists). Each must
// be refused as a damaged chunk, and the refusal must not allocate more than a small chunk's worth.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/game_load.h"
#include "app/app.h"
#include "audio/legacy/sound_table.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "world/path.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*)) __attribute__((weak));

namespace {
using asset::MakeTag;

// Bytes allocated while `counting` is set (the sanitizer's allocation hook; without one, nothing is
// counted and the allocation bound is not checked).
bool g_Counting = false;
uint64_t g_Allocated = 0;
void OnMalloc(const volatile void*, size_t size) {
    if (g_Counting) g_Allocated += size;
}
void OnFree(const volatile void*) {}
bool AllocationsCounted() {
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}

// A chunk body built word by word; At(i) is the file offset of word i once the body sits after the
// container and chunk headers.
struct Body {
    std::vector<uint32_t> words;
    static uint32_t At(size_t word) { return uint32_t(asset::kFormHeaderSize + asset::kChunkHeaderSize + 4 * word); }
    size_t Add(uint32_t w) {
        words.push_back(w);
        return words.size() - 1;
    }
    void Repeat(uint32_t w, size_t n) { words.insert(words.end(), n, w); }
};

struct Row {
    const char* name;
    const char* tag;
    std::function<Body()> make;
};

// count, then `entries` offsets all naming the record that `record` appends at their end.
Body Shared(uint32_t entries, const std::function<void(Body&)>& record) {
    Body b;
    b.Add(entries);
    const uint32_t recordAt = Body::At(1 + entries);
    b.Repeat(recordAt, entries);
    record(b);
    return b;
}

Body HugeCount(uint32_t count) {
    Body b;
    b.Add(count);
    b.Repeat(0, 8);
    return b;
}

constexpr uint32_t kEntries = 2000;  // entries that all name one record
constexpr uint32_t kList = 400;      // entries of that record's list

// A list of kList entries naming one `size`-word zero record (placed after the list).
void ListOfOne(Body& b, size_t size) {
    const size_t countWord = b.Add(kList);
    const uint32_t itemAt = Body::At(countWord + 1 + kList);
    b.Repeat(itemAt, kList);
    b.Repeat(0, size);
}

const Row kRows[] = {
    {"sprites counted past the chunk", "SPRT", [] { return HugeCount(0xFFFFFFFFu); }},
    {"backgrounds counted past the chunk", "BGND", [] { return HugeCount(0x7FFFFFFFu); }},
    {"fonts counted past the chunk", "FONT", [] { return HugeCount(0x40000000u); }},
    {"paths counted past the chunk", "PATH", [] { return HugeCount(0xFFFFFFFFu); }},
    {"objects counted past the chunk", "OBJT", [] { return HugeCount(99999u); }},
    {"rooms counted past the chunk", "ROOM", [] { return HugeCount(0x3FFFFFFFu); }},
    {"time lines counted past the chunk", "TMLN", [] { return HugeCount(0xFFFFFFFFu); }},
    {"sounds counted past the chunk", "SOND", [] { return HugeCount(0x7FFFFFFFu); }},
    {"page items counted past the chunk", "TPAG", [] { return HugeCount(0xFFFFFFFFu); }},
    {"texture pages counted past the chunk", "TXTR", [] { return HugeCount(0x40000000u); }},
    {"global scripts counted past the chunk", "GLOB", [] { return HugeCount(0xFFFFFFFFu); }},
    {"functions counted past the chunk", "FUNC", [] { return HugeCount(0x7FFFFFFFu); }},
    {"languages and entries past the chunk", "LANG",
     [] {
         Body b;
         b.Add(1);
         b.Add(0x7FFFFFFFu);
         b.Add(0x7FFFFFFFu);
         b.Repeat(0, 8);
         return b;
     }},
    {"one path's points behind every entry", "PATH",
     [] {
         return Shared(kEntries, [](Body& b) {
             b.Add(0), b.Add(0), b.Add(0), b.Add(4), b.Add(kList);
             b.Repeat(0, 3 * kList);
         });
     }},
    {"one time line's moments behind every entry", "TMLN",
     [] {
         return Shared(kEntries, [](Body& b) {
             b.Add(0);
             b.Add(kList);
             const uint32_t eventAt = Body::At(b.words.size() + 2 * kList);
             for (uint32_t i = 0; i < kList; ++i) b.Add(i), b.Add(eventAt);
             b.Add(0);  // the shared event: no action
         });
     }},
    {"one room's instances behind every entry", "ROOM",
     [] {
         return Shared(kEntries, [](Body& b) {
             const size_t record = b.words.size();
             b.Repeat(0, 14);
             b.words[record + 8] = 0xFFFFFFFFu;                   // no creation code
             b.words[record + 12] = Body::At(b.words.size());  // the instance list
             const size_t countWord = b.Add(kList);
             const uint32_t itemAt = Body::At(countWord + 1 + kList);
             b.Repeat(itemAt, kList);
             b.Repeat(0, 4), b.Add(0xFFFFFFFFu), b.Repeat(0, 4), b.Add(0xFFFFFFFFu);
         });
     }},
    {"one object's events behind every entry", "OBJT",
     [] {
         return Shared(kEntries, [](Body& b) {
             b.Repeat(0, 8);
             b.Add(1);  // one event type
             b.Add(Body::At(b.words.size() + 1));
             ListOfOne(b, 2);  // kList events of subtype 0 without action
         });
     }},
    {"one font's glyph table behind every entry", "FONT",
     [] {
         return Shared(kEntries, [](Body& b) {
             const size_t record = b.words.size();
             b.Repeat(0, 11);
             b.words[record + 10] = kList;  // glyph count
             const uint32_t glyphAt = Body::At(record + 11 + kList);
             b.Repeat(glyphAt, kList);
             b.Repeat(0, 4);  // the shared glyph, no kerning
         });
     }},
    {"one sound record behind every entry", "SOND", [] { return Shared(50000, [](Body& b) { b.Repeat(0, 9); }); }},
};

class HostileCounts : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { App_Install(); }
    // A reader that stops part-way keeps what it read until the next load or the end of the run.
    static void TearDownTestSuite() {
        Path_FreeAll();
        Sound_FreeAll();
    }
};

TEST_P(HostileCounts, RefusedWithoutALargeAllocation) {
    const Row& row = GetParam();
    const Body body = row.make();
    std::vector<uint8_t> file(asset::kFormHeaderSize + asset::kChunkHeaderSize + 4 * body.words.size());
    const uint32_t length = uint32_t(4 * body.words.size());
    asset::StoreU32(file.data(), asset::kTagFORM);
    asset::StoreU32(file.data() + 4, uint32_t(file.size() - asset::kFormHeaderSize));
    asset::StoreU32(file.data() + asset::kFormHeaderSize, MakeTag(row.tag));
    asset::StoreU32(file.data() + asset::kFormHeaderSize + 4, length);
    for (size_t i = 0; i < body.words.size(); ++i) asset::StoreU32(file.data() + Body::At(i), body.words[i]);
    const ChunkReader reader = Engine_ChunkReader(MakeTag(row.tag));
    ASSERT_NE(reader, nullptr) << row.tag << " has no reader in the game load's table";
    const uint32_t bodyOffset = asset::kFormHeaderSize + asset::kChunkHeaderSize;
    const ChunkContext c{file.data(), uint32_t(file.size()), file.data() + bodyOffset, length, bodyOffset,
                         MakeTag(row.tag)};
    const bool counted = AllocationsCounted();
    g_Allocated = 0;
    g_Counting = true;
    const bool accepted = reader(c);
    g_Counting = false;
    EXPECT_FALSE(accepted) << row.name;
    // A chunk of this size is worth a few hundred kilobytes of tables at most.
    if (counted) {
        EXPECT_LT(g_Allocated, uint64_t(8) * file.size() + (1u << 20)) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, HostileCounts, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return "row" + std::to_string(info.index); });
}  // namespace
