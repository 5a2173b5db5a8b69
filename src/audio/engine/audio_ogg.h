// Ogg Vorbis sounds: decoded whole at load (DecompressOgg), probed for their length, or streamed by a few
// streaming threads, each owning the decoding channels of every n-th voice and feeding the voice's
// library source two 16 KB blocks at a time; and sync groups, whose own thread decodes up to one
// channel-per-thread's worth of sounds in step and mixes them into the group's own source.
//
// Requests from the main thread (play, stop, seek, the group requests) are written under the thread's
// "OggMutex" and taken over at its next round (every 16 ms); decoding runs outside the lock, and only a
// channel's own thread touches its decoder, blocks and buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CAudioSound;
struct CAudioVoice;

constexpr int kOggBlockBytes = 16384;
constexpr int kOggDefaultThreads = 4;

// ---- whole decoding ----
// Decodes a sound's compressed bytes into a new library buffer that owns its samples; 0 on failure.
int DecompressOgg(CAudioSound* sound);
// Fills the sound's length, rate, channel count and total samples from its stream's header.
void OggStreamProbe(CAudioSound* sound);
// Decodes Ogg bytes in memory whole into 16-bit samples; false (with the reason) when they are not a
// stream the decoder reads to its end.
bool Ogg_DecodeMemory(const uint8_t* data, size_t size, std::vector<int16_t>* samples, int* channels, int* rate,
                      std::string* error);

// ---- the streaming (one set for the process) ----
// Makes `threads` thread objects (not started) over `channels` voices.
void Ogg_Init(int threads, int channels);
// Stops every thread and every sync group and frees them.
void Ogg_Shutdown();
bool Ogg_Initialised();
// Plays a sound on a voice's channel (group -1) or in a sync group; the slot, or -1 when it cannot play.
int Ogg_PlaySound(int voiceIndex, CAudioSound* sound, bool loop, float startSeconds, int listenerMask, int group);
void Ogg_PauseChannel(int voiceIndex);
void Ogg_ResumeChannel(int voiceIndex);
void Ogg_StopChannel(int voiceIndex);
void Ogg_SetChannelPosition(int voiceIndex, float seconds);
// Where the voice's channel is in its sound, in seconds, not yet folded by the sound's length; false
// when the voice has no running channel.
bool Ogg_ChannelPosition(int voiceIndex, double* seconds);
// True while a channel has the sound as its sound and is busy (a destroyed stream waits for this).
bool Ogg_SoundInUse(const CAudioSound* sound);
// The main thread's per-frame work: errors printed and failed groups destroyed; the voices whose
// channel has finished are given back for the engine to free.
std::vector<CAudioVoice*> Ogg_Tick();

// How many times a streaming or group source ran dry before its thread queued more, since the threads
// were made (the groups' counts while they exist).
int Ogg_Underruns();

// Which thread and slot a voice's channel has, and whether that thread runs (for tests and the debug view).
int Ogg_ThreadCount();
int Ogg_ChannelsPerThread();
bool Ogg_ThreadRunning(int thread);
// The voice indices of a thread's channels, in slot order.
std::vector<int> Ogg_ThreadVoices(int thread);
// The pending command byte of a voice's channel (0 when taken over or none).
int Ogg_PendingCommand(int voiceIndex);

// While held, the threads skip their rounds: requests stay pending (tests look between a request and
// its take-over).
void Ogg_HoldThreads(bool hold);
// Opens the sound as a streaming channel does and decodes its first block (looping at the stream's end
// when asked); false when the stream does not open.
bool Ogg_DecodeFirstBlock(CAudioSound* sound, bool loop, std::vector<int16_t>* samples);

// ---- sync groups ----
int Ogg_CreateSyncGroup(bool loop);  // the group index, -1 when its thread cannot start
void Ogg_DestroySyncGroup(int group);
void Ogg_StartSyncGroup(int group);
void Ogg_StopSyncGroup(int group);
void Ogg_PauseSyncGroup(int group);
void Ogg_ResumeSyncGroup(int group);
bool Ogg_SyncGroupIsPlaying(int group);
double Ogg_SyncGroupTrackPos(int group);  // -1 for no such group
// The frame of a layer's sound where its last decoded block began: -1 before its first block or for no
// such layer (a silent layer decodes nothing until it is heard, then joins at the group's position).
int64_t Ogg_SyncGroupLayerFrame(int group, int slot);
void Ogg_SetDebugGroup(int group);
int Ogg_DebugGroup();
// The sync-group debug view on the debug overlay: the debug group's buffers and layers, or only the
// number of groups when none is chosen (the caller has begun the overlay's drawing).
void Ogg_DrawSyncGroupDebug();
bool Ogg_SyncGroupExists(int group);

// Mixes n decoded samples into a mix block with a gain ramp from g0 to g1, clamped to +-32767.
void Ogg_MixInto(int16_t* mix, const int16_t* samples, int count, float g0, float g1);
