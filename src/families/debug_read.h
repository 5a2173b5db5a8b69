// The debugger's read commands, state serialisers and game-structure report (used by the link in
// debug_link.cpp). Replies are written with DebugPacket (io/debug_packet.h); requests read with DebugReader.
#pragma once
#include <cstdint>

#include "core/value.h"
#include "io/debug_packet.h"

class CInstance;

// u32 kind word, then the payload by kind (f64, string, u64 reference, s32, u64 or nothing). Arrays and
// objects are entered in the table of references the debugger may hand back.
void Debug_WriteRValue(DebugPacket& out, const RValue& value);
void Debug_WriteInstance(DebugPacket& out, CInstance* inst);
// By kind (0 list, 1 map, 2 stack, 3 queue, 4 priority, 5 grid); an unknown index writes u32 0xFFFFFFFF.
void Debug_WriteDs(DebugPacket& out, int32_t kind, int32_t index, int32_t start);
// The paged block of a data structure: u32 total, u32 the number of items that follow; the first item.
int32_t Debug_PageCount(int32_t total, int32_t* start);
// Globals (the names sent once each in the newer mode) and the marks behind them.
void Debug_WriteGlobals(DebugPacket& out, bool wanted);
bool Debug_MarkGlobalSent(int32_t id);
// One read command from the request into the reply; an unknown one prints
// "Debug_ReadCommand: unknown command %d\n" on the debug console and writes nothing.
void Debug_ReadCommand(uint32_t command, DebugPacket& out, DebugReader& in, const IBuffer* requestWrapper);
// Reads one expression block (source, code, variable, function and string fix-ups, string table) and runs
// it: false when a fix-up falls outside the code, a function is unknown or the code raised an error.
bool Debug_EvaluateBlock(DebugReader& in, RValue* out);
// The structure packet (command 2) and the debug-symbol packet (command 21), complete with their sizes.
void Debug_WriteGameStructure(DebugPacket& out);
void Debug_WriteQDDebug(DebugPacket& out);
// The references handed out: forgotten whenever the game runs a step, so that none outlives its value.
void Debug_ForgetReferences();
bool Debug_FindReference(uint64_t ref, RValue* out);
void DebugRead_ResetState();
