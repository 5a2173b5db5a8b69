// The heap's large-page reserve: which system settings hand large pages out on request, and that the
// heap's next growth is what gets them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/os_heap.h"

TEST(OsHeap, LargePagesAreOnRequestOnlyInTheModesThatGiveThem) {
    const struct {
        const char* setting;
        bool given;
    } cases[] = {
        {"always [madvise] never\n", true},
        {"[always] madvise never\n", true},
        {"always madvise [never]\n", false},
        {"always madvise never\n", false},  // no mode chosen: not a setting the system writes
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OS_LargePagesOnRequest(c.setting), c.given) << (c.setting ? c.setting : "(null)");
}

// The flags of the mapping that holds `address`, from /proc/self/smaps ("" when none holds it).
static std::string FlagsOfMappingAt(uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
            inside = address >= from && address < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return "";
}

TEST(OsHeap, TheHeapsNextGrowthIsBackedByLargePages) {
    constexpr size_t kReserve = 16u * 1024 * 1024;
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::stringstream setting;
    setting << thp.rdbuf();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const bool glibcHeap = false;  // the sanitizer's allocator maps its own memory
#else
    const bool glibcHeap = true;
#endif
    const bool done = OS_BackHeapWithLargePages(kReserve);
    if (!glibcHeap || !OS_LargePagesOnRequest(setting.str().c_str())) {
        EXPECT_FALSE(done && !glibcHeap);
        GTEST_SKIP() << "no large pages on request here, or the heap is a sanitizer's";
    }
    ASSERT_TRUE(done);
    // A block the heap's free space cannot hold comes from the reserved growth, advised for large pages.
    void* volatile block = std::malloc(4u * 1024 * 1024);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 4u * 1024 * 1024);
    const std::string flags = FlagsOfMappingAt(reinterpret_cast<uintptr_t>(block) + 2u * 1024 * 1024);
    std::free(block);
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

// The free growth at the heap's top turns to small pages and back: a block taken from it lies in a
// mapping advised against large pages, then, after the switch back, in one advised for them. The blocks
// are larger than any freed one before them and held to the end, so that each comes from the growth.
TEST(OsHeap, TheFreeGrowthTurnsToSmallPagesAndBack) {
    constexpr size_t kReserve = 32u * 1024 * 1024, kBlock = 6u * 1024 * 1024;
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::stringstream setting;
    setting << thp.rdbuf();
    if (!OS_BackHeapWithLargePages(kReserve)) {
        EXPECT_FALSE(OS_SetHeapGrowthLargePages(false) && !OS_LargePagesOnRequest(setting.str().c_str()));
        GTEST_SKIP() << "no large pages on request here, or the heap is a sanitizer's";
    }
    const struct {
        bool large;
        const char* flag;
    } steps[] = {{false, " nh"}, {true, " hg"}, {false, " nh"}};
    void* blocks[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(OS_SetHeapGrowthLargePages(steps[i].large));
        blocks[i] = std::malloc(kBlock);
        ASSERT_NE(blocks[i], nullptr);
        std::memset(blocks[i], 1, kBlock);
        const std::string flags = FlagsOfMappingAt(reinterpret_cast<uintptr_t>(blocks[i]) + kBlock / 2);
        EXPECT_NE(flags.find(steps[i].flag), std::string::npos) << "step " << i << ": " << flags;
    }
    for (void* b : blocks) std::free(b);
}
