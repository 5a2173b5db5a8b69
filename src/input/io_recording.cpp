/*
 * Saves the frame-side input state to a file step by step, or loads it back from one. A single
 * field walk, ForEachField, drives both the encoder and the decoder, so the two agree on order and
 * size. Opening decides between playback and recording and checks the playback file's size; after
 * that one snapshot is written or read per call. The handles and the two mode flags live in one
 * shared state.
 */
#include "input/io_recording.h"
#include "core/fresh_state.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/console.h"
#include "input/io_state.h"
#include "platform/os/os_files.h"
#include "runner/command_line.h"
#include "runner/save_area.h"

namespace {
// The open recording or playback file and which of the two it is.
struct RecordingState {
    FILE* file = nullptr;  // playback
    StepFile out;          // recording
    bool recording = false;
    bool playback = false;
};
// At most one of the two modes is set, and each uses its own handle.
RecordingState g_Recording;

// The fields in their order in the file (the cursor's screen position is x, then y); f(pointer to the
// first element, element count) for each.
template <typename State, typename F>
void ForEachField(State& s, F&& f) {
    // This order is the file format: moving, adding or resizing a field makes existing recordings
    // unreadable. The key map and the per-device positions are not part of it.
    f(&s.keyboardLastChar, 1);
    f(s.keyboardString, kIOStringUnits);
    f(&s.keyboardLastKey, 1);
    f(&s.keyboardKey, 1);
    f(s.keyDown, kIOKeyCount);
    f(s.keyReleased, kIOKeyCount);
    f(s.keyPressed, kIOKeyCount);
    f(s.mouseLastButton, kIODeviceCount);
    f(s.mouseButton, kIODeviceCount);
    f(s.mouseDown, kIODeviceCount * 3);
    f(s.mouseReleased, kIODeviceCount * 3);
    f(s.mousePressed, kIODeviceCount * 3);
    f(s.wheelUp, kIODeviceCount);
    f(s.wheelDown, kIODeviceCount);
    f(&s.cursorScreenX, 1);
    f(&s.cursorScreenY, 1);
    f(&s.windowX, 1);
    f(&s.windowY, 1);
}
}  // namespace

void IO_EncodeSnapshot(const SIOState& state, uint8_t out[kIOSnapshotSize]) {
    size_t at = 0;
    ForEachField(state, [&](const auto* data, size_t count) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(data)>>;
        // On a little-endian machine the memory already has the file's byte order and whole arrays
        // are copied. Elsewhere each value is split lowest byte first, so 0x0102 becomes 02 01.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out + at, data, sizeof(T) * count);
            at += sizeof(T) * count;
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::make_unsigned_t<T>>(data[i]);
            for (size_t b = 0; b < sizeof(T); ++b) out[at++] = uint8_t(v >> (8 * b));
        }
    });
}

size_t IO_DecodeSnapshot(const uint8_t* bytes, size_t n, SIOState* state) {
    size_t at = 0;
    bool stop = false;
    ForEachField(*state, [&](auto* data, size_t count) {
        using T = std::remove_pointer_t<decltype(data)>;
        using U = std::make_unsigned_t<T>;
        // Once a field does not fit, the later ones are skipped as well; a smaller one might still
        // fit but would be filled with bytes belonging to another field. Since at never exceeds n,
        // the subtraction cannot wrap.
        if (stop || n - at < sizeof(T) * count) {
            stop = true;
            return;
        }
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(data, bytes + at, sizeof(T) * count);
            at += sizeof(T) * count;
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            U v = 0;
            // Rebuilds the value from its lowest byte up: 02 01 gives 0x0102 again.
            for (size_t b = 0; b < sizeof(T); ++b) v = U(v | U(U(bytes[at++]) << (8 * b)));
            data[i] = T(v);
        }
    });
    return at;
}

bool IO_OpenRecording() {
    IO_CloseRecording();
    const StartupSettings& s = Runner_StartupSettings();
    // Recording is switched on only when there is no playback file, which is how playback wins
    // over it.
    g_Recording.playback = !s.playbackFile.empty();
    g_Recording.recording = !g_Recording.playback && !s.recordFile.empty();
    if (!g_Recording.playback && !g_Recording.recording) return true;
    const char* name = g_Recording.playback ? s.playbackFile.c_str() : s.recordFile.c_str();
    const char* kind = g_Recording.playback ? "playback" : "recording";
    if (g_Recording.recording) {
        // Each step's snapshot is appended whole as the step ends (StepFile): a run ended at any moment,
        // even killed, leaves a recording of every step it took.
        if (g_Recording.out.Open(name)) return true;
        MainConsole()->Output("Unable to open the input %s file %s: %s\n", kind, name,
                              g_Recording.out.Error().c_str());
        return false;
    }
    g_Recording.file = std::fopen(name, "rb");
    if (!g_Recording.file) {
        MainConsole()->Output("Unable to open the input %s file %s: %s\n", kind, name, std::strerror(errno));
        return false;
    }
    // fopen takes a folder for reading; only a plain file is a recording.
    if (!OS_IsRegularFile(name)) {
        MainConsole()->Output("Unable to open the input playback file %s: it is not a file\n", name);
        IO_CloseRecording();
        return false;
    }
    long size = -1;
    // The size is the position at the end of the file; it stays -1 when seeking fails and is then
    // refused like a damaged file. A file of 6068 bytes holds two steps, one of 6070 is refused.
    // The seek back to the start is needed so that reading begins with the first step.
    if (std::fseek(g_Recording.file, 0, SEEK_END) == 0) size = std::ftell(g_Recording.file);
    if (size <= 0 || size % long(kIOSnapshotSize) != 0 || std::fseek(g_Recording.file, 0, SEEK_SET) != 0) {
        if (size == 0)
            MainConsole()->Output("The input playback file %s is empty\n", name);
        else
            MainConsole()->Output("The input playback file %s is damaged: %ld bytes are not a whole number of "
                                "%zu-byte steps\n", name, size, kIOSnapshotSize);
        IO_CloseRecording();
        return false;
    }
    return true;
}

void IO_CloseRecording() {
    // Can be called repeatedly, since the handle is set to null after closing. The mode flags stay
    // as they are; only opening and IO_ResetRecording change them.
    if (g_Recording.file) std::fclose(g_Recording.file);
    g_Recording.file = nullptr;
    g_Recording.out.Close();
}

void IO_ResetRecording() {
    // The file must be closed first, because the fresh state holds a null handle and the open one
    // would be lost.
    IO_CloseRecording();
    State_MakeFresh(&g_Recording);
}

bool IO_IsRecording() { return g_Recording.recording; }
bool IO_IsPlayingBack() { return g_Recording.playback; }

void IO_WriteSnapshot() {
    if (!g_Recording.out.IsOpen()) return;
    uint8_t bytes[kIOSnapshotSize];
    IO_EncodeSnapshot(IO_Data().state, bytes);
    g_Recording.out.Append(bytes, sizeof bytes);
}

void IO_ReadSnapshot() {
    // The end flag is set only by a read that runs past the end. After the last whole snapshot one
    // more read therefore returns 0 bytes, which decodes nothing and leaves the state as it was;
    // later calls return here.
    if (!g_Recording.file || std::feof(g_Recording.file)) return;
    uint8_t bytes[kIOSnapshotSize];
    const size_t n = std::fread(bytes, 1, sizeof bytes, g_Recording.file);
    IO_LoadFrameSnapshot(bytes, n);
}
