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

// What the built-in variables read of input, sprites, layers, the calendar and the frame timing, what a
// saved game writes of the input state, and the misc family's slot. (mouse_x and mouse_y read the
// world's room-position hook, which the window-view mapping fills.)
void App_InstallVariables() {
    BuiltinVariableHooks& h = g_BuiltinVariableHooks;
    h.mouseButton = [] { return IO_GetMouseButton(0); };
    h.setMouseButton = [](int b) { IO_SetMouseButton(b, 0); };
    h.mouseLastButton = [] { return IO_GetMouseLastButton(0); };
    h.setMouseLastButton = [](int b) { IO_SetMouseLastButton(b, 0); };
    h.keyboardKey = IO_GetKeyboardKey;
    h.setKeyboardKey = IO_SetKeyboardKey;
    h.keyboardLastKey = IO_GetKeyboardLastKey;
    h.setKeyboardLastKey = IO_SetKeyboardLastKey;
    h.keyboardLastChar = IO_GetKeyboardLastChar;
    h.setKeyboardLastChar = [](int c) { IO_SetKeyboardLastChar(char(c)); };
    h.keyboardString = IO_GetKeyboardString;
    h.setKeyboardString = IO_SetKeyboardString;
    h.spriteSize = [](int32_t s, int32_t* w, int32_t* hgt, int32_t* xo, int32_t* yo) {
        if (!Sprite_Exists(s)) return false;
        const CSprite* sp = Sprite_Get(s);
        *w = sp->width;
        *hgt = sp->height;
        *xo = sp->xOrigin;
        *yo = sp->yOrigin;
        return true;
    };
    h.dateNow = Date_GetNow;
    h.fpsReal = DebugOverlay_RealFps;
    // Layers: a depth change moves the instance to the layer of its new depth; a layer the runtime made
    // for a depth reads as no layer.
    h.layerUpdateInstanceDepth = Layer_SyncInstanceDepth;
    h.layerIsDepthLayer = [](void* layer) { return static_cast<CRoomLayer*>(layer)->dynamic != 0; };
    h.layerAddInstanceToLayer = [](CRoom* room, void* layer, CInstance* inst) {
        auto* l = static_cast<CRoomLayer*>(layer);
        Layer_AttachInstance(room, l, inst);
        inst->depth = float(l->depth);
    };

    // Saved games: each room's layers, and the input section through the virtual keys' reader and writer.
    GameSaveHooks& s = g_GameSaveHooks;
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
