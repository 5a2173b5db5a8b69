// SHDR chunks and compiled-shader blobs as a game file carries them: the input is read as a file whose
// SHDR body is the whole input (entry, name and blob offsets count from its first byte), then as one blob.
// Every shader that makes a program on the null device gets its uniforms written and its input layouts
// made for a built-in vertex kind and a script-made format.
#include "fuzz/fuzz_support.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/shader_assets.h"
#include "gfx/shader_programs.h"
#include "gfx/vertex_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    static int32_t format = -1;
    if (!GR_D3D_Device()) {
        GR_Display_SetClientSize(64, 48);
        GR_D3D_Init(nullptr, 64, 48, 0);
        VertexFormat_Begin();
        VertexFormat_AddFixed(VTYPE_FLOAT3, VUSAGE_POSITION, "vertex_format_add_position_3d");
        VertexFormat_AddFixed(VTYPE_FLOAT3, VUSAGE_NORMAL, "vertex_format_add_normal");
        format = VertexFormat_End();
    }
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> file(data, data + size);
    FUZZ_GUARDED({
        Shader_Load(file.data(), uint32_t(file.size()), 0, uint32_t(file.size()));
        const float values[64] = {1, 2, 3, 4};
        for (int32_t i = 0; i < Shader_Count(); ++i) {
            SShaderProgram* p = ShaderProgram_Get(Shader_Get(i)->program);
            if (!p) continue;
            for (size_t u = 0; u < p->uniforms.size() && u < 64; ++u)
                for (uint32_t length : {4u, 28u, 64u, 256u})
                    ShaderProgram_WriteUniform(p, int(u), values, length, Shader_Get(i)->type);
            ShaderProgram_GetInputLayout(p, 36);
            ShaderProgram_GetInputLayout(p, uint32_t(format));
            ShaderProgram_Bind(p);
        }
        Shader_Set(Shader_Count() - 1);
        Shader_Set(-1);
        SShaderReflection r;
        ShaderReflection_Parse(file.data(), file.size(), &r);
    });
    Shader_FreeAll();
    return 0;
}
