#include "game/game_names.h"
#include "core/fresh_state.h"

namespace {

const char* const kVariableNames[gamevar::kCount] = {
#define GAME_X(n) #n,
    GAME_VARIABLES(GAME_X) GAME_OTHER_NAMES(GAME_X)
#undef GAME_X
};
const char* const kFunctionNames[gamefn::kCount] = {
#define GAME_X(id, name) name,
    GAME_FUNCTIONS(GAME_X)
#undef GAME_X
};

}  // namespace

GameNameTables g_GameNames;

void GameNames_Clear() { State_MakeFresh(&g_GameNames); }

void GameNames_Reset() {
    for (int i = 0; i < gamevar::kCount; ++i) g_GameNames.variableNames[i] = &g_GameNames.variableRecords[i];
    g_GameNames.variableNames[gamevar::kCount] = nullptr;
    for (int i = 0; i < gamefn::kCount; ++i) g_GameNames.functionNames[i] = &g_GameNames.functionRecords[i];
    g_GameNames.functionNames[gamefn::kCount] = nullptr;
    for (int i = 0; i < gamevar::kCount; ++i)
        g_GameNames.variableRecords[i] = {kVariableNames[i], i < gamevar::kGameVariableCount ? i : -1};
    for (int i = 0; i < gamefn::kCount; ++i) g_GameNames.functionRecords[i] = {kFunctionNames[i], -1};
}
