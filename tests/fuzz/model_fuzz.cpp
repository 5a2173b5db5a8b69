// Model text (the files and buffers d3d_model_load reads): parsed, written back in both layouts and parsed
// again to the same commands, then replayed into a recorder node and drawn on the null device.
#include <cstring>
#include <string>
#include <vector>

#include "draw/d3d_models.h"
#include "fuzz/fuzz_support.h"
#include "gfx/device.h"
#include "gfx/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    if (!GR_D3D_Device()) {
        GR_Display_SetClientSize(64, 48);
        GR_D3D_Init(nullptr, 64, 48, 0);
    }
    if (size > (1u << 16)) return 0;
    std::vector<uint8_t> text(data, data + size);
    FUZZ_GUARDED({
        std::vector<SModelPrimitive> commands;
        if (Model_Parse(text.data(), text.size(), &commands)) {
            for (bool buffer : {false, true}) {
                const std::string written = Model_Format(commands, buffer);
                std::vector<SModelPrimitive> again;
                if (!Model_Parse(reinterpret_cast<const uint8_t*>(written.data()), written.size(), &again) ||
                    again.size() != commands.size())
                    __builtin_trap();
                for (size_t i = 0; i < again.size(); ++i)
                    if (again[i].code != commands[i].code) __builtin_trap();
            }
            // Replays cost the shapes' vertices: keep the fuzzer to models of a few hundred commands.
            if (commands.size() <= 256) {
                const int32_t m = Model_Create();
                for (const SModelPrimitive& c : commands) {
                    double v[10];
                    for (int k = 0; k < 10; ++k)
                        v[k] = Model_IsIntegerField(c.code, k) ? double(c.values[k].i) : double(c.values[k].f);
                    Model_AddPrimitive(m, c.code, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
                }
                Model_Draw(m, 1, 2, 3, -1);
                Model_Draw(m, 1, 2, 3, -1);
                Model_Destroy(m);
            }
        }
    });
    return 0;
}
