// Inside the audio library: the software mixer that renders the playing sources of the current context
// into the device's blocks and moves them on.
#pragma once
#include "audio/al/al_records.h"

void ALu_SetupSpeakers(ALCdevice_struct* device);
// Frees the mixer's scratch buffers (the library must be closed).
void ALu_ResetState();
void ALu_MixBlock(ALCdevice_struct* device, void* output, int frames);
void ALu_UpdateSources(ALCdevice_struct* device, int frames);
void ALu_CalcSourceParams(const ALsource* source, const ALCcontext* context, const ALCdevice_struct* device,
                          float gain, float out[kChanCount + 1]);
// The source's next `frames` frames read at its buffer's rate times pitch on a device of deviceFrequency
// (the frames produced); unitStep false keeps the interpolating walk at a step of one frame too.
int ALu_Resample(const ALsource& source, float pitch, int deviceFrequency, float* out, int frames, bool unitStep);
void ALu_MixRamp(int sourceChannels, const float* in, int outputChannels, float* out, const float* previousGains,
                 const float* targetGains, int rampLength, int frames);
