// The pending achievement file of the platform family: its records read, written back and read again
// (the second reading must give the same records), and the whole load path through the save area.
#include <cstdlib>
#include <cstring>
#include <string>

#include "families/platform_register.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<AchievementEntry> entries = AchievementCache_Parse(data, size);
    const std::vector<uint8_t> written = AchievementCache_Serialise(entries);
    const std::vector<AchievementEntry> again = AchievementCache_Parse(written.data(), written.size());
    if (again.size() != entries.size()) abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (again[i].type != entries[i].type || again[i].name != entries[i].name ||
            std::memcmp(again[i].value, entries[i].value, 4) != 0)
            abort();
    return 0;
}
