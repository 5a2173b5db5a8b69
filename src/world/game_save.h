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
// The cameras are the camera manager's stream, the layers each room's layer records, and the buffer forms
// (game_save_buffer, game_load_buffer) use the script buffers.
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


// The world's blocks into a buffer; the input section that closes a saved game is written after them by
// the layer above both (families/saved_game.h).
void GameSave_Write(SaveBuffer& out);
// Reads a whole saved game (the input section's shape included) and, when it reads whole, commits the
// world's part, with *inputAt (when given) the offset of the input section; false (nothing changed)
// otherwise.
bool GameSave_Apply(const uint8_t* data, size_t size, size_t* inputAt = nullptr);
// The bytes of the queued load (a file's, or the buffer's from its position), the queue emptied; false
// when nothing is queued or the buffer is gone (reported).
bool GameSave_TakeQueuedLoad(std::vector<uint8_t>* bytes);

// The game commands themselves are declared with the other run commands (world/commands.h).
// Forgets a queued load (the end of a run).
void GameSave_ClearQueue();
