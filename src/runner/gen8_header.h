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

// The header of the loaded game with what the load makes of it; one instance, back to its start
// values by GeneralHeader_Reset.
struct GeneralHeaderState {
    GeneralHeader header;
    int headerFormat = 800;    // 800 after pass 1; 700 when pass 2 met GEN7 or GENL
    bool newBytecode = false;  // bytecode version 15 or more
    bool newerMode = false;    // major version 2 or more
    bool steamMode = false;    // info flag 0x1000, -steam, or a run launched by the player
};
// What other libraries read of the header, its mode and format.
const GeneralHeader& Runner_GeneralHeader();
bool Runner_NewerMode();
int Runner_HeaderFormat();
bool Runner_NewBytecode();
bool Runner_SteamMode();
// Single facts set by the run's clean-up and by tests that set a mode up without a game file.
void GeneralHeader_SetNewerMode(bool newer);
void GeneralHeader_SetHeaderFormat(int format);
void GeneralHeader_SetSteamMode(bool steam);
void GeneralHeader_SetBytecodeVersion(int version);
void GeneralHeader_SetGameId(uint32_t id);
void GeneralHeader_SetInfoFlags(uint32_t flags);
void GeneralHeader_SetDebuggerDisabled(bool disabled);
void GeneralHeader_SetDisplayName(const char* name);  // the caller keeps the text alive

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
