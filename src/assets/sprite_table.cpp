// The sprite table, its name map, the SPRT chunk reader and the run-time table operations.
#include "assets/sprite_table.h"
#include "core/fresh_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/asset_table.h"
#include "assets/image_data.h"
#include "assets/sprite.h"
#include "core/console.h"
#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "gfx/texture_pages.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"

namespace {

constexpr size_t kRoomBlock = 4096;

// The sprite table: the sprites, their names and the name map.
struct SpriteTableState {
    AssetTable<CSprite> sprites;
    StringIntHashMap* nameMap = nullptr;  // keys are the table's names
    // The page-item pointer tables of the SPRT records, in blocks that live until the table is emptied:
    // loading then allocates one sprite and one name per record.
    std::vector<STexturePageItem**> roomBlocks;
    size_t roomUsed = kRoomBlock;
};
SpriteTableState g_SpriteTable;
constexpr const char* kNewSpriteName = "__newsprite";
AssetTable<CSprite>& Sprites() { return g_SpriteTable.sprites; }

STexturePageItem** PointerRoom(uint32_t n) {
    if (n > kRoomBlock / 4) {  // a large table gets a block of its own, kept before the current one
        auto* own = static_cast<STexturePageItem**>(QD_ALLOC(sizeof(STexturePageItem*) * n, true));
        g_SpriteTable.roomBlocks.insert(g_SpriteTable.roomBlocks.end() - (g_SpriteTable.roomBlocks.empty() ? 0 : 1), own);
        return own;
    }
    if (g_SpriteTable.roomUsed + n > kRoomBlock) {
        g_SpriteTable.roomBlocks.push_back(static_cast<STexturePageItem**>(QD_ALLOC(sizeof(STexturePageItem*) * kRoomBlock, true)));
        g_SpriteTable.roomUsed = 0;
    }
    STexturePageItem** at = g_SpriteTable.roomBlocks.back() + g_SpriteTable.roomUsed;
    g_SpriteTable.roomUsed += n;
    return at;
}

void FreeRoom() {
    for (STexturePageItem** b : g_SpriteTable.roomBlocks) QD_FREE(b);
    g_SpriteTable.roomBlocks.clear();
    g_SpriteTable.roomUsed = kRoomBlock;
}

StringIntHashMap& NameMap() {
    if (!g_SpriteTable.nameMap) g_SpriteTable.nameMap = new StringIntHashMap(128);
    return *g_SpriteTable.nameMap;
}

void EnterName(int32_t index) {
    if (const char* name = Sprites().NameAt(index)) NameMap().Insert(name, index);
}

// Takes the slot's name out of the map. An equal name of another sprite keeps its entry; the entry's key
// text moves to that sprite's own copy when it was this slot's (the text is about to be freed).
void ForgetName(int32_t index) {
    const char* name = Sprites().NameAt(index);
    if (!name || !g_SpriteTable.nameMap) return;
    const int at = g_SpriteTable.nameMap->Find(name);
    if (at < 0) return;
    auto& e = g_SpriteTable.nameMap->entries[at];
    if (e.value == index) {
        g_SpriteTable.nameMap->RemoveAt(at);
    } else if (e.key == name) {
        const int32_t other = e.value;
        if (const char* otherName = Sprites().NameAt(other)) e.key = otherName;
        else g_SpriteTable.nameMap->RemoveAt(at);
    }
}

void Bind(int32_t index) {
    CSprite* s = Sprites().Get(index);
    if (!s) return;
    s->index = index;
    s->name = Sprites().NameAt(index);
}

// A new slot at the end holding an empty sprite named "__newsprite%d".
int32_t AppendSlot() {
    const int32_t index = Sprites().Append(std::make_unique<CSprite>(), kNewSpriteName);
    Bind(index);
    return index;
}

// Undoes AppendSlot after a failed load.
void DropLastSlot() {
    ForgetName(Sprites().Count() - 1);
    Sprites().DropLast();
}

bool IsUrl(const char* name) { return !std::strncmp(name, "http://", 7) || !std::strncmp(name, "https://", 8); }

bool HasVectorExtension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strlen(dot) != 4) return false;
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(dot[i])) != ".qds"[i]) return false;
    return true;
}

}  // namespace

