// The high-score table: the insertion rule, clearing with the default name, and hiscore.dat read and
// written in its byte layout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "families/highscore.h"
#include "families/interaction.h"

namespace {
class HighScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Interaction_ResetState();
        HighScore_Clear();
        path_ = ::testing::TempDir() + "hiscore_" + std::to_string(getpid()) + ".dat";
    }
    void TearDown() override { std::remove(path_.c_str()); }
    void WriteFile(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    static std::string U32(uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
        return s;
    }
    std::string path_;
};

TEST_F(HighScoreTest, InsertionOrderAndTies) {
    for (int32_t s : {5, 9, 7}) HighScore_Add("p", s);
    EXPECT_EQ(HighScore_GetScore(1), 9);
    EXPECT_EQ(HighScore_GetScore(2), 7);
    EXPECT_EQ(HighScore_GetScore(3), 5);
    EXPECT_STREQ(HighScore_GetName(4), "<nobody>");
    EXPECT_EQ(HighScore_GetScore(10), 0);
    HighScore_Add("tie", 7);  // an equal score stays ahead of the new one
    EXPECT_STREQ(HighScore_GetName(3), "tie");
    EXPECT_EQ(HighScore_GetName(0), nullptr);
    EXPECT_EQ(HighScore_GetName(11), nullptr);
    EXPECT_EQ(HighScore_GetScore(11), 0);
    // A zero does not enter a table of zeros; a full table drops only its last place.
    HighScore_Clear();
    HighScore_Add("zero", 0);
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");
    for (int i = 1; i <= 10; ++i) HighScore_Add(("n" + std::to_string(i)).c_str(), 100 - i);
    HighScore_Add("late", 95);
    EXPECT_STREQ(HighScore_GetName(6), "late");
    EXPECT_STREQ(HighScore_GetName(10), "n9");
}

TEST_F(HighScoreTest, FileLayoutRoundTripAndDamagedFiles) {
    // Ten default names: 8 + 10 x (4 + 8 + 4) bytes.
    EXPECT_EQ(HighScore_Serialise().size(), 168u);
    HighScore_Add("Alice", 42);  // 5 bytes and 3 of padding
    const std::string bytes = HighScore_Serialise();
    EXPECT_EQ(bytes.substr(0, 4), "HISC");
    EXPECT_EQ(bytes.substr(4, 4), U32(uint32_t(bytes.size())));
    EXPECT_EQ(bytes.substr(8, 4 + 5 + 3 + 4), U32(5) + "Alice" + std::string(3, char(0xF0)) + U32(42));
    EXPECT_TRUE(HighScore_Changed());
    HighScore_Save(path_.c_str());
    EXPECT_FALSE(HighScore_Changed());
    HighScore_Clear();
    HighScore_Load(path_.c_str());
    EXPECT_STREQ(HighScore_GetName(1), "Alice");
    EXPECT_EQ(HighScore_GetScore(1), 42);

    // A stored size beyond the file leaves the table as it was.
    std::string longer = bytes;
    longer.replace(4, 4, U32(uint32_t(bytes.size() + 1)));
    WriteFile(longer);
    HighScore_Clear();
    HighScore_Load(path_.c_str());
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");
    // A name over 256 bytes stops the load at that entry; an empty name reads as no name.
    std::string stop = "HISC" + U32(0) + U32(0) + U32(7) + U32(300);
    stop.replace(4, 4, U32(uint32_t(stop.size())));
    WriteFile(stop);
    HighScore_Clear();
    HighScore_Load(path_.c_str());
    EXPECT_EQ(HighScore_GetName(1), nullptr);
    EXPECT_EQ(HighScore_GetScore(1), 7);
    EXPECT_STREQ(HighScore_GetName(2), "<nobody>");
    // A foreign or missing file changes nothing.
    WriteFile("NOPE0000");
    HighScore_Load(path_.c_str());
    EXPECT_EQ(HighScore_GetScore(1), 7);
    std::remove(path_.c_str());
    HighScore_Load(path_.c_str());
    EXPECT_EQ(HighScore_GetScore(1), 7);
}
}  // namespace
