// Buffer sounds and play queues of the newer audio engine: a buffer sound plays a region of a script
// buffer (unsigned 8-bit or signed 16-bit, mono or stereo) without copying it, so the buffer stays while
// the sound exists; a play queue is a voice whose source plays buffer sounds queued one after another,
// each posting event 74 once played. Freeing a buffer sound is the engine's (audio_engine.h), since a
// voice that ends frees the regions its source has played.
#pragma once
#include <cstdint>

// The new sound's id (100000 + slot), -1 with a message when the format, buffer or region is refused.
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t kind);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t kind);  // 200000 + slot, or -1
// Queues a region of a buffer on the queue's voice (made at the first region); the voice id, or -1.
int32_t Audio_QueueSound(int32_t queueId, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_FreePlayQueue(int32_t queueId);  // 1, or 0 for no such queue
