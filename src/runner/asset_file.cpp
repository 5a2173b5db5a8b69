/*
 * Loads a chunked FORM container into one heap block and turns it into the tables the runner works
 * from. Pass 1, ScanHeaderChunks, checks the container and takes in the general header, code
 * entries, strings and variables; pass 2 walks the same chunks again and hands each to the reader
 * listed for its tag. Results are kept in g_Asset, mostly as pointers into the block, so the
 * tables have to be dropped before the block is freed. Readers also patch the block in place,
 * putting variable ids, function indices, opcodes and texture ids where the file had its own
 * values. Pass 1 therefore has to succeed on a block before pass 2 runs on it.
 */
#include "runner/asset_file.h"
#include "core/fresh_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/variable_ids.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "runner/language.h"
#include "runner/options.h"
#include "runner/shell_state.h"

using namespace asset;

// ---- AssetView ----------------------------------------------------------------------------------
bool AssetView::U32(uint64_t offset, uint32_t* out) const {
    // On failure *out keeps its old value, so a caller that started it at 0 still has 0.
    if (!Holds(offset, 4)) return false;
    *out = LoadU32(data_ + offset);
    return true;
}
bool AssetView::I32(uint64_t offset, int32_t* out) const {
    if (!Holds(offset, 4)) return false;
    *out = LoadI32(data_ + offset);
    return true;
}
// There is no range check here: i must be below count. The 4ull makes the product 64 bits wide, so
// a large index cannot wrap.
uint32_t ChunkRecordList::At(uint32_t i) const { return asset::LoadU32(offsets + 4ull * i); }

bool ChunkRecordList_Read(const ChunkContext& c, const char* reader, ChunkClaims* claims, ChunkRecordList* out) {
    // A body under four bytes has no count word to read, so the count is taken as 0 and the
    // message below prints that.
    const uint32_t count = c.length < 4 ? 0 : asset::LoadU32(c.body);
    // Dividing the room left avoids the overflow that multiplying a damaged count by 4 could
    // cause. A 20-byte body has room for (20 - 4) / 4 = 4 offsets, so a count of 5 is refused. The
    // length test comes first because length - 4 would wrap for a shorter body.
    if (c.length < 4 || count > (c.length - 4) / 4) {
        MainConsole()->Output("%s: the %s chunk holds fewer records than it counts (%u)\n", reader,
                              asset::TagToText(c.tag).text, count);
        return false;
    }
    // One word more than the records, because the count word belongs to the same stretch. claims
    // may be null.
    if (claims) claims->Claim(count + 1ull, 4);
    out->offsets = c.body + 4;
    out->count = count;
    return true;
}

// The record itself has to start inside this chunk's body, while the string its first word points
// to may lie anywhere in the file.
bool ChunkRecord_Name(const ChunkContext& c, uint32_t offset, const char** name) {
    const AssetView file(c.file, c.fileSize);
    uint32_t nameOffset = 0;
    // The end of the body is summed in 64 bits so that it cannot wrap to a small number.
    return offset >= c.bodyOffset && uint64_t(offset) < uint64_t(c.bodyOffset) + c.length &&
           file.U32(offset, &nameOffset) && file.String(nameOffset, name);
}

// A string offset points at the first character, with the u32 length just before it and a zero
// byte after it. Offset 0 means "no string" and succeeds with *out null, so callers that need a
// name test both the result and the pointer.
bool AssetView::String(uint32_t offset, const char** out, uint32_t* length) const {
    *out = nullptr;
    if (length) *length = 0;
    if (offset == 0) return true;
    // The lowest place a string can start, since its length word must come after the FORM header.
    // It also keeps the subtraction below from going under zero.
    if (offset < kFormHeaderSize + kStringLengthPrefix) return false;
    uint32_t len = 0;
    if (!U32(offset - kStringLengthPrefix, &len)) return false;
    // The extra byte is the terminator. For offset 100 and length 3, bytes 100 to 103 must be in
    // the file and byte 103 must be zero.
    if (!Holds(offset, uint64_t(len) + 1) || data_[uint64_t(offset) + len] != 0) return false;
    *out = reinterpret_cast<const char*>(data_ + offset);
    if (length) *length = len;
    return true;
}

