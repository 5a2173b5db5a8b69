#include "engine/game_load.h"

#include <cstdint>

#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "audio/sound_table.h"
#include "core/code.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/gc.h"
#include "core/script.h"
#include "core/timing.h"
#include "core/variable_ids.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "gfx/cameras.h"
#include "runner/asset_file.h"
#include "runner/constants.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "runner/options.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/timeline.h"

namespace {
constexpr uint32_t kInfoScriptObjects = 0x8000;

// Before the chunks are read: the last game's tables are emptied, the cameras start from the default
// one (newer mode), the code entries become bindable, the collector is set up for this game and the
// global object is made (the script-object runtime's thread starts when the game uses script objects).
void BeforePass2() {
    Sprite_ClearTable();
    Background_ClearTable();
    Font_Reset();
    Object_Init();
    Room_ResetTables();
    TimeLine_Init();
    Path_FreeAll();
    Script_FreeAll();
    if (g_NewerMode) {
        g_CameraManager.Clear();
        g_CameraManager.SetDefaultCamera(g_CameraManager.Create()->id);
    }
    LoadGame_RegisterCodeEntries();
    if (g_CompiledLink) CompiledLink_PrepareVariables();
    GC_Init(g_GeneralHeader.infoFlags);
    LoadGame_NewGlobalObject();
    if (g_GeneralHeader.infoFlags & kInfoScriptObjects) {
        GC_AdoptGlobalObject(g_GlobalObject);
        GC_StartThread();
    }
    if (LoadGame_Hooks().compiledStartCallback) LoadGame_Hooks().compiledStartCallback(g_GlobalObject);
}
}  // namespace

bool LoadGameData() {
    QuietConsole->Output("LoadGameData()\n");
    AssetFile_BeginPass2();
    BeforePass2();
    bool walked = false;
    bool ok = AssetFile_ReadPass2(GameData_Data(), GameData_Size(), &walked);
    if (!walked) return false;
    if (!LoadGame_FinishPass2()) ok = false;
    // OPTN "@@DrawColour" is the draw state's colour from the start.
    if (g_GameOptions.drawColourGiven) GR_Draw_SetPackedColour(g_GameOptions.drawColour);
    return ok;
}

bool PrepareGame() {
    struct Step {
        const char* log;
        bool (*run)();
        const char* failure;
    };
    // The output starts before the preloaded sounds ask it for their hardware sounds.
    static bool (*const sounds)() = [] {
        Sound_StartSystem();
        return Sound_Prepare();
    };
    const Step steps[] = {
        {"Extension_Prepare() \n", nullptr, "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
    };
    for (const Step& s : steps) {
        QuietConsole->Output("%s", s.log);
        if (s.run && !s.run()) {
            Runner_MessageBox(s.failure);
            return false;
        }
    }
    QuietConsole->Output("Room_Prepare() \n");
    Room_Prepare();
    QuietConsole->Output("Sound_Prepare() \n");
    if (!sounds()) {
        Runner_MessageBox("Failed to prepare the sounds.");
        return false;
    }
    QuietConsole->Output("InitGraphics() \n");
    QuietConsole->Output("Finished PrepareGame() \n");
    return true;
}
