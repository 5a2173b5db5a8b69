// The game's load as the start-up drives it: the asset file's second pass between the set-up before it
// (the last game's tables emptied, the cameras, the collector, the global object) and the one after it
// (the compiled game's names, the global initialisers, the options' draw colour), then the preparation
// steps of every subsystem.
#pragma once

// Reads the chunks of the loaded game file into every subsystem's tables. False when the file does
// not hold or a chunk is damaged.
bool LoadGameData();
// The preparation steps after loading; the first that fails shows its message and gives false.
bool PrepareGame();
