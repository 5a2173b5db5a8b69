#include "game/game_names.h"

namespace {
// The records the runner writes into; their initial ids are the game's own (slot for game variables, -1
// for the names the runner looks up).
VariableNameRecord g_VariableRecords[gamevar::kCount];
FunctionNameRecord g_FunctionRecords_[gamefn::kCount];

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

VariableNameRecord* g_GameVariableNames[gamevar::kCount + 1];
FunctionNameRecord* g_GameFunctionNames[gamefn::kCount + 1];

void GameNames_Reset() {
    for (int i = 0; i < gamevar::kCount; ++i) g_GameVariableNames[i] = &g_VariableRecords[i];
    g_GameVariableNames[gamevar::kCount] = nullptr;
    for (int i = 0; i < gamefn::kCount; ++i) g_GameFunctionNames[i] = &g_FunctionRecords_[i];
    g_GameFunctionNames[gamefn::kCount] = nullptr;
    for (int i = 0; i < gamevar::kCount; ++i)
        g_VariableRecords[i] = {kVariableNames[i], i < gamevar::kGameVariableCount ? i : -1};
    for (int i = 0; i < gamefn::kCount; ++i) g_FunctionRecords_[i] = {kFunctionNames[i], -1};
}
