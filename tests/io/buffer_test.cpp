// The buffer table's ids (lowest free first, every bad id refused in one place) and a buffer's writes at
// its position that grow it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "io/buffer.h"

namespace {
class BufferTable : public ::testing::Test {
protected:
    void TearDown() override { Buffer_DeleteAll(); }
};

TEST_F(BufferTable, IdsAreSlotsAndAFreedIdComesBackFirst) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 70; ++i) ids.push_back(Buffer_Create(8));  // past the first two growths
    for (int i = 0; i < 70; ++i) ASSERT_EQ(ids[size_t(i)], i);
    EXPECT_TRUE(Buffer_Delete(40));
    EXPECT_TRUE(Buffer_Delete(3));
    EXPECT_EQ(Buffer_Create(8), 3);
    EXPECT_EQ(Buffer_Create(8), 40);
    EXPECT_EQ(Buffer_Create(8), 70);
}

TEST_F(BufferTable, BadIdsNameNoBuffer) {
    const int32_t id = Buffer_Create(4);
    ASSERT_NE(Buffer_Get(id), nullptr);
    for (int32_t bad : {-1, id + 1, 31, 32, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(Buffer_Get(bad), nullptr) << bad;
        EXPECT_FALSE(Buffer_Delete(bad)) << bad;
    }
    EXPECT_TRUE(Buffer_Delete(id));
    EXPECT_EQ(Buffer_Get(id), nullptr);
    EXPECT_FALSE(Buffer_Delete(id));  // twice: nothing
}

TEST_F(BufferTable, WritesGoAtThePositionAndGrowTheBuffer) {
    GrowBuffer* b = Buffer_Get(Buffer_Create(2));
    ASSERT_NE(b, nullptr);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    b->Write(data.data(), data.size());
    EXPECT_EQ(b->Used(), 1000u);
    EXPECT_EQ(b->Position(), 1000u);
    EXPECT_GE(b->Capacity(), 1000u);
    EXPECT_EQ(b->ReadLength(), 0u);

    // Over the middle: the used size stays; reads start at the position.
    b->Seek(10);
    const uint8_t over[3] = {1, 2, 3};
    b->Write(over, 3);
    EXPECT_EQ(b->Used(), 1000u);
    b->Seek(9);
    ASSERT_EQ(b->ReadLength(), 991u);
    EXPECT_EQ(b->ReadPointer()[0], data[9]);
    EXPECT_EQ(std::memcmp(b->ReadPointer() + 1, over, 3), 0);
    b->Seek(5000);  // past the end: held at the used end
    EXPECT_EQ(b->Position(), 1000u);

    const uint8_t file[4] = {9, 8, 7, 6};
    b->Assign(file, 4);
    EXPECT_EQ(b->Position(), 0u);
    EXPECT_EQ(b->ReadLength(), 4u);
}
}  // namespace
