// Skeleton atlas texts: pages with counted texture calls, regions made into attachments.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "skeleton/skeleton_atlas.h"
#include "skeleton/skeleton_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int pages = 0;
    SkAtlasCallbacks cb;
    cb.context = &pages;
    cb.createTexture = [](void* ctx, SkAtlasPage& page, const char*) {
        ++*static_cast<int*>(ctx);
        page.texture = 1;
    };
    cb.disposeTexture = [](void* ctx, SkAtlasPage&) { --*static_cast<int*>(ctx); };
    std::string error;
    {
        auto atlas = SkAtlas_Read(reinterpret_cast<const char*>(data), size, "folder", cb, &error);
        if (atlas)
            for (const auto& r : atlas->Regions()) SkAttachment_NewRegion(r->name, r.get());
    }
    if (pages != 0) __builtin_trap();  // every page made was disposed
    return 0;
}
