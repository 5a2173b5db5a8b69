// Damaged asset files: truncated and bit-flipped copies of a writer-made file must fail to load or
// load, never read or write outside the file (run under the sanitizers).
#include <gtest/gtest.h>

#include "support/asset_test_support.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_format.h"
#include "runner/language.h"
#include "runner/options.h"

using namespace asset_test;

namespace {

// Fills one asset file with options, languages, variables, code, scripts and a texture page, so
// that damage at some offset lands in varied data. A version of 15 or more selects the new options
// layout: 14 gives the old one, 17 the new one.
std::vector<uint8_t> RichFile(int bytecodeVersion) {
    packer::AssetWriter w;
    w.header.bytecodeVersion = uint8_t(bytecodeVersion);
    w.header.roomOrder = {0, 1};
    w.writeOptions = true;
    w.options.newLayout = bytecodeVersion >= 15;
    w.options.constants = {{"@@SleepMargin", "3"}, {"C1", "1"}};
    w.writeLanguages = true;
    w.languageEntries = {"a", "b"};
    w.languages = {{"en", "GB", {"A", "B"}}};
    const std::vector<uint8_t> push = {0xFF, 0xFF, 0x05, 0xC0, 0, 0, 0, 0xA0};
    const std::vector<uint8_t> call = {0, 0, 0x02, 0xD9, 0, 0, 0, 0};
    std::vector<uint8_t> code = push;
    code.insert(code.end(), call.begin(), call.end());
    code.insert(code.end(), push.begin(), push.end());
    w.variInstances = 3;
    int32_t slot = 0;
    for (const char* v : {"x", "y", "z"}) w.AddVariable({v, -1, slot++});
    // The code is three 8-byte instructions: push at 0, call at 8, push at 16. The reference
    // offsets must name the starts of those instructions, hence 0 and 16 for "x" and 8 for the
    // function.
    int c0 = w.AddCode({.name = "A", .bytecode = code, .varRefs = {{0, "x"}, {16, "x"}},
                        .funcRefs = {{8, "show_debug_message"}}, .localNames = {{0, "tmp"}}});
    w.AddCode({.name = "B", .bytecode = code, .varRefs = {{0, "y"}}, .funcRefs = {{8, "show_debug_message"}}});
    w.AddScript("scr", c0);
    w.AddScript("", -1);
    w.AddGlobalInit(c0);
    w.AddTexturePage({1, 2, {0x89, 'P', 'N', 'G'}});
    w.AddTexturePageItem({.sourceW = 4, .page = 0});
    w.StringIndex("text");
    return w.Build();
}

class AssetFuzzTest : public ::testing::TestWithParam<int> {
protected:
    // The console pointers are global, so they are saved here and put back in TearDown before
    // sink_ goes away.
    void SetUp() override {
        LoaderRegistries::Install();
        saved_[0] = DebugConsole();
        saved_[1] = QuietConsole();
        saved_[2] = MainConsole();
        Console_SetMain(&sink_);
        Console_SetQuiet(&sink_);
        Console_SetDebug(&sink_);
    }
    void TearDown() override {
        Console_SetDebug(saved_[0]);
        Console_SetQuiet(saved_[1]);
        Console_SetMain(saved_[2]);
        UnloadGameData();
        LoaderRegistries::Release();
    }
    // Clears the registries before the load and unloads after it whatever the result, so one
    // damaged file leaves nothing for the next.
    bool Load(const std::vector<uint8_t>& f) {
        sink_.text.clear();
        LoaderRegistries::Clear();
        const bool ok = LoadBoth(f);
        UnloadGameData();
        return ok;
    }
    CaptureConsole sink_;
    tagIConsole* saved_[3];
};

TEST_P(AssetFuzzTest, IntactFileLoads) { EXPECT_TRUE(Load(RichFile(GetParam()))); }

TEST_P(AssetFuzzTest, EveryTruncationFails) {
    const std::vector<uint8_t> file = RichFile(GetParam());
    // Stops one byte short of the full size, because the complete file is valid and would load.
    for (size_t n = 0; n < file.size(); ++n) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + n);
        EXPECT_FALSE(Load(cut)) << n;
        // With the length word mended the loader must find the cut chunk itself.
        if (n >= 8) {
            // The word at offset 4 holds the length without the 8-byte header: a cut at 100 bytes
            // stores 92. It needs n >= 8 so that the word lies inside the copy.
            asset::StoreU32(cut.data() + 4, uint32_t(n - 8));
            Load(cut);
        }
    }
}

TEST_P(AssetFuzzTest, BitFlipsNeverCrash) {
    const std::vector<uint8_t> file = RichFile(GetParam());
    // The fixed seed repeats the same damage on each run.
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    int failures = 0;
    for (size_t pos = 0; pos < file.size(); ++pos) {
        for (int k = 0; k < 3; ++k) {
            std::vector<uint8_t> f = file;
            f[pos] ^= uint8_t(1u << (next() % 8));
            if (k == 2) f[next() % f.size()] ^= uint8_t(next());  // and a second damage elsewhere
            failures += Load(f) ? 0 : 1;
        }
    }
    // A flip in unchecked data may still load, so just one failure is demanded.
    EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, AssetFuzzTest, ::testing::Values(14, 17));

}  // namespace
