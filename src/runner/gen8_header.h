// The general header (GEN8, also GEN7 and GENL): read in the first chunk pass for what start-up
// needs, and again in the second pass for the rest.
#pragma once
#include <cstdint>

struct ChunkContext;

struct GeneralHeader {
    const uint8_t* body = nullptr;  // kept in place inside the file
    uint32_t length = 0;
    uint8_t debuggerDisabled = 0;
    int bytecodeVersion = 0;
    const char* displayName = nullptr;
    const char* configName = nullptr;
    const char* gameName = nullptr;
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint32_t gameId = 0;
    uint8_t gameIdExtra[16] = {};
    int32_t majorVersion = 0;
    int32_t windowWidth = 0, windowHeight = 0;  // also the application-surface size
    uint32_t infoFlags = 0;
    uint64_t kept104 = 0;
    uint64_t featureBits = ~0ull;
    uint32_t steamAppId = 0;
    uint32_t kept124 = 0;
    uint32_t roomOrderCount = 0;
    const uint8_t* roomOrder = nullptr;  // roomOrderCount u32 room indices, in place
    bool hasGameSpeed = false;
    float gameSpeed = 0.0f;
};

extern GeneralHeader g_GeneralHeader;
// What other libraries read of the header.
inline const GeneralHeader& Runner_GeneralHeader() { return g_GeneralHeader; }
extern int g_HeaderFormat;      // 800 after pass 1; 700 when pass 2 met GEN7 or GENL
extern bool g_NewBytecode;      // bytecode version 15 or more
extern bool g_NewerMode;        // major version 2 or more
// What other libraries read of the header's mode and format.
inline bool Runner_NewerMode() { return g_NewerMode; }
inline int Runner_HeaderFormat() { return g_HeaderFormat; }
extern bool g_SteamMode;        // info flag 0x1000, -steam, or a run launched by the player

// Room index n of the room order (n below roomOrderCount).
uint32_t GeneralHeader_RoomOrder(uint32_t n);

// Pass 1: fields start-up needs. False when the body is shorter than its version implies or a
// string reference is broken.
bool ScanGeneralHeader(const ChunkContext& chunk);
// Pass 2 (`ApplyGeneralHeader`): the rest.
bool ApplyGeneralHeader(const ChunkContext& chunk);
// Pass-2 reader of GEN7 and GENL: header-format value 700, then `ApplyGeneralHeader`.
bool ApplyLegacyGeneralHeader(const ChunkContext& chunk);
void GeneralHeader_Reset();
