// Texture-handle built-ins of fonts and whole textures, and the sampling options of the back end. A handle
// is -1, a texture index, or a page-item id of the handle table (gfx/texture_handles.h).
#include "core/error_report.h"
#include "core/value.h"
#include "draw/draw_hooks.h"
#include "draw/text_draw.h"
#include "draw/fn_graphic.h"
#include "core/builtin_handler.h"
#include "gfx/png_io.h"
#include "gfx/render_state.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"

void TextureHandle_UVs(int64_t handle, double out[8]) {
    static const double kDefault[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    for (int i = 0; i < 8; ++i) out[i] = kDefault[i];
    const STexturePageItem* it = TextureHandle_Item(handle);
    const CTexture* page = it ? GR_Texture_GetD3DTexture(it->page) : nullptr;
    if (!page || page->width <= 0 || page->height <= 0) return;
    const float rw = 1.0f / float(page->width), rh = 1.0f / float(page->height);
    out[0] = float(it->x) * rw;
    out[1] = float(it->y) * rh;
    out[2] = float(it->x + it->cropW) * rw;
    out[3] = float(it->y + it->cropH) * rh;
    out[4] = it->xoffset;
    out[5] = it->yoffset;
    out[6] = it->origW ? double(it->w) / double(it->origW) : 1.0;
    out[7] = it->origH ? double(it->h) / double(it->origH) : 1.0;
}

namespace {
// A texture index named by a handle, or -1 for a page-item handle or a value no index can be.
int32_t IndexOf(int64_t handle) {
    if (TextureHandle_Item(handle) || handle < INT32_MIN || handle > INT32_MAX) return -1;
    return int32_t(handle);
}

void SetHandle(RValue& result, int64_t handle) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_PTR;
    result.flags = 0;
    result.ptr = reinterpret_cast<void*>(intptr_t(handle));
}
// The texture of font argument 0; false after reporting a font that does not exist.
bool FontTextureArg(RValue* args, int argc, int64_t* handle) {
    const int32_t font = BuiltinArgs{args, argc}.Int();
    *handle = -1;
    if (GR_Text_FontTexture(font, handle)) return true;
    Error_Report("trying to get texture from non-existing font", false);
    return false;
}
// The _ext sampling setters: (stage, on), for stages 0 to 7.
template <typename Set>
void SetOnStage(RValue* args, int argc, Set set) {
    BuiltinArgs a{args, argc};
    const int32_t stage = a.Int();
    const bool on = a.Bool();
    if (stage >= 0 && stage < 8) set(stage, on);
}
}  // namespace

QD_BUILTIN(F_FontGetTexture) {
    int64_t handle;
    if (FontTextureArg(args, argc, &handle)) SetHandle(result, handle);
}

QD_BUILTIN(F_FontGetUvs) {
    int64_t handle;
    if (!FontTextureArg(args, argc, &handle)) return;
    double uv[8];
    TextureHandle_UVs(handle, uv);
    MakeRealArrayResult(result, 4, uv);
}

QD_BUILTIN(F_TextureGetUvs) {
    double uv[8];
    TextureHandle_UVs(int64_t(BuiltinArgs{args, argc}.Ptr()), uv);
    MakeRealArrayResult(result, 8, uv);
}

QD_BUILTIN(F_TextureExists) {
    const int32_t index = IndexOf(int64_t(BuiltinArgs{args, argc}.Ptr()));
    RValue_SetReal(&result, GR_Texture_Exists(index) ? 1.0 : 0.0);
}

QD_BUILTIN(F_TextureGetWidth) {
    RValue_SetReal(&result, GR_Texture_GetWidth(IndexOf(int64_t(BuiltinArgs{args, argc}.Ptr()))));
}

QD_BUILTIN(F_TextureGetHeight) {
    RValue_SetReal(&result, GR_Texture_GetHeight(IndexOf(int64_t(BuiltinArgs{args, argc}.Ptr()))));
}

QD_BUILTIN(F_TexturePreload) {
    GR_Texture_Preload(IndexOf(int64_t(BuiltinArgs{args, argc}.Ptr())));
}

// Priorities mean nothing to this back end; the arguments are still checked.
QD_BUILTIN(F_TextureSetPriority) {
    BuiltinArgs a{args, argc};
    a.Ptr();
    a.Int();
}

QD_BUILTIN(F_TextureSetInterpolation) {
    GR_D3D_SetTextureInterpolation(BuiltinArgs{args, argc}.Bool());
}

QD_BUILTIN(F_TextureSetInterpolationExt) { SetOnStage(args, argc, GR_D3D_SetTextureInterpolationExt); }

QD_BUILTIN(F_TextureSetBlending) {
    GR_D3D_SetTextureBlending(BuiltinArgs{args, argc}.Bool());
}

QD_BUILTIN(F_TextureSetRepeat) {
    GR_D3D_SetTextureRepeat(BuiltinArgs{args, argc}.Bool());
}

QD_BUILTIN(F_TextureSetRepeatExt) { SetOnStage(args, argc, GR_D3D_SetTextureRepeatExt); }

// A refused scale is not stored: the size read from an image header and the size of the decoded image
// would disagree for a factor that is not a power of two.
QD_BUILTIN(F_TextureGlobalScale) {
    const int32_t scale = BuiltinArgs{args, argc}.Int();
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        Error_Fatal("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    GR_SetTextureGlobalScale(scale);
}
