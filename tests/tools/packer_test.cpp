// The packer's text description, written and read back by the loader; the packer program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/asset_test_support.h"
#include "packer/lib/asset_text.h"
#include "runner/asset_format.h"
#include "runner/language.h"
#include "runner/options.h"

using namespace asset_test;

namespace {

const std::string kFixture = std::string(QD_SOURCE_DIR) + "/tests/fixtures/min_game.txt";

std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class PackerTest : public ::testing::Test {
protected:
    void SetUp() override { FakeRegistry::Install(); }
    void TearDown() override { UnloadGameData(); }
};

TEST_F(PackerTest, DescriptionRoundTripsThroughTheLoader) {
    packer::AssetWriter w;
    std::string error;
    ASSERT_TRUE(packer::ParseAssetDescription(ReadText(kFixture), QD_SOURCE_DIR "/tests/fixtures", &w, &error))
        << error;
    ASSERT_TRUE(LoadBoth(w.Build(&error))) << error;
    EXPECT_STREQ(g_GeneralHeader.gameName, "Min Game");
    EXPECT_EQ(g_GeneralHeader.gameId, 77u);
    EXPECT_EQ(g_GeneralHeader.infoFlags, 0x20u);
    EXPECT_FLOAT_EQ(g_GeneralHeader.gameSpeed, 30.0f);
    EXPECT_EQ(g_SleepMargin, 2);
    ASSERT_EQ(g_GameOptions.constantCount, 1);
    EXPECT_STREQ(g_GameOptions.constantValues[0], "A \"quoted\" title");
    EXPECT_STREQ(Language_Text(0, 0), "Hello there");
    EXPECT_STREQ(Strings_Get(0), "first string");
    uint32_t len;
    const uint8_t* code = Code_GetBytecode(0, &len);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(len, 16u);
    EXPECT_EQ(asset::LoadU32(code + 4), 0xA0000000u | uint32_t(FakeRegistry::Get().vars.at("x")));
    EXPECT_EQ(asset::LoadU32(code + 12), 0u);  // show_debug_message is function 0
    EXPECT_EQ(AssetFile_Tables().globCount, 1u);
}

TEST_F(PackerTest, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[GEN8]\nbogus = 1\n", "line 2: unknown GEN8 key bogus"},
        {"game_id = 1\n", "line 1: value before the first section"},
        {"[GEN8]\ngame_id = abc\n", "line 2: game_id: 'abc' is not a number"},
        {"[SCPT]\nscript = s nocode\n", "line 2: no code entry named nocode"},
        {"[OPTN]\nconstant = \"open\n", "line 2: unclosed quote"},
        {"[WHAT]\n", "line 1: unknown section [WHAT]"},
        {"[CODE a]\nhex = 0\n", "line 2: hex bytes come in pairs: 0"},
        {"[CODE a]\nfile = no/such.bin\n", "line 2: cannot read ./no/such.bin"},
    };
    for (const Case& c : cases) {
        packer::AssetWriter w;
        std::string error;
        EXPECT_FALSE(packer::ParseAssetDescription(c.text, ".", &w, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    packer::AssetWriter w;
    std::string error;
    ASSERT_TRUE(packer::ParseAssetDescription("[CODE a]\nhex = 00000000\nvar_ref = 0 x\n", ".", &w, &error));
    EXPECT_TRUE(w.Build(&error).empty());
    EXPECT_EQ(error, "reference to x lies outside the bytecode of a");
}

TEST_F(PackerTest, RawChunksAndOrder) {
    packer::AssetWriter w;
    std::string error;
    ASSERT_TRUE(packer::ParseAssetDescription(
        "[CHUNK SPRT]\nu32 = 1 2\nstring = name\nhex = aabb\n[ORDER]\nchunks = SPRT GEN8\n", ".", &w, &error))
        << error;
    const std::vector<uint8_t> f = w.Build();
    ASSERT_GE(f.size(), 32u);
    EXPECT_EQ(asset::LoadU32(&f[8]), asset::kTagSPRT);
    EXPECT_EQ(asset::LoadU32(&f[12]), 14u);
    const uint32_t nameAt = asset::LoadU32(&f[24]);
    EXPECT_STREQ(reinterpret_cast<const char*>(&f[nameAt]), "name");
    EXPECT_EQ(asset::LoadU32(&f[nameAt - 4]), 4u);
    EXPECT_EQ(asset::LoadU32(&f[16 + 14]), asset::kTagGEN8);
}

TEST_F(PackerTest, ProgramWritesTheFile) {
    const std::string out = ::testing::TempDir() + "packer_test.win";
    const std::string cmd = std::string(QD_BINARY_DIR) + "/tools/packer " + kFixture + " " + out;
    ASSERT_EQ(system(cmd.c_str()), 0);
    ASSERT_TRUE(GameData_LoadFile(out.c_str()));
    EXPECT_TRUE(ScanHeaderChunks(GameData_Data(), GameData_Size()));
    EXPECT_TRUE(LoadGameData());
    EXPECT_STREQ(g_GeneralHeader.gameName, "Min Game");
    const std::string bad = std::string(QD_BINARY_DIR) + "/tools/packer /no/such.txt " + out + " 2>/dev/null";
    EXPECT_NE(system(bad.c_str()), 0);
}

}  // namespace