// ---- state of the run -----------------------------------------------------------------------------
namespace {
// A tag needs a table entry even when nothing reads its body, because AssetFile_ReadPass2 reports
// failure for a tag it cannot find. A null reader has the same effect there as this function.
bool PassOver(const ChunkContext&) { return true; }

// The shell's own readers in the chunk order; the other tags of the format are known and passed over.
const ChunkReaderEntry kShellReaders[] = {
    {kTagGEN8, ApplyGeneralHeader}, {kTagGEN7, ApplyLegacyGeneralHeader}, {kTagGENL, ApplyLegacyGeneralHeader},
    {kTagOPTN, AssetFile_ReadOPTN}, {kTagLANG, Language_Load},
    {kTagEXTN, nullptr}, {kTagSOND, nullptr}, {kTagAGRP, nullptr}, {kTagAUDO, nullptr},
    {kTagSPRT, nullptr}, {kTagBGND, nullptr}, {kTagFONT, nullptr}, {kTagPATH, nullptr},
    {kTagSCPT, nullptr}, {kTagGLOB, AssetFile_ReadGLOB}, {kTagSHDR, nullptr}, {kTagTMLN, nullptr},
    {kTagOBJT, nullptr}, {kTagROOM, nullptr}, {kTagTPAG, AssetFile_ReadTPAG}, {kTagTXTR, AssetFile_ReadTXTR},
    {kTagCODE, AssetFile_ReadCODE}, {kTagFUNC, AssetFile_ReadFUNC}, {kTagEMBI, nullptr},
    {kTagSTRG, PassOver}, {kTagVARI, PassOver},
    {kTagDAFL, PassOver}, {kTagHELP, PassOver}, {kTagRASP, PassOver}, {kTagPSPS, PassOver}, {kTagSTAT, PassOver},
};

// What the reader keeps of the loaded file.
struct AssetFileState {
    // Owned here: allocated with QD_ALLOC by the two load functions and released by GameData_Free.
    uint8_t* data = nullptr;
    uint32_t size = 0;
    CodeTables tables;
    // One id per TXTR page, -1 until TexturePages_SetIds fills it in.
    std::vector<int> textureIds;
    // Each image is a pointer into the file and not a copy, so it lasts only as long as the file's
    // bytes do.
    std::vector<TexturePageImage> pages;
    // The TPAG body read before TXTR, whose items name pages, in the file TXTR was read from.
    const uint8_t* pageItems = nullptr;
    // The base that the item offsets in pageItems are added to; it has a meaning only while
    // pageItems is set.
    uint8_t* pageFile = nullptr;
    // Once set, pass 2 and the first-page lookup refuse to run until the tables are reset.
    bool pass1Failed = false;
    char lastFatal[512] = "";
    // Points into the buffer given to LoadDebugInfo, not into data, which is why ResetTables
    // leaves it alone.
    DebugInfo debug;
};
AssetFileState g_Asset;

// The first entry with the tag wins. Null means the tag is not listed, which callers treat
// differently from a listed tag whose reader is null.
const ChunkReaderEntry* FindReader(ChunkReaderTable readers, uint32_t tag) {
    for (size_t i = 0; i < readers.count; ++i)
        if (readers.entries[i].tag == tag) return &readers.entries[i];
    return nullptr;
}

void LoadFatal(const char* fmt, const char* name) {
    // The text is stored before the error is raised so that AssetFile_LastFatal can return it
    // afterwards. Text longer than the buffer is cut, and the result still ends in a zero.
    snprintf(g_Asset.lastFatal, sizeof g_Asset.lastFatal, fmt, name ? name : "");
    Error_LoadFatal(g_Asset.lastFatal);
}

// Walks the chunk headers of a container that holds.
template <typename Fn>
bool ForEachChunk(uint8_t* data, uint32_t size, Fn&& fn) {
    // Nothing is checked against size in this walk. AssetFile_ContainerHolds must have accepted
    // the same bytes, which guarantees that each step stays inside and that pos lands exactly on
    // size.
    uint32_t pos = kFormHeaderSize;
    while (pos < size) {
        const uint32_t tag = LoadU32(data + pos);
        const uint32_t len = LoadU32(data + pos + 4);
        ChunkContext c{data, size, data + pos + kChunkHeaderSize, len, pos + kChunkHeaderSize, tag};
        // A false from fn ends the walk at once and becomes the result. Callers use it both for
        // failure and for "found, stop here".
        if (!fn(c)) return false;
        pos += kChunkHeaderSize + len;
    }
    return true;
}

// The CODE body range, found before pass 1 so that reference chains of VARI can be checked even when
// VARI comes first in the file.
void LocateCode(uint8_t* data, uint32_t size) {
    // An end of 0 stands for "no CODE body": RefInCode tests it, and the lambda below uses it to
    // keep the first CODE chunk that is not empty.
    g_Asset.tables.codeBodyStart = g_Asset.tables.codeBodyEnd = 0;
    ForEachChunk(data, size, [](const ChunkContext& c) {
        if (c.tag == kTagCODE && c.length > 0 && g_Asset.tables.codeBodyEnd == 0) {
            g_Asset.tables.codeBodyStart = c.bodyOffset;
            g_Asset.tables.codeBodyEnd = c.bodyOffset + c.length;
        }
        return true;
    });
}

// A reference (instruction + operand word) must lie inside the CODE body.
bool RefInCode(int64_t ref) {
    // ref is signed and 64 bits wide, so a distance that leads back before the body gives a small
    // or negative number that fails here and does not wrap.
    return g_Asset.tables.codeBodyEnd != 0 && ref >= g_Asset.tables.codeBodyStart &&
           ref + int64_t(kRefSpan) <= int64_t(g_Asset.tables.codeBodyEnd);
}

// Reads the low `bits` bits of v as a signed number and ignores the rest. With 28 bits, 0x0FFFFFFC
// has its top bit set and gives 0x0FFFFFFC - 0x10000000 = -4. The 64-bit arithmetic lets bits be
// 32 as well.
int64_t SignExtend(uint32_t v, int bits) {
    const uint64_t full = uint64_t(1) << bits;
    const uint64_t x = uint64_t(v) & (full - 1);
    return (x & (full >> 1)) ? int64_t(x) - int64_t(full) : int64_t(x);
}

// Checks a whole chain before writing anything, then patches the places found. `distanceBits` 29, 28,
// or 32 (FUNC: the word is replaced whole). A chain cannot hold more references than fit in the CODE
// body, so a damaged count cannot make the walk run long.
bool PatchChain(uint8_t* data, uint32_t first, uint32_t count, uint32_t id, int distanceBits) {
    // A name without references is fine, and its first offset is then not looked at.
    if (count == 0) return true;
    // With no CODE body both ends are 0, the limit is 0, and a chain with any references is
    // refused.
    if (count > (g_Asset.tables.codeBodyEnd - g_Asset.tables.codeBodyStart) / kRefSpan) return false;
    std::vector<uint32_t> places;
    places.reserve(count);
    int64_t ref = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (!RefInCode(ref)) return false;
        places.push_back(uint32_t(ref));
        // Each operand word holds the distance from its own instruction to the next one. From
        // 1000, distances of 24 and 40 give the places 1000, 1024 and 1064. The last word is not
        // followed, as no reference comes after it.
        if (i + 1 < count) ref += SignExtend(LoadU32(data + ref + kRefOperand), distanceBits);
    }
    // Writing starts only after the whole walk, because an id overwrites the distance needed to
    // reach the next place. It also means that a chain refused halfway has changed nothing.
    for (uint32_t place : places) {
        uint8_t* w = data + place + kRefOperand;
        // The narrower forms share the word with other bits, which are kept; only the bits in
        // kRefIdMask take the id.
        StoreU32(w, distanceBits == 32 ? id : ((LoadU32(w) & ~kRefIdMask) | (id & kRefIdMask)));
    }
    return true;
}

