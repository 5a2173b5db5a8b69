// Font files as font_add opens them (FreeType), with glyphs then laid out and cached for drawing.
#include "draw/font.h"
#include "fuzz/builtin_calls.h"
#include "fuzz/fuzz_support.h"
#include "runner/save_area.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    Fuzz_RegisterBuiltins();
    Fuzz_WriteTemp("font.ttf", data, size);
    LoadSave_SetFolders(Fuzz_TempFolder().c_str(), Fuzz_TempFolder().c_str());
    FUZZ_GUARDED({
        const int32_t font = Font_AddFreeType("font.ttf", 12, false, false, 32, 127);
        if (font >= 0) {
            std::vector<RValue> args = {Fuzz_Real(font)};
            RValue r = Fuzz_Call("font_get_fontname", args);
            RValue_ReleaseToUndefined(&r);
            Font_Delete(font);
        }
    });
    LoadSave_SetFolders("", "");
    return 0;
}
