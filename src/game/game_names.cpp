/*
 * Keeps the name records the game shares with the runner, in one global behind all the functions
 * here. GameNames_Reset points the lists at the records and sets names and starting ids;
 * GameNames_FillLink hands over the lists themselves, so an id written through them shows in the
 * accessors. Reset must run before any accessor, since the lists start out null.
 */
#include "game/game_names.h"
#include "core/compiled_link.h"
#include "core/fresh_state.h"

namespace {

const char* const kVariableNames[gamevar::kCount] = {
#define GAME_X(n) #n,
    GAME_VARIABLES(GAME_X) GAME_OTHER_NAMES(GAME_X)
#undef GAME_X
};
// The wrapped form stores NewTKLArray as "@@NewTKLArray@@", while its gamefn index keeps the plain
// name.
const char* const kFunctionNames[gamefn::kCount] = {
#define GAME_X(id) #id,
#define GAME_X_WRAPPED(id) "@@" #id "@@",
    GAME_FUNCTIONS(GAME_X, GAME_X_WRAPPED)
#undef GAME_X_WRAPPED
#undef GAME_X
};

// The records the runner resolves and the null-ended lists of them handed over at the link.
struct GameNameTables {
    VariableNameRecord variableRecords[gamevar::kCount];
    FunctionNameRecord functionRecords[gamefn::kCount];
    // One slot longer than the records, for the closing null.
    VariableNameRecord* variableNames[gamevar::kCount + 1];
    FunctionNameRecord* functionNames[gamefn::kCount + 1];
};
GameNameTables g_GameNames;
}  // namespace

// The position is not checked and must be below gamevar::kCount, where the closing null sits.
int32_t GameVar_Id(int position) { return g_GameNames.variableNames[position]->id; }
int32_t GameFn_Index(int position) { return g_GameNames.functionNames[position]->index; }
const char* GameVar_Name(int position) { return g_GameNames.variableNames[position]->name; }
const char* GameFn_Name(int position) { return g_GameNames.functionNames[position]->name; }
void GameVar_SetId(int position, int32_t id) { g_GameNames.variableNames[position]->id = id; }
void GameFn_SetIndex(int position, int32_t index) { g_GameNames.functionNames[position]->index = index; }
void GameNames_FillLink(CompiledLinkRecord* record) {
    record->variableNames = g_GameNames.variableNames;
    record->functionNames = g_GameNames.functionNames;
}

void GameNames_Clear() { State_MakeFresh(&g_GameNames); }

void GameNames_Reset() {
    for (int i = 0; i < gamevar::kCount; ++i) g_GameNames.variableNames[i] = &g_GameNames.variableRecords[i];
    g_GameNames.variableNames[gamevar::kCount] = nullptr;
    for (int i = 0; i < gamefn::kCount; ++i) g_GameNames.functionNames[i] = &g_GameNames.functionRecords[i];
    g_GameNames.functionNames[gamefn::kCount] = nullptr;
    // For example, vspd at position 86 starts with id 86, and depth at 87 with -1.
    for (int i = 0; i < gamevar::kCount; ++i)
        g_GameNames.variableRecords[i] = {kVariableNames[i], i < gamevar::kGameVariableCount ? i : -1};
    for (int i = 0; i < gamefn::kCount; ++i) g_GameNames.functionRecords[i] = {kFunctionNames[i], -1};
}