// The list of u32 offsets after a u32 count that opens a table body; false when the body cannot hold it.
bool OffsetList(const uint8_t* body, uint32_t length, ChunkRecordList* out) {
    // Only the room for the list is checked. The values in it are still raw file data, and each
    // reader has to check them before following them.
    if (length < 4) return false;
    const uint32_t count = LoadU32(body);
    if (count > (length - 4) / 4) return false;
    out->offsets = body + 4;
    out->count = count;
    return true;
}

bool ReadCodeTable(const ChunkContext& c) {
    const AssetView v(c.file, c.fileSize);
    ChunkRecordList list;
    if (!OffsetList(c.body, c.length, &list)) return false;
    const uint32_t count = list.count;
    // Newer entries reach their bytecode through a relative offset, while older ones have it
    // directly after their header. The two kinds are checked differently below.
    const bool newer = Runner_NewBytecode();
    // Entries and their bytecode lie inside the CODE chunk: the interpreter and the breakpoints write
    // into that bytecode, and nothing else of the file may be taken for it.
    const uint64_t chunkStart = c.bodyOffset, chunkEnd = uint64_t(c.bodyOffset) + c.length;
    // Comparing n with the room left after `at` avoids a sum that could overflow; `at` is tested
    // first so that chunkEnd - at cannot wrap. A length of 0 exactly at the end of the chunk
    // passes.
    auto inChunk = [&](uint64_t at, uint64_t n) { return at >= chunkStart && at <= chunkEnd && n <= chunkEnd - at; };
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t e = list.At(i);
        // An entry offset of 0 would be a null entry: such files are refused.
        if (e == 0) return false;
        uint32_t nameOff = 0, len = 0;
        const char* name;
        if (!inChunk(e, newer ? code::kNewHeaderSize : code::kOldHeaderSize)) return false;
        if (!v.U32(e + code::kName, &nameOff) || !v.String(nameOff, &name) || !v.U32(e + code::kLength, &len))
            return false;
        if (newer) {
            int32_t rel = 0;
            uint32_t start = 0;
            if (!v.I32(e + code::kBytecodeRel, &rel) || !v.U32(e + code::kStartOffset, &start)) return false;
            // rel counts from the field that holds it and not from the start of the entry. A field
            // at file offset 1012 holding -512 gives 500, so bytecode may come before its entry.
            const int64_t bc = int64_t(e) + code::kBytecodeRel + rel;
            if (bc < 0 || !inChunk(uint64_t(bc), len) || start > len) return false;
        } else if (!inChunk(uint64_t(e) + code::kOldHeaderSize, len)) {
            return false;
        }
    }
    // The table is published only after every entry has passed. PatchBytecode and Code_GetBytecode
    // rely on that and follow the offsets without checking them again.
    g_Asset.tables.codePresent = true;
    g_Asset.tables.codeCount = count;
    g_Asset.tables.codeOffsets = list.offsets;
    return true;
}

bool ReadStringTable(const ChunkContext& c) {
    const AssetView v(c.file, c.fileSize);
    ChunkRecordList list;
    if (!OffsetList(c.body, c.length, &list)) return false;
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t off = list.At(i);
        const char* s;
        // The table lists where each string's length word is, while String expects the first
        // character, so the prefix size is added.
        if (off == 0 || !v.String(off + kStringLengthPrefix, &s)) return false;
    }
    // The table is handed over as pointers into the file, so it has to be cleared before the block
    // goes away.
    Strings_SetTable(c.file, list.offsets, list.count);
    return true;
}

bool ReadGLOB(const ChunkContext& c) {
    ChunkRecordList list;
    if (!OffsetList(c.body, c.length, &list)) return false;
    // The words of this list are code entry indices, not offsets, though the layout is the same.
    // They can be checked only against a code table found in pass 1.
    if (g_Asset.tables.codePresent)
        for (uint32_t i = 0; i < list.count; ++i)
            if (list.At(i) >= g_Asset.tables.codeCount) return false;
    g_Asset.tables.globCount = list.count;
    g_Asset.tables.globList = list.offsets;
    return true;
}

bool CheckTPAG(const uint8_t* body, uint32_t length, const AssetView& v) {
    ChunkRecordList list;
    if (!OffsetList(body, length, &list)) return false;
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t off = list.At(i);
        // Each item must fit in the file whole, because TexturePages_SetIds later reads and writes
        // its page index with no check of its own.
        if (off < kFormHeaderSize || !v.Holds(off, tpag::kItemSize)) return false;
    }
    return true;
}

bool ReadTPAG(const ChunkContext& c) {
    if (!CheckTPAG(c.body, c.length, AssetView(c.file, c.fileSize))) return false;
    // TXTR_Load picks this pointer up when it finishes, so the items get texture ids only when
    // TPAG was read before it.
    g_Asset.tables.tpagBody = c.body;
    g_Asset.tables.tpagLength = c.length;
    return true;
}

