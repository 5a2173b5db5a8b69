/*
 * Loads the language chunk into one shared set of tables and answers text lookups from it. A load
 * drops the previous tables, checks the two counts against the chunk's length, then allocates the
 * pointer arrays and fills them record by record. The arrays belong to this code while the names
 * and texts stay inside the file's bytes, so the tables are usable only as long as that file is in
 * memory.
 */
#include "runner/language.h"
#include "core/fresh_state.h"

#include "core/memory_manager.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"

using namespace asset;

namespace {
LanguageTables g_Languages;
}  // namespace

const LanguageTables& Language_Tables() { return g_Languages; }

void Language_Free() {
    QD_FREE(g_Languages.entryNames);
    QD_FREE(g_Languages.languageNames);
    QD_FREE(g_Languages.regions);
    QD_FREE(g_Languages.texts);
    State_MakeFresh(&g_Languages);
}

bool Language_Load(const ChunkContext& c) {
    Language_Free();
    if (c.length < lang::kEntryNames) return false;
    const AssetView v(c.file, c.fileSize);
    const int32_t L = LoadI32(c.body + lang::kLanguageCount), E = LoadI32(c.body + lang::kEntryCount);
    if (L < 1 || E < 1) return true;  // no tables, current language -1
    // Entry names, then L records of (2 + E) words.
    const uint64_t words = uint64_t(E) + uint64_t(L) * (2 + uint64_t(E));
    // Dividing the room left keeps the comparison free of overflow. With 2 languages and 3
    // entries, words is 3 + 2 * (2 + 3) = 13, so 52 bytes must follow the counts.
    if (words > (c.length - lang::kEntryNames) / 4) return false;
    const uint8_t* w = c.body + lang::kEntryNames;
    LanguageTables t;
    t.languageCount = L;
    t.entryCount = E;
    t.entryNames = static_cast<const char**>(QD_ALLOC(sizeof(char*) * size_t(E), true));
    t.languageNames = static_cast<const char**>(QD_ALLOC(sizeof(char*) * size_t(L), true));
    t.regions = static_cast<const char**>(QD_ALLOC(sizeof(char*) * size_t(L), true));
    t.texts = static_cast<const char**>(QD_ALLOC(sizeof(char*) * size_t(L) * size_t(E), true));
    g_Languages = t;  // owned from here, so a failure below frees it
    bool ok = true;
    for (int e = 0; e < E && ok; ++e) ok = v.String(LoadU32(w + 4 * e), &t.entryNames[e]);
    w += 4 * size_t(E);
    for (int l = 0; l < L && ok; ++l) {
        ok = v.String(LoadU32(w), &t.languageNames[l]) && v.String(LoadU32(w + 4), &t.regions[l]);
        for (int e = 0; e < E && ok; ++e) ok = v.String(LoadU32(w + 8 + 4 * e), &t.texts[size_t(l) * E + e]);
        w += 4 * (2 + size_t(E));
    }
    if (!ok) {
        Language_Free();
        return false;
    }
    // Set last, so a language becomes current only once its strings have all been resolved.
    g_Languages.current = 0;
    return true;
}

const char* Language_Text(int language, int entry) {
    const LanguageTables& t = g_Languages;
    if (language < 0 || language >= t.languageCount || entry < 0 || entry >= t.entryCount) return nullptr;
    // Texts lie language by language: with 3 entries each, language 1 entry 2 is at 1 * 3 + 2 = 5.
    return t.texts[size_t(language) * t.entryCount + entry];
}
