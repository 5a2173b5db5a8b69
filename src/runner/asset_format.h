// Layouts of the game asset file: the FORM container, chunk tags and the bodies of the chunks
// that the loader reads itself. The loader (runner/asset_file.*) and the writer (tools/packer)
// both place and read fields only through these definitions, so the two cannot drift apart.
// Everything is little-endian; "string" fields are u32 file offsets of a string's characters,
// with the u32 length just before them and a zero byte after them (0 = none).
#pragma once
#include <cstdint>
#include <cstring>

namespace asset {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "asset files are read in place on a little-endian host");

constexpr uint32_t MakeTag(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// Tag text of a tag word (four characters and a terminator).
struct TagText {
    char text[5];
};
inline TagText TagToText(uint32_t tag) {
    TagText t;
    std::memcpy(t.text, &tag, 4);
    t.text[4] = 0;
    return t;
}

enum : uint32_t {
    kTagFORM = MakeTag("FORM"),
    kTagGEN7 = MakeTag("GEN7"), kTagGEN8 = MakeTag("GEN8"), kTagGENL = MakeTag("GENL"),
    kTagOPTN = MakeTag("OPTN"), kTagLANG = MakeTag("LANG"), kTagEXTN = MakeTag("EXTN"),
    kTagSOND = MakeTag("SOND"), kTagAGRP = MakeTag("AGRP"), kTagAUDO = MakeTag("AUDO"),
    kTagSPRT = MakeTag("SPRT"), kTagBGND = MakeTag("BGND"), kTagFONT = MakeTag("FONT"),
    kTagPATH = MakeTag("PATH"), kTagSCPT = MakeTag("SCPT"), kTagGLOB = MakeTag("GLOB"),
    kTagSHDR = MakeTag("SHDR"), kTagTMLN = MakeTag("TMLN"), kTagOBJT = MakeTag("OBJT"),
    kTagROOM = MakeTag("ROOM"), kTagTPAG = MakeTag("TPAG"), kTagTXTR = MakeTag("TXTR"),
    kTagCODE = MakeTag("CODE"), kTagFUNC = MakeTag("FUNC"), kTagEMBI = MakeTag("EMBI"),
    kTagSTRG = MakeTag("STRG"), kTagVARI = MakeTag("VARI"), kTagDAFL = MakeTag("DAFL"),
    kTagHELP = MakeTag("HELP"), kTagRASP = MakeTag("RASP"), kTagPSPS = MakeTag("PSPS"),
    kTagSTAT = MakeTag("STAT"),
    // debug-symbol file (.qddebug)
    kTagDBGI = MakeTag("DBGI"), kTagINST = MakeTag("INST"),
};
static_assert(kTagGEN8 == 0x384E4547u);

// ---- little-endian access ------------------------------------------------------------------
inline uint32_t LoadU32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline int32_t LoadI32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
inline uint16_t LoadU16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline int16_t LoadI16(const uint8_t* p) { int16_t v; std::memcpy(&v, p, 2); return v; }
inline uint64_t LoadU64(const uint8_t* p) { return uint64_t(LoadU32(p)) | uint64_t(LoadU32(p + 4)) << 32; }
inline float LoadF32(const uint8_t* p) { float v; std::memcpy(&v, p, 4); return v; }
inline void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void StoreI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void StoreU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void StoreI16(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }
inline void StoreU64(uint8_t* p, uint64_t v) { StoreU32(p, uint32_t(v)); StoreU32(p + 4, uint32_t(v >> 32)); }
inline void StoreF32(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// ---- container ------------------------------------------------------------------------------
// File: "FORM", u32 length of the rest (file size - 8), then chunks to the end of the file.
// Chunk: u32 tag, u32 body length, body.
struct DataChunk {
    uint32_t tag;
    uint32_t length;
};
static_assert(sizeof(DataChunk) == 8);
constexpr uint32_t kFormHeaderSize = 8;
constexpr uint32_t kChunkHeaderSize = 8;

// A string reference points at the characters; the u32 length stands 4 bytes before them.
constexpr uint32_t kStringLengthPrefix = 4;

// ---- GEN8: general header --------------------------------------------------------------------
namespace gen8 {
constexpr uint32_t kDebuggerDisabled = 0;  // u8
constexpr uint32_t kBytecodeVersion = 1;   // u8
constexpr uint32_t kDisplayName = 4;       // string
constexpr uint32_t kConfigName = 8;        // string
constexpr uint32_t kLastInstanceId = 12;   // u32
constexpr uint32_t kLastTileId = 16;       // u32
constexpr uint32_t kGameId = 20;           // u32
constexpr uint32_t kGameIdExtra = 24;      // 16 bytes
constexpr uint32_t kGameIdExtraSize = 16;
constexpr uint32_t kGameName = 40;         // string
constexpr uint32_t kMajorVersion = 44;     // i32
constexpr uint32_t kWindowWidth = 60;      // i32, v >= 8
constexpr uint32_t kWindowHeight = 64;     // i32, v >= 8
constexpr uint32_t kInfoFlags = 68;        // u32, v >= 8
constexpr uint32_t kReservedString = 100;  // string, v >= 10
constexpr uint32_t kKept104 = 104;         // u64, v >= 11
constexpr uint32_t kFeatureBits = 112;     // u64, v >= 12 (all bits set below)
constexpr uint32_t kSteamAppId = 120;      // u32, v >= 13
constexpr uint32_t kKept124 = 124;         // u32, v >= 14
constexpr uint32_t kRoomOrderReservedAfter = 40;  // bytes between the room list and the game speed

// Info flags (+68).
enum : uint32_t {
    kInfoFullScreen = 0x0001,
    kInfoShrinkToFit = 0x0010,
    kInfoShowCursor = 0x0020,
    kInfoSizeable = 0x0040,
    kInfoSteam = 0x1000,
    kInfoRoamingSave = 0x2000,
    kInfoBorderless = 0x4000,
    kInfoScriptObjects = 0x8000,
};

// Where each bytecode-version row keeps the room order (count word, then count u32 room indices).
struct RoomOrderPlace {
    uint32_t count;
    uint32_t list;
};
constexpr RoomOrderPlace RoomOrderAt(int v) {
    if (v <= 7) return {36, 40};
    if (v <= 9) return {100, 104};
    if (v == 10) return {104, 108};
    if (v == 11) return {112, 116};
    if (v == 12) return {120, 124};
    if (v == 13) return {124, 128};
    return {128, 132};
}

// The fixed fields a header of bytecode version v holds (the room order and game speed come on top).
constexpr uint32_t FixedFieldsEnd(int v) {
    if (v <= 7) return 40;  // the words from +40 on belong to the room order in these headers
    if (v <= 9) return 72;
    if (v == 10) return 104;
    if (v == 11) return 112;
    if (v == 12) return 120;
    if (v == 13) return 124;
    return 128;
}
// Whether the game name and major version exist: in headers of version 7 and older the words at +40
// and +44 are the room order.
constexpr bool HasNameAndMajor(int v) { return v >= 8; }
constexpr bool HasGameSpeed(int v, int major) { return v >= 14 && major >= 2; }
constexpr uint32_t GameSpeedAt(uint32_t roomCount) { return 132 + 4 * roomCount + kRoomOrderReservedAfter; }

// Body length a header needs: its fixed fields, its room order, and the game speed where it has one.
constexpr uint64_t RequiredLength(int v, int major, uint32_t roomCount) {
    uint64_t need = FixedFieldsEnd(v);
    const RoomOrderPlace r = RoomOrderAt(v);
    uint64_t roomEnd = uint64_t(r.list) + 4ull * roomCount;
    if (roomEnd > need) need = roomEnd;
    if (HasGameSpeed(v, major)) {
        uint64_t speedEnd = uint64_t(GameSpeedAt(0)) + 4ull * roomCount + 4;
        if (speedEnd > need) need = speedEnd;
    }
    return need;
}
}  // namespace gen8

// ---- OPTN: game options ---------------------------------------------------------------------
namespace optn {
// Newer layout: first word negative.
constexpr uint32_t kNewMarker = 0x80000000u;
constexpr int32_t kNewLayoutVersion = 2;
constexpr uint32_t kMarker = 0;        // i32 < 0
constexpr uint32_t kVersion = 4;       // i32
constexpr uint32_t kBits = 8;          // u64
constexpr uint32_t kValueA = 16;       // i32
constexpr uint32_t kWindowColour = 20; // u32
constexpr uint32_t kColourDepth = 24;  // i32
constexpr uint32_t kResolution = 28;   // i32
constexpr uint32_t kFrequency = 32;    // i32
constexpr uint32_t kValueB = 36;       // i32
constexpr uint32_t kValueC = 40;       // i32
constexpr uint32_t kOptionText = 52;   // string
constexpr uint32_t kValueD = 56;       // i32
constexpr uint32_t kNewConstantCount = 60;
constexpr uint32_t kNewConstants = 64;  // count x {u32 name string, u32 value string}

// Option bits (newer layout bit numbers; the older layout keeps one i32 per bit).
enum : int {
    kBitFullScreen = 0,
    kBitNewAudio = 2,
    kBitShowCursor = 4,
    kBitChangeDisplayMode = 7,
    kBitAltEnter = 9,
    kBitFreezeInactive = 15,
    kBitErrorsFatal = 21,
    kBitCollisionTree = 26,
    kBitOldBBox = 27,
};
constexpr int kBitCount = 28;  // bits 0..27 are stored; 28 and up are ignored

// Older layout: one i32 per word from +0. Word i holds what kOldWords[i] names.
enum OldWord : int8_t {
    kOldBit0 = 0, // 0..23 = that option bit
    kOldValueA = 100, kOldWindowColour, kOldColourDepth, kOldResolution, kOldFrequency,
    kOldValueB, kOldValueC, kOldOptionText, kOldValueD, kOldUnread,
};
constexpr int8_t kOldWords[35] = {
    0, 1, 2, 3, 4, kOldValueA, 5, 6, kOldWindowColour, 7, kOldColourDepth, kOldResolution, kOldFrequency,
    8, kOldValueB, 9, 10, 11, 12, 13, 14, kOldValueC, 15, 16, kOldUnread, kOldUnread, kOldOptionText, 17,
    kOldValueD, 18, kOldUnread, 20, 21, 22, 23,
};
constexpr uint32_t kOldBit23Word = 34;  // read only with bytecode version 5 or more
constexpr uint32_t kOldConstantCount = 140;
constexpr uint32_t kOldConstants = 144;
static_assert(kOldConstantCount == sizeof(kOldWords) * 4);
constexpr uint32_t kConstantPairSize = 8;
}  // namespace optn

// ---- LANG ----------------------------------------------------------------------------------
// u32 unused, u32 language count L, u32 entry count E, E entry-name strings, then L records of
// {u32 language name string, u32 region string, E entry-text strings}.
namespace lang {
constexpr uint32_t kUnused = 0;
constexpr uint32_t kLanguageCount = 4;
constexpr uint32_t kEntryCount = 8;
constexpr uint32_t kEntryNames = 12;
}  // namespace lang

// ---- code chunks ---------------------------------------------------------------------------
constexpr int kNewBytecodeVersion = 15;  // 15 and later: newer code format

// CODE: u32 count, count u32 entry offsets. Entry:
namespace code {
constexpr uint32_t kName = 0;          // string
constexpr uint32_t kLength = 4;        // u32 bytecode length
constexpr uint32_t kLocals = 8;        // u16 (v >= 15)
constexpr uint32_t kArgWord = 10;      // u16: argument count bits 0-12, flags 13-15 (v >= 15)
constexpr uint32_t kBytecodeRel = 12;  // i32 offset of the bytecode from this field (v >= 15)
constexpr uint32_t kStartOffset = 16;  // u32 start offset; non-zero: shares an earlier entry's bytecode
constexpr uint32_t kNewHeaderSize = 20;
constexpr uint32_t kOldHeaderSize = 8;  // older bytecode follows the header directly
}  // namespace code

// VARI, newer: three u32 counts then 20-byte entries; older: 12-byte entries.
namespace vari {
constexpr uint32_t kGlobalCount = 0;
constexpr uint32_t kInstanceCount = 4;
constexpr uint32_t kLocalCount = 8;
constexpr uint32_t kNewHeaderSize = 12;
constexpr uint32_t kNewEntrySize = 20;  // name, i32 kind, i32 id, u32 ref count, u32 first ref
constexpr uint32_t kOldEntrySize = 12;  // name, u32 ref count, u32 first ref
constexpr uint32_t kMinimumBody = 32;   // smaller bodies are ignored
constexpr int32_t kArgumentsId = 10000000;
constexpr int32_t kResolveByName = -6;
constexpr int32_t kGlobalKind = -5;  // an entry of the global object: its id is a slot below the global count
}  // namespace vari

// FUNC: (newer: u32 count) 12-byte entries {name, u32 ref count, u32 first ref};
// newer then the code-locals table: u32 entry count, per entry {u32 n, u32 code name, n x {u32 slot, u32 name}}.
namespace func {
constexpr uint32_t kEntrySize = 12;
}

// Variable reference chains: each reference is an instruction whose operand word follows it.
constexpr uint32_t kRefOperand = 4;
constexpr uint32_t kRefSpan = 8;
constexpr uint32_t kRefIdMask = 0x0FFFFFFFu;  // the id goes into the low 28 bits; top 4 kept

// TPAG: u32 count, count u32 offsets of 22-byte items (eleven i16; page index at +20).
namespace tpag {
constexpr uint32_t kItemSize = 22;
constexpr uint32_t kPageIndex = 20;
}
// TXTR: u32 count, count u32 offsets of page records: newer (GEN8 major >= 2) {flags, mip count,
// image offset}, older {flags, image offset}.
namespace txtr {
constexpr uint32_t kFlags = 0;
constexpr uint32_t kNewMips = 4;
constexpr uint32_t kNewImage = 8;
constexpr uint32_t kNewRecordSize = 12;
constexpr uint32_t kOldImage = 4;
constexpr uint32_t kOldRecordSize = 8;
}  // namespace txtr

// SCPT: u32 count, count u32 entry offsets (0 = absent). Entry: u32 name string, u32 code index
// (or, without code, the offset of the source text).
namespace scpt {
constexpr uint32_t kName = 0;
constexpr uint32_t kCodeOrText = 4;
constexpr uint32_t kEntrySize = 8;
}

// SPRT: u32 count, count u32 record offsets (0 = empty slot). Record fields:
namespace sprt {
constexpr uint32_t kName = 0;         // string
constexpr uint32_t kWidth = 4;        // i32
constexpr uint32_t kHeight = 8;
constexpr uint32_t kBBoxLeft = 12;
constexpr uint32_t kBBoxRight = 16;
constexpr uint32_t kBBoxBottom = 20;
constexpr uint32_t kBBoxTop = 24;
constexpr uint32_t kTransparent = 28;  // u32, non-zero = true
constexpr uint32_t kSmooth = 32;
constexpr uint32_t kPreload = 36;
constexpr uint32_t kBBoxMode = 40;     // i32
constexpr uint32_t kCollision = 44;    // u32: 1 precise masks, 2 rotated rectangle
constexpr uint32_t kXOrigin = 48;
constexpr uint32_t kYOrigin = 52;
constexpr uint32_t kFrameCount = 56;   // i32; -1 marks the extended layout
constexpr int32_t kExtended = -1;
constexpr uint32_t kPlainKindData = 60;
// Extended layout.
constexpr uint32_t kLayoutVersion = 60;
constexpr uint32_t kKind = 64;         // 0 bitmap, 1 vector, 2 skeleton
constexpr uint32_t kSpeed = 68;        // f32, new-version mode only
constexpr uint32_t kSpeedType = 72;    // u32, new-version mode only
constexpr uint32_t kExtendedKindData = 68;
constexpr uint32_t kExtendedNewKindData = 76;
// Bitmap kind data: (new-version mode with no frames so far: u32 frame count), frame count u32 page-item
// offsets, u32 mask count, masks of height rows of ceil(width / 8) bytes (bit 7 = first column).
// Vector kind data: u32 version, (version >= 8: u32 n, n u32 page-item offsets), vector-shape data.
// Skeleton kind data: u32 version, u32 description length, u32 atlas length, u32 page image length,
// u32 page width, u32 page height, then the three blocks.
constexpr uint32_t kSkeletonHeader = 24;
// The description and atlas texts are stored scrambled, each on its own: byte i is stored as the text's
// byte plus key i (mod 256), with key 0 = kSkeletonSeed and key i+1 = key i x 5 + 59 (mod 256, a rule
// that runs through all 256 keys before repeating). The writer scrambles and the loader unscrambles with
// these two, so the rule lives only here.
constexpr uint8_t kSkeletonSeed = 0xA7;
inline uint8_t SkeletonNextKey(uint8_t key) { return uint8_t(key * 5u + 59u); }
inline void SkeletonScramble(uint8_t* bytes, size_t n) {
    uint8_t key = kSkeletonSeed;
    for (size_t i = 0; i < n; ++i, key = SkeletonNextKey(key)) bytes[i] = uint8_t(bytes[i] + key);
}
inline void SkeletonUnscramble(uint8_t* bytes, size_t n) {
    uint8_t key = kSkeletonSeed;
    for (size_t i = 0; i < n; ++i, key = SkeletonNextKey(key)) bytes[i] = uint8_t(bytes[i] - key);
}
constexpr uint32_t kVectorPageItemsFrom = 8;
}  // namespace sprt

// BGND: u32 count, count u32 record offsets (0 = empty slot). Record fields:
namespace bgnd {
constexpr uint32_t kName = 0;         // string
constexpr uint32_t kTransparent = 4;  // u32
constexpr uint32_t kSmooth = 8;
constexpr uint32_t kPreload = 12;
constexpr uint32_t kItem = 16;        // page-item offset, 0 = no image
constexpr uint32_t kTileVersion = 20; // new-version mode only; the tile set follows from version 2
constexpr uint32_t kTileFields = 24;  // 7 u32: tile width, height, border x, border y, columns, frames per tile, count
constexpr uint32_t kTileFieldCount = 7;
constexpr uint32_t kUnread = 52;
constexpr uint32_t kFrameLength = 56; // i64 microseconds
constexpr uint32_t kTiles = 64;       // count x frames per tile u32
constexpr uint32_t kTileSetVersion = 2;
}  // namespace bgnd

// Operand bytes of an instruction by its first type code (bits 16-19 of the word).
constexpr uint32_t OperandSize(uint32_t type) {
    switch (type) {
        case 0: case 3: return 8;
        case 1: case 2: case 4: case 5: case 6: return 4;
        default: return 0;
    }
}
constexpr uint32_t kOperandFollows = 0x40000000u;  // word bit 30

}  // namespace asset