void ResetTables() {
    // Drops everything that points into a game file, but frees neither the block nor the debug
    // info.
    g_Asset.tables = CodeTables{};
    Strings_SetTable(nullptr, nullptr, 0);
    g_Asset.textureIds.clear();
    g_Asset.pages.clear();
    g_Asset.pageItems = nullptr;
    g_Asset.pass1Failed = false;
    g_Asset.lastFatal[0] = 0;
}
}  // namespace

const CodeTables& AssetFile_Tables() { return g_Asset.tables; }
const char* AssetFile_LastFatal() { return g_Asset.lastFatal; }

// ---- the loaded file --------------------------------------------------------------------------------
bool GameData_LoadFile(const char* path) {
    // The old file goes first, so a failure further down leaves no file loaded.
    GameData_Free();
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) return false;
    bool ok = false;
    if (fseek(f, 0, SEEK_END) == 0) {
        const long size = ftell(f);
        // Offsets and sizes are kept in 32 bits, hence the upper limit. A failed ftell gives -1
        // and is refused by the first test.
        if (size > 0 && uint64_t(size) < 0xFFFFFFF0ull && fseek(f, 0, SEEK_SET) == 0) {
            MemoryManager_PushTag("WAD file");
            auto* block = static_cast<uint8_t*>(QD_ALLOC(size_t(size), false));
            MemoryManager_PopTag();
            // A short read counts as failure, and nothing is stored in g_Asset before the whole
            // file is in memory.
            if (block && fread(block, 1, size_t(size), f) == size_t(size)) {
                g_Asset.data = block;
                g_Asset.size = uint32_t(size);
                ok = true;
            } else {
                QD_FREE(block);
            }
        }
    }
    fclose(f);
    return ok;
}

bool GameData_SetFromMemory(const uint8_t* data, size_t size) {
    GameData_Free();
    if (!data || size == 0 || size >= 0xFFFFFFF0ull) return false;
    MemoryManager_PushTag("WAD file");
    auto* block = static_cast<uint8_t*>(QD_ALLOC(size, false));
    MemoryManager_PopTag();
    if (!block) return false;
    // The bytes are copied because the readers write into the block; the caller's buffer stays
    // unchanged and may be released afterwards.
    std::memcpy(block, data, size);
    g_Asset.data = block;
    g_Asset.size = uint32_t(size);
    return true;
}

void GameData_Free() {
    Strings_SetTable(nullptr, nullptr, 0);  // it points into the file
    // Only the block is freed. The code tables and page images that point into it are cleared by
    // ResetTables, which UnloadGameData runs first.
    QD_FREE(g_Asset.data);
    g_Asset.data = nullptr;
    g_Asset.size = 0;
}
uint8_t* GameData_Data() { return g_Asset.data; }
uint32_t GameData_Size() { return g_Asset.size; }
bool GameData_Contains(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return g_Asset.data && b >= g_Asset.data && b < g_Asset.data + g_Asset.size;
}

bool AssetFile_HasMagic(const uint8_t* data, size_t size) {
    if (!data || size < 4) return false;
    const uint32_t w = LoadU32(data);
    // FORM is accepted in either byte order, so a true result tells what kind of file this is and
    // not that it can be read.
    return w == kTagFORM || w == __builtin_bswap32(kTagFORM);
}

// This is what ForEachChunk depends on: the header's length matches the file, and the chunks
// follow one another without a gap up to the last byte.
bool AssetFile_ContainerHolds(const uint8_t* data, size_t size) {
    if (!data || size < kFormHeaderSize || size > 0xFFFFFFFFull) return false;
    if (uint64_t(LoadU32(data + 4)) != size - kFormHeaderSize) return false;
    uint64_t pos = kFormHeaderSize;
    while (pos < size) {
        if (size - pos < kChunkHeaderSize) return false;
        const uint64_t len = LoadU32(data + pos + 4);
        // The room left is worked out after the header test above, so it cannot go below zero.
        // With 100 bytes, a chunk at 60 and an 8-byte chunk header, a length of 32 just fits and
        // 33 is refused.
        if (len > size - pos - kChunkHeaderSize) return false;
        pos += kChunkHeaderSize + len;
    }
    return true;
}

std::string AssetFile_WhyNotAGame(const uint8_t* data, size_t size) {
    // An empty result means the container holds. Otherwise the same checks are repeated to name
    // the first one that fails, so a change in AssetFile_ContainerHolds has to be made here too.
    if (AssetFile_ContainerHolds(data, size)) return {};
    char text[160];
    if (!data || size < kFormHeaderSize) {
        snprintf(text, sizeof text, "it is %zu bytes long, shorter than a game file's header", data ? size : 0);
        return text;
    }
    if (!AssetFile_HasMagic(data, size)) return "it does not start with FORM";
    if (size > 0xFFFFFFFFull) return "it is larger than a game file can be";
    if (uint64_t(LoadU32(data + 4)) != size - kFormHeaderSize) {
        snprintf(text, sizeof text, "its header counts %u bytes after it, the file holds %zu", unsigned(LoadU32(data + 4)),
                 size - kFormHeaderSize);
        return text;
    }
    uint64_t pos = kFormHeaderSize;
    while (pos < size) {
        if (size - pos < kChunkHeaderSize) {
            snprintf(text, sizeof text, "it ends inside the header of the chunk at byte %llu", (unsigned long long)pos);
            return text;
        }
        const uint64_t len = LoadU32(data + pos + 4);
        if (len > size - pos - kChunkHeaderSize) {
            snprintf(text, sizeof text, "its chunk %s at byte %llu is %llu bytes long, past the end of the file",
                     TagToText(LoadU32(data + pos)).text, (unsigned long long)pos, (unsigned long long)len);
            return text;
        }
        pos += kChunkHeaderSize + len;
    }
    return "its chunks do not fit in it";
}

