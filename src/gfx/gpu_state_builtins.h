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
QD_BUILTIN(F_GpuSetTexFilter);
QD_BUILTIN(F_GpuSetTexFilterExt);
QD_BUILTIN(F_GpuSetTexRepeat);
QD_BUILTIN(F_GpuSetTexRepeatExt);
QD_BUILTIN(F_GpuSetTexMipFilter);
QD_BUILTIN(F_GpuSetTexMipFilterExt);
QD_BUILTIN(F_GpuSetTexMipBias);
QD_BUILTIN(F_GpuSetTexMipBiasExt);
QD_BUILTIN(F_GpuSetTexMinMip);
QD_BUILTIN(F_GpuSetTexMinMipExt);
QD_BUILTIN(F_GpuSetTexMaxMip);
QD_BUILTIN(F_GpuSetTexMaxMipExt);
QD_BUILTIN(F_GpuSetTexMaxAniso);
QD_BUILTIN(F_GpuSetTexMaxAnisoExt);
QD_BUILTIN(F_GpuSetTexMipEnable);
QD_BUILTIN(F_GpuSetTexMipEnableExt);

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
QD_BUILTIN(F_GpuGetTexFilter);
QD_BUILTIN(F_GpuGetTexFilterExt);
QD_BUILTIN(F_GpuGetTexRepeat);
QD_BUILTIN(F_GpuGetTexRepeatExt);
QD_BUILTIN(F_GpuGetTexMipFilter);
QD_BUILTIN(F_GpuGetTexMipFilterExt);
QD_BUILTIN(F_GpuGetTexMipBias);
QD_BUILTIN(F_GpuGetTexMipBiasExt);
QD_BUILTIN(F_GpuGetTexMinMip);
QD_BUILTIN(F_GpuGetTexMinMipExt);
QD_BUILTIN(F_GpuGetTexMaxMip);
QD_BUILTIN(F_GpuGetTexMaxMipExt);
QD_BUILTIN(F_GpuGetTexMaxAniso);
QD_BUILTIN(F_GpuGetTexMaxAnisoExt);
QD_BUILTIN(F_GpuGetTexMipEnable);
QD_BUILTIN(F_GpuGetTexMipEnableExt);

QD_BUILTIN(F_GpuPushState);
QD_BUILTIN(F_GpuPopState);
QD_BUILTIN(F_DrawEnableAlphaBlend);
QD_BUILTIN(F_DrawFlush);
