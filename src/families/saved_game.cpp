/*
 * Joins the world's save data and the virtual-key state into one run of bytes, and takes such a
 * run apart again in the same order. Both directions work on a SaveBuffer, which an adapter
 * presents to the input layer as the buffer type it expects. Saves, to a file or into a game
 * buffer, are made at once; a load is applied when Game_DoQueuedLoad takes the queued bytes.
 */
#include "families/saved_game.h"

#include <vector>

#include "core/console.h"
#include "core/value.h"
#include "input/virtual_keys.h"
#include "io/buffer.h"
#include "runner/save_area.h"
#include "world/commands.h"
#include "world/game_save.h"

namespace {
// The virtual-key section's typed reads and writes on a saved game's bytes.
class SaveInputAdapter final : public IOStateBuffer {
public:
    explicit SaveInputAdapter(SaveBuffer& b) : buffer_(b) {}
    void WriteS16(int16_t v) override { buffer_.WriteS16(v); }
    void WriteS32(int32_t v) override { buffer_.WriteS32(v); }
    bool ReadS16(int16_t* v) override {
        *v = buffer_.ReadS16();
        // Exhausted is asked after the read, so a short buffer shows as false although *v has been
        // written.
        return !buffer_.Exhausted();
    }
    bool ReadS32(int32_t* v) override {
        *v = buffer_.ReadS32();
        return !buffer_.Exhausted();
    }

private:
    SaveBuffer& buffer_;
};
}  // namespace

void SavedGame_Write(SaveBuffer& out) {
    GameSave_Write(out);
    SaveInputAdapter io(out);
    IO_SaveState(io);
}

bool SavedGame_Apply(const uint8_t* data, size_t size) {
    size_t inputAt = 0;
    // inputAt comes back as the offset of the key section. A refused world read leaves here,
    // before the input state is touched.
    if (!GameSave_Apply(data, size, &inputAt)) return false;
    // The world's read checked the section's shape, so the input state reads it whole.
    SaveBuffer in(data + inputAt, size - inputAt);
    SaveInputAdapter io(in);
    IO_LoadState(io);
    return true;
}

void Command_GameSave(const char* name) {
    SaveBuffer out;
    out.bytes.reserve(131072);
    SavedGame_Write(out);
    if (!LoadSave_WriteSaveFile(name, out.bytes.data(), out.bytes.size()))
        DebugConsole()->Output("WARNING: Game save failed, %s could not be written\n", name ? name : "");
}

bool Command_GameSaveBuffer(int32_t buffer) {
    // A save goes in at the buffer's position.
    if (!Buffer_Get(buffer)) return false;
    SaveBuffer out;
    SavedGame_Write(out);
    Buffer_Get(buffer)->WriteBytes(out.bytes.data(), 1, int64_t(out.bytes.size()));
    return true;
}

bool Game_DoQueuedLoad() {
    std::vector<uint8_t> bytes;
    // False covers both an empty queue and bytes that SavedGame_Apply refused.
    if (!GameSave_TakeQueuedLoad(&bytes)) return false;
    return SavedGame_Apply(bytes.data(), bytes.size());
}

QD_BUILTIN(F_GameSave) { Command_GameSave(BuiltinArgs{args, argc}.Text()); }
QD_BUILTIN(F_GameLoad) { Command_GameLoad(BuiltinArgs{args, argc}.Text()); }
QD_BUILTIN(F_GameSaveBuffer) {
    RValue_SetReal(&result, Command_GameSaveBuffer(BuiltinArgs{args, argc}.Int()) ? 1 : 0);
}
QD_BUILTIN(F_GameLoadBuffer) {
    RValue_SetReal(&result, Command_GameLoadBuffer(BuiltinArgs{args, argc}.Int()) ? 1 : 0);
}
