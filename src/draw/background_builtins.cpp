// The background_ built-ins. The legacy argument lists add a trailing preload flag that otherwise counts
// as true.
#include <cstdio>
#include <vector>

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/value.h"
#include "draw/asset_builtins.h"
#include "gfx/batcher.h"
#include "gfx/bitmap32.h"
#include "gfx/png_io.h"
#include "gfx/surfaces.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "runner/save_area.h"


namespace {
CBackground* BackgroundArg(const RValue* args, int argc, int i) {
    return Background_Get(BuiltinArgs{args, argc, i}.Int(0));
}

template <typename Fn>
void Getter(RValue& result, int argc, RValue* args, Fn field) {
    const CBackground* b = BackgroundArg(args, argc, 0);
    RValue_SetReal(&result, b ? double(field(b)) : -1.0);
}

CTexture* TextureOf(const CBackground* b) {
    const BackgroundTexture t = b->GetTexture();
    return t.item ? GR_Texture_GetD3DTexture(t.item->page) : GR_Texture_GetD3DTexture(t.texture);
}

// The legacy lists end with a preload flag at `at`; without it, preload is on.
bool Preload(const RValue* args, int argc, int at) {
    return argc > at ? BuiltinArgs{args, argc, at}.Bool(false) : true;
}
}  // namespace

// ---- getters -------------------------------------------------------------------------------------------------
void F_BackgroundExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, BackgroundArg(args, argc, 0) ? 1 : 0);
}
void F_BackgroundGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetString(&result, Background_GetName(BuiltinArgs{args, argc, 0}.Int(0)));
}
void F_BackgroundGetWidth(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    Getter(r, argc, a, [](const CBackground* b) { return b->GetWidth(); });
}
void F_BackgroundGetHeight(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    Getter(r, argc, a, [](const CBackground* b) { return b->GetHeight(); });
}
void F_BackgroundGetTransparent(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    Getter(r, argc, a, [](const CBackground* b) { return b->GetTransparent() ? 1 : 0; });
}
void F_BackgroundGetSmooth(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    Getter(r, argc, a, [](const CBackground* b) { return b->GetSmooth() ? 1 : 0; });
}
void F_BackgroundGetPreload(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    Getter(r, argc, a, [](const CBackground* b) { return b->GetPreload() ? 1 : 0; });
}

// ---- creation, loading and replacing ----------------------------------------------------------------------------
void F_BackgroundCreateColour(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = Background_CreateEmpty();
    Background_Get(index)->CreateColour(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0),
                                        uint32_t(BuiltinArgs{args, argc, 2}.Int(0)), Preload(args, argc, 3));
    RValue_SetReal(&result, index);
}
void F_BackgroundCreateGradient(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = Background_CreateEmpty();
    Background_Get(index)->CreateGradient(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0),
                                          uint32_t(BuiltinArgs{args, argc, 2}.Int(0)),
                                          uint32_t(BuiltinArgs{args, argc, 3}.Int(0)),
                                          BuiltinArgs{args, argc, 4}.Int(0), Preload(args, argc, 5));
    RValue_SetReal(&result, index);
}
void F_BackgroundCreateFromScreen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = Background_CreateEmpty();
    RValue_SetReal(&result, index);
    TBitmap* grab = GR_Screen_GrabBitmap(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0),
                                         BuiltinArgs{args, argc, 2}.Int(0), BuiltinArgs{args, argc, 3}.Int(0));
    if (!grab) return;
    const bool removeBack = (BuiltinArgs{args, argc, 4}.Int(0) > 0), smooth = (BuiltinArgs{args, argc, 5}.Int(0) > 0);
    if (argc >= 7)
        Background_Get(index)->CreateFromBitmap(grab, removeBack, smooth, (BuiltinArgs{args, argc, 6}.Int(0) > 0),
                                                false);
    else
        Background_Get(index)->CreateFromBitmap(grab, removeBack, smooth, false, !removeBack);
    delete grab;
}
void F_BackgroundCreateFromSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = Background_CreateEmpty();
    RValue_SetReal(&result, index);
    TBitmap* grab = GR_Surface_GrabBitmap(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0),
                                          BuiltinArgs{args, argc, 2}.Int(0), BuiltinArgs{args, argc, 3}.Int(0),
                                          BuiltinArgs{args, argc, 4}.Int(0));
    if (!grab) return;
    const bool removeBack = BuiltinArgs{args, argc, 5}.Bool(false);
    Background_Get(index)->CreateFromBitmap(grab, removeBack, BuiltinArgs{args, argc, 6}.Bool(false),
                                            Preload(args, argc, 7), !removeBack);
    delete grab;
}
void F_BackgroundAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result,
                   Background_Add(BuiltinArgs{args, argc, 0}.Text(nullptr), BuiltinArgs{args, argc, 1}.Bool(false),
                                  BuiltinArgs{args, argc, 2}.Bool(false), Preload(args, argc, 3)));
}
QD_BUILTIN(F_BackgroundAddAlpha) {
    RValue_SetReal(
        &result, Background_AddAlpha(BuiltinArgs{args, argc, 0}.Text(nullptr), BuiltinArgs{args, argc, 1}.Bool(false)));
}
void F_BackgroundReplace(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    if (!Background_Exists(id)) {
        Error_Report("Trying to replace non-existing background.", false);
        RValue_SetReal(&result, 0);
        return;
    }
    const bool ok =
        Background_Replace(id, BuiltinArgs{args, argc, 1}.Text(nullptr), BuiltinArgs{args, argc, 2}.Bool(false),
                           BuiltinArgs{args, argc, 3}.Bool(false), Preload(args, argc, 4));
    RValue_SetReal(&result, ok ? 1 : 0);
}
QD_BUILTIN(F_BackgroundReplaceAlpha) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    if (!Background_Exists(id)) {
        Error_Report("Trying to replace non-existing background.", false);
        RValue_SetReal(&result, 0);
        return;
    }
    RValue_SetReal(&result, Background_ReplaceAlpha(id, BuiltinArgs{args, argc, 1}.Text(nullptr),
                                                    BuiltinArgs{args, argc, 2}.Bool(false))
                                ? 1
                                : 0);
}
void F_BackgroundAddBackground(RValue& result, CInstance*, CInstance*, int, RValue*) {
    MainConsole()->Output("unsupported function\n");
    RValue_SetReal(&result, -1);
}
void F_BackgroundReplaceBackground(RValue& result, CInstance*, CInstance*, int, RValue*) {
    MainConsole()->Output("unsupported function\n");
    RValue_SetReal(&result, -1);
}

