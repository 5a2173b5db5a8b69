// Texture handles: the 32-bit values scripts hold for a texture. A handle is -1 (no texture), a texture
// index, or the id of a texture-page item. Item ids start at kTextureHandleItemBase, far above 16384 and
// above any texture count, and are looked up in one table here on every use: a number a script makes up
// resolves to no item (pointers do not fit the values scripts hold, and are never taken from them).
//
// The table keeps its own copy of each item, refreshed whenever the item's handle is asked for again, so
// a handle never leads to freed memory: after its sprite, background or font is gone it still names the
// rectangle it named, on a page index that the texture table validates on use. Asking twice for the same
// item gives the same id. Main thread only.
#pragma once
#include <cstdint>

struct STexturePageItem;

constexpr int64_t kTextureHandleItemBase = 0x40000000;

// The handle of an item (allocated on first use); -1 for no item.
int64_t TextureHandle_FromItem(const STexturePageItem* item);
// The table's copy of the item behind a handle, or null when the handle names none.
STexturePageItem* TextureHandle_Item(int64_t handle);
// An item is being freed: its id stops resolving, and a new item at the same address gets a new id.
void TextureHandle_ForgetItem(const STexturePageItem* item);
// Forgets every id (the end of a run).
void TextureHandle_Reset();
int32_t TextureHandle_Count();
