// The background table, the BGND chunk reader, backgrounds made from files and downloads, and the
// run-time table operations.
#include "assets/background_table.h"

#include <cstdio>
#include <cstring>
#include <vector>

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
// The background table and its names (owned copies, parallel to the slots).
struct BackgroundTableState {
    std::vector<CBackground*> backgrounds;
    std::vector<char*> names;
};
BackgroundTableState g_BackgroundTable;

char* CopyText(const char* s) {
    const size_t n = std::strlen(s);
    char* c = static_cast<char*>(QD_ALLOC(n + 1, false));
    std::memcpy(c, s, n + 1);
    return c;
}

bool InRange(int32_t i) { return i >= 0 && size_t(i) < g_BackgroundTable.backgrounds.size(); }

int32_t AppendSlot() {
    const int32_t index = int32_t(g_BackgroundTable.backgrounds.size());
    char name[40];
    snprintf(name, sizeof name, "__newbackground%d", index);
    g_BackgroundTable.names.push_back(CopyText(name));
    g_BackgroundTable.backgrounds.push_back(new CBackground());
    return index;
}

void DropLastSlot() {
    delete g_BackgroundTable.backgrounds.back();
    g_BackgroundTable.backgrounds.pop_back();
    QD_FREE(g_BackgroundTable.names.back());
    g_BackgroundTable.names.pop_back();
}

CBackground* SlotBackground(int32_t index) {
    if (!g_BackgroundTable.backgrounds[size_t(index)]) g_BackgroundTable.backgrounds[size_t(index)] = new CBackground();
    if (!g_BackgroundTable.names[size_t(index)]) {
        char name[40];
        snprintf(name, sizeof name, "__newbackground%d", index);
        g_BackgroundTable.names[size_t(index)] = CopyText(name);
    }
    return g_BackgroundTable.backgrounds[size_t(index)];
}

bool IsUrl(const char* name) { return !std::strncmp(name, "http://", 7) || !std::strncmp(name, "https://", 8); }

bool LoadDecoded(CBackground* b, ImageDecoder decode, const uint8_t* data, uint32_t length, bool removeBackground,
                 bool smooth, bool preload, bool direct) {
    int32_t w = 0, h = 0;
    uint8_t* rgba = decode(data, length, &w, &h);
    if (!rgba) return false;
    // The loader's frame is a 32-bit bitmap (B, G, R, A): red and blue change places on the way in.
    CBitmap32* staged = Bitmap32_FromRGBA(rgba, w, h);
    QD_FREE(rgba);
    BitmapLoader* loader =
        staged ? BitmapLoader::Create(reinterpret_cast<const uint8_t*>(staged->Pixels()), w, h) : nullptr;
    delete staged;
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
    FreeTexture();
    if (!data) return false;
    const bool ok = LoadImageData(path, data, n, removeBackground, smooth_, preload_, direct);
    QD_FREE(data);
    return ok;
}

// ---- the table ---------------------------------------------------------------------------------------------
bool Background_Load(const ChunkContext& c) {
    const AssetView file(c.file, c.fileSize);
    if (c.length < 4) return false;
    const uint32_t count = asset::LoadU32(c.body);
    if (count > (c.length - 4) / 4) {
        MainConsole()->Output("Background_Load: the BGND chunk holds fewer records than it counts (%u)\n", count);
        return false;
    }
    const uint64_t chunkEnd = uint64_t(c.bodyOffset) + c.length;
    for (char* n : g_BackgroundTable.names) QD_FREE(n);
    for (CBackground* b : g_BackgroundTable.backgrounds) delete b;
    g_BackgroundTable.backgrounds.assign(count, nullptr);
    g_BackgroundTable.names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = asset::LoadU32(c.body + 4 + 4 * i);
        if (offset == 0) continue;
        const char* name = nullptr;
        uint32_t nameOffset = 0;
        bool ok = offset >= c.bodyOffset && uint64_t(offset) < chunkEnd && file.U32(offset, &nameOffset) &&
                  file.String(nameOffset, &name);
        CBackground* b = new CBackground();
        ok = ok && b->LoadFromChunk({c.file, c.fileSize, offset, uint32_t(chunkEnd), Runner_NewerMode()});
        if (!ok) {
            delete b;
            MainConsole()->Output("Background_Load: the record of background %u does not fit the file\n", i);
            return false;
        }
        g_BackgroundTable.names[i] = CopyText(name ? name : "");
        g_BackgroundTable.backgrounds[i] = b;
    }
    return true;
}

void Background_ClearTable() {
    for (CBackground* b : g_BackgroundTable.backgrounds) delete b;
    for (char* n : g_BackgroundTable.names) QD_FREE(n);
    g_BackgroundTable.backgrounds.clear();
    g_BackgroundTable.names.clear();
}

