#include "game/game_link.h"

#include "core/compiled_link.h"
#include "game/game_code.h"
#include "game/game_names.h"
#include "world/instance.h"

// Defined by the generated file that embeds the asset file (tools/gameasset); weak so that programs
// without it link and see none.
extern "C" {
extern const uint8_t qd_game_asset_file[] __attribute__((weak));
extern const uint32_t qd_game_asset_file_length __attribute__((weak));
}

const CompiledFunctionEntry kGameEntries[kGameEntryCount] = {
#define GAME_X_SCRIPT(s) {"tkl_Script_" #s, reinterpret_cast<void (*)()>(&tkl_Script_##s)},
#define GAME_X_EVENT(o, e) {"tkl_Object_" #o "_" #e, reinterpret_cast<void (*)()>(&tkl_Object_##o##_##e)},
#define GAME_X_ROOM(r, n) {"tkl_RoomCC_" #r "_" #n "_Create", reinterpret_cast<void (*)()>(&tkl_RoomCC_##r##_##n##_Create)},
    GAME_SCRIPT_ENTRIES(GAME_X_SCRIPT) GAME_EVENT_ENTRIES(GAME_X_EVENT) GAME_ROOM_CODE_ENTRIES(GAME_X_ROOM)
#undef GAME_X_SCRIPT
#undef GAME_X_EVENT
#undef GAME_X_ROOM
};

const uint8_t* Game_AssetFile() { return &qd_game_asset_file_length ? qd_game_asset_file : nullptr; }
uint32_t Game_AssetFileLength() { return &qd_game_asset_file_length ? qd_game_asset_file_length : 0; }

void Game_FillLinkRecord(CompiledLinkRecord* record) {
    GameNames_Reset();
    record->assetFile = Game_AssetFile();
    record->assetFileLength = Game_AssetFileLength();
    record->globalVariableCount = gamevar::kGameVariableCount;
    record->instanceVariableCount = gamevar::kGameVariableCount;
    record->entryCount = kGameEntryCount;
    GameNames_FillLink(record);
    record->functions = kGameEntries;
    record->stackTraceHead = nullptr;  // its frames go on core's chain (StackTrace_SetHead)
}

void Game_StartCallback(QDObjectBase*) { Game_ResetScratch(); }

void Game_InstanceFreed(CInstance* inst) {
    // Only the built-in game's instances: a game from a file has objects at the same indices but runs
    // none of these bodies (the link record is loaded only for the built-in game).
    if (!inst || !CompiledLink_Mode() || !CompiledLink_Record() || CompiledLink_Record()->functions != kGameEntries) return;
    constexpr int32_t kObjCtrl = 0, kObjCompanion = 3;
    switch (inst->object_index) {
        case kObjCtrl: Ctrl_InstanceFreed(inst); break;
        case kObjCompanion: Companion_InstanceFreed(inst); break;
        default: break;
    }
}
