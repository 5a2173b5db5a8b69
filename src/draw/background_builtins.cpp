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
#include "draw/image_fetch.h"
#include "draw/asset_builtins.h"
#include "gfx/batcher.h"
#include "gfx/bitmap32.h"
#include "gfx/png_io.h"
#include "gfx/surfaces.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "runner/save_area.h"


namespace {
// Null when the argument names no background, which callers test before using the result.
CBackground* BackgroundArg(const RValue* args, int argc, int i) {
    return Background_Get(BuiltinArgs{args, argc, i}.Int(0));
}

// Shared body of the numeric getters: the callback runs only on an existing background, and a
// missing one gives -1. Flag getters return 1 or 0 from their callback, so -1 stays distinct from
// a false flag.
template <typename Fn>
void Getter(RValue& result, int argc, RValue* args, Fn field) {
    const CBackground* b = BackgroundArg(args, argc, 0);
    RValue_SetReal(&result, b ? double(field(b)) : -1.0);
}

// A background with a texture item uses the texture of that item's page, which other images may
// share; otherwise it uses its own. The result can be null, so PageOne tests it.
CTexture* TextureOf(const CBackground* b) {
    const BackgroundTexture t = b->GetTexture();
    return t.item ? GR_Texture_GetD3DTexture(t.item->page) : GR_Texture_GetD3DTexture(t.texture);
}

// The legacy lists end with a preload flag at `at`; without it, preload is on.
bool Preload(const RValue* args, int argc, int at) {
    // For the colour form at is 3: three arguments give true, while a fourth is read as the flag
    // itself.
    return argc > at ? BuiltinArgs{args, argc, at}.Bool(false) : true;
}
}  // namespace

// ---- getters -------------------------------------------------------------------------------------------------
QD_BUILTIN(F_BackgroundExists) {
    RValue_SetReal(&result, BackgroundArg(args, argc, 0) ? 1 : 0);
}
QD_BUILTIN(F_BackgroundGetName) {
    RValue_SetString(&result, Background_GetName(BuiltinArgs{args, argc, 0}.Int(0)));
}
QD_BUILTIN(F_BackgroundGetWidth) {
    Getter(result, argc, args, [](const CBackground* b) { return b->GetWidth(); });
}
QD_BUILTIN(F_BackgroundGetHeight) {
    Getter(result, argc, args, [](const CBackground* b) { return b->GetHeight(); });
}
QD_BUILTIN(F_BackgroundGetTransparent) {
    Getter(result, argc, args, [](const CBackground* b) { return b->GetTransparent() ? 1 : 0; });
}
QD_BUILTIN(F_BackgroundGetSmooth) {
    Getter(result, argc, args, [](const CBackground* b) { return b->GetSmooth() ? 1 : 0; });
}
QD_BUILTIN(F_BackgroundGetPreload) {
    Getter(result, argc, args, [](const CBackground* b) { return b->GetPreload() ? 1 : 0; });
}

