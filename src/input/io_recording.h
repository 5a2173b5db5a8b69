// Input recording and playback: a run can write the frame-side input state of every game step to a file
// (-record FILE) and a later run can feed that file back in place of the live input (-playback FILE).
// The file has no header: one 3034-byte little-endian snapshot per step, the fields of SIOState in
// order. Playback wins when both options are given; it then reads the -playback file and writes nothing.
#pragma once
#include <cstddef>
#include <cstdint>

struct SIOState;

constexpr size_t kIOSnapshotSize = 3034;

// Opens the file the command line asked for (IO_Init), closing any file still open. A playback file
// that cannot be opened or read, is empty or whose size is not a whole number of snapshots, and a
// record file that cannot be created, are refused: the main console says why, no handle is left and
// the result is false (the game must not start on input other than the one asked for).
bool IO_OpenRecording();
void IO_CloseRecording();
// The file closed and neither recording nor playing back, as at process start.
void IO_ResetRecording();
bool IO_IsRecording();
bool IO_IsPlayingBack();

// Appends the frame side as one snapshot and flushes the file; nothing without a file.
void IO_WriteSnapshot();
// Reads the next snapshot over the frame side; nothing without a file or once its end was reached. A
// file that ends inside a snapshot leaves the fields it no longer holds as they were.
void IO_ReadSnapshot();

// The snapshot's byte form, field by field.
void IO_EncodeSnapshot(const SIOState& state, uint8_t out[kIOSnapshotSize]);
// Decodes the whole fields that the first n bytes hold into state; returns the bytes used.
size_t IO_DecodeSnapshot(const uint8_t* bytes, size_t n, SIOState* state);
