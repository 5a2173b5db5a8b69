// The sprite_ built-ins. A sprite argument is looked up through the table; a missing one (outside the
// table or an empty slot) gives -1, "<undefined>" or nothing, as each built-in says. Misuse is reported
// through Error_Report (not fatal); paging and saving speak on the main console.
#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "draw/image_fetch.h"
#include "world/room.h"
#include "draw/asset_builtins.h"
#include "gfx/batcher.h"
#include "gfx/bitmap32.h"
#include "gfx/png_io.h"
#include "gfx/surfaces.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "runner/save_area.h"


namespace {
// The index goes through Sprite_Get, so a missing sprite comes back as null and the caller has to
// test for it before touching a field.
CSprite* SpriteArg(const RValue* args, int argc, int i) { return Sprite_Get(BuiltinArgs{args, argc, i}.Int(0)); }

// Skeleton sprites fail this test just as vector ones do, so callers that refuse with a "vector
// sprite" message refuse skeletons with the same words.
bool IsBitmap(const CSprite* s) { return s->kind == SPRITE_KIND_BITMAP; }

// Call this after the origin, bounding box or masks have changed, not before: boxes worked out
// from the old values must be marked once the new ones are in place.
void MarkDirty(const CSprite* s) { Room_MarkSpriteBoxesDirty(s->index); }


// The texture behind each frame (the page texture of a page item, or the run-time texture).
template <typename Fn>
void ForEachFrameTexture(const CSprite* s, Fn fn) {
    // Repeats are not filtered out: two frames whose items lie on the same page hand fn the same
    // texture twice, so fn has to tolerate that.
    for (int32_t f = 0; f < s->frameCount; ++f) {
        const SpriteFrameTexture t = s->GetFrameTexture(f);
        CTexture* tex = t.item ? GR_Texture_GetD3DTexture(t.item->page) : GR_Texture_GetD3DTexture(t.texture);
        // A frame without a live texture is skipped, so fn never has to deal with null.
        if (tex) fn(tex);
    }
}

}  // namespace

// Turns the bitmap into RGBA bytes, encodes them in memory and then writes the save file. The &&
// means a failed encoding writes no file, and true means both steps worked.
bool AssetBuiltins_WritePng(const char* name, const CBitmap32& b) {
    // The casts make the product a size_t before it can overflow an int; a 64 by 32 bitmap needs
    // 64 * 32 * 4 = 8192 bytes.
    std::vector<uint8_t> rgba(size_t(b.GetWidth()) * size_t(b.GetHeight()) * 4), png;
    Bitmap32_ToRGBA(b, rgba.data());
    return PNG_Encode(rgba.data(), b.GetWidth(), b.GetHeight(), &png) &&
           LoadSave_WriteSaveFile(name, png.data(), png.size());
}

// The screen form reads its rectangle from arguments 0 to 3. The surface form has the surface in
// argument 0, which moves the rectangle to 1 to 4. The bitmap belongs to the caller, who deletes
// it and must be ready for null.
TBitmap* AssetBuiltins_Grab(RValue* args, int argc, bool surface) {
    if (!surface)
        return GR_Screen_GrabBitmap(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0),
                                    BuiltinArgs{args, argc, 2}.Int(0), BuiltinArgs{args, argc, 3}.Int(0));
    return GR_Surface_GrabBitmap(BuiltinArgs{args, argc, 0}.Int(0), BuiltinArgs{args, argc, 1}.Int(0),
                                 BuiltinArgs{args, argc, 2}.Int(0), BuiltinArgs{args, argc, 3}.Int(0),
                                 BuiltinArgs{args, argc, 4}.Int(0));
}

// Guards a built-in that needs an existing asset. On true the result is untouched and the caller
// carries on; on false the error has been reported and `missing` is already the result, so the
// caller just returns.
bool AssetBuiltins_Existing(RValue& result, bool exists, const char* message, double missing) {
    if (exists) return true;
    Error_Report(message, false);
    RValue_SetReal(&result, missing);
    return false;
}

// Gives other source files the lookup that the unnamed namespace hides, fixed to argument 0 and
// read-only.
const CSprite* AssetBuiltins_SpriteArg(RValue* args, int argc) { return SpriteArg(args, argc, 0); }

