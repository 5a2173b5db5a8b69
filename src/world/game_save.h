// Saving and loading the whole game: a stream of typed values in five blocks (the header with mark 851,
// the global variables, the cameras, the rooms with their tiles, layers and instances, the input state)
// with no length field and no checksum. Saving happens at once; a load is queued and applied early in
// the next game step, before its event phases.
//
// A load reads the whole stream into staging objects first (a new room table with its instances, the
// globals, the header values) and checks every count against the bytes left, the current room's index
// and presence, and each block's own marks; only a stream that reads whole is committed. A truncated,
// corrupt or edited file therefore leaves the running game exactly as it was.
//
// The blocks other subsystems own go through g_GameSaveHooks: cameras, the input state, the layer records
// of a room, and the script buffers of game_save_buffer and game_load_buffer. A null camera or input hook
// writes an empty block and skips the stored one; a null layer hook writes no layers and refuses a room
// that holds some; without buffer hooks the buffer forms are not offered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/instance.h"

class CRoom;

constexpr int32_t kSaveGameMark = 851;

// The bytes of a saved game with the typed writes and bounds-checked reads (little-endian; strings zero
// terminated). A read past the end gives 0 (or no text) and marks the buffer exhausted.
class SaveBuffer final : public SaveStateWriter, public SaveStateReader {
public:
    SaveBuffer() = default;
    SaveBuffer(const uint8_t* data, size_t size) : bytes(data, data + size) {}

    void WriteS32(int32_t v) override { Put(&v, 4); }
    void WriteF64(double v) override { Put(&v, 8); }
    void WriteU64(uint64_t v) override { Put(&v, 8); }
    void WriteString(const char* text) override;
    void WriteF32(float v) override { Put(&v, 4); }
    void WriteU32(uint32_t v) override { Put(&v, 4); }
    void WriteS16(int16_t v) { Put(&v, 2); }

    int32_t ReadS32() override { return Get<int32_t>(); }
    double ReadF64() override { return Get<double>(); }
    uint64_t ReadU64() override { return Get<uint64_t>(); }
    char* ReadString() override;
    float ReadF32() override { return Get<float>(); }
    uint32_t ReadU32() override { return Get<uint32_t>(); }
    int16_t ReadS16() { return Get<int16_t>(); }
    bool Exhausted() const override { return exhausted; }
    uint64_t Remaining() const override { return Left(); }

    size_t Left() const { return position < bytes.size() ? bytes.size() - position : 0; }
    // Moves past n bytes; false (exhausted) when fewer are left.
    bool Skip(uint64_t n);

    std::vector<uint8_t> bytes;
    size_t position = 0;

private:
    void Put(const void* p, size_t n);
    template <typename T>
    T Get() {
        T v{};
        if (Left() < sizeof(T)) {
            exhausted = true;
            position = bytes.size();
            return v;
        }
        __builtin_memcpy(&v, bytes.data() + position, sizeof(T));
        position += sizeof(T);
        return v;
    }
    bool exhausted = false;
};

struct GameSaveHooks {
    // Cameras: the manager's stream; a read parses the stream into a staged set (null: refused) that the
    // commit takes over or the drop frees.
    void (*writeCameras)(SaveBuffer& out) = nullptr;
    void* (*readCameras)(SaveBuffer& in) = nullptr;
    void (*commitCameras)(void* staged) = nullptr;
    void (*dropCameras)(void* staged) = nullptr;
    // Input: the virtual-key section (mark 851, slot count, slots). The load checks its shape and then
    // reads it from its start.
    void (*writeInput)(SaveBuffer& out) = nullptr;
    bool (*readInput)(SaveBuffer& in) = nullptr;
    // The layers of a room: the count then each record; reading one record puts the layer into the room.
    void (*writeLayers)(CRoom* room, SaveStateWriter* out) = nullptr;
    bool (*readLayer)(CRoom* room, SaveStateReader* in) = nullptr;
    // Script buffers: whether one exists, its bytes, and appending at its position.
    bool (*bufferExists)(int32_t index) = nullptr;
    bool (*bufferBytes)(int32_t index, std::vector<uint8_t>* out) = nullptr;
    bool (*bufferAppend)(int32_t index, const uint8_t* data, size_t size) = nullptr;
    // The debugger link's tag of kind 2 ("Save game", "Load game", "Game restarted").
    void (*debuggerTag)(const char* text) = nullptr;
};
extern GameSaveHooks g_GameSaveHooks;

// The five blocks into a buffer.
void GameSave_Write(SaveBuffer& out);
// Reads a whole saved game and, when it reads whole, commits it; false (nothing changed) otherwise.
bool GameSave_Apply(const uint8_t* data, size_t size);

// Hands a tag of kind 2 to the debugger link: only in the newer mode and when the game file's debugger
// byte is 0.
void GameSave_DebuggerTag(const char* text);

// The game commands themselves are declared with the other run commands (world/commands.h).
// Forgets a queued load (the end of a run).
void GameSave_ClearQueue();