// ---- the readers ---------------------------------------------------------------------------------------
ChunkReaderTable AssetFile_ShellReaders() { return {kShellReaders, sizeof kShellReaders / sizeof kShellReaders[0]}; }
// The readers in the unnamed namespace cannot be named from other sources, so these wrappers
// expose them with the signature a reader table needs. Some also unpack the context for loaders
// that take separate arguments.
bool AssetFile_PassOver(const ChunkContext& c) { return PassOver(c); }
bool AssetFile_ReadTXTR(const ChunkContext& c) { return TXTR_Load(c.body, c.length, c.file, c.fileSize); }
bool AssetFile_ReadCODE(const ChunkContext& c) { return PatchBytecode(c.body, c.length, c.file, c.fileSize); }
bool AssetFile_ReadFUNC(const ChunkContext& c) { return FUNC_Load(c.body, c.length, c.file, c.fileSize); }
bool AssetFile_ReadOPTN(const ChunkContext& c) { return GameOptions_Read(c, nullptr); }
bool AssetFile_ReadGLOB(const ChunkContext& c) { return ReadGLOB(c); }
bool AssetFile_ReadTPAG(const ChunkContext& c) { return ReadTPAG(c); }

// ---- pass 1 ---------------------------------------------------------------------------------------
bool ScanHeaderChunks(uint8_t* data, uint32_t size) {
    // Clears the failure flag and the tables of an earlier file, so the result depends on this
    // file alone.
    ResetTables();
    if (!AssetFile_ContainerHolds(data, size)) {
        g_Asset.pass1Failed = true;
        return false;
    }
    LocateCode(data, size);
    bool ok = ForEachChunk(data, size, [](const ChunkContext& c) {
        // An empty chunk is no error; its tables stay as ResetTables left them.
        if (c.length == 0) return true;
        switch (c.tag) {
            case kTagGEN7: case kTagGEN8: case kTagGENL:
                QuietConsole()->Output("Get Header Information\n");
                return ScanGeneralHeader(c);
            case kTagCODE:
                QuietConsole()->Output("Code_Load()\n");
                return ReadCodeTable(c);
            case kTagSTRG:
                QuietConsole()->Output("ID_STRG\n");
                return ReadStringTable(c);
            case kTagVARI:
                QuietConsole()->Output("VARI_Load()\n");
                if (!VARI_Load(c.body, c.length, c.file, c.fileSize)) return false;
                // Recorded only after VARI_Load has accepted the body. Bytes beyond the last whole
                // word are not counted.
                g_Asset.tables.variBody = c.body;
                g_Asset.tables.variWords = c.length / 4;
                return true;
            default:
                return true;
        }
    });
    // Pass 2 takes the data again on its own, so the failure is remembered here to make it refuse.
    if (!ok) g_Asset.pass1Failed = true;
    return ok;
}

// ---- pass 2 ---------------------------------------------------------------------------------------
void AssetFile_BeginPass2() {
    QuietConsole()->Output("initialise everything!\n");
    // Only what pass 2 fills is cleared. The CodeTables from pass 1 stay, as the CODE and GLOB
    // readers need them.
    ResetGameOptions();
    Language_Free();
    g_Asset.textureIds.clear();
    g_Asset.pages.clear();
    g_Asset.pageItems = nullptr;
}

bool AssetFile_ReadPass2(uint8_t* data, uint32_t size, ChunkReaderTable readers, bool* walked) {
    // `walked` separates two kinds of failure: false means the data was refused before any chunk
    // was looked at, true with a false result means a chunk was unknown or its reader failed.
    if (walked) *walked = false;
    if (!data || size == 0) return false;
    // A container that does not hold is a load failure, never a start without assets.
    if (g_Asset.pass1Failed || !AssetFile_ContainerHolds(data, size)) return false;
    if (walked) *walked = true;
    bool result = true;
    ForEachChunk(data, size, [&result, readers](const ChunkContext& c) {
        const TagText name = TagToText(c.tag);
        QuietConsole()->Output("Process Chunk: %s   %d\n", name.text, int(c.length));
        const ChunkReaderEntry* slot = FindReader(readers, c.tag);
        if (!slot) {
            DebugConsole()->Output("unknown Chunk %s:%d\n", name.text, int(c.tag));
            // An unknown tag spoils the result but does not stop the walk, so the known chunks
            // after it are still read.
            result = false;
            return true;
        }
        if (c.length == 0 || !slot->reader) return true;
        MemoryManager_PushTag(name.text);
        const bool ok = slot->reader(c);
        // Popped before the result is looked at, so that pushes and pops stay balanced when a
        // reader fails.
        MemoryManager_PopTag();
        if (!ok) {
            result = false;
            return false;  // a malformed body: nothing after it is read
        }
        return true;
    });
    return result;
}

bool ProcessDataChunks(uint8_t* data, uint32_t size, ChunkReaderTable readers) {
    // Runs reset and read back to back; a caller that wants `walked`, or has work to do between
    // the two, calls them itself.
    AssetFile_BeginPass2();
    return AssetFile_ReadPass2(data, size, readers, nullptr);
}

