// Finding and reading the game file (with options.ini and the .qddebug file), wiring the loader to the
// registries, and the preparation steps after loading.
#pragma once
#include <cstdint>

#include "core/compiled_link.h"
#include "core/hook_slots.h"

class IniFile;
class QDObjectBase;

// What loading and preparation call in the subsystems above the loader. An empty optional slot does
// nothing (a preparation step left empty succeeds).
#define QD_LOAD_GAME_HOOKS(X)                                                                                \
    X(required, void, compiledLinkFill, (CompiledLinkRecord * record)) /* the compiled game's link record */ \
    X(optional, char*, chooseGameFile, ()) /* file-open dialog, QD_FREE'd; empty: Runner_ChooseGameFile */   \
    X(required, void, emptyAssetTables, ()) /* sounds, sprites, backgrounds, paths, fonts, objects, rooms */ \
    X(required, void, resetCameras, ()) /* newer mode: clear the cameras, set up the default one */          \
    X(required, void, collectorSetGenerations, ())                                                           \
    X(required, void, collectorStartThread, ()) /* script-object runtime on (GEN8 info flag 0x8000) */       \
    X(required, void, compiledStartCallback, (QDObjectBase * global))                                        \
    X(optional, void, scriptObjectsFinish, ())                                                               \
    X(required, void, virtualKeysFromIni, (IniFile * ini))                                                   \
    X(optional, bool, extensionPrepare, ())                                                                  \
    X(required, bool, timelinePrepare, ())                                                                   \
    X(required, bool, objectPrepare, ())                                                                     \
    X(required, void, roomPrepare, ())                                                                       \
    X(required, bool, soundPrepare, ())                                                                      \
    X(optional, void, queueStartAudioGroups, ())                                                             \
    X(optional, void, freeAssetTables, ()) /* paths and time lines (their records point into the file) */    \
    X(required, void, setDrawColour, (uint32_t colour)) /* OPTN "@@DrawColour": the draw state's colour */
struct LoadGameHooks {
    QD_HOOK_SLOTS(LoadGameHooks, QD_LOAD_GAME_HOOKS)
};
LoadGameHooks& LoadGame_Hooks();

// A modal message box; under -headless or without a display the text goes to the main console.
void Runner_MessageBox(const char* text);

// Installs the loader's hooks (registries, fatal errors, pass-2 steps) and the SCPT reader.
void LoadGame_InstallHooks();

// Finds and reads the game file, options.ini and the debug file. False when there is no game to
// run; the run then ends (see LoadGame_ExitRequested).
bool RunnerLoadGame();
// The preparation steps after loading; the first that fails shows its message and gives false.
bool PrepareGame();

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

// End of run: the debug file, the options document, the working folder and the code-chunk record.
void LoadGame_FreeRun();
// Forgets the process-wide first game file (tests).
void LoadGame_ResetProcess();
