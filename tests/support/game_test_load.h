// The built-in game's names, sprites and objects loaded into a world fixture, as the runner's load does
// it, for the tests of the game's bodies. Call with ASSERT_NO_FATAL_FAILURE from SetUp, after
// WorldFixture::SetUp; `builtins` replaces (or adds) built-ins by name before the game's names are bound,
// so the bodies call the fakes. GameTest_Unload releases it again, from TearDown after
// WorldFixture::TearDown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/builtin_families.h"
#include "app/app.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/script_object.h"
#include "core/variable_registry.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "game/game_state.h"
#include "runner/load_game.h"
#include "gameasset/lib/game_asset.h"
#include "input/input_test_util.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "engine/program_state.h"
#include "engine/startup.h"
#include "support/subsystem_reset.h"
#include "support/world_fixture.h"
#include "world/builtin_variables.h"
#include "world/object_type.h"

using GameTestBuiltins = std::vector<std::pair<const char*, BuiltinHandler>>;

// The view camera as the game's camera built-ins show it: 320 by 180 at (x, y); camera_set_view_pos moves
// it only when `moves`.
struct GameTestCamera {
    static inline double x = 0, y = 0;
    static inline bool moves = false;
};
// The camera built-ins as fakes of GameTestCamera, put back at the origin.
inline GameTestBuiltins GameTest_CameraBuiltins(bool moves) {
    GameTestCamera::x = GameTestCamera::y = 0;
    GameTestCamera::moves = moves;
    return {
        {"camera_get_view_width", [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&r, 320); }},
        {"camera_get_view_height", [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&r, 180); }},
        {"camera_get_view_x",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&r, GameTestCamera::x); }},
        {"camera_get_view_y",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&r, GameTestCamera::y); }},
        {"camera_set_view_pos",
         [](RValue&, CInstance*, CInstance*, int argc, RValue* args) {
             if (GameTestCamera::moves && argc == 3) {
                 GameTestCamera::x = Game_Real(args[1]);
                 GameTestCamera::y = Game_Real(args[2]);
             }
         }},
    };
}

// The names and the code alone, for a test that makes sprites of its own before reading the objects.
inline void GameTest_LoadCode(std::vector<uint8_t>* file, GameTestBuiltins builtins) {
    App_Install();
    InitTKLFunctions();
    Runner_InitRuntime();  // the start-up registers the built-in variables and the camera built-ins
    std::string error;
    ASSERT_TRUE(gameasset::BuildGameAsset(QD_SOURCE_DIR "/src/game/assets", file, &error)) << error;
    GeneralHeader_SetBytecodeVersion((*file)[16 + asset::gen8::kBytecodeVersion]);
    GeneralHeader_SetNewerMode(true);
    CompiledLink_Load(Game_FillLinkRecord);
    // What the load does for the names: built-in variables by their index, built-ins by registry index.
    for (int i = gamevar::kGameVariableCount; i <= gamevar::xstart; ++i) {
        GameVar_SetId(i, BuiltinVariable_Find(GameVar_Name(i)));
        ASSERT_GE(GameVar_Id(i), 0) << GameVar_Name(i);
    }
    inputtest::ResetInput();
    for (const auto& [name, handler] : builtins) {
        int32_t index = -1;
        if (Function_Find(name, &index)) Function_Replace(name, handler);
        else Function_Add(name, handler, -1, 0);
    }
    for (int i = 0; i < gamefn::kCount; ++i) {
        int32_t index = -1;
        ASSERT_TRUE(Function_Find(GameFn_Name(i), &index)) << GameFn_Name(i);
        GameFn_SetIndex(i, index);
    }
    Variable_SetGlobalObject(QDObjectBase_Alloc(uint32_t(gamevar::kGameVariableCount), VALUE_UNSET, true));
}

inline void GameTest_Load(std::vector<uint8_t>* file, GameTestBuiltins builtins) {
    ASSERT_NO_FATAL_FAILURE(GameTest_LoadCode(file, builtins));
    ASSERT_TRUE(WorldFixture::ReadChunk(*file, "SPRT", Sprite_Load));
    ASSERT_TRUE(WorldFixture::ReadChunk(*file, "OBJT", Object_Load));
}

inline void GameTest_Unload() {
    Program_ResetState();
}
