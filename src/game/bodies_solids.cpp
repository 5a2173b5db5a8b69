// Solid objects: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(oWall, PreCreate_0) { GameFrame frame(kEntry_oWall_PreCreate_0); }
GAME_EVENT(oWallSlippery, PreCreate_0) { GameFrame frame(kEntry_oWallSlippery_PreCreate_0); }
GAME_EVENT(oWallSlope, PreCreate_0) { GameFrame frame(kEntry_oWallSlope_PreCreate_0); }
GAME_EVENT(oBridge, PreCreate_0) { GameFrame frame(kEntry_oBridge_PreCreate_0); }
GAME_EVENT(oNodeGenerator, PreCreate_0) { GameFrame frame(kEntry_oNodeGenerator_PreCreate_0); }