// ---- copying, deleting and saving ---------------------------------------------------------------------------
void F_BackgroundDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    if (!Background_Exists(id)) {
        Error_Report("Trying to delete non-existing background.", false);
        RValue_SetReal(&result, 0);
        return;
    }
    Background_Delete(id);
    RValue_SetReal(&result, 1);
}
void F_BackgroundDuplicate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    if (!Background_Exists(id)) {
        Error_Report("Trying to duplicate non-existing background.", false);
        RValue_SetReal(&result, -1);
        return;
    }
    RValue_SetReal(&result, Background_Duplicate(id));
}
void F_BackgroundAssign(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Background_Assign(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0)))
        Error_Report("Error assigning a background.", false);
}
void F_BackgroundSetAlphaFromBackground(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CBackground* b = BackgroundArg(args, argc, 0);
    const CBackground* src = BackgroundArg(args, argc, 1);
    if (b && src) b->SetAlphaFromBackground(src);
}
void F_BackgroundSave(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const CBackground* b = BackgroundArg(args, argc, 0);
    const char* file = BuiltinArgs{args, argc, 1}.Text(nullptr);
    if (!b || !file || !*file) {
        Error_Report("Trying to save non-existing background bitmap.", false);
        return;
    }
    if (!b->bitmap || !b->bitmap->IsValid()) {
        MainConsole()->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    char path[1024];
    std::vector<uint8_t> rgba(size_t(b->bitmap->GetWidth()) * size_t(b->bitmap->GetHeight()) * 4);
    Bitmap32_ToRGBA(*b->bitmap, rgba.data());
    if (!LoadSave_PrepareSavePath(path, sizeof path, file) ||
        !write_png_file(path, rgba.data(), b->bitmap->GetWidth(), b->bitmap->GetHeight()))
        MainConsole()->Output("background_save() failed - cannot write the file\n");
}

// ---- texture paging ----------------------------------------------------------------------------------------------
namespace {
void PageOne(bool prefetch, int32_t id, const char* prefix) {
    const CBackground* b = Background_Get(id);
    if (!b) {
        MainConsole()->Output("%s: Background id %d not found\n", prefix, id);
        return;
    }
    if (CTexture* t = TextureOf(b)) {
        if (prefetch) GR_D3D_PrefetchTexture(t);
        else GR_D3D_FlushTexture(t);
    }
}

int32_t PageMany(bool prefetch, const RValue* arg, const char* prefix) {
    if (!arg || arg->Kind() != VALUE_ARRAY || !arg->pRefArray) {
        MainConsole()->Output("%s: parameter should be array of sprite indices\n", prefix);
        return -1;
    }
    const RefArray* a = arg->pRefArray;
    if (a->rowCount != 1 || !a->rows) {
        MainConsole()->Output("%s: array parameter invalid\n", prefix);
        return -1;
    }
    if (!prefetch) GR_Batch_Flush();
    const ArrayRow& row = a->rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        const RValue& v = row.cells[i];
        if (v.Kind() != VALUE_REAL) {
            MainConsole()->Output("%s: array entry %d has wrong type\n", prefix, i);
            continue;
        }
        PageOne(prefetch, int32_t(v.val), prefix);
    }
    return 0;
}
}  // namespace

void F_BackgroundPrefetch(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PageOne(true, BuiltinArgs{args, argc, 0}.Int(0), "background_prefetch");
    RValue_SetReal(&result, 0);
}
void F_BackgroundFlush(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GR_Batch_Flush();
    PageOne(false, BuiltinArgs{args, argc, 0}.Int(0), "background_flush");
    RValue_SetReal(&result, 0);
}
void F_BackgroundPrefetchMulti(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, PageMany(true, argc > 0 ? &args[0] : nullptr, "background_prefetch_multi"));
}
void F_BackgroundFlushMulti(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, PageMany(false, argc > 0 ? &args[0] : nullptr, "background_flush_multi"));
}