// ---- creation, loading and replacing ----------------------------------------------------------------------------
QD_BUILTIN(F_BackgroundCreateColour) {
    // The empty background is made first because its index is both the way to reach it and the
    // result.
    const int32_t index = Background_CreateEmpty();
    Background_Get(index)->CreateColour(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0),
                                        uint32_t(BuiltinArgs{args, argc, 2}.Int(0)), Preload(args, argc, 3));
    RValue_SetReal(&result, index);
}
QD_BUILTIN(F_BackgroundCreateGradient) {
    const int32_t index = Background_CreateEmpty();
    // The preload flag sits at 5 here, since a second colour and one more integer precede it.
    Background_Get(index)->CreateGradient(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0),
                                          uint32_t(BuiltinArgs{args, argc, 2}.Int(0)),
                                          uint32_t(BuiltinArgs{args, argc, 3}.Int(0)),
                                          BuiltinArgs{args, argc, 4}.Int(0), Preload(args, argc, 5));
    RValue_SetReal(&result, index);
}
QD_BUILTIN(F_BackgroundCreateFromScreen) {
    const int32_t index = Background_CreateEmpty();
    // The index is returned before the grab is tried, so a failed grab still hands back the new,
    // empty background.
    RValue_SetReal(&result, index);
    TBitmap* grab = AssetBuiltins_Grab(args, argc, false);
    if (!grab) return;
    // Arguments 0 to 3 are the rectangle. The flags are read as integers and must be above zero,
    // so -1 counts as false.
    const bool removeBack = (BuiltinArgs{args, argc, 4}.Int(0) > 0), smooth = (BuiltinArgs{args, argc, 5}.Int(0) > 0);
    // The count picks the list: a seventh argument is passed on as a flag, with false after it.
    // With six, that flag is false and the last value is the opposite of removeBack.
    if (argc >= 7)
        Background_Get(index)->CreateFromBitmap(grab, removeBack, smooth, (BuiltinArgs{args, argc, 6}.Int(0) > 0),
                                                false);
    else
        Background_Get(index)->CreateFromBitmap(grab, removeBack, smooth, false, !removeBack);
    // The grab belongs to this function, so it is freed once the background has been built from
    // it.
    delete grab;
}
QD_BUILTIN(F_BackgroundCreateFromSurface) {
    const int32_t index = Background_CreateEmpty();
    RValue_SetReal(&result, index);
    TBitmap* grab = AssetBuiltins_Grab(args, argc, true);
    if (!grab) return;
    // The surface id comes before the rectangle, so each flag sits one place later than in the
    // screen form: 5, 6 and 7.
    const bool removeBack = BuiltinArgs{args, argc, 5}.Bool(false);
    Background_Get(index)->CreateFromBitmap(grab, removeBack, BuiltinArgs{args, argc, 6}.Bool(false),
                                            Preload(args, argc, 7), !removeBack);
    delete grab;
}
QD_BUILTIN(F_BackgroundAdd) {
    const char* file = BuiltinArgs{args, argc, 0}.Text(nullptr);
    const bool removeBack = BuiltinArgs{args, argc, 1}.Bool(false), smooth = BuiltinArgs{args, argc, 2}.Bool(false);
    const bool preload = Preload(args, argc, 3);
    const int32_t index = Background_Add(file, removeBack, smooth, preload);
    // The fetch needs the index to know which background to fill, so it follows the add. The
    // script gets that index at once, before the image has arrived.
    if (ImageFetch_IsUrl(file)) ImageFetch_Background(file, index, removeBack, smooth, preload);
    RValue_SetReal(&result, index);
}
QD_BUILTIN(F_BackgroundAddAlpha) {
    // Takes no preload flag and starts no fetch for a URL; the result is whatever index the table
    // gives.
    RValue_SetReal(
        &result, Background_AddAlpha(BuiltinArgs{args, argc, 0}.Text(nullptr), BuiltinArgs{args, argc, 1}.Bool(false)));
}
QD_BUILTIN(F_BackgroundReplace) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    // The check comes before any loading, so an unknown id is reported, gives 0 and never starts a
    // fetch.
    if (!AssetBuiltins_Existing(result, Background_Exists(id), "Trying to replace non-existing background.", 0)) return;
    const char* file = BuiltinArgs{args, argc, 1}.Text(nullptr);
    const bool removeBack = BuiltinArgs{args, argc, 2}.Bool(false), smooth = BuiltinArgs{args, argc, 3}.Bool(false);
    const bool preload = Preload(args, argc, 4);
    // A URL answers false at once; the image replaces the background when it arrives.
    const bool ok = Background_Replace(id, file, removeBack, smooth, preload);
    // The flags go along with the request because they are applied only when the image arrives,
    // long after this call's arguments are gone.
    if (ImageFetch_IsUrl(file)) ImageFetch_Background(file, id, removeBack, smooth, preload);
    RValue_SetReal(&result, ok ? 1 : 0);
}
QD_BUILTIN(F_BackgroundReplaceAlpha) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    if (!AssetBuiltins_Existing(result, Background_Exists(id), "Trying to replace non-existing background.", 0)) return;
    // Gives 1 or 0 from the table's answer alone; no fetch is started here.
    RValue_SetReal(&result, Background_ReplaceAlpha(id, BuiltinArgs{args, argc, 1}.Text(nullptr),
                                                    BuiltinArgs{args, argc, 2}.Bool(false))
                                ? 1
                                : 0);
}
QD_BUILTIN(F_BackgroundAddBackground) { AssetBuiltins_Unsupported(result); }
QD_BUILTIN(F_BackgroundReplaceBackground) { AssetBuiltins_Unsupported(result); }

