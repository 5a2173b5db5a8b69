// Recording: the capture devices the library lists (refreshed by Audio_GetRecorderCount), recorders that
// capture 16-bit mono samples at 16000 Hz from one device each, and the engine's per-frame hand-over of
// what they captured as a buffer carried by event 73 once more than a tenth of a second is waiting.
// Scripts name a device by its index in the last list and a recorder by its slot. Main thread only; the
// library's capture thread fills each device's ring.
#pragma once
#include <cstdint>

int32_t Audio_GetRecorderCount();
int32_t Audio_GetRecorderInfo(int32_t device);
int32_t Audio_StartRecording(int32_t device);
int32_t Audio_StopRecording(int32_t recorder);
void Audio_TickRecorders();
// The samples a recorder has captured and not yet handed over (0 for a slot without one).
int32_t Audio_RecorderSamplesWaiting(int32_t recorder);
void Audio_StopAllRecorders();
// Forgets the device list and every recorder (their devices closed).
void Audio_ResetRecorders();
