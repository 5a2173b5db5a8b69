#include "core/memory_manager.h"
#include <gtest/gtest.h>
#include <cstring>

TEST(MemoryManager, ZeroSizeGivesNullAndReallocNeverShrinks) {
    EXPECT_EQ(MemoryManager_Alloc(0, __FILE__, __LINE__, false), nullptr);
    auto* p = static_cast<unsigned char*>(MemoryManager_Alloc(24, __FILE__, __LINE__, true));
    std::memset(p, 0xAB, 24);
    EXPECT_EQ(MemoryManager_Realloc(p, 20, __FILE__, __LINE__), p);
    auto* q = static_cast<unsigned char*>(MemoryManager_Realloc(p, 40, __FILE__, __LINE__));
    EXPECT_EQ(q[0], 0xAB);
    EXPECT_EQ(q[39], 0);
    MemoryManager_Free(q);
}
