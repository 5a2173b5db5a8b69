// The sprite_ and background_ built-ins. The resource family's registration binds them; where two
// argument lists exist (the game file's format version 800 and later, and the legacy one below 800) the
// handler tells them apart by the count it is given, and it reads only the arguments it was given.
#pragma once

struct RValue;
class CInstance;

#define QD_ASSET_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// ---- sprites ----
QD_ASSET_BUILTIN(F_SpriteExists); QD_ASSET_BUILTIN(F_SpriteGetName); QD_ASSET_BUILTIN(F_SpriteGetNumber);
QD_ASSET_BUILTIN(F_SpriteGetWidth); QD_ASSET_BUILTIN(F_SpriteGetHeight); QD_ASSET_BUILTIN(F_SpriteGetXOffset);
QD_ASSET_BUILTIN(F_SpriteGetYOffset); QD_ASSET_BUILTIN(F_SpriteGetBBoxMode); QD_ASSET_BUILTIN(F_SpriteGetBBoxLeft);
QD_ASSET_BUILTIN(F_SpriteGetBBoxRight); QD_ASSET_BUILTIN(F_SpriteGetBBoxTop); QD_ASSET_BUILTIN(F_SpriteGetBBoxBottom);
QD_ASSET_BUILTIN(F_SpriteGetTransparent); QD_ASSET_BUILTIN(F_SpriteGetSmooth); QD_ASSET_BUILTIN(F_SpriteGetPreload);
QD_ASSET_BUILTIN(F_SpriteGetPrecise); QD_ASSET_BUILTIN(F_SpriteGetSpeed); QD_ASSET_BUILTIN(F_SpriteGetSpeedType);
QD_ASSET_BUILTIN(F_SpriteSetOffset); QD_ASSET_BUILTIN(F_SpriteSetBBoxMode); QD_ASSET_BUILTIN(F_SpriteSetBBox);
QD_ASSET_BUILTIN(F_SpriteSetPrecise); QD_ASSET_BUILTIN(F_SpriteSetSpeed); QD_ASSET_BUILTIN(F_SpriteCollisionMask);
QD_ASSET_BUILTIN(F_SpriteSetAlphaFromSprite); QD_ASSET_BUILTIN(F_SpriteSetCacheSize);
QD_ASSET_BUILTIN(F_SpriteSetCacheSizeExt); QD_ASSET_BUILTIN(F_SpriteGetTpe);
QD_ASSET_BUILTIN(F_SpriteAdd); QD_ASSET_BUILTIN(F_SpriteAddAlpha); QD_ASSET_BUILTIN(F_SpriteReplace);
QD_ASSET_BUILTIN(F_SpriteReplaceAlpha); QD_ASSET_BUILTIN(F_SpriteCreateFromScreen);
QD_ASSET_BUILTIN(F_SpriteCreateFromSurface); QD_ASSET_BUILTIN(F_SpriteAddFromScreen);
QD_ASSET_BUILTIN(F_SpriteAddFromSurface); QD_ASSET_BUILTIN(F_SpriteAddSprite); QD_ASSET_BUILTIN(F_SpriteReplaceSprite);
QD_ASSET_BUILTIN(F_SpriteDelete); QD_ASSET_BUILTIN(F_SpriteDuplicate); QD_ASSET_BUILTIN(F_SpriteAssign);
QD_ASSET_BUILTIN(F_SpriteMerge); QD_ASSET_BUILTIN(F_SpriteSave); QD_ASSET_BUILTIN(F_SpriteSaveStrip);
QD_ASSET_BUILTIN(F_SpritePrefetch); QD_ASSET_BUILTIN(F_SpriteFlush); QD_ASSET_BUILTIN(F_SpritePrefetchMulti);
QD_ASSET_BUILTIN(F_SpriteFlushMulti);

// ---- backgrounds ----
QD_ASSET_BUILTIN(F_BackgroundExists); QD_ASSET_BUILTIN(F_BackgroundGetName); QD_ASSET_BUILTIN(F_BackgroundGetWidth);
QD_ASSET_BUILTIN(F_BackgroundGetHeight); QD_ASSET_BUILTIN(F_BackgroundGetTransparent);
QD_ASSET_BUILTIN(F_BackgroundGetSmooth); QD_ASSET_BUILTIN(F_BackgroundGetPreload);
QD_ASSET_BUILTIN(F_BackgroundCreateColour); QD_ASSET_BUILTIN(F_BackgroundCreateGradient);
QD_ASSET_BUILTIN(F_BackgroundCreateFromScreen); QD_ASSET_BUILTIN(F_BackgroundCreateFromSurface);
QD_ASSET_BUILTIN(F_BackgroundAdd); QD_ASSET_BUILTIN(F_BackgroundAddAlpha); QD_ASSET_BUILTIN(F_BackgroundReplace);
QD_ASSET_BUILTIN(F_BackgroundReplaceAlpha); QD_ASSET_BUILTIN(F_BackgroundAddBackground);
QD_ASSET_BUILTIN(F_BackgroundReplaceBackground); QD_ASSET_BUILTIN(F_BackgroundDelete);
QD_ASSET_BUILTIN(F_BackgroundDuplicate); QD_ASSET_BUILTIN(F_BackgroundAssign);
QD_ASSET_BUILTIN(F_BackgroundSetAlphaFromBackground); QD_ASSET_BUILTIN(F_BackgroundSave);
QD_ASSET_BUILTIN(F_BackgroundPrefetch); QD_ASSET_BUILTIN(F_BackgroundFlush); QD_ASSET_BUILTIN(F_BackgroundPrefetchMulti);
QD_ASSET_BUILTIN(F_BackgroundFlushMulti);

#undef QD_ASSET_BUILTIN
