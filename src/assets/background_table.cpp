// The background table, the BGND chunk reader, backgrounds made from files and downloads, and the
// run-time table operations.
#include "assets/background_table.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "assets/asset_table.h"
#include "assets/background.h"
#include "assets/image_data.h"
#include "assets/sprite_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/bitmap32.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"

namespace {
// The background table, named "__newbackground%d" where a slot gets a background of its own.
struct BackgroundTableState {
    AssetTable<CBackground> backgrounds;
};
BackgroundTableState g_BackgroundTable;
constexpr const char* kNewBackgroundName = "__newbackground";

AssetTable<CBackground>& Backgrounds() { return g_BackgroundTable.backgrounds; }
// The slot receives an empty background at once, so callers can pass the returned index to Get and
// load into the result without a null test.
int32_t AppendSlot() { return Backgrounds().Append(std::make_unique<CBackground>(), kNewBackgroundName); }
// Callers use the result without a null test, so they check InRange(index) first.
CBackground* SlotBackground(int32_t index) { return Backgrounds().MakeIfEmpty(index, kNewBackgroundName); }

bool IsUrl(const char* name) { return !std::strncmp(name, "http://", 7) || !std::strncmp(name, "https://", 8); }

// The common path of the three format loaders: decode to R, G, B, A, stage as a bitmap, take a
// frame from a loader and hand that to CreateFromBitmap. Every stage is released as soon as the
// next one exists. The background is not touched until a frame is there, so after a false result
// another decoder may be tried on it.
bool LoadDecoded(CBackground* b, ImageDecoder decode, const uint8_t* data, uint32_t length, bool removeBackground,
                 bool smooth, bool preload, bool direct) {
    int32_t w = 0, h = 0;
    uint8_t* rgba = decode(data, length, &w, &h);
    if (!rgba) return false;
    // The loader's frame is a 32-bit bitmap (B, G, R, A): red and blue change places on the way in.
    CBitmap32* staged = Bitmap32_FromRGBA(rgba, w, h);
    QD_FREE(rgba);
    // A failed staging gives a null loader and then a null frame, so both failures end at the one
    // test below.
    BitmapLoader* loader =
        staged ? BitmapLoader::Create(reinterpret_cast<const uint8_t*>(staged->Pixels()), w, h) : nullptr;
    delete staged;
    // The frame outlives the loader it came from and is deleted here, after CreateFromBitmap has
    // used it.
    TBitmap* frame = loader ? loader->GetFrame(0) : nullptr;
    delete loader;
    if (!frame) return false;
    b->CreateFromBitmap(frame, removeBackground, smooth, preload, direct);
    delete frame;
    return true;
}
}  // namespace

// ---- CBackground loaders --------------------------------------------------------------------------------
bool CBackground::LoadJPEGData(const uint8_t* d, uint32_t n, bool rb, bool sm, bool pl, bool direct) {
    return LoadDecoded(this, Image_DecodeJPEG, d, n, rb, sm, pl, direct);
}
bool CBackground::LoadGIFData(const uint8_t* d, uint32_t n, bool rb, bool sm, bool pl, bool direct) {
    return LoadDecoded(this, Image_DecodeGIF, d, n, rb, sm, pl, direct);
}
bool CBackground::LoadPNGData(const uint8_t* d, uint32_t n, bool rb, bool sm, bool pl, bool direct) {
    return LoadDecoded(this, Image_DecodePNG, d, n, rb, sm, pl, direct);
}

// The three signatures differ in their first byte, so at most one decoder runs for given data. The
// path serves only the message; a fetched image passes its URL there.
bool CBackground::LoadImageData(const char* path, const uint8_t* d, uint32_t n, bool rb, bool sm, bool pl,
                                bool direct) {
    bool ok = Image_IsJPEG(d, n) && LoadJPEGData(d, n, rb, sm, pl, direct);
    if (!ok) ok = Image_IsGIF(d, n) && LoadGIFData(d, n, rb, sm, pl, direct);
    if (!ok) ok = Image_IsPNG(d, n) && LoadPNGData(d, n, rb, sm, pl, direct);
    if (!ok) MainConsole()->Output("Failed to decode background data in %s\n", path ? path : "");
    return ok;
}

bool CBackground::LoadFromFile(const char* path, bool removeBackground, bool smooth_, bool preload_, bool direct) {
    uint32_t n = 0;
    uint8_t* data = LoadSave_ReadFile(path, &n);
    // This runs before the read is checked, so a file that cannot be read still costs the
    // background its old texture.
    FreeTexture();
    if (!data) return false;
    const bool ok = LoadImageData(path, data, n, removeBackground, smooth_, preload_, direct);
    QD_FREE(data);
    return ok;
}

// ---- the table ---------------------------------------------------------------------------------------------
bool Background_Load(const ChunkContext& c) {
    ChunkRecordList list;
    if (!ChunkRecordList_Read(c, "Background_Load", nullptr, &list)) return false;
    const uint64_t chunkEnd = uint64_t(c.bodyOffset) + c.length;
    // The table gets its full size first, so that a record's position in the list is its index in
    // the table.
    Backgrounds().Reset(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t offset = list.At(i);
        // A zero offset leaves its slot empty and later backgrounds keep their numbers: offsets
        // {A, 0, B} fill slots 0 and 2.
        if (offset == 0) continue;
        const char* name = nullptr;
        bool ok = ChunkRecord_Name(c, offset, &name);
        auto b = std::make_unique<CBackground>();
        // A record whose name could not be read is not parsed any further.
        ok = ok && b->LoadFromChunk({c.file, c.fileSize, offset, uint32_t(chunkEnd), Runner_NewerMode()});
        // One bad record ends the whole load; the backgrounds put in before it stay in the table.
        if (!ok) {
            MainConsole()->Output("Background_Load: the record of background %u does not fit the file\n", i);
            return false;
        }
        Backgrounds().Put(int32_t(i), std::move(b), name ? name : "");
    }
    return true;
}