// Shared body for built-ins that do no work here: the script carries on with -1 after a console
// line instead of stopping on an error.
void AssetBuiltins_Unsupported(RValue& result) {
    MainConsole()->Output("unsupported function\n");
    RValue_SetReal(&result, -1);
}

// ---- getters ----------------------------------------------------------------------------------------------
QD_BUILTIN(F_SpriteExists) {
    RValue_SetReal(&result, SpriteArg(args, argc, 0) ? 1 : 0);
}
// Passes the index on rather than a sprite pointer, because the name lookup itself answers for a
// missing sprite.
QD_BUILTIN(F_SpriteGetName) {
    RValue_SetString(&result, Sprite_GetName(BuiltinArgs{args, argc, 0}.Int(0)));
}
QD_BUILTIN(F_SpriteGetSpeed) {
    // The index is kept apart from the pointer because the console message has to name it when the
    // lookup fails.
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    const CSprite* s = Sprite_Get(id);
    if (!s) MainConsole()->Output("Sprite id %d not found\n", id);
    RValue_SetReal(&result, s ? double(s->playbackSpeed) : -1.0);
}
QD_BUILTIN(F_SpriteGetSpeedType) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    const CSprite* s = Sprite_Get(id);
    if (!s) MainConsole()->Output("Sprite id %d not found\n", id);
    RValue_SetReal(&result, s ? double(s->speedType) : -1.0);
}

// ---- setters ---------------------------------------------------------------------------------------------
QD_BUILTIN(F_SpriteSetOffset) {
    CSprite* s = SpriteArg(args, argc, 0);
    if (!s) return;
    s->xOrigin = BuiltinArgs{args, argc, 1}.Int(0);
    s->yOrigin = BuiltinArgs{args, argc, 2}.Int(0);
    // The origin decides where the sprite's box lies around an instance's position, so boxes
    // computed with the old origin no longer hold.
    MarkDirty(s);
}
QD_BUILTIN(F_SpriteSetBBoxMode) {
    CSprite* s = SpriteArg(args, argc, 0);
    if (!s) return;
    s->SetBoundingBoxMode(BuiltinArgs{args, argc, 1}.Int(0));
    MarkDirty(s);
}
QD_BUILTIN(F_SpriteSetBBox) {
    CSprite* s = SpriteArg(args, argc, 0);
    if (!s) return;
    s->SetBoundingBox(BuiltinArgs{args, argc, 1}.Int(0), BuiltinArgs{args, argc, 2}.Int(0),
                      BuiltinArgs{args, argc, 3}.Int(0), BuiltinArgs{args, argc, 4}.Int(0));
    MarkDirty(s);
}
QD_BUILTIN(F_SpriteSetPrecise) {
    CSprite* s = SpriteArg(args, argc, 0);
    if (!s) return;
    const bool on = (BuiltinArgs{args, argc, 1}.Int(0) > 0);
    // Only switching on is restricted. A sprite that is not a bitmap needs unpacked masks and at
    // least one of them: with maskCount 0, an argument of 1 is reported and changes nothing, while
    // 0 passes through and clears the setting.
    if (on && !IsBitmap(s) && !(s->masksUnpacked && s->maskCount > 0)) {
        Error_Report("sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated",
                     false);
        return;
    }
    s->SetPrecise(on);
    MarkDirty(s);
}
QD_BUILTIN(F_SpriteSetSpeed) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    CSprite* s = Sprite_Get(id);
    if (!s) {
        MainConsole()->Output("Sprite id %d not found\n", id);
        return;
    }
    // Speed and its type affect animation timing, not the shape of the sprite, so no boxes are
    // marked dirty here.
    s->playbackSpeed = BuiltinArgs{args, argc, 1}.Float(0.0f);
    s->speedType = BuiltinArgs{args, argc, 2}.Int(0);
}
QD_BUILTIN(F_SpriteCollisionMask) {
    CSprite* s = SpriteArg(args, argc, 0);
    // Without frames there is nothing to build masks from, so an empty sprite is left alone
    // without a report, like a missing one.
    if (!s || s->frameCount <= 0) return;
    if (!IsBitmap(s)) {
        Error_Report("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    // The flag is set directly and before the masks are built, so BuildCollisionMasks already sees
    // a precise sprite.
    s->precise = 1;
    // The rectangle comes from arguments 3 to 6, while the call below takes 1 and 2 ahead of it
    // and 7 and 8 after it. Keep this mapping when changing either line.
    const SpriteRect rect{BuiltinArgs{args, argc, 3}.Int(0), BuiltinArgs{args, argc, 4}.Int(0),
                          BuiltinArgs{args, argc, 5}.Int(0), BuiltinArgs{args, argc, 6}.Int(0)};
    s->BuildCollisionMasks((BuiltinArgs{args, argc, 1}.Int(0) > 0), BuiltinArgs{args, argc, 2}.Int(0), rect,
                           BuiltinArgs{args, argc, 7}.Int(0), BuiltinArgs{args, argc, 8}.Int(0));
    // Comes last, since the masks and the box just built replace what the instances' boxes were
    // based on.
    MarkDirty(s);
}
QD_BUILTIN(F_SpriteSetAlphaFromSprite) {
    CSprite* s = SpriteArg(args, argc, 0);
    CSprite* src = SpriteArg(args, argc, 1);
    if (!s || !src) return;
    // The destination is checked before the source, so when both are of the wrong kind the message
    // names the sprite to be changed.
    if (!IsBitmap(s)) {
        Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite",
                     false);
        return;
    }
    if (!IsBitmap(src)) {
        Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
                     "from is a vector sprite",
                     false);
        return;
    }
    s->SetAlphaFromSprite(src);
}
// This and the next two built-ins ignore their arguments and answer 0, so scripts that call them
// keep running.
QD_BUILTIN(F_SpriteSetCacheSize) { RValue_SetReal(&result, 0); }
QD_BUILTIN(F_SpriteSetCacheSizeExt) { RValue_SetReal(&result, 0); }
QD_BUILTIN(F_SpriteGetTpe) { RValue_SetReal(&result, 0); }

