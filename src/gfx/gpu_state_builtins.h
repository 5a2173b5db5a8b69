// The GPU-state built-ins: a setter and a getter for each render state scripts control (blending, depth,
// culling, fog, alpha test, colour writes), texture-sampling setters and getters for all stages or one
// (`_ext`), the state stack, the alpha-blending switch and the batch flush. They work on the wanted values
// of the render-state cache; the device sees changes at the next batch flush. Every setter returns -1;
// a getter given arguments reports and returns its default. The state-map pair (gpu_get_state,
// gpu_set_state) needs the data structures, and draw_texture_flush the game header for its debugger tag:
// both sit with the families.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"

// Render-state keys of the state map: name, cache index, whether the value is a float.
struct GpuStateKey {
    const char* name;
    int index;
    bool isFloat;
};
constexpr int kGpuRenderKeys = 18;
constexpr int kGpuSamplerKeys = 10;
extern const GpuStateKey kGpuRenderStateKeys[kGpuRenderKeys];
// Sampler-state names (the key is the name followed by the stage number) with their sampler kind.
extern const GpuStateKey kGpuSamplerStateKeys[kGpuSamplerKeys];
// A state's wanted value as scripts see it: a float state's float, else the unsigned 32-bit number.
double GpuState_RenderValue(const GpuStateKey& key);
double GpuState_SamplerValue(const GpuStateKey& key, int stage);
// Sets a state from a script value (float states as floats, others as 32-bit integers).
void GpuState_SetRender(const GpuStateKey& key, const RValue& value);
void GpuState_SetSampler(const GpuStateKey& key, int stage, const RValue& value);