// ---- the table -----------------------------------------------------------------------------------------------
bool Sprite_Load(const ChunkContext& c) {
    ChunkClaims claims(c.length);
    ChunkRecordList list;
    if (!ChunkRecordList_Read(c, "Sprite_Load", &claims, &list)) return false;
    const uint32_t count = list.count;
    const uint64_t chunkEnd = uint64_t(c.bodyOffset) + c.length;
    Sprite_ClearTable();  // names left from an earlier table are freed, and their map entries with them
    Sprites().Reset(count);
    NameMap().Reserve(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = list.At(i);
        if (offset == 0) continue;
        const char* name = nullptr;
        bool ok = ChunkRecord_Name(c, offset, &name);
        auto s = std::make_unique<CSprite>();
        ok = ok && s->LoadFromChunk({c.file, c.fileSize, offset, uint32_t(chunkEnd), Runner_NewerMode(), PointerRoom});
        // The record, its frame offsets and its masks take bytes of their own: records shared between
        // entries cannot multiply the tables a small chunk makes.
        ok = ok && claims.Claim(1, asset::sprt::kPlainKindData) && claims.Claim(uint32_t(s->pageItemCount), 4) &&
             claims.Claim(uint32_t(s->packedMaskCount),
                          uint64_t(uint32_t(s->height)) * ((uint64_t(uint32_t(s->width)) + 7) / 8));
        if (!ok) {
            MainConsole()->Output("Sprite_Load: the record of sprite %u does not fit the file\n", i);
            return false;
        }
        Sprites().Put(int32_t(i), std::move(s), name ? name : "");
        EnterName(int32_t(i));
        Bind(int32_t(i));
    }
    return true;
}

void Sprite_ClearTable() {
    if (g_SpriteTable.nameMap) g_SpriteTable.nameMap->Clear();
    Sprites().Clear();
    FreeRoom();
}

void Sprite_ResetState() {
    Sprite_ClearTable();
    delete g_SpriteTable.nameMap;
    State_MakeFresh(&g_SpriteTable);
}

void Sprite_InitTextures() {
    Sprites().ForEach([](CSprite* s) {
        if (!s) return;
        s->MakeTextures();
        s->MakePageItems();
    });
}

void Sprite_FreeAll() {
    if (g_SpriteTable.nameMap) g_SpriteTable.nameMap->Clear();
    Sprites().ForgetNames();
    Sprites().ForEach([](CSprite* s) {
        if (!s) return;
        s->name = nullptr;
        s->FreeTextures();
    });
    Sprites().Clear();
    FreeRoom();
}

CSprite* Sprite_Get(int32_t index) { return Sprites().Get(index); }
bool Sprite_Exists(int32_t index) { return Sprites().Exists(index); }
int32_t Sprite_Count() { return Sprites().Count(); }
const char* Sprite_GetName(int32_t index) { return Sprites().Name(index); }

int32_t Sprite_FindByName(const char* name) {
    if (!name || !g_SpriteTable.nameMap) return -1;
    const int32_t* v = g_SpriteTable.nameMap->FindValue(name);
    return v ? *v : -1;
}

// ---- run-time sprites -------------------------------------------------------------------------------------
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth, bool preload,
                   int32_t xo, int32_t yo) {
    if (!name || !*name) return -1;
    const int32_t index = AppendSlot();
    // A URL names an image fetched by the caller: the sprite stays empty until it arrives.
    if (IsUrl(name)) {
        EnterName(index);
        return index;
    }
    std::string path;
    if (!LoadSave_FindFile(name, &path)) {
        DropLastSlot();
        return -1;
    }
    CSprite* s = Sprites().Get(index);
    const bool ok = HasVectorExtension(name)
                        ? s->LoadVectorFile(path.c_str(), xo, yo)
                        : s->LoadFromFile(path.c_str(), frames, precise, removeBackground, smooth, preload, xo, yo, !removeBackground);
    if (!ok) {
        DropLastSlot();
        return -1;
    }
    Bind(index);
    EnterName(index);
    return index;
}

int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xo, int32_t yo) {
    std::string path;
    if (!name || !LoadSave_FindFile(name, &path)) return -1;
    const int32_t index = AppendSlot();
    EnterName(index);
    if (!Sprites().Get(index)->LoadFromFile(path.c_str(), frames, precise, true, false, preload, xo, yo, true)) {
        DropLastSlot();
        return -1;
    }
    Bind(index);
    return index;
}

