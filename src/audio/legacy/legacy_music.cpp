/*
 * Plays one piece of background music from an MP3 file decoded whole into memory. Music_Play stops
 * the previous piece, resolves the path, decodes the file, fills a library buffer and starts a
 * source on it; Music_Stop takes all of that down again. The volume outlives a piece:
 * Music_SetVolume only plans a fade, and Music_Tick carries it out one step per call, so without
 * ticks the volume does not change.
 */
#include "audio/legacy/legacy_music.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/al/al_library.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "runner/command_line.h"
#include "core/fresh_state.h"

namespace {
struct MusicState {
    std::string current;  // the name the music was started with; empty when none
    int32_t alias = 0;
    int source = 0;
    int buffer = 0;
    float volume = 1.0f, fadeStep = 0.0f;
    int32_t fadeFrames = 0;
} g_Music;

void ApplyVolume() {
    // The clamp is on the gain alone; the stored volume keeps its value, so the steps of a fade
    // still add up.
    if (g_Music.alias != 0 && g_Music.source) alSourcef(g_Music.source, AL_GAIN, std::clamp(g_Music.volume, 0.0f, 1.0f));
}

// Decodes an MP3 file whole into 16-bit samples; false with the decoder's text.
bool DecodeMp3(const std::string& path, std::vector<int16_t>* samples, long* rate, int* channels, std::string* error) {
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) {
        *error = mpg123_plain_strerror(err);
        return false;
    }
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the accepted output formats, then allows only signed 16-bit at each rate the decoder
    // supports. The samples therefore fit int16_t whatever the file holds.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    bool ok = mpg123_open(h, path.c_str()) == MPG123_OK;
    int encoding = 0;
    if (ok) ok = mpg123_getformat(h, rate, channels, &encoding) == MPG123_OK;
    if (ok) {
        unsigned char chunk[16384];
        for (;;) {
            size_t done = 0;
            const int r = mpg123_read(h, chunk, sizeof chunk, &done);
            const size_t at = samples->size();
            // The bytes are kept before the status is looked at, because the read that reports the
            // end can still deliver some. A full chunk of 16384 bytes adds 8192 samples.
            samples->resize(at + done / 2);
            memcpy(samples->data() + at, chunk, done / 2 * 2);
            if (r == MPG123_DONE) break;
            if (r == MPG123_NEW_FORMAT) continue;
            if (r != MPG123_OK) {
                ok = false;
                break;
            }
        }
    }
    // The text comes from the handle, so it must be fetched before the handle is deleted.
    if (!ok) *error = mpg123_strerror(h);
    mpg123_close(h);
    mpg123_delete(h);
    // Music_Play picks between a mono and a stereo format only, so other channel counts are
    // refused here.
    return ok && !samples->empty() && *rate > 0 && (*channels == 1 || *channels == 2);
}
}  // namespace

std::string Music_ResolvePath(const char* name) {
    std::string file = name ? name : "";
    // The music of a MIDI name is the MP3 beside it.
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos) {
        std::string ext = file.substr(dot);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(tolower(c)); });
        // "songs/Theme.MID" becomes "songs/Theme.mp3"; the ending is compared in lower case.
        if (ext == ".mid" || ext == ".midi") file = file.substr(0, dot) + ".mp3";
    }
    if (!file.empty() && (file[0] == '/' || file[0] == '\\')) return file;
    return GetGameFolder() + file;
}

void Music_Play(const char* name, bool loop) {
    // Both are tested because music started with a null name has an empty current but a non-zero
    // alias.
    if (!g_Music.current.empty() || g_Music.alias != 0) Music_Stop();
    g_Music.current = name ? name : "";
    const std::string path = Music_ResolvePath(name);
    // Taken before decoding, so a file that fails still leaves a name and an alias behind, with no
    // source. Music_IsPlaying therefore tests the source too.
    ++g_Music.alias;
    std::vector<int16_t> samples;
    long rate = 0;
    int channels = 0;
    std::string error;
    if (!DecodeMp3(path, &samples, &rate, &channels, &error)) {
        DebugConsole()->Output("error opening mp3 file %s - %s\n", path.c_str(), error.c_str());
        return;
    }
    const size_t bytes = samples.size() * 2;
    // The library takes the size as an int, so longer music is refused rather than cut.
    if (bytes > 0x7FFFFFFF) {
        DebugConsole()->Output("error opening mp3 file %s - %s\n", path.c_str(), "too long");
        return;
    }
    auto* data = static_cast<uint8_t*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
    if (!data) return;
    // The vector ends with this function, so the buffer is given a copy that outlasts it.
    memcpy(data, samples.data(), bytes);
    alGenBuffers(1, &g_Music.buffer);
    alBufferData(g_Music.buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, int(bytes), int(rate));
    alBufferOwnsData(g_Music.buffer);
    alGenSources(1, &g_Music.source);
    alSourcei(g_Music.source, AL_BUFFER, g_Music.buffer);
    alSourcei(g_Music.source, AL_LOOPING, loop ? 1 : 0);
    if (const int e = alGetError()) DebugConsole()->Output("error playing file for %s - AL error %d\n", path.c_str(), e);
    // A new source starts at full gain, so the volume kept from before is set ahead of the first
    // sound.
    ApplyVolume();
    alSourcePlay(g_Music.source);
}

bool Music_IsCurrent(const char* name) { return name && !g_Music.current.empty() && g_Music.current == name; }

bool Music_IsPlaying() {
    if (g_Music.alias == 0 || !g_Music.source) return false;
    int state = AL_INITIAL;
    alGetSourcei(g_Music.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void Music_Stop() {
    g_Music.current.clear();
    if (g_Music.source) {
        alSourceStop(g_Music.source);
        // The buffer is detached first, since the library does not delete one that a source still
        // uses.
        alSourcei(g_Music.source, AL_BUFFER, 0);
        alDeleteSources(1, &g_Music.source);
    }
    if (g_Music.buffer) alDeleteBuffers(1, &g_Music.buffer);
    g_Music.source = g_Music.buffer = 0;
    g_Music.alias = 0;
}

void Music_SetVolume(float volume, int32_t steps) {
    // At least one step, which also keeps the division below from being by zero. Going from 1.0 to
    // 0.0 in 4 steps gives -0.25 per tick, and a new fade starts from wherever the last one had
    // got to.
    steps = std::max(1, steps);
    g_Music.fadeStep = (volume - g_Music.volume) / float(steps);
    g_Music.fadeFrames = steps;
}

float Music_Volume() { return g_Music.volume; }

void Music_Tick() {
    if (g_Music.fadeFrames < 1) return;
    --g_Music.fadeFrames;
    g_Music.volume += g_Music.fadeStep;
    ApplyVolume();
}

int32_t Music_Alias() { return g_Music.alias; }
int32_t Music_Source() { return g_Music.source; }

void Music_ResetState() {
    // Stopped first, while the source and buffer names are still known; after the reset they could
    // no longer be deleted.
    Music_Stop();
    State_MakeFresh(&g_Music);
}