// ---- copying, deleting and saving ---------------------------------------------------------------------------
QD_BUILTIN(F_BackgroundDelete) {
    // The table's own functions are passed in, so the shared helper checks the id before it
    // removes anything: 1 when removed, 0 when there was no such background.
    AssetBuiltins_Delete(result, BuiltinArgs{args, argc, 0}.Int(0), Background_Exists, Background_Delete,
                         "Trying to delete non-existing background.");
}
QD_BUILTIN(F_BackgroundDuplicate) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    // The failure value is -1 rather than 0 because success returns an index.
    if (!AssetBuiltins_Existing(result, Background_Exists(id), "Trying to duplicate non-existing background.", -1))
        return;
    RValue_SetReal(&result, Background_Duplicate(id));
}
QD_BUILTIN(F_BackgroundAssign) {
    // Only a failure is reported; the result is not written in either case.
    if (!Background_Assign(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0)))
        Error_Report("Error assigning a background.", false);
}
QD_BUILTIN(F_BackgroundSetAlphaFromBackground) {
    CBackground* b = BackgroundArg(args, argc, 0);
    const CBackground* src = BackgroundArg(args, argc, 1);
    // Both backgrounds must exist; when either is missing the call does nothing and reports
    // nothing.
    if (b && src) b->SetAlphaFromBackground(src);
}
QD_BUILTIN(F_BackgroundSave) {
    const CBackground* b = BackgroundArg(args, argc, 0);
    const char* file = BuiltinArgs{args, argc, 1}.Text(nullptr);
    // One message covers a missing background, a missing file name and an empty one. No path of
    // this built-in writes the result.
    if (!b || !file || !*file) {
        Error_Report("Trying to save non-existing background bitmap.", false);
        return;
    }
    // A background can exist without usable pixels in memory. This goes to the console, not
    // through the error report used above.
    if (!b->bitmap || !b->bitmap->IsValid()) {
        MainConsole()->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // A refused file name and a failed write both end up here, as the helper returns false for
    // either.
    if (!AssetBuiltins_WritePng(file, *b->bitmap)) MainConsole()->Output("background_save() failed - cannot write the file\n");
}

// ---- texture paging ----------------------------------------------------------------------------------------------
namespace {
// Pages one background in or out. A missing id is only reported, under the calling built-in's
// name, so callers carry on; a background without a texture is passed over silently.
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


// With no arguments the null pointer makes the array walk report the problem and give -1. Passing
// !prefetch as the flush switch draws the batch once, before the first texture is flushed, and not
// at all for a prefetch.
int32_t PageMany(bool prefetch, int argc, const RValue* args, const char* prefix) {
    return AssetBuiltins_PageArray(argc > 0 ? &args[0] : nullptr, prefix, !prefetch, [&](int32_t id) {
        // Returning 0 keeps the walk going after a missing id. For the entries 3, "a", 9 the first
        // and last are paged, the middle one is reported, and the result is 0.
        PageOne(prefetch, id, prefix);
        return 0;
    });
}
}  // namespace

QD_BUILTIN(F_BackgroundPrefetch) {
    // The result is 0 even when the id was not found; only the console tells.
    PageOne(true, BuiltinArgs{args, argc, 0}.Int(0), "background_prefetch");
    RValue_SetReal(&result, 0);
}
QD_BUILTIN(F_BackgroundFlush) {
    // Queued drawing may still use the texture, so it has to go out before the flush.
    GR_Batch_Flush();
    PageOne(false, BuiltinArgs{args, argc, 0}.Int(0), "background_flush");
    RValue_SetReal(&result, 0);
}
QD_BUILTIN(F_BackgroundPrefetchMulti) {
    // Unlike the single form, this can give -1, but only when the argument is not a one-row array.
    RValue_SetReal(&result, PageMany(true, argc, args, "background_prefetch_multi"));
}
QD_BUILTIN(F_BackgroundFlushMulti) {
    RValue_SetReal(&result, PageMany(false, argc, args, "background_flush_multi"));
}
