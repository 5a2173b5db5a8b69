// The control object: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(Ctrl, Create_0) { GameFrame frame(kEntry_Ctrl_Create_0); }
GAME_EVENT(Ctrl, Step_1) { GameFrame frame(kEntry_Ctrl_Step_1); }
GAME_EVENT(Ctrl, Step_0) { GameFrame frame(kEntry_Ctrl_Step_0); }
GAME_EVENT(Ctrl, Step_2) { GameFrame frame(kEntry_Ctrl_Step_2); }
GAME_EVENT(Ctrl, Draw_73) { GameFrame frame(kEntry_Ctrl_Draw_73); }
GAME_EVENT(Ctrl, Draw_64) { GameFrame frame(kEntry_Ctrl_Draw_64); }
GAME_EVENT(Ctrl, PreCreate_0) { GameFrame frame(kEntry_Ctrl_PreCreate_0); }
