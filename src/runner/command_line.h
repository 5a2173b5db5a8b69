// The command line of a run: the tokenizer, the parameter list that scripts read, the option table,
// the relaunch decision, and the program, game-folder and save-area paths.
#pragma once
#include <string>
#include <vector>

#include "core/runner_flags.h"  // Runner_LaunchedByPlayer(), Runner_Headless(), Runner_NoErrors()

// Settings the options set. Those reset at the start of every parse are marked; the rest keep what
// an earlier run of the process gave them.
struct StartupSettings {
    // Switches whose owners live elsewhere are written there by the parse: the debug overlay flags
    // (reset to 0; -debug gives 2, -audiodebug adds 0x10), the script-call trace (-trace), VM
    // tracing (-vmtrace), code execution (reset on; -oldexec switches it off) and the sleep margin.
    bool physicsAssertErrors = false; // -debug
    bool extTrace = false;            // reset
    bool scriptTrace = false;         // -trace, kept over a relaunch
    bool vmTrace = false;             // -vmtrace, kept over a relaunch
    bool noErrors = false;
    bool audio = true;                // reset; -noaudio
    bool inAWindow = false;           // reset
    std::string exitGame;             // -exit
    bool hasExitGame = false;
    std::string dir;                  // -dir, recorded
    std::string recordFile;           // reset (input recording off)
    std::string playbackFile;         // reset (playback off)
    bool steam = false;
    bool software = false;
    bool intel = false, intel2 = false;
    bool networkDebug = false;
    bool vanillaGFX = false;
    std::string outputFile;
    std::string debugOutputFile;
    bool headless = false;
    std::string profileDumpFile;
    int profileDumpSeconds = 0;
    std::string launchArgs;           // from a tkplayer: token
    bool sleepMarginGiven = false;    // -sleepmargin: options.ini's SleepMargin is then ignored
    bool vertexBufferGiven = false;   // -multivb / -novb
    int vertexBufferMethod = 0;
    bool compressTextures = false;
    bool manualVsync = false;
    bool noDirectInput = false;
};
constexpr int kTokenBufferSize = 4096;
constexpr int kMaxParameters = 100;

// Relaunch: what `qdg_player_run` asks for.
struct RelaunchRequest {
    std::string playerTarget;
    std::string playerReturnGame;
    std::string launchedSaveFolder;
};

// What the command line of the process gives and keeps: one instance, back to its start values by
// CommandLine_ResetState.
struct CommandLineState {
    StartupSettings settings;
    std::string gameFilePath;  // "" when none is known
    RelaunchRequest relaunch;
    char token[kTokenBufferSize] = {};
    std::vector<std::string> parameters;  // every token of the current command line, options included
    std::string savePrePend;
};
// What other libraries read of the settings and of the relaunch asked for.
const StartupSettings& Runner_StartupSettings();
const RelaunchRequest& CommandLine_Relaunch();
// The settings as a whole (tests set a command line up without parsing one) and the single ones other
// units set: an options.ini's Debug key, a test's recording or playback, the audio switch, a -exit game.
void CommandLine_SetSettings(const StartupSettings& settings);
void CommandLine_SetPhysicsAssertErrors(bool on);
void CommandLine_SetRecordFile(const std::string& path);
void CommandLine_SetPlaybackFile(const std::string& path);
void CommandLine_SetAudio(bool on);
void CommandLine_SetExitGame(const std::string& path);
// Another game runs when this one ends (qdg_player_run): the next command line is built from the request.
void CommandLine_RequestRelaunch(const RelaunchRequest& request);
void CommandLine_ResetState();
// The whole state as it is, and that state put back: what a relaunch keeps across the program's reset.
CommandLineState CommandLine_Copy();
void CommandLine_Restore(const CommandLineState& state);

// Every token of the current command line, options included (read by parameter_count/_string).
int ParameterList_Count();
const char* ParameterList_Get(int index);  // "" outside 0..count-1
void ParameterList_Clear();

// Reads the next token from byte `position` of `text` into the token buffer, appends it to the
// parameter list and returns the position just after it. Tokens longer than 4,095 bytes are cut to
// 4,095; the parameter list keeps the first 100 tokens.
size_t NextCommandLineToken(size_t position, const char* text);
const char* CommandLine_Token();

// Game file path of the run ("" when none is known).
const std::string& Runner_GameFilePath();
void Runner_SetGameFilePath(const std::string& path);

// Resets the settings, then reads every token of the text and applies the option table.
void ParseCommandLine(const char* text);
// The same from an argument vector (the process's argv, or a relaunch): each element is one token.
void ParseCommandLineArgs(const std::vector<std::string>& args);

// Decides whether another run follows; when it does, returns true and fills the next run's argument
// vector (the game path is one element, never re-parsed from formatted text).
bool BuildRelaunchCommandLine(std::vector<std::string>* nextArgs);

// Full path of the running program (/proc/self/exe), computed once.
const std::string& GetProgramPath();
// `data.win` beside the program when it can be opened for reading, else "".
std::string DefaultGameFilePath();
// An absolute, lexically normal form of a path (against the current folder).
std::string MakeAbsolutePath(const std::string& path);
// Folder of the game file with a trailing '/'.
std::string GetGameFolder();
// Save-area prefix: $XDG_DATA_HOME/<game name>/ (roaming: $XDG_CONFIG_HOME); "" without a game name
// or with one that is not a plain folder name.
std::string GetSavePrePend(const char* gameName, bool roaming);
void SavePrePend_Reset();
