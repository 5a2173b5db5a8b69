// The sprite_ and background_ built-ins. The resource family's registration binds them; where two
// argument lists exist (the game file's format version 800 and later, and the legacy one below 800) the
// handler tells them apart by the count it is given, and it reads only the arguments it was given.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/value.h"
#include "gfx/batcher.h"

struct RValue;
class CInstance;
class CBitmap32;
class CSprite;
class TBitmap;

// What the two families share: the unsupported built-ins' answer (a console line and -1), a bitmap
// saved as a PNG file in the save area (false when the name is refused or nothing was written), and
// the walk of the _multi paging forms.
void AssetBuiltins_Unsupported(RValue& result);
bool AssetBuiltins_WritePng(const char* name, const CBitmap32& bitmap);
// The rectangle of a _create_from_screen form (x, y, w, h of the screen) or a _create_from_surface form
// (surface, x, y, w, h), read from argument 0; null when nothing was grabbed.
TBitmap* AssetBuiltins_Grab(RValue* args, int argc, bool surface);
// Passes on whether the asset a built-in works on exists; when not, `message` is reported (not fatal) and
// the result is `missing`.
bool AssetBuiltins_Existing(RValue& result, bool exists, const char* message, double missing);
// The _delete built-ins (backgrounds, fonts, paths, time lines): 1 after removing asset `id`, else 0 after
// `message`.
template <typename Exists, typename Remove>
void AssetBuiltins_Delete(RValue& result, int32_t id, Exists exists, Remove remove, const char* message) {
    if (!AssetBuiltins_Existing(result, exists(id), message, 0)) return;
    remove(id);
    RValue_SetReal(&result, 1);
}

// The sprite argument 0 names; null when there is none.
const CSprite* AssetBuiltins_SpriteArg(RValue* args, int argc);
// The getters of one asset field (fonts, objects and paths too): the field as a real, a truth value 1 or 0,
// or `missing` when the arguments named no asset.
template <typename Asset, typename T>
void AssetBuiltins_Field(RValue& result, const Asset* asset, T Asset::*field, double missing) {
    RValue_SetReal(&result, asset ? double(asset->*field) : missing);
}
// The sprite getters of one field, made in the family's rows: the field as a real (Truth: 1 or 0 for a
// flag), -1 for a missing sprite.
template <auto Field, bool Truth = false>
QD_BUILTIN(AssetBuiltins_SpriteGet) {
    const CSprite* s = AssetBuiltins_SpriteArg(args, argc);
    if constexpr (Truth) RValue_SetReal(&result, s ? (s->*Field ? 1 : 0) : -1);
    else AssetBuiltins_Field(result, s, Field, -1);
}

// Pages every index of a one-row array through one(index), which gives 0 to go on or -1 to stop the walk
// with -1; the flushing forms draw the batch first. A value that is not such an array gives -1; an entry
// that is not a number is reported and passed over. Reports go to the main console after the built-in's
// name.
template <typename One>
int32_t AssetBuiltins_PageArray(const RValue* arg, const char* prefix, bool flush, One one) {
    if (!arg || arg->Kind() != VALUE_ARRAY || !arg->pRefArray) {
        MainConsole()->Output("%s: parameter should be array of sprite indices\n", prefix);
        return -1;
    }
    const RefArray* a = arg->pRefArray;
    if (a->rowCount != 1 || !a->rows) {
        MainConsole()->Output("%s: array parameter invalid\n", prefix);
        return -1;
    }
    if (flush) GR_Batch_Flush();
    const ArrayRow& row = a->rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        const RValue& v = row.cells[i];
        if (v.Kind() != VALUE_REAL) {
            MainConsole()->Output("%s: array entry %d has wrong type\n", prefix, i);
            continue;
        }
        if (one(int32_t(v.val)) < 0) return -1;
    }
    return 0;
}


// ---- sprites ----
QD_BUILTIN(F_SpriteExists); QD_BUILTIN(F_SpriteGetName); QD_BUILTIN(F_SpriteGetSpeed); QD_BUILTIN(F_SpriteGetSpeedType);
QD_BUILTIN(F_SpriteSetOffset); QD_BUILTIN(F_SpriteSetBBoxMode); QD_BUILTIN(F_SpriteSetBBox);
QD_BUILTIN(F_SpriteSetPrecise); QD_BUILTIN(F_SpriteSetSpeed); QD_BUILTIN(F_SpriteCollisionMask);
QD_BUILTIN(F_SpriteSetAlphaFromSprite); QD_BUILTIN(F_SpriteSetCacheSize);
QD_BUILTIN(F_SpriteSetCacheSizeExt); QD_BUILTIN(F_SpriteGetTpe);
QD_BUILTIN(F_SpriteAdd); QD_BUILTIN(F_SpriteAddAlpha); QD_BUILTIN(F_SpriteReplace);
QD_BUILTIN(F_SpriteReplaceAlpha); QD_BUILTIN(F_SpriteCreateFromScreen);
QD_BUILTIN(F_SpriteCreateFromSurface); QD_BUILTIN(F_SpriteAddFromScreen);
QD_BUILTIN(F_SpriteAddFromSurface); QD_BUILTIN(F_SpriteAddSprite); QD_BUILTIN(F_SpriteReplaceSprite);
QD_BUILTIN(F_SpriteDelete); QD_BUILTIN(F_SpriteDuplicate); QD_BUILTIN(F_SpriteAssign);
QD_BUILTIN(F_SpriteMerge); QD_BUILTIN(F_SpriteSave); QD_BUILTIN(F_SpriteSaveStrip);
QD_BUILTIN(F_SpritePrefetch); QD_BUILTIN(F_SpriteFlush); QD_BUILTIN(F_SpritePrefetchMulti);
QD_BUILTIN(F_SpriteFlushMulti);

// ---- backgrounds ----
QD_BUILTIN(F_BackgroundExists); QD_BUILTIN(F_BackgroundGetName); QD_BUILTIN(F_BackgroundGetWidth);
QD_BUILTIN(F_BackgroundGetHeight); QD_BUILTIN(F_BackgroundGetTransparent);
QD_BUILTIN(F_BackgroundGetSmooth); QD_BUILTIN(F_BackgroundGetPreload);
QD_BUILTIN(F_BackgroundCreateColour); QD_BUILTIN(F_BackgroundCreateGradient);
QD_BUILTIN(F_BackgroundCreateFromScreen); QD_BUILTIN(F_BackgroundCreateFromSurface);
QD_BUILTIN(F_BackgroundAdd); QD_BUILTIN(F_BackgroundAddAlpha); QD_BUILTIN(F_BackgroundReplace);
QD_BUILTIN(F_BackgroundReplaceAlpha); QD_BUILTIN(F_BackgroundAddBackground);
QD_BUILTIN(F_BackgroundReplaceBackground); QD_BUILTIN(F_BackgroundDelete);
QD_BUILTIN(F_BackgroundDuplicate); QD_BUILTIN(F_BackgroundAssign);
QD_BUILTIN(F_BackgroundSetAlphaFromBackground); QD_BUILTIN(F_BackgroundSave);
QD_BUILTIN(F_BackgroundPrefetch); QD_BUILTIN(F_BackgroundFlush); QD_BUILTIN(F_BackgroundPrefetchMulti);
QD_BUILTIN(F_BackgroundFlushMulti);