// ---- creation and loading ------------------------------------------------------------------------------------
namespace {
// The options after a sprite load's frame count, from argument `at` on. The legacy form (`legacyArgc`
// arguments or more) gives (precise, transparent, smooth, preload, x origin, y origin); the newer one
// (remove back, smooth, x origin, y origin), with precise and preload as the caller's form fixes them.
struct SpriteLoadOptions {
    // ReadSpriteLoadOptions fills these fields by position in a braced list, so reordering them
    // would silently swap options.
    bool precise, removeBack, smooth, preload;
    int32_t xo, yo;
};
SpriteLoadOptions ReadSpriteLoadOptions(RValue* args, int argc, int at, int legacyArgc, bool precise, bool preload) {
    // Counts from `at`, which lets sprite_add and sprite_replace share the reader although the
    // latter has one more argument in front.
    const auto arg = [&](int i) { return BuiltinArgs{args, argc, at + i}.Int(0); };
    // The argument count alone picks the form. For sprite_add, with `at` 2 and a limit of 8, eight
    // arguments fill the options from 2 to 7.
    if (argc >= legacyArgc) return {arg(0) > 0, arg(1) > 0, arg(2) > 0, arg(3) > 0, arg(4), arg(5)};
    // With six arguments to sprite_add, argument 2 is remove back, 3 is smooth, and 4 and 5 are
    // the origin; the other two options come from the caller.
    return {precise, arg(0) > 0, arg(1) > 0, preload, arg(2), arg(3)};
}
}  // namespace

