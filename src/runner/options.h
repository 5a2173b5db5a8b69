// The game options (OPTN), the OPTN constants and options.ini beside the game file.
#pragma once
#include <cstdint>

struct ChunkContext;
class IniFile;

struct GameOptions {
    uint32_t bits = 0;  // option bits 0..27 (newer-layout numbering)
    int32_t valueA = 100, valueB = 0, valueC = 0, valueD = 255;
    uint32_t windowColour = 0xFFFFFF;
    int32_t colourDepth = 0, resolution = 0, frequency = 0;
    const char* optionText = nullptr;  // in place inside the file
    uint32_t drawColour = 0xFFFFFFFF;
    bool drawColourGiven = false;  // this game's OPTN set "@@DrawColour" (the load hands it to drawing)
    bool errorDialogs = true;
    int constantCount = 0;
    char** constantNames = nullptr;  // memory-manager copies
    char** constantValues = nullptr;
    int versionMajor = 0, versionMinor = 0;  // "VersionMajor" / "VersionMinor" constants
    bool Bit(int n) const { return (bits >> n) & 1u; }
    void SetBit(int n, bool on) { bits = on ? (bits | (1u << n)) : (bits & ~(1u << n)); }
};
// The game's options and what options.ini adds: one instance, back to its start values (constants
// freed) by Options_ResetState.
struct OptionsState {
    GameOptions game;
    // The sleep margin itself is the clock's (Timing_SetSleepMargin); OPTN, options.ini and -sleepmargin set it.
    bool sleepMarginFromGame = false;  // "@@SleepMargin" set it (it then wins over -sleepmargin)
    int vertexBufferMethod = 0;        // recorded only
    bool alternateSync = false;        // recorded only
    int orientations[4] = {};          // landscape, landscape flipped, portrait, portrait flipped
};
// What other libraries read of the options.
const GameOptions& Runner_GameOptions();
const OptionsState& Options_Get();
// The game's options as a whole (a test sets them up without a game file; the constants given are then the
// caller's to free), and single bits of them.
void Options_SetGame(const GameOptions& game);
void Options_SetBits(uint32_t bits);
void Options_SetBit(int n, bool on);
void Options_SetDrawColour(uint32_t colour);
void Options_ResetState();

// Defaults set at the start of pass 2 (`ResetGameOptions`).
void ResetGameOptions();
// Reader of the OPTN body. `result` receives the reader's own answer: false only for a newer layout
// whose version is not 2. Returns false when the body is malformed.
bool GameOptions_Read(const ChunkContext& chunk, bool* result = nullptr);
// Frees the constant copies.
void GameOptions_FreeConstants();

// What `ApplyOptionsIni` needs of an INI document: the value of a key, or null when it is missing.
class OptionsIniSource {
public:
    virtual ~OptionsIniSource() = default;
    virtual const char* ReadString(const char* section, const char* key) = 0;
};
// Reads the Windows and DEFAULT keys of options.ini.
void ApplyOptionsIni(OptionsIniSource& ini);
void ApplyOptionsIni(IniFile& ini);
// Leading decimal integer as the C library reads it; 0 when the text does not start with a number.
int OptionsIni_ReadInt(const char* text);
// Parses options.ini text into a source for `ApplyOptionsIni`; the caller deletes it.
OptionsIniSource* OptionsIni_FromText(const char* text);
// Path of options.ini beside a game file: what follows the last '/' (else '\\') becomes "options.ini".
char* OptionsIni_PathFor(const char* gamePath);  // memory-manager text
