// The game asset file: loading it into writable heap memory, checking the FORM container, the two
// chunk passes with the chunk-tag dispatch table, and the chunks that tie code to names (STRG, VARI,
// FUNC, CODE, GLOB), the texture pages (TPAG, TXTR) and the debug-symbol file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/string_table.h"  // STRG's strings, which the interpreter reads

// One chunk handed to a reader: the body in place inside the loaded file.
struct ChunkContext {
    uint8_t* file;        // start of the loaded file
    uint32_t fileSize;
    uint8_t* body;        // chunk body (file + bodyOffset)
    uint32_t length;      // body length
    uint32_t bodyOffset;  // file offset of the body
    uint32_t tag;
};

// A chunk reader returns false when the body is malformed; the load then fails.
using ChunkReader = bool (*)(const ChunkContext& chunk);
// The readers of pass 2: every tag of the format with its reader, in the chunk order (a null reader: the
// chunk is known and passed over). The engine's game load names each reader (engine/game_load.h).
struct ChunkReaderEntry {
    uint32_t tag;
    ChunkReader reader;
};
struct ChunkReaderTable {
    const ChunkReaderEntry* entries;
    size_t count;
};

// Bounds-checked access to the loaded file. Every offset read from the file goes through here.
class AssetView {
public:
    AssetView(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    bool Holds(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
    bool U32(uint64_t offset, uint32_t* out) const;
    bool I32(uint64_t offset, int32_t* out) const;
    // A string reference (offset of the characters): 0 gives null and true; otherwise the length word,
    // the characters and the terminating zero must lie in the file past the container header.
    bool String(uint32_t offset, const char** out, uint32_t* length = nullptr) const;
    const uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }

private:
    const uint8_t* data_;
    uint32_t size_;
};

// What the records and counted lists of one chunk may take: each record and each counted entry needs
// bytes of its own in the chunk, so offsets that point many entries at one record (or many records at one
// list) cannot make a small chunk build more than it holds. A reader claims a record's fixed size and
// count x entry size for each list it reads; a claim past the chunk's length is a damaged chunk.
class ChunkClaims {
public:
    explicit ChunkClaims(uint64_t length) : left_(length) {}
    bool Claim(uint64_t count, uint64_t size) {
        if (size != 0 && count > left_ / size) return false;
        left_ -= count * size;
        return true;
    }

private:
    uint64_t left_;
};

// The record list most chunks open with: u32 count, then count u32 record offsets (0 = an empty slot).
struct ChunkRecordList {
    const uint8_t* offsets = nullptr;
    uint32_t count = 0;
    uint32_t At(uint32_t i) const;
};
// Reads the list at the start of the body and claims its words (claims may be null). False, reported on
// the main console under the reader's name, when the body is shorter than the list it counts.
bool ChunkRecordList_Read(const ChunkContext& c, const char* reader, ChunkClaims* claims, ChunkRecordList* out);
// The name a record opens with (a string reference in its first word): false when the record does not
// start inside the chunk or the name does not lie in the file.
bool ChunkRecord_Name(const ChunkContext& c, uint32_t offset, const char** name);

// ---- the loaded file --------------------------------------------------------------------------
// Reads the whole file into a memory-manager block tagged "WAD file". False when it cannot be read.
bool GameData_LoadFile(const char* path);
// Copies a file image (the one carried by the program) into writable heap memory.
bool GameData_SetFromMemory(const uint8_t* data, size_t size);
// Frees the loaded file (end of run and before a relaunch).
void GameData_Free();
uint8_t* GameData_Data();
uint32_t GameData_Size();
bool GameData_Contains(const void* p);

// True when the first word holds "FORM" in either byte order.
bool AssetFile_HasMagic(const uint8_t* data, size_t size);
// The container holds: its length word is the file size - 8 and every chunk lies inside the file.
bool AssetFile_ContainerHolds(const uint8_t* data, size_t size);
// Why the bytes are not a game file's container, in a few words ("it does not start with FORM"); empty
// when the container holds.
std::string AssetFile_WhyNotAGame(const uint8_t* data, size_t size);

// ---- chunk passes ------------------------------------------------------------------------------
// This layer's own readers, every other tag known with no reader (what its tests read with).
ChunkReaderTable AssetFile_ShellReaders();
// Pass 1 over GEN8/GEN7/GENL, CODE, STRG, VARI. False when the container does not hold or a body is
// malformed (the failure is kept, and pass 2 then fails too). The engine registers the built-ins after it,
// for the header it read and before pass 2 binds the names.
bool ScanHeaderChunks(uint8_t* data, uint32_t size);
// Pass 2 with a reader table; false with no data, a broken container, a tag the table does not know, a
// malformed body or a failure kept from pass 1. The game's load (engine) runs its two halves with its own
// set-up between them: the options and language reset, then the walk over the chunks (`walked` says
// whether the file held and the walk ran).
bool ProcessDataChunks(uint8_t* data, uint32_t size, ChunkReaderTable readers = AssetFile_ShellReaders());
void AssetFile_BeginPass2();
bool AssetFile_ReadPass2(uint8_t* data, uint32_t size, ChunkReaderTable readers, bool* walked);

// The readers of this layer's chunks, for the engine's table.
bool AssetFile_ReadOPTN(const ChunkContext& c);
bool AssetFile_ReadGLOB(const ChunkContext& c);
bool AssetFile_ReadTPAG(const ChunkContext& c);
bool AssetFile_ReadTXTR(const ChunkContext& c);
bool AssetFile_ReadCODE(const ChunkContext& c);
bool AssetFile_ReadFUNC(const ChunkContext& c);
bool AssetFile_PassOver(const ChunkContext& c);  // a chunk read elsewhere (pass 1) or not at all

// ---- values kept for the run ------------------------------------------------------------------
struct CodeTables {
    bool codePresent = false;
    uint32_t codeCount = 0;
    const uint8_t* codeOffsets = nullptr;  // codeCount u32 entry offsets
    uint32_t codeBodyStart = 0, codeBodyEnd = 0;  // file range of the CODE body
    const uint8_t* variBody = nullptr;
    uint32_t variWords = 0;
    uint32_t globCount = 0;
    const uint8_t* globList = nullptr;
    const uint8_t* tpagBody = nullptr;
    uint32_t tpagLength = 0;
    int globalCount = 0, instanceCount = 0, localCount = 0;  // from VARI
};
const CodeTables& AssetFile_Tables();

// One page of TXTR as pass 2 found it: its image data, which the decoder may read up to the end of
// the file, and the page's flag and mip levels.
struct TexturePageImage {
    const uint8_t* image = nullptr;
    uint32_t length = 0;
    bool flag = false;
    uint32_t mipLevels = 0;
};
// The graphics own the textures: after pass 2 the game's load makes one for each page TXTR listed
// (TexturePage_Count of them) and hands their ids (or -1) back; every texture-page item then names its
// page's texture. An item naming a page TXTR does not hold keeps its number (reported on the debug console).
const TexturePageImage& TexturePage_Image(uint32_t page);
// The image of the first page TXTR lists, read from the file itself after pass 1 (before pass 2 has made
// the page table); an empty image when there is no page or its record does not hold.
TexturePageImage AssetFile_FirstTexturePage(const uint8_t* data, uint32_t size);
void TexturePages_SetIds(const std::vector<int>& ids);
// Texture id made for TXTR page n, -1 outside (and before the pages are made).
int TexturePage_GetId(uint32_t page);
uint32_t TexturePage_Count();

// Start of the bytecode of code entry n, with its length; null when out of range.
const uint8_t* Code_GetBytecode(uint32_t index, uint32_t* length);

// Text of the last fatal load error, "" when none.
const char* AssetFile_LastFatal();

// ---- chunk readers of this unit (public for tests) -------------------------------------------
bool VARI_Load(uint8_t* body, uint32_t length, uint8_t* data, uint32_t size);
bool FUNC_Load(uint8_t* body, uint32_t length, uint8_t* data, uint32_t size);
bool PatchBytecode(uint8_t* body, uint32_t length, uint8_t* data, uint32_t size);
// Rewrites older-bytecode instructions in place; false when an operand runs past the end.
bool RemapOldOpcodes(uint8_t* instructions, uint32_t length);
bool TXTR_Load(uint8_t* body, uint32_t length, uint8_t* data, uint32_t size);

// ---- debug-symbol file -----------------------------------------------------------------------
struct DebugInfo {
    const uint8_t* dbgi = nullptr;
    const uint8_t* scpt = nullptr;
    const uint8_t* inst = nullptr;
    uint32_t instCount = 0;
};
// Keeps body + 4 of DBGI, SCPT and INST when the container holds. The data must stay alive.
bool LoadDebugInfo(const uint8_t* data, uint32_t size);
const DebugInfo& DebugInfo_Get();

// Forgets every table of the run and frees the loaded file.
void UnloadGameData();
// The reader back to its start: no file, no tables.
void AssetFile_ResetState();
