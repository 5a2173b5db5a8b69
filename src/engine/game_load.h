// The game's load as the start-up drives it: the asset file's second pass between the set-up before it
// (the last game's tables emptied, the cameras, the collector, the global object) and the one after it
// (the compiled game's names, the global initialisers, the options' draw colour), then the preparation
// steps of every subsystem.
#pragma once
#include <cstdint>

#include "runner/asset_file.h"

// The readers of pass 2: every chunk of the format named with its reader, in the chunk order; the reader
// of one tag (null: passed over or unknown).
ChunkReaderTable Engine_ChunkReaders();
ChunkReader Engine_ChunkReader(uint32_t tag);

// Reads the chunks of the loaded game file into every subsystem's tables. False when the file does
// not hold or a chunk is damaged.
bool LoadGameData();
// The preparation steps after loading; the first that fails shows its message and gives false.
bool PrepareGame();