QD_BUILTIN(F_SpriteAdd) {
    const char* file = BuiltinArgs{args, argc, 0}.Text(nullptr);
    const int32_t frames = BuiltinArgs{args, argc, 1}.Int(0);
    // The newer form is never precise and not preloaded.
    const SpriteLoadOptions o = ReadSpriteLoadOptions(args, argc, 2, 8, false, false);
    // The sprite is made before the address check, so the script has an index at once and the
    // fetch below knows which sprite its image belongs to.
    const int32_t index = Sprite_Add(file, frames, o.precise, o.removeBack, o.smooth, o.preload, o.xo, o.yo);
    if (ImageFetch_IsUrl(file))
        ImageFetch_Sprite(file, index, frames, o.precise, o.removeBack, o.smooth, o.preload, o.xo, o.yo);
    RValue_SetReal(&result, index);
}
QD_BUILTIN(F_SpriteAddAlpha) {
    RValue_SetReal(&result,
                   Sprite_AddAlpha(BuiltinArgs{args, argc, 0}.Text(nullptr), BuiltinArgs{args, argc, 1}.Int(0),
                                   (BuiltinArgs{args, argc, 2}.Int(0) > 0), BuiltinArgs{args, argc, 3}.Bool(false),
                                   BuiltinArgs{args, argc, 4}.Int(0), BuiltinArgs{args, argc, 5}.Int(0)));
}
QD_BUILTIN(F_SpriteReplace) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    // Checked first so that the answers stay distinct: -1 for no such sprite, 0 or 1 for how the
    // replacement went.
    if (!Sprite_Exists(id)) {
        RValue_SetReal(&result, -1);
        return;
    }
    const char* file = BuiltinArgs{args, argc, 1}.Text(nullptr);
    const int32_t frames = BuiltinArgs{args, argc, 2}.Int(0);
    // The newer form is precise and preloaded.
    const SpriteLoadOptions o = ReadSpriteLoadOptions(args, argc, 3, 9, true, true);
    // A URL answers false at once; the image replaces the sprite when it arrives.
    const bool ok = Sprite_Replace(id, file, frames, o.precise, o.removeBack, o.smooth, o.preload, o.xo, o.yo);
    if (ImageFetch_IsUrl(file))
        ImageFetch_Sprite(file, id, frames, o.precise, o.removeBack, o.smooth, o.preload, o.xo, o.yo);
    // The replaced sprite's boxes and masks are new.
    Room_MarkSpriteBoxesDirty(id);
    RValue_SetReal(&result, ok ? 1 : 0);
}
QD_BUILTIN(F_SpriteReplaceAlpha) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    if (Sprite_Exists(id))
        Sprite_ReplaceAlpha(id, BuiltinArgs{args, argc, 1}.Text(nullptr), BuiltinArgs{args, argc, 2}.Int(0),
                            (BuiltinArgs{args, argc, 3}.Int(0) > 0), (BuiltinArgs{args, argc, 4}.Int(0) > 0),
                            BuiltinArgs{args, argc, 5}.Int(0), BuiltinArgs{args, argc, 6}.Int(0));
    RValue_SetReal(&result, -1);
}

namespace {
// sprite_create_from_screen and _surface: a new sprite (its index the result) made from the grabbed
// rectangle. After the rectangle come (precise, transparent, smooth, preload, x origin, y origin) in the
// legacy form, else (remove background, smooth, x origin, y origin).
void CreateFromGrab(RValue& result, RValue* args, int argc, bool surface) {
    // The index becomes the result before the grab is tried, so if the grab gives null the script
    // still receives the index of the newly made sprite.
    const int32_t index = Sprite_CreateEmpty();
    RValue_SetReal(&result, index);
    TBitmap* grab = AssetBuiltins_Grab(args, argc, surface);
    if (!grab) return;
    const int f = surface ? 5 : 4;  // the first argument after the rectangle
    CSprite* s = Sprite_Get(index);
    // Six arguments after the rectangle mean the legacy form, so the limit is 10 arguments for the
    // screen and 11 for a surface.
    if (argc >= f + 6) {
        s->CreateFromBitmap(grab, (BuiltinArgs{args, argc, f}.Int(0) > 0), (BuiltinArgs{args, argc, f + 1}.Int(0) > 0),
                            (BuiltinArgs{args, argc, f + 2}.Int(0) > 0), (BuiltinArgs{args, argc, f + 3}.Int(0) > 0),
                            BuiltinArgs{args, argc, f + 4}.Int(0), BuiltinArgs{args, argc, f + 5}.Int(0), surface);
    } else {
        // The newer form is precise, and preloaded only for the screen. Its last flag is the
        // opposite of remove background, whereas the legacy call passes `surface` there.
        const bool removeBack = (BuiltinArgs{args, argc, f}.Int(0) > 0);
        s->CreateFromBitmap(grab, true, removeBack, (BuiltinArgs{args, argc, f + 1}.Int(0) > 0), !surface,
                            BuiltinArgs{args, argc, f + 2}.Int(0), BuiltinArgs{args, argc, f + 3}.Int(0), !removeBack);
    }
    // The grabbed bitmap stays ours after CreateFromBitmap, so it is freed here on both paths.
    delete grab;
}
}  // namespace

QD_BUILTIN(F_SpriteCreateFromScreen) { CreateFromGrab(result, args, argc, false); }
QD_BUILTIN(F_SpriteCreateFromSurface) { CreateFromGrab(result, args, argc, true); }

