// JSON text (json_decode, secure map bodies): decoded into maps and lists, encoded again, freed.
#include <string>

#include "fuzz/fuzz_support.h"
#include "lib/ds_builtins.h"
#include "lib/json_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int32_t map = JSON_DecodeText(text.c_str());
    if (map >= 0) {
        std::string again;
        JSON_EncodeMap(map, &again);
        JSON_DecodeToMap(again.c_str(), -1);
    }
    DS_FreeAll();
    return 0;
}