// ---- VARI -----------------------------------------------------------------------------------------
bool VARI_Load(uint8_t* body, uint32_t length, uint8_t* data, uint32_t size) {
    // A body too short for variables is accepted as having none.
    if (length < vari::kMinimumBody) return true;
    g_Asset.tables.globalCount = g_Asset.tables.instanceCount = g_Asset.tables.localCount = 0;
    const AssetView v(data, size);
    if (!Runner_NewBytecode()) {
        for (uint32_t p = 0; p + vari::kOldEntrySize <= length; p += vari::kOldEntrySize) {
            const char* name;
            if (!v.String(LoadU32(body + p), &name) || !name) return false;
            const uint32_t count = LoadU32(body + p + 4), first = LoadU32(body + p + 8);
            // Old records hold only a name, a count and a first reference, so the id has to come
            // from a lookup by name. Leftover bytes shorter than a record are ignored.
            const int id = Variable_FindId(name);
            if (id < 0) {
                LoadFatal("Error on load\nUnable to find variable %s\n", name);
                return false;
            }
            if (!PatchChain(data, first, count, uint32_t(id), 29)) return false;
        }
        return true;
    }
    int globals = LoadI32(body + vari::kGlobalCount);
    int instances = LoadI32(body + vari::kInstanceCount);
    int locals = LoadI32(body + vari::kLocalCount);
    // Negative counts have to go before the casts to unsigned below, where they would turn into
    // huge numbers.
    if (globals < 0 || instances < 0 || locals < 0) return false;
    // Each counted global and instance variable has a record of its own, so a count above the records
    // the chunk holds is a damaged file, refused before tables are made for it; a code entry counts
    // its locals in 16 bits.
    uint32_t records = 0;
    // Counts the same records the defining loop below visits: both stop at a name offset of 0 or
    // when less than a whole record is left.
    for (uint32_t p = vari::kNewHeaderSize; length - p >= vari::kNewEntrySize && LoadU32(body + p) != 0;
         p += vari::kNewEntrySize)
        ++records;
    if (uint32_t(globals) > records || uint32_t(instances) > records || locals > 0xFFFF) return false;
    // Script objects keep slots 0 and 1 for their own roles (a function's prototype, an array's element
    // store, an accessor's getter and setter). In a game that uses them, instance names the file numbers
    // 0 and 1 move to two slots past its instance count, or a member read of such a name would find the
    // role's value instead of the property.
    const int fileInstances = instances;
    const bool keepRoleSlots = (Runner_GeneralHeader().infoFlags & gen8::kInfoScriptObjects) != 0;
    // With 10 instance variables in the file, the total becomes 12 and the file's ids 0 and 1
    // become 10 and 11 further down.
    if (keepRoleSlots) instances += 2;
    // Only a game without the script-object flag can still have 0 here; it gets two slots as well.
    if (instances == 0) instances = 2;
    g_Asset.tables.globalCount = globals;
    g_Asset.tables.instanceCount = instances;
    g_Asset.tables.localCount = locals;
    Variable_InitTables(globals, instances);
    QuietConsole()->Output("got %d global variables\n", globals);
    QuietConsole()->Output("got %d instance variables\n", instances);
    QuietConsole()->Output("got %d local variables\n", locals);
    // Defined up front, so the name exists even if the file has no record for it. A record that
    // asks for it by name below gets the same kind and id.
    Variable_Define("arguments", -1, vari::kArgumentsId);
    for (uint32_t p = vari::kNewHeaderSize; length - p >= vari::kNewEntrySize; p += vari::kNewEntrySize) {
        const uint32_t nameOff = LoadU32(body + p);
        if (nameOff == 0) break;
        const char* name;
        if (!v.String(nameOff, &name) || !name) return false;
        int kind = LoadI32(body + p + 4), id = LoadI32(body + p + 8);
        const uint32_t count = LoadU32(body + p + 12), first = LoadU32(body + p + 16);
        if (id == vari::kResolveByName) {
            if (std::strcmp(name, "arguments") == 0) {
                kind = -1;
                id = vari::kArgumentsId;
            } else {
                kind = vari::kResolveByName;
            }
        }
        // A global's slot must lie inside the global object the counts make.
        if (kind == vari::kGlobalKind && (id < 0 || id >= globals)) return false;
        if (keepRoleSlots && kind == -1 && (id == 0 || id == 1)) id += fileInstances;  // -1: an instance variable
        // The id that comes back is the one written into the bytecode, not the one read from the
        // file.
        const int got = Variable_Define(name, kind, id);
        if (got < 0) {
            LoadFatal("Error on load\nUnable to find variable %s\n", name);
            return false;
        }
        if (!PatchChain(data, first, count, uint32_t(got), 28)) return false;
    }
    return true;
}

// ---- FUNC -----------------------------------------------------------------------------------------
namespace {
bool PatchFunction(const AssetView& v, uint8_t* data, const uint8_t* entry) {
    const char* name;
    if (!v.String(LoadU32(entry), &name) || !name) return false;
    int32_t index = -1;
    // Looked up by name, so the functions must be registered before FUNC is read. An unknown name
    // stops the load even when its reference count is 0.
    if (!Function_Find(name, &index) || index < 0) {
        LoadFatal("Error on load\nUnable to find function %s\n", name);
        return false;
    }
    return PatchChain(data, LoadU32(entry + 8), LoadU32(entry + 4), uint32_t(index), 32);
}

// Code-locals table: u32 entry count, per entry {u32 n, u32 code name, n x {u32 slot, u32 name}}.
bool CheckCodeLocals(const AssetView& v, const uint8_t* block, uint32_t length) {
    if (length < 4) return false;
    const uint32_t entries = LoadU32(block);
    uint64_t p = 4;
    for (uint32_t i = 0; i < entries; ++i) {
        // p never passes length, because each advance is checked first, so the subtraction cannot
        // wrap.
        if (length - p < 8) return false;
        const uint32_t n = LoadU32(block + p);
        const char* s;
        if (!v.String(LoadU32(block + p + 4), &s)) return false;
        p += 8;
        // In a 40-byte table, the first entry's slots start at 12, leaving room for (40 - 12) / 8
        // = 3 of them. Testing n here also bounds the inner loop, which reads without further
        // checks.
        if (n > (length - p) / 8) return false;
        for (uint32_t k = 0; k < n; ++k, p += 8)
            if (!v.String(LoadU32(block + p + 4), &s)) return false;
    }
    return true;
}
}  // namespace

