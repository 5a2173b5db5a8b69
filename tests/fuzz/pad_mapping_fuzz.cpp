// Pad mapping texts (the mapping database's lines, gamepad_add_hardware_mapping_from_string): parsed,
// listed back and parsed again.
#include <string>

#include "fuzz/fuzz_support.h"
#include "input/gamepad_mapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Mapping_ParseText(text.c_str(), text.size());
    Mapping_ParseString(text.c_str());
    const std::string listed = Mapping_List();
    Mapping_FreeAll();
    Mapping_ParseText(listed.c_str(), listed.size());
    Mapping_FreeAll();
    return 0;
}
