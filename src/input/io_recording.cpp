#include "input/io_recording.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "input/io_state.h"
#include "runner/command_line.h"

namespace {
FILE* g_file = nullptr;
bool g_recording = false;
bool g_playback = false;

// One field of the snapshot: count elements of size bytes each, little-endian.
struct FieldRef {
    void* data;
    size_t size;
    size_t count;
};

// The 17 fields in their order in the file.
template <typename State, typename F>
void ForEachField(State& s, F&& f) {
    f(FieldRef{(void*)&s.keyboardLastChar, 2, 1});
    f(FieldRef{(void*)s.keyboardString, 2, kIOStringUnits});
    f(FieldRef{(void*)&s.keyboardLastKey, 4, 1});
    f(FieldRef{(void*)&s.keyboardKey, 4, 1});
    f(FieldRef{(void*)s.keyDown, 1, kIOKeyCount});
    f(FieldRef{(void*)s.keyReleased, 1, kIOKeyCount});
    f(FieldRef{(void*)s.keyPressed, 1, kIOKeyCount});
    f(FieldRef{(void*)s.mouseLastButton, 4, kIODeviceCount});
    f(FieldRef{(void*)s.mouseButton, 4, kIODeviceCount});
    f(FieldRef{(void*)s.mouseDown, 1, kIODeviceCount * 3});
    f(FieldRef{(void*)s.mouseReleased, 1, kIODeviceCount * 3});
    f(FieldRef{(void*)s.mousePressed, 1, kIODeviceCount * 3});
    f(FieldRef{(void*)s.wheelUp, 1, kIODeviceCount});
    f(FieldRef{(void*)s.wheelDown, 1, kIODeviceCount});
    f(FieldRef{(void*)&s.cursorScreenX, 4, 2});  // x then y
    f(FieldRef{(void*)&s.windowX, 4, 1});
    f(FieldRef{(void*)&s.windowY, 4, 1});
}
static_assert(offsetof(SIOState, cursorScreenY) == offsetof(SIOState, cursorScreenX) + 4);

inline uint32_t LoadElement(const void* p, size_t size) {
    if (size == 1) return *static_cast<const uint8_t*>(p);
    if (size == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void StoreElement(void* p, size_t size, uint32_t v) {
    if (size == 1) {
        *static_cast<uint8_t*>(p) = uint8_t(v);
    } else if (size == 2) {
        const uint16_t h = uint16_t(v);
        std::memcpy(p, &h, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}
}  // namespace

void IO_EncodeSnapshot(const SIOState& state, uint8_t out[kIOSnapshotSize]) {
    size_t at = 0;
    ForEachField(state, [&](FieldRef f) {
        const uint8_t* src = static_cast<const uint8_t*>(f.data);
        if (f.size == 1) {
            std::memcpy(out + at, src, f.count);
            at += f.count;
            return;
        }
        for (size_t i = 0; i < f.count; ++i) {
            const uint32_t v = LoadElement(src + i * f.size, f.size);
            for (size_t b = 0; b < f.size; ++b) out[at++] = uint8_t(v >> (8 * b));
        }
    });
}

size_t IO_DecodeSnapshot(const uint8_t* bytes, size_t n, SIOState* state) {
    size_t at = 0;
    bool stop = false;
    ForEachField(*state, [&](FieldRef f) {
        const size_t length = f.size * f.count;
        if (stop || n - at < length) {
            stop = true;
            return;
        }
        uint8_t* dst = static_cast<uint8_t*>(f.data);
        if (f.size == 1) {
            std::memcpy(dst, bytes + at, f.count);
        } else {
            for (size_t i = 0; i < f.count; ++i) {
                uint32_t v = 0;
                for (size_t b = 0; b < f.size; ++b) v |= uint32_t(bytes[at + i * f.size + b]) << (8 * b);
                StoreElement(dst + i * f.size, f.size, v);
            }
        }
        at += length;
    });
    return at;
}

void IO_OpenRecording() {
    IO_CloseRecording();
    const StartupSettings& s = g_StartupSettings;
    g_playback = !s.playbackFile.empty();
    g_recording = !g_playback && !s.recordFile.empty();
    if (!g_playback && !g_recording) return;
    const char* name = g_playback ? s.playbackFile.c_str() : s.recordFile.c_str();
    g_file = std::fopen(name, g_playback ? "rb" : "w+b");
    if (!g_file) {
        DebugConsole->Output("Unable to open the input %s file %s\n", g_playback ? "playback" : "recording", name);
        return;
    }
    // Every snapshot reaches the disk as its step ends.
    std::setvbuf(g_file, nullptr, _IONBF, 0);
}

void IO_CloseRecording() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

bool IO_IsRecording() { return g_recording; }
bool IO_IsPlayingBack() { return g_playback; }

void IO_WriteSnapshot() {
    if (!g_file) return;
    uint8_t bytes[kIOSnapshotSize];
    IO_EncodeSnapshot(g_IOState, bytes);
    std::fwrite(bytes, 1, sizeof bytes, g_file);
    std::fflush(g_file);
}

void IO_ReadSnapshot() {
    if (!g_file || std::feof(g_file)) return;
    uint8_t bytes[kIOSnapshotSize];
    const size_t n = std::fread(bytes, 1, sizeof bytes, g_file);
    IO_DecodeSnapshot(bytes, n, &g_IOState);
}