bool FUNC_Load(uint8_t* body, uint32_t length, uint8_t* data, uint32_t size) {
    const AssetView v(data, size);
    if (!Runner_NewBytecode()) {
        // The old layout has no count: entries fill the body, and a tail shorter than an entry is
        // ignored.
        for (uint32_t p = 0; p + func::kEntrySize <= length; p += func::kEntrySize)
            if (!PatchFunction(v, data, body + p)) return false;
        return true;
    }
    if (length < 4) return false;
    const uint32_t count = LoadU32(body);
    if (count > (length - 4) / func::kEntrySize) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!PatchFunction(v, data, body + 4 + i * func::kEntrySize)) return false;
    // Cannot overflow or pass length, since count was limited by the room in the body above.
    const uint32_t localsAt = 4 + count * func::kEntrySize;
    if (localsAt == length) return true;  // no code-locals table
    // The whole table is checked before Variable_LoadLocalNames gets it, so a damaged one is
    // refused before any name is loaded.
    if (!CheckCodeLocals(v, body + localsAt, length - localsAt)) return false;
    Variable_LoadLocalNames(body + localsAt, length - localsAt, data, size);
    return true;
}

// ---- CODE -----------------------------------------------------------------------------------------
bool RemapOldOpcodes(uint8_t* ins, uint32_t length) {
    // Old opcode (low five bits of the top byte) -> new opcode.
    static const uint8_t kRemap[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                       20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
    uint32_t p = 0;
    while (p < length) {
        if (length - p < 4) return false;
        const uint32_t w = LoadU32(ins + p);
        const uint32_t top = w >> 24, old = top & 0x1F, neu = kRemap[old];
        uint32_t out = (w & 0x00FFFFFFu) | ((top & 0xE0u) | neu) << 24;
        // Six old opcodes, 17 to 22, share the new opcode 21, and bits 8 to 15 say which one it
        // was. Old 19 becomes 21 with 19 - 16 = 3 in that byte.
        if (neu == 21) out = (out & 0xFFFF00FFu) | ((old - 16) & 0xFFu) << 8;
        StoreU32(ins + p, out);
        uint32_t step = 4;
        // Operand words are stepped over and not remapped; their size comes from the type in bits
        // 16 to 19.
        if (w & kOperandFollows) step += OperandSize((w >> 16) & 0xF);
        // An operand that runs past the end is refused, which also keeps p within length for the
        // subtraction at the top of the loop.
        if (step > length - p) return false;
        p += step;
    }
    return true;
}

bool PatchBytecode(uint8_t* body, uint32_t length, uint8_t* data, uint32_t size) {
    if (!g_Asset.tables.codePresent) return false;
    if (Runner_NewBytecode()) return true;  // newer bytecode is used as it is
    // This must run once per loaded block, because new opcodes look like old ones to the table:
    // old 1 becomes 5, and a second run would make it 9.
    for (uint32_t i = 0; i < g_Asset.tables.codeCount; ++i) {
        const uint32_t e = LoadU32(g_Asset.tables.codeOffsets + 4 * i);
        const uint32_t len = LoadU32(data + e + code::kLength);
        if (!RemapOldOpcodes(data + e + code::kOldHeaderSize, len)) return false;
    }
    return true;
}

const uint8_t* Code_GetBytecode(uint32_t index, uint32_t* length) {
    // On null, *length is left as it was. The returned pointer leads into the loaded block and is
    // valid until that block is freed, and the code table must have been scanned from that same
    // block.
    if (!g_Asset.data || !g_Asset.tables.codePresent || index >= g_Asset.tables.codeCount) return nullptr;
    const uint32_t e = LoadU32(g_Asset.tables.codeOffsets + 4 * index);
    *length = LoadU32(g_Asset.data + e + code::kLength);
    if (!Runner_NewBytecode()) return g_Asset.data + e + code::kOldHeaderSize;
    // The relative offset counts from its own field, as in ReadCodeTable.
    return g_Asset.data + e + code::kBytecodeRel + LoadI32(g_Asset.data + e + code::kBytecodeRel);
}


// ---- TXTR -----------------------------------------------------------------------------------------
bool TXTR_Load(uint8_t* body, uint32_t length, uint8_t* data, uint32_t size) {
    const AssetView v(data, size);
    if (length < 4) return false;
    const uint32_t count = LoadU32(body);
    if (count > (length - 4) / 4) return false;
    const bool newer = Runner_GeneralHeader().majorVersion >= 2;
    const uint32_t recordSize = newer ? txtr::kNewRecordSize : txtr::kOldRecordSize;
    // Both lists get their full size before any record is checked, with every id at -1 until
    // textures exist.
    g_Asset.textureIds.assign(count, -1);
    g_Asset.pages.assign(count, TexturePageImage{});
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t rec = LoadU32(body + 4 + 4 * i);
        if (rec < kFormHeaderSize || !v.Holds(rec, recordSize)) return false;
        const uint32_t flags = LoadU32(data + rec + txtr::kFlags);
        const uint32_t mips = newer ? LoadU32(data + rec + txtr::kNewMips) : 0;
        const uint32_t image = LoadU32(data + rec + (newer ? txtr::kNewImage : txtr::kOldImage));
        // The image decoder may read up to the end of the file and no further.
        if (image < kFormHeaderSize || image >= size) return false;
        // The length reaches to the end of the file, not to the end of the image: in a 5000-byte
        // file an image at 1200 is given 3800 bytes.
        g_Asset.pages[i] = TexturePageImage{data + image, size - image, (flags & 1u) != 0, mips};
    }
    // Set only once all records have passed, so TexturePages_SetIds does not touch the items after
    // a failed load.
    g_Asset.pageItems = g_Asset.tables.tpagBody;
    g_Asset.pageFile = data;
    return true;
}

