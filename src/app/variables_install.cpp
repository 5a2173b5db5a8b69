#include "app/variables_install.h"


#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "families/misc_register.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "lib/fn_date.h"
#include "runner/debug_overlay.h"
#include "engine/startup.h"
#include "world/builtin_variables.h"
#include "world/game_save.h"
#include "world/layer_state.h"
#include "world/layers.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
// The virtual-key section's typed reads and writes on a saved game's bytes.
class SaveInputAdapter final : public IOStateBuffer {
public:
    explicit SaveInputAdapter(SaveBuffer& b) : buffer_(b) {}
    void WriteS16(int16_t v) override { buffer_.WriteS16(v); }
    void WriteS32(int32_t v) override { buffer_.WriteS32(v); }
    bool ReadS16(int16_t* v) override {
        *v = buffer_.ReadS16();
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

// What a saved game writes of the input state, and the misc family's slot.
void App_InstallVariables() {
    // Saved games: the input section through the virtual keys' reader and writer.
    WorldHooks& s = World_Hooks();
    s.writeInput = [](SaveBuffer& out) {
        SaveInputAdapter io(out);
        IO_SaveState(io);
    };
    s.readInput = [](SaveBuffer& in) {
        SaveInputAdapter io(in);
        return IO_LoadState(io);
    };
    TKLFamily_Set(TKL_MISC, MiscFunctions_Register);
}
