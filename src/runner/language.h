// The language chunk (LANG): entry names and, per language, its name, region and entry texts.
#pragma once
#include <cstdint>

struct ChunkContext;

struct LanguageTables {
    int languageCount = 0;
    int entryCount = 0;
    int current = -1;
    const char** entryNames = nullptr;     // entryCount, in place inside the file
    const char** languageNames = nullptr;  // languageCount
    const char** regions = nullptr;        // languageCount
    const char** texts = nullptr;          // languageCount x entryCount
};
// The loaded tables (empty before a load and after Language_Free).
const LanguageTables& Language_Tables();

bool Language_Load(const ChunkContext& chunk);
const char* Language_Text(int language, int entry);
void Language_Free();