int32_t Sprite_CreateEmpty() {
    const int32_t index = AppendSlot();
    EnterName(index);
    return index;
}

namespace {
// The slot's sprite, made (with a name) when the slot is empty.
CSprite* SlotSprite(int32_t index) {
    CSprite* s = Sprites().MakeIfEmpty(index, kNewSpriteName);
    Bind(index);
    return s;
}
}  // namespace

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                    bool preload, int32_t xo, int32_t yo) {
    if (!Sprites().InRange(index) || !name) return false;
    if (IsUrl(name)) {
        SlotSprite(index);
        return false;
    }
    std::string path;
    if (!LoadSave_FindFile(name, &path)) return false;
    CSprite* s = SlotSprite(index);
    const bool ok = s->LoadFromFile(path.c_str(), frames, precise, removeBackground, smooth, preload, xo, yo, !removeBackground);
    Bind(index);
    EnterName(index);
    return ok;
}

bool Sprite_LoadFetched(int32_t index, const char* url, const uint8_t* data, uint32_t length, int32_t frames,
                        bool precise, bool removeBackground, bool smooth, int32_t xo, int32_t yo) {
    CSprite* s = Sprites().Get(index);
    if (!s) return false;
    const bool direct = !removeBackground;
    bool ok = Image_IsJPEG(data, length) &&
              s->LoadJPEGData(data, length, frames, precise, removeBackground, smooth, xo, yo, direct);
    if (!ok)
        ok = Image_IsGIF(data, length) &&
             s->LoadGIFData(data, length, frames, precise, removeBackground, smooth, xo, yo, direct);
    if (!ok)
        ok = Image_IsPNG(data, length) &&
             s->LoadPNGData(data, length, frames, precise, removeBackground, smooth, xo, yo, direct);
    if (!ok) MainConsole()->Output("Failed to decode data in Sprite_Add %s\n", url ? url : "");
    Bind(index);
    return ok;
}

bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload, int32_t xo,
                         int32_t yo) {
    if (!Sprites().InRange(index) || !name) return false;
    std::string path;
    if (!LoadSave_FindFile(name, &path)) return false;
    CSprite* s = SlotSprite(index);
    const bool ok = s->LoadFromFile(path.c_str(), frames, precise, true, false, preload, xo, yo, true);
    Bind(index);
    return ok;
}

bool Sprite_Assign(int32_t dest, int32_t source) {
    if (!Sprites().InRange(dest) || !Sprite_Exists(source)) return false;
    CSprite* d = SlotSprite(dest);
    d->Assign(Sprites().Get(source));
    Bind(dest);
    return true;
}

bool Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return false;
    ForgetName(index);
    Sprites().Remove(index);
    return true;
}

int32_t Sprite_Duplicate(int32_t index) {
    if (!Sprite_Exists(index)) return -1;
    const int32_t copyIndex = AppendSlot();
    EnterName(copyIndex);
    CSprite* copy = Sprites().Get(copyIndex);
    copy->Assign(Sprites().Get(index));
    if (copy->bitmapCount == 0 && copy->UsesFilePageItems() && copy->BitmapsFromPages()) {
        // The copy's frames become its own textures; its items report the size the file's items had.
        std::vector<STexturePageItem> setAside(size_t(copy->pageItemCount), STexturePageItem{});
        for (int32_t f = 0; f < copy->pageItemCount; ++f)
            if (copy->pageItems[f]) setAside[size_t(f)] = *copy->pageItems[f];
        copy->FreeOwnedPageItems();
        copy->MakeTextures();
        copy->MakePageItems();
        for (int32_t f = 0; f < copy->ownedPageItemCount && size_t(f) < setAside.size(); ++f) {
            const STexturePageItem& old = setAside[size_t(f)];
            const int32_t s = std::max(old.w > 0 ? old.cropW / old.w : 1, 1);
            STexturePageItem* item = copy->pageItems[f];
            item->cropW = item->origW = int16_t(item->cropW * s);
            item->cropH = item->origH = int16_t(item->cropH * s);
        }
    }
    Bind(copyIndex);
    return copyIndex;
}
