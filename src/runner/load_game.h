// Finding and reading the game file (with options.ini and the .qddebug file), wiring the loader to the
// registries, and the preparation steps after loading.
#pragma once
#include <cstdint>

#include "core/compiled_link.h"

class IniFile;
class QDObjectBase;

// What loading and preparation call in subsystems that plug in later. Null entries do nothing (a
// preparation step that is null succeeds).
struct LoadGameHooks {
    CompiledLinkFillFn compiledLinkFill = nullptr;  // the compiled game's fill routine; none: no link record
    char* (*chooseGameFile)() = nullptr;            // file-open dialog; QD_FREE'd; null: Runner_ChooseGameFile
    void (*emptyAssetTables)() = nullptr;           // sounds, sprites, backgrounds, paths, fonts, time lines, objects, rooms
    void (*resetCameras)() = nullptr;               // newer mode: clear the cameras, set up the default one
    void (*collectorSetGenerations)() = nullptr;
    void (*collectorStartThread)() = nullptr;       // script-object runtime on (GEN8 info flag 0x8000)
    void (*compiledStartCallback)(QDObjectBase* global) = nullptr;
    void (*scriptObjectsFinish)() = nullptr;
    void (*virtualKeysFromIni)(IniFile* ini) = nullptr;
    bool (*extensionPrepare)() = nullptr;
    bool (*timelinePrepare)() = nullptr;
    bool (*objectPrepare)() = nullptr;
    void (*roomPrepare)() = nullptr;
    bool (*soundPrepare)() = nullptr;
    void (*queueStartAudioGroups)() = nullptr;
    void (*freeAssetTables)() = nullptr;            // paths and time lines (their records point into the file)
    void (*setDrawColour)(uint32_t colour) = nullptr;  // OPTN "@@DrawColour": the drawing colour (draw state)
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