namespace {
// Appends a grabbed rectangle to a sprite that holds its frames as bitmaps. `first` is the index of the
// rectangle's x; the remove-background and smooth flags follow the rectangle (absent: false).
void AddGrabbedFrame(const char* builtin, CSprite* s, int argc, RValue* args, int first, TBitmap* (*grab)(const RValue*, int, int)) {
    // Both refusals come before the grab, so no bitmap is read back or left to free when the
    // sprite cannot take a frame.
    if (!IsBitmap(s)) {
        char text[128];
        snprintf(text, sizeof text, "%s: not supported with vector sprites", builtin);
        Error_Report(text, false);
        return;
    }
    // Frames and bitmaps must match one for one before another is appended. A sprite with 4 frames
    // and no bitmaps is refused, as is one still drawn from the game file's page items.
    if (s->UsesFilePageItems() || s->bitmapCount != s->frameCount) {
        char text[128];
        snprintf(text, sizeof text, "%s() requires the destination sprite to have been duplicated", builtin);
        Error_Report(text, false);
        return;
    }
    TBitmap* b = grab(args, argc, first);
    if (!b) return;
    // The flags sit just past the four rectangle values: arguments 5 and 6 for the screen form, 6
    // and 7 for the surface form.
    const bool removeBack = (BuiltinArgs{args, argc, first + 4}.Int(0) > 0);
    s->AddFrame(b, removeBack, (BuiltinArgs{args, argc, first + 5}.Int(0) > 0), !removeBack);
    delete b;
}
}  // namespace

QD_BUILTIN(F_SpriteAddFromScreen) {
    CSprite* s = SpriteArg(args, argc, 0);
    if (!s) return;
    // The rectangle starts at argument 1, right after the sprite. The lambda captures nothing,
    // which is what lets it convert to the plain function pointer the helper takes.
    AddGrabbedFrame("sprite_add_from_screen", s, argc, args, 1, [](const RValue* a, int n, int i) {
        return GR_Screen_GrabBitmap(BuiltinArgs{a, n, i}.Int(0), BuiltinArgs{a, n, i + 1}.Int(0),
                                    BuiltinArgs{a, n, i + 2}.Int(0), BuiltinArgs{a, n, i + 3}.Int(0));
    });
}

QD_BUILTIN(F_SpriteAddFromSurface) {
    CSprite* s = SpriteArg(args, argc, 0);
    if (!s) return;
    // Argument 1 is the surface, so the rectangle starts at 2; the lambda reads the surface from
    // its fixed place and the rest relative to `i`.
    AddGrabbedFrame("sprite_add_from_surface", s, argc, args, 2, [](const RValue* a, int n, int i) -> TBitmap* {
        return GR_Surface_GrabBitmap(BuiltinArgs{a, n, 1}.Int(0), BuiltinArgs{a, n, i}.Int(0),
                                     BuiltinArgs{a, n, i + 1}.Int(0), BuiltinArgs{a, n, i + 2}.Int(0),
                                     BuiltinArgs{a, n, i + 3}.Int(0));
    });
}

QD_BUILTIN(F_SpriteAddSprite) { AssetBuiltins_Unsupported(result); }
QD_BUILTIN(F_SpriteReplaceSprite) { AssetBuiltins_Unsupported(result); }

// ---- copying and deleting ---------------------------------------------------------------------------------------
QD_BUILTIN(F_SpriteDelete) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    // The existence test is what separates the answers: -1 when there was nothing to delete, 1
    // after a deletion.
    if (!Sprite_Exists(id)) {
        RValue_SetReal(&result, -1);
        return;
    }
    Sprite_Delete(id);
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_SpriteDuplicate) {
    const int32_t id = BuiltinArgs{args, argc, 0}.Int(0);
    const CSprite* s = Sprite_Get(id);
    if (!s) {
        RValue_SetReal(&result, -1);
        return;
    }
    // The two refusals report an error and return without writing the result, unlike the missing
    // sprite above, which gives -1.
    if (s->kind == SPRITE_KIND_VECTOR) {
        Error_Report("sprite_duplicate: not supported for vector sprites", false);
        return;
    }
    if (s->kind == SPRITE_KIND_SKELETON) {
        Error_Report("sprite_duplicate: not supported for skeleton based sprites", false);
        return;
    }
    RValue_SetReal(&result, Sprite_Duplicate(id));
}