// page is not checked and must be below TexturePage_Count().
const TexturePageImage& TexturePage_Image(uint32_t page) { return g_Asset.pages[page]; }

TexturePageImage AssetFile_FirstTexturePage(const uint8_t* data, uint32_t size) {
    TexturePageImage first;
    // Finds the first page without storing anything in g_Asset. On failure the caller gets the
    // default TexturePageImage.
    if (!data || g_Asset.pass1Failed || !AssetFile_ContainerHolds(data, size)) return first;
    const AssetView v(data, size);
    const bool newer = Runner_GeneralHeader().majorVersion >= 2;
    ForEachChunk(const_cast<uint8_t*>(data), size, [&](const ChunkContext& c) {
        if (c.tag != kTagTXTR) return true;
        // Eight bytes are the count and the first record offset, all that is needed here.
        // Returning false only ends the walk, and its result is ignored.
        if (c.length < 8 || LoadU32(c.body) == 0) return false;
        const uint32_t rec = LoadU32(c.body + 4);
        if (rec < kFormHeaderSize || !v.Holds(rec, newer ? txtr::kNewRecordSize : txtr::kOldRecordSize)) return false;
        const uint32_t image = LoadU32(data + rec + (newer ? txtr::kNewImage : txtr::kOldImage));
        if (image < kFormHeaderSize || image >= size) return false;
        first.image = data + image;
        first.length = size - image;
        return false;
    });
    return first;
}

void TexturePages_SetIds(const std::vector<int>& ids) {
    const uint32_t count = uint32_t(g_Asset.pages.size());
    // If ids is shorter than the page list, the remaining pages keep -1.
    for (uint32_t i = 0; i < count && i < ids.size(); ++i) g_Asset.textureIds[i] = ids[i];
    if (g_Asset.pageItems) {
        const uint32_t items = LoadU32(g_Asset.pageItems);
        for (uint32_t i = 0; i < items; ++i) {
            // This replaces each item's page index by that page's texture id in the file itself;
            // with id 37 for page 2, an item holding 2 then holds 37. It must run once per load,
            // since a second run would take the ids for page indices.
            uint8_t* item = g_Asset.pageFile + LoadU32(g_Asset.pageItems + 4 + 4 * i);
            const int16_t page = LoadI16(item + tpag::kPageIndex);
            if (page < 0 || uint32_t(page) >= count) {
                DebugConsole()->Output("what!!!!\n");
                // An index outside the page list leaves the item as it is, and the others are
                // still done.
                continue;
            }
            // An id of -1 survives the masking: 0xFFFF stored in 16 signed bits is -1 again.
            StoreI16(item + tpag::kPageIndex, int16_t(g_Asset.textureIds[page] & 0xFFFF));
        }
    }
}

// A page out of range gives -1, the same answer as a page that has no texture id yet.
int TexturePage_GetId(uint32_t page) { return page < g_Asset.textureIds.size() ? g_Asset.textureIds[page] : -1; }
uint32_t TexturePage_Count() { return uint32_t(g_Asset.textureIds.size()); }

// ---- debug-symbol file ----------------------------------------------------------------------------
bool LoadDebugInfo(const uint8_t* data, uint32_t size) {
    // Cleared before the check, so a refused file leaves no debug info from an earlier one. The
    // new pointers lead into data, which the caller has to keep alive.
    g_Asset.debug = DebugInfo{};
    if (!AssetFile_ContainerHolds(data, size)) return false;
    ForEachChunk(const_cast<uint8_t*>(data), size, [](const ChunkContext& c) {
        const TagText name = TagToText(c.tag);
        QuietConsole()->Output("Process Chunk: %s   %d\n", name.text, int(c.length));
        if (c.length < 4) return true;
        if (c.tag == kTagDBGI) g_Asset.debug.dbgi = c.body + 4;
        else if (c.tag == kTagSCPT) g_Asset.debug.scpt = c.body + 4;
        else if (c.tag == kTagINST) {
            const uint32_t n = LoadU32(c.body);
            // INST is kept only if its count fits the chunk. Otherwise inst stays unset, and the
            // load still succeeds.
            if (n <= (c.length - 4) / 4) {
                g_Asset.debug.inst = c.body + 4;
                g_Asset.debug.instCount = n;
            }
        }
        return true;
    });
    return true;
}
const DebugInfo& DebugInfo_Get() { return g_Asset.debug; }

void AssetFile_ResetState() {
    // Freed first, because the only pointer to the block is in the state that is about to be
    // renewed.
    GameData_Free();
    State_MakeFresh(&g_Asset);
}

void UnloadGameData() {
    // The tables point into the block, so they are cleared before GameData_Free releases it.
    ResetTables();
    GeneralHeader_Reset();
    Language_Free();
    GameOptions_FreeConstants();
    GameData_Free();
    g_Asset.debug = DebugInfo{};
}