void Background_ClearTable() { Backgrounds().Clear(); }

void Background_InitTextures() {
    Backgrounds().ForEach([](CBackground* b) {
        // Backgrounds of the game file have no bitmap: they keep their page item and make nothing.
        if (!b || !b->bitmap) return;
        // The texture comes first, because the page item describes it.
        b->MakeTexture();
        b->MakePageItem();
    });
}

void Background_FreeAll() {
    Backgrounds().ForgetNames();
    // Textures are released while the backgrounds that hold their indices still exist; clearing
    // the table comes last.
    Backgrounds().ForEach([](CBackground* b) {
        if (b) b->FreeTexture();
    });
    Background_ClearTable();
}

CBackground* Background_Get(int32_t index) { return Backgrounds().Get(index); }
bool Background_Exists(int32_t index) { return Backgrounds().Exists(index); }
int32_t Background_Count() { return Backgrounds().Count(); }
const char* Background_GetName(int32_t index) { return Backgrounds().Name(index); }
int32_t Background_FindByName(const char* name) { return Backgrounds().Find(name); }

int32_t Background_Add(const char* name, bool removeBackground, bool smooth, bool preload) {
    if (!name || !*name) return -1;
    // A URL names an image fetched by the caller: the background stays empty until it arrives.
    if (IsUrl(name)) return AppendSlot();
    std::string path;
    if (!LoadSave_FindFile(name, &path)) return -1;
    // LoadFromFile needs an object to load into, so the slot is appended first and dropped again
    // on failure. With 5 backgrounds the new one gets index 5, and after a failed load the next
    // attempt gets 5 again.
    const int32_t index = AppendSlot();
    if (!Backgrounds().Get(index)->LoadFromFile(path.c_str(), removeBackground, smooth, preload, !removeBackground)) {
        Backgrounds().DropLast();
        return -1;
    }
    return index;
}

// Unlike Background_Add this has no URL case: the name must resolve to a file. It passes true for
// both removeBackground and direct, which Background_Add passes as opposites.
int32_t Background_AddAlpha(const char* name, bool preload) {
    std::string path;
    if (!name || !*name || !LoadSave_FindFile(name, &path)) return -1;
    const int32_t index = AppendSlot();
    if (!Backgrounds().Get(index)->LoadFromFile(path.c_str(), true, false, preload, true)) {
        Backgrounds().DropLast();
        return -1;
    }
    return index;
}

int32_t Background_CreateEmpty() { return AppendSlot(); }
void Background_AppendSlot() { AppendSlot(); }

bool Background_Replace(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload) {
    if (!Backgrounds().InRange(index) || !name || !*name) return false;
    // For a URL the slot is only made ready for Background_LoadFetched to fill. False here means
    // that no image has been loaded yet.
    if (IsUrl(name)) {
        SlotBackground(index);
        return false;
    }
    std::string path;
    // The file is looked for before the slot is touched, so a missing file leaves an empty slot
    // empty.
    if (!LoadSave_FindFile(name, &path)) return false;
    return SlotBackground(index)->LoadFromFile(path.c_str(), removeBackground, smooth, preload, !removeBackground);
}

bool Background_LoadFetched(int32_t index, const char* url, const uint8_t* data, uint32_t length,
                            bool removeBackground, bool smooth, bool preload) {
    // The slot is looked up again by index, since it may have been deleted while the fetch was
    // running.
    CBackground* b = Background_Get(index);
    if (!b) return false;
    return b->LoadImageData(url, data, length, removeBackground, smooth, preload, !removeBackground);
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
    if (!Backgrounds().InRange(index) || !name || !*name) return false;
    std::string path;
    if (!LoadSave_FindFile(name, &path)) return false;
    return SlotBackground(index)->LoadFromFile(path.c_str(), true, false, preload, true);
}

bool Background_Assign(int32_t dest, int32_t source) {
    if (!Backgrounds().InRange(dest) || !Background_Exists(source)) return false;
    CBackground* src = Backgrounds().Get(source);
    // Assigning a background to itself succeeds without copying. An empty destination gives null
    // here, which cannot equal the existing source.
    if (src == Backgrounds().Get(dest)) return true;
    SlotBackground(dest)->Assign(src);
    return true;
}

bool Background_Delete(int32_t index) {
    if (!Background_Exists(index)) return false;
    Backgrounds().Remove(index);
    return true;
}

int32_t Background_Duplicate(int32_t index) {
    if (!Background_Exists(index)) return -1;
    const int32_t copy = AppendSlot();
    CBackground* b = Backgrounds().Get(copy);
    // Assign comes before BitmapFromPage, which works on what the copy has just taken over. Its
    // result is not checked: the new index is returned either way.
    b->Assign(Backgrounds().Get(index));
    b->BitmapFromPage();
    return copy;
}