namespace {
// The kind checks of sprite_assign and sprite_merge, in their order; false after a report.
bool BothBitmaps(const char* builtin, const CSprite* d, const CSprite* s) {
    // The first matching row wins, and both vector rows come before the skeleton ones. A skeleton
    // destination with a vector source is therefore reported as a vector source.
    const struct {
        const CSprite* sprite;
        int32_t kind;
        const char* text;
    } checks[] = {
        {d, SPRITE_KIND_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {s, SPRITE_KIND_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {d, SPRITE_KIND_SKELETON, "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {s, SPRITE_KIND_SKELETON, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const auto& c : checks)
        if (c.sprite->kind == c.kind) {
            // The longest text with its built-in name stays under 100 characters; snprintf would
            // cut a longer one rather than overrun the buffer.
            char text[160];
            snprintf(text, sizeof text, "%s: %s", builtin, c.text);
            Error_Report(text, false);
            return false;
        }
    return true;
}
}  // namespace

QD_BUILTIN(F_SpriteAssign) {
    // The indices are kept because Sprite_Assign works on them; the pointers looked up below serve
    // just the checks.
    const int32_t dest = BuiltinArgs{args, argc, 0}.Int(0), source = BuiltinArgs{args, argc, 1}.Int(0);
    const CSprite* d = Sprite_Get(dest);
    const CSprite* s = Sprite_Get(source);
    if (!d || !s) {
        Error_Report("Cannot assign to or from non-existing sprite", false);
        return;
    }
    // Must follow the null test, since the kind checks read both sprites without testing them.
    if (!BothBitmaps("sprite_assign", d, s)) return;
    if (!Sprite_Assign(dest, source)) Error_Report("Error assigning a sprite.", false);
}

QD_BUILTIN(F_SpriteMerge) {
    CSprite* d = SpriteArg(args, argc, 0);
    const CSprite* s = SpriteArg(args, argc, 1);
    if (!d || !s) {
        Error_Report("Cannot merge to or from non-existing sprite", false);
        return;
    }
    if (!BothBitmaps("sprite_merge", d, s)) return;
    // Unlike sprite_assign this works on the sprite objects themselves; the source is const and
    // only the destination is changed through its method.
    d->Merge(s);
}

// ---- saving ---------------------------------------------------------------------------------------------------------
QD_BUILTIN(F_SpriteSave) {
    const CSprite* s = SpriteArg(args, argc, 0);
    if (!s) return;
    if (!IsBitmap(s)) {
        Error_Report("sprite_save: not supported for vector sprites", false);
        return;
    }
    const int32_t frame = BuiltinArgs{args, argc, 1}.Int(0);
    const char* file = BuiltinArgs{args, argc, 2}.Text(nullptr);
    // The range tests must come before bitmaps[frame] is read. The frame is not wrapped as it is
    // in drawing: with 3 frames, 3 and -1 both fail. bitmapCount is tested as well because a
    // sprite can have frames without holding bitmaps for them.
    if (frame < 0 || frame >= s->frameCount || frame >= s->bitmapCount || !s->bitmaps[frame] ||
        !s->bitmaps[frame]->IsValid()) {
        MainConsole()->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The bitmap's own size: a frame read back from a scaled page is smaller than the sprite.
    if (!file || !AssetBuiltins_WritePng(file, *s->bitmaps[frame])) MainConsole()->Output("sprite_save() failed - cannot write the file\n");
}

QD_BUILTIN(F_SpriteSaveStrip) {
    const CSprite* s = SpriteArg(args, argc, 0);
    const char* file = BuiltinArgs{args, argc, 1}.Text(nullptr);
    // A missing sprite or an absent or empty file name ends the call without a message.
    if (!s || !file || !*file) return;
    if (!IsBitmap(s)) {
        Error_Report("sprite_save_strip: not supported for vector sprites", false);
        return;
    }
    if (s->frameCount <= 0) return;
    // Held in 64 bits so the strip width cannot wrap before it is judged: 30000 pixels times
    // 100000 frames is 3000000000, beyond a 32-bit int.
    const int64_t w = s->width, h = s->height;
    bool complete = s->bitmaps && s->bitmapCount >= s->frameCount && Bitmap_SizeFits(w * s->frameCount, h);
    // The loop runs only while `complete` holds, which keeps it from indexing a null or too short
    // bitmap table and stops it at the first bad frame.
    for (int32_t f = 0; complete && f < s->frameCount; ++f) complete = s->bitmaps[f] && s->bitmaps[f]->IsValid();
    // A strip too large for Bitmap_SizeFits ends here too, under the same message as missing
    // bitmaps.
    if (!complete) {
        MainConsole()->Output("sprite_save_strip() failed - Missing bitmap data\n");
        return;
    }
    // Narrowing back to 32 bits relies on the size test above having passed.
    CBitmap32 strip(int32_t(w * s->frameCount), int32_t(h), 0);  // opaque black
    for (int32_t f = 0; f < s->frameCount; ++f) {
        const CBitmap32& b = *s->bitmaps[f];
        // Copies no more than both the cell and the bitmap hold. In a 64 by 64 cell a 32 by 32
        // bitmap fills the top left quarter and the rest keeps the fill; a larger bitmap is
        // cropped so it cannot spill into the next frame's cell.
        const int32_t cw = std::min<int32_t>(int32_t(w), b.GetWidth()), ch = std::min<int32_t>(int32_t(h), b.GetHeight());
        // Offsets count pixels, while the copied length is in bytes. With four frames 64 wide the
        // strip is 256 across, so row 1 of frame 2 starts at pixel 256 + 128 = 384.
        for (int32_t y = 0; y < ch; ++y)
            std::memcpy(strip.Pixels() + size_t(y) * size_t(strip.GetWidth()) + size_t(f) * size_t(w),
                        b.Pixels() + size_t(y) * size_t(b.GetWidth()), size_t(cw) * 4);
    }
    if (!AssetBuiltins_WritePng(file, strip)) MainConsole()->Output("sprite_save_strip() failed - cannot write the file\n");
}

// ---- texture paging ------------------------------------------------------------------------------------------
namespace {
// Prefetching and flushing share their lookup, kind check and walk over the frames; the mode just
// selects the texture function at the end.
enum class Paging { Prefetch, Flush };

// One sprite of the single forms: 0, or -1 for a sprite that is not a bitmap sprite.
int32_t PageOne(Paging mode, int32_t id, const char* prefix) {
    const CSprite* s = Sprite_Get(id);
    // A missing sprite is mentioned on the console yet still answers 0; -1 is kept for a sprite
    // that exists but has the wrong kind.
    if (!s) {
        MainConsole()->Output("%s: Sprite id %d not found\n", prefix, id);
        return 0;
    }
    if (!IsBitmap(s)) {
        MainConsole()->Output("%s: not supported for vector sprites (sprite id %d)\n", prefix, id);
        return -1;
    }
    ForEachFrameTexture(s, mode == Paging::Prefetch ? GR_D3D_PrefetchTexture : GR_D3D_FlushTexture);
    return 0;
}

int32_t PageMany(Paging mode, int argc, const RValue* args, const char* prefix) {
    // Without arguments the helper gets null instead of a pointer to a value that is not there.
    // The lambda holds `mode` and `prefix` by reference, so it must not be kept beyond this call.
    return AssetBuiltins_PageArray(argc > 0 ? &args[0] : nullptr, prefix, mode == Paging::Flush,
                                   [&](int32_t id) { return PageOne(mode, id, prefix); });
}
}  // namespace

QD_BUILTIN(F_SpritePrefetch) {
    RValue_SetReal(&result, PageOne(Paging::Prefetch, BuiltinArgs{args, argc, 0}.Int(0), "sprite_prefetch"));
}
QD_BUILTIN(F_SpriteFlush) {
    // Geometry still waiting in the batch may use the textures about to be flushed, so it is sent
    // off first.
    GR_Batch_Flush();
    RValue_SetReal(&result, PageOne(Paging::Flush, BuiltinArgs{args, argc, 0}.Int(0), "sprite_flush"));
}
QD_BUILTIN(F_SpritePrefetchMulti) {
    RValue_SetReal(&result, PageMany(Paging::Prefetch, argc, args, "sprite_prefetch_multi"));
}
QD_BUILTIN(F_SpriteFlushMulti) {
    RValue_SetReal(&result, PageMany(Paging::Flush, argc, args, "sprite_flush_multi"));
}