QD_BUILTIN(F_GpuSetBlendEnable);
QD_BUILTIN(F_GpuSetZTestEnable);
QD_BUILTIN(F_GpuSetZFunc);
QD_BUILTIN(F_GpuSetZWriteEnable);
QD_BUILTIN(F_GpuSetFog);
QD_BUILTIN(F_GpuSetCullMode);
QD_BUILTIN(F_GpuSetBlendMode);
QD_BUILTIN(F_GpuSetBlendModeExt);
QD_BUILTIN(F_GpuSetBlendModeExtSepAlpha);
QD_BUILTIN(F_GpuSetColourWriteEnable);
QD_BUILTIN(F_GpuSetAlphaTestEnable);
QD_BUILTIN(F_GpuSetAlphaTestRef);
QD_BUILTIN(F_GpuSetAlphaTestFunc);
QD_BUILTIN(F_GpuGetBlendEnable);
QD_BUILTIN(F_GpuGetZTestEnable);
QD_BUILTIN(F_GpuGetZFunc);
QD_BUILTIN(F_GpuGetZWriteEnable);
QD_BUILTIN(F_GpuGetFog);
QD_BUILTIN(F_GpuGetCullMode);
QD_BUILTIN(F_GpuGetBlendMode);
QD_BUILTIN(F_GpuGetBlendModeExt);
QD_BUILTIN(F_GpuGetBlendModeExtSepAlpha);
QD_BUILTIN(F_GpuGetBlendModeSrc);
QD_BUILTIN(F_GpuGetBlendModeDest);
QD_BUILTIN(F_GpuGetBlendModeSrcAlpha);
QD_BUILTIN(F_GpuGetBlendModeDestAlpha);
QD_BUILTIN(F_GpuGetColourWriteEnable);
QD_BUILTIN(F_GpuGetAlphaTestEnable);
QD_BUILTIN(F_GpuGetAlphaTestRef);
QD_BUILTIN(F_GpuGetAlphaTestFunc);
// The texture-sampling settings: each has a setter for all stages, one for a stage (`_ext`), a getter of
// stage 0 and one of a stage, the four made from one table.
enum GpuSampling : uint8_t {
    GPU_SAMPLING_FILTER,
    GPU_SAMPLING_REPEAT,
    GPU_SAMPLING_MIPFILTER,
    GPU_SAMPLING_MIPBIAS,
    GPU_SAMPLING_MINMIP,
    GPU_SAMPLING_MAXMIP,
    GPU_SAMPLING_ANISO,
    GPU_SAMPLING_MIPENABLE,
    GPU_SAMPLING_COUNT
};
template <GpuSampling S>
struct GpuSamplingBuiltins {
    static QD_BUILTIN(SetAll);
    static QD_BUILTIN(SetStage);
    static QD_BUILTIN(GetAll);
    static QD_BUILTIN(GetStage);
};
inline constexpr BuiltinHandler F_GpuSetTexFilter = GpuSamplingBuiltins<GPU_SAMPLING_FILTER>::SetAll;
inline constexpr BuiltinHandler F_GpuSetTexFilterExt = GpuSamplingBuiltins<GPU_SAMPLING_FILTER>::SetStage;
inline constexpr BuiltinHandler F_GpuSetTexRepeat = GpuSamplingBuiltins<GPU_SAMPLING_REPEAT>::SetAll;
inline constexpr BuiltinHandler F_GpuSetTexRepeatExt = GpuSamplingBuiltins<GPU_SAMPLING_REPEAT>::SetStage;
inline constexpr BuiltinHandler F_GpuSetTexMipFilter = GpuSamplingBuiltins<GPU_SAMPLING_MIPFILTER>::SetAll;
inline constexpr BuiltinHandler F_GpuSetTexMipFilterExt = GpuSamplingBuiltins<GPU_SAMPLING_MIPFILTER>::SetStage;
inline constexpr BuiltinHandler F_GpuSetTexMipBias = GpuSamplingBuiltins<GPU_SAMPLING_MIPBIAS>::SetAll;
inline constexpr BuiltinHandler F_GpuSetTexMipBiasExt = GpuSamplingBuiltins<GPU_SAMPLING_MIPBIAS>::SetStage;
inline constexpr BuiltinHandler F_GpuSetTexMinMip = GpuSamplingBuiltins<GPU_SAMPLING_MINMIP>::SetAll;
inline constexpr BuiltinHandler F_GpuSetTexMinMipExt = GpuSamplingBuiltins<GPU_SAMPLING_MINMIP>::SetStage;
inline constexpr BuiltinHandler F_GpuSetTexMaxMip = GpuSamplingBuiltins<GPU_SAMPLING_MAXMIP>::SetAll;
inline constexpr BuiltinHandler F_GpuSetTexMaxMipExt = GpuSamplingBuiltins<GPU_SAMPLING_MAXMIP>::SetStage;
inline constexpr BuiltinHandler F_GpuSetTexMaxAniso = GpuSamplingBuiltins<GPU_SAMPLING_ANISO>::SetAll;
inline constexpr BuiltinHandler F_GpuSetTexMaxAnisoExt = GpuSamplingBuiltins<GPU_SAMPLING_ANISO>::SetStage;
inline constexpr BuiltinHandler F_GpuSetTexMipEnable = GpuSamplingBuiltins<GPU_SAMPLING_MIPENABLE>::SetAll;
inline constexpr BuiltinHandler F_GpuSetTexMipEnableExt = GpuSamplingBuiltins<GPU_SAMPLING_MIPENABLE>::SetStage;
inline constexpr BuiltinHandler F_GpuGetTexFilter = GpuSamplingBuiltins<GPU_SAMPLING_FILTER>::GetAll;
inline constexpr BuiltinHandler F_GpuGetTexFilterExt = GpuSamplingBuiltins<GPU_SAMPLING_FILTER>::GetStage;
inline constexpr BuiltinHandler F_GpuGetTexRepeat = GpuSamplingBuiltins<GPU_SAMPLING_REPEAT>::GetAll;
inline constexpr BuiltinHandler F_GpuGetTexRepeatExt = GpuSamplingBuiltins<GPU_SAMPLING_REPEAT>::GetStage;
inline constexpr BuiltinHandler F_GpuGetTexMipFilter = GpuSamplingBuiltins<GPU_SAMPLING_MIPFILTER>::GetAll;
inline constexpr BuiltinHandler F_GpuGetTexMipFilterExt = GpuSamplingBuiltins<GPU_SAMPLING_MIPFILTER>::GetStage;
inline constexpr BuiltinHandler F_GpuGetTexMipBias = GpuSamplingBuiltins<GPU_SAMPLING_MIPBIAS>::GetAll;
inline constexpr BuiltinHandler F_GpuGetTexMipBiasExt = GpuSamplingBuiltins<GPU_SAMPLING_MIPBIAS>::GetStage;
inline constexpr BuiltinHandler F_GpuGetTexMinMip = GpuSamplingBuiltins<GPU_SAMPLING_MINMIP>::GetAll;
inline constexpr BuiltinHandler F_GpuGetTexMinMipExt = GpuSamplingBuiltins<GPU_SAMPLING_MINMIP>::GetStage;
inline constexpr BuiltinHandler F_GpuGetTexMaxMip = GpuSamplingBuiltins<GPU_SAMPLING_MAXMIP>::GetAll;
inline constexpr BuiltinHandler F_GpuGetTexMaxMipExt = GpuSamplingBuiltins<GPU_SAMPLING_MAXMIP>::GetStage;
inline constexpr BuiltinHandler F_GpuGetTexMaxAniso = GpuSamplingBuiltins<GPU_SAMPLING_ANISO>::GetAll;
inline constexpr BuiltinHandler F_GpuGetTexMaxAnisoExt = GpuSamplingBuiltins<GPU_SAMPLING_ANISO>::GetStage;
inline constexpr BuiltinHandler F_GpuGetTexMipEnable = GpuSamplingBuiltins<GPU_SAMPLING_MIPENABLE>::GetAll;
inline constexpr BuiltinHandler F_GpuGetTexMipEnableExt = GpuSamplingBuiltins<GPU_SAMPLING_MIPENABLE>::GetStage;

QD_BUILTIN(F_GpuPushState);
QD_BUILTIN(F_GpuPopState);
QD_BUILTIN(F_DrawEnableAlphaBlend);
QD_BUILTIN(F_DrawFlush);
