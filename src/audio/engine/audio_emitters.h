// The newer audio system's emitters: points in space that carry a gain, a pitch, falloff distances and a
// listener mask, and the voices playing on them. Each tick moves the sources of an emitter's playing voices
// to where it is; a voice that stopped leaves its emitter. Emitters are numbered from 0 and reused once
// freed; a freed one keeps its values until it is made again. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/engine/voice_table.h"

struct CAudioEmitter {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    uint8_t active = 0;
    float referenceDistance = 100.0f;
    float maxDistance = 100000.0f;
    float factor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    std::vector<CAudioVoice*> voices;  // not owned; a slot may be null

    void AddVoice(CAudioVoice* v) {
        v->emitter = this;
        v->listenerMask = listenerMask;
        for (CAudioVoice*& slot : voices)
            if (!slot || !slot->inUse) {
                slot = v;
                return;
            }
        voices.push_back(v);
    }
    void RemoveVoice(CAudioVoice* v) {
        for (CAudioVoice*& slot : voices)
            if (slot == v) slot = nullptr;
        v->emitter = nullptr;
    }
};

// The emitter of an index (active or not); null when there is none.
CAudioEmitter* AudioEmitters_At(int32_t index);
// Emitter slots so far (active or not).
int32_t AudioEmitters_Count();
// Makes the first inactive emitter (or a new one) fresh and active with the mask: its index.
int32_t AudioEmitters_Add(int32_t listenerMask);
// Moves the sources of the emitters' playing voices; voices that stopped leave their emitter.
void AudioEmitters_Tick();
// Empties every emitter's voice table (the voices are going).
void AudioEmitters_ForgetVoices();
// Deletes every emitter, as a process that made none.
void AudioEmitters_ResetState();

// ---- the emitter built-ins' operations: nothing (or the neutral value) while the engine is not active ----
bool Audio_EmitterExists(int32_t e);
void Audio_EmitterSetPosition(int32_t e, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t e, float x, float y, float z);
void Audio_EmitterGetPosition(int32_t e, float out[3]);
void Audio_EmitterGetVelocity(int32_t e, float out[3]);
void Audio_EmitterSetGain(int32_t e, float gain);
float Audio_EmitterGetGain(int32_t e);
void Audio_EmitterSetPitch(int32_t e, float pitch);
float Audio_EmitterGetPitch(int32_t e);
void Audio_EmitterSetFalloff(int32_t e, float reference, float maximum, float factor);
void Audio_EmitterSetListenerMask(int32_t e, int32_t mask);
int32_t Audio_EmitterGetListenerMask(int32_t e);
