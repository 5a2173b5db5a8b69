/*
 * Keeps emitters in a growing table, where the index is the emitter's id, and ties them to the
 * voices they carry. The position, velocity and gain setters only store values, which reach the
 * sources on a later tick; pitch and falloff are also sent to the sources at once. An unknown
 * index makes a setter do nothing and a getter return a neutral value.
 */
#include "audio/engine/audio_emitters.h"

#include "audio/al/al_library.h"
#include "core/console.h"
#include "core/fresh_state.h"

namespace {
// The emitters by index; a slot is made when first needed and kept when freed.
struct EmitterTable {
    std::vector<CAudioEmitter*> table;
} g_Emitters;

void SetAxes(float (&v)[3], float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}
}  // namespace

CAudioEmitter* AudioEmitters_At(int32_t e) {
    return e >= 0 && size_t(e) < g_Emitters.table.size() ? g_Emitters.table[size_t(e)] : nullptr;
}

int32_t AudioEmitters_Count() { return int32_t(g_Emitters.table.size()); }

// Takes the lowest free slot. A null slot met on the way is filled at once and, being inactive, is
// the one taken.
int32_t AudioEmitters_Add(int32_t listenerMask) {
    std::vector<CAudioEmitter*>& table = g_Emitters.table;
    size_t i = 0;
    for (; i < table.size(); ++i) {
        if (!table[i]) table[i] = new CAudioEmitter();
        if (!table[i]->active) break;
    }
    if (i == table.size()) {
        // Growing leaves seven null slots after the new emitter: an empty table becomes 8 long and
        // gives index 0, and the next call fills index 1.
        table.resize(i + 8, nullptr);
        table[i] = new CAudioEmitter();
    }
    CAudioEmitter* e = table[i];
    std::vector<CAudioVoice*> voices;  // a reused emitter starts with an empty table
    e->voices.swap(voices);
    *e = CAudioEmitter{};
    e->listenerMask = listenerMask;
    e->active = 1;
    return int32_t(i);
}

void AudioEmitters_Tick() {
    // The library's lock held once across the walk: each call below takes it again without waiting.
    const AlContextLock hold;
    for (CAudioEmitter* e : g_Emitters.table) {
        if (!e || !e->active) continue;
        for (CAudioVoice*& v : e->voices) {
            if (!v) continue;
            const CAudioSound* s = Audio_GetSound(v->soundId);
            const int state = Audio_VoiceSourceState(v);
            // A streamed voice counts as playing for as long as it is in use, whatever its source
            // reports, because an OpenAL source that runs out of queued buffers turns to stopped.
            if (s && v->inUse && (s->IsStreamed() || state == AL_PLAYING || state == AL_PAUSED)) {
                alSource3f(Audio_SourceOf(v), AL_POSITION, e->position[0], e->position[1], e->position[2]);
                alSource3f(Audio_SourceOf(v), AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
                if (alGetError()) MainConsole()->Output("Error updating emitter\n");
                continue;
            }
            // v refers to the table slot itself, so the voice's own fields must be cleared before
            // the last assignment empties the slot.
            v->inUse = 0;
            v->stopping = 0;
            v->stopped = 0;
            v->emitter = nullptr;
            v = nullptr;
        }
    }
}

// Has to run before the voices are deleted, or the tables would keep dangling pointers.
void AudioEmitters_ForgetVoices() {
    for (CAudioEmitter* e : g_Emitters.table)
        if (e) e->voices.clear();
}

void AudioEmitters_ResetState() {
    for (CAudioEmitter* e : g_Emitters.table) delete e;
    State_MakeFresh(&g_Emitters);
}

bool Audio_EmitterExists(int32_t e) { return Audio_IsActive() && AudioEmitters_At(e) && AudioEmitters_At(e)->active; }

void Audio_EmitterSetPosition(int32_t index, float x, float y, float z) {
    if (CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr) SetAxes(e->position, x, y, z);
}

void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z) {
    if (CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr) SetAxes(e->velocity, x, y, z);
}

void Audio_EmitterGetPosition(int32_t index, float out[3]) {
    const CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr;
    // The output is filled even when there is no emitter, so a caller never reads unset values.
    for (int i = 0; i < 3; ++i) out[i] = e ? e->position[i] : 0.0f;
}

void Audio_EmitterGetVelocity(int32_t index, float out[3]) {
    const CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr;
    for (int i = 0; i < 3; ++i) out[i] = e ? e->velocity[i] : 0.0f;
}

// A negative gain is ignored. The stored gain is multiplied into the playing sources by the next
// Audio_Tick.
void Audio_EmitterSetGain(int32_t index, float gain) {
    if (CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr)
        if (gain >= 0) e->gain = gain;
}

float Audio_EmitterGetGain(int32_t index) {
    const CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr;
    return e ? e->gain : 0.0f;
}

void Audio_EmitterSetPitch(int32_t index, float pitch) {
    CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr;
    if (!e || pitch < 0) return;
    e->pitch = pitch;
    for (CAudioVoice* v : e->voices) {
        // The two pitches multiply: an emitter at 1.5 with a sound at 2 plays at 3. Voices on
        // their way to a stop are left alone.
        const CAudioSound* s = v && v->inUse && !v->stopping ? Audio_GetSound(v->soundId) : nullptr;
        if (s && Audio_SourceOf(v)) alSourcef(Audio_SourceOf(v), AL_PITCH, pitch * s->pitch);
    }
}

float Audio_EmitterGetPitch(int32_t index) {
    const CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr;
    return e ? e->pitch : 1.0f;
}

void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor) {
    CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr;
    if (!e) return;
    e->referenceDistance = reference;
    e->maxDistance = maximum;
    e->factor = factor;
    for (CAudioVoice* v : e->voices) {
        // Other voices are passed over; a later Audio_PlaySound reads the stored distances from
        // the emitter.
        if (!v || !Audio_IsVoicePlaying(v)) continue;
        alSourcef(Audio_SourceOf(v), AL_MAX_DISTANCE, maximum);
        alSourcef(Audio_SourceOf(v), AL_REFERENCE_DISTANCE, reference);
        alSourcef(Audio_SourceOf(v), AL_ROLLOFF_FACTOR, factor);
    }
    if (alGetError()) MainConsole()->Output("Error updating emitter\n");
}

// A voice copies the mask when it joins, so a change here affects later plays and not those
// already running.
void Audio_EmitterSetListenerMask(int32_t index, int32_t mask) {
    if (CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr) e->listenerMask = mask;
}

int32_t Audio_EmitterGetListenerMask(int32_t index) {
    const CAudioEmitter* e = Audio_IsActive() ? AudioEmitters_At(index) : nullptr;
    return e ? e->listenerMask : 1;
}