void Background_InitTextures() {
    for (CBackground* b : g_BackgroundTable.backgrounds)
        if (b) {
            // Backgrounds of the game file have no bitmap: they keep their page item and make nothing.
            if (!b->bitmap) continue;
            b->MakeTexture();
            b->MakePageItem();
        }
}

void Background_FreeAll() {
    for (char*& n : g_BackgroundTable.names) {
        QD_FREE(n);
        n = nullptr;
    }
    for (CBackground* b : g_BackgroundTable.backgrounds)
        if (b) b->FreeTexture();
    Background_ClearTable();
}

CBackground* Background_Get(int32_t index) { return InRange(index) ? g_BackgroundTable.backgrounds[size_t(index)] : nullptr; }
bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }
int32_t Background_Count() { return int32_t(g_BackgroundTable.backgrounds.size()); }

const char* Background_GetName(int32_t index) {
    if (!Background_Exists(index) || !g_BackgroundTable.names[size_t(index)]) return "<undefined>";
    return g_BackgroundTable.names[size_t(index)];
}

int32_t Background_FindByName(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_BackgroundTable.backgrounds.size(); ++i)
        if (g_BackgroundTable.backgrounds[i] && g_BackgroundTable.names[i] && std::strcmp(g_BackgroundTable.names[i], name) == 0) return int32_t(i);
    return -1;
}

int32_t Background_Add(const char* name, bool removeBackground, bool smooth, bool preload) {
    if (!name || !*name) return -1;
    // A URL names an image fetched by the caller: the background stays empty until it arrives.
    if (IsUrl(name)) return AppendSlot();
    std::string path;
    if (!LoadSave_FindFile(name, &path)) return -1;
    const int32_t index = AppendSlot();
    if (!g_BackgroundTable.backgrounds[size_t(index)]->LoadFromFile(path.c_str(), removeBackground, smooth, preload, !removeBackground)) {
        DropLastSlot();
        return -1;
    }
    return index;
}

int32_t Background_AddAlpha(const char* name, bool preload) {
    std::string path;
    if (!name || !*name || !LoadSave_FindFile(name, &path)) return -1;
    const int32_t index = AppendSlot();
    if (!g_BackgroundTable.backgrounds[size_t(index)]->LoadFromFile(path.c_str(), true, false, preload, true)) {
        DropLastSlot();
        return -1;
    }
    return index;
}

int32_t Background_CreateEmpty() { return AppendSlot(); }
void Background_AppendSlot() { AppendSlot(); }

bool Background_Replace(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload) {
    if (!InRange(index) || !name || !*name) return false;
    if (IsUrl(name)) {
        SlotBackground(index);
        return false;
    }
    std::string path;
    if (!LoadSave_FindFile(name, &path)) return false;
    return SlotBackground(index)->LoadFromFile(path.c_str(), removeBackground, smooth, preload, !removeBackground);
}

bool Background_LoadFetched(int32_t index, const char* url, const uint8_t* data, uint32_t length,
                            bool removeBackground, bool smooth, bool preload) {
    CBackground* b = Background_Get(index);
    if (!b) return false;
    return b->LoadImageData(url, data, length, removeBackground, smooth, preload, !removeBackground);
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
    if (!InRange(index) || !name || !*name) return false;
    std::string path;
    if (!LoadSave_FindFile(name, &path)) return false;
    return SlotBackground(index)->LoadFromFile(path.c_str(), true, false, preload, true);
}

bool Background_Assign(int32_t dest, int32_t source) {
    if (!InRange(dest) || !Background_Exists(source)) return false;
    CBackground* src = g_BackgroundTable.backgrounds[size_t(source)];
    if (src == g_BackgroundTable.backgrounds[size_t(dest)]) return true;
    SlotBackground(dest)->Assign(src);
    return true;
}

bool Background_Delete(int32_t index) {
    if (!Background_Exists(index)) return false;
    delete g_BackgroundTable.backgrounds[size_t(index)];
    g_BackgroundTable.backgrounds[size_t(index)] = nullptr;
    QD_FREE(g_BackgroundTable.names[size_t(index)]);
    g_BackgroundTable.names[size_t(index)] = nullptr;
    return true;
}

int32_t Background_Duplicate(int32_t index) {
    if (!Background_Exists(index)) return -1;
    const int32_t copy = AppendSlot();
    CBackground* b = g_BackgroundTable.backgrounds[size_t(copy)];
    b->Assign(g_BackgroundTable.backgrounds[size_t(index)]);
    b->BitmapFromPage();
    return copy;
}
