// Skeleton JSON texts, read against a fixed atlas holding the regions the seeds name; what is read is
// posed, animated and bounded as a game would.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "skeleton/skeleton_atlas.h"
#include "skeleton/skeleton_data.h"
#include "support/skeleton_exercise.h"

namespace {
const char kFuzzAtlas[] =
    "page.png\nsize: 64,32\n"
    "head\n  xy: 0, 0\n  size: 16, 8\n"
    "arm\n  rotate: true\n  xy: 16, 0\n  size: 8, 4\n  orig: 10, 6\n  offset: 1, 2\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string error;
    static const auto atlas = SkAtlas_Read(kFuzzAtlas, std::strlen(kFuzzAtlas), "", SkAtlasCallbacks{}, &error);
    auto skeleton = SkSkeletonData_ReadJson(reinterpret_cast<const char*>(data), size, atlas.get(), &error);
    if (skeleton) Skeleton_Exercise(*skeleton);
    return 0;
}
