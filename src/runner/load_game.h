// Finding and reading the game file (with options.ini and the .qddebug file), wiring the loader to the
// registries, and the preparation steps after loading.
#pragma once
#include <cstdint>

#include "core/compiled_link.h"
#include "core/hook_slots.h"

class IniFile;
class QDObjectBase;

// The compiled game's link: loading asks the game (above everything the loader reaches, and chosen by the
// program: the built-in game, or a test's) for its link record. The engine starts and resets the
// built-in game's own state itself.
#define QD_LOAD_GAME_HOOKS(X)                                                                                \
    X(required, void, compiledLinkFill, (CompiledLinkRecord * record)) /* the compiled game's link record */
struct LoadGameHooks {
    QD_HOOK_SLOTS(LoadGameHooks, QD_LOAD_GAME_HOOKS)
};
const LoadGameHooks& LoadGame_Hooks();
void LoadGame_SetHooks(const LoadGameHooks& hooks);  // the program's installation

// A modal message box; under -headless or without a display the text goes to the main console.
void Runner_MessageBox(const char* text);

// Why the runner ends with status 1 before a game runs, as one line on standard error ("runner: ..."),
// also under -headless: the consoles may go nowhere a person looks (a file, or nothing at all).
void Runner_SayWhyNotStarted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The reader of SCPT (the scripts, bound to their code entries) for pass 2.
struct ChunkContext;
bool LoadGame_ReadSCPT(const ChunkContext& c);

// Finds and reads the game file, options.ini and the debug file. False when there is no game to
// run; the run then ends (see LoadGame_ExitRequested).
bool RunnerLoadGame();

// What the game's load does before and after pass 2 of the asset file in this layer: the code entries
// of the CODE chunk made bindable, the global object made afresh (sized for the game's variables), and
// after the walk the compiled game's names resolved and the global initialisers recorded (false, with a
// fatal load error, when a name does not resolve).
void LoadGame_RegisterCodeEntries();
void LoadGame_NewGlobalObject();
bool LoadGame_FinishPass2();

// Set when loading asked for the process to end (no game file outside a player launch): the exit
// code, and that no relaunch follows.
bool LoadGame_ExitRequested();
int LoadGame_ExitCode();
void LoadGame_ClearExitRequest();

// The working folder of the run (folder of the game file, with a trailing '/'), "" when none.
const char* LoadGame_WorkingFolder();
// The first game file this process loaded (what a player launch returns to), "" when none.
const char* LoadGame_FirstGameFile();
// The options.ini document of the run, or null.
IniFile* LoadGame_OptionsIni();

// The debug-symbol file as it was read (null, size 0, when none).
const uint8_t* LoadGame_DebugFile(uint32_t* size);

// End of run: the debug file, the options document, the working folder and the code-chunk record.
void LoadGame_FreeRun();
// Forgets the process-wide first game file (tests).
void LoadGame_ResetProcess();
// Everything the loader keeps back to a process that has loaded nothing (the run's files freed).
void LoadGame_ResetState();
