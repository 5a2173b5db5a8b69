// The character parent and the player: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(oCharacter, PreCreate_0) { GameFrame frame(kEntry_oCharacter_PreCreate_0); }
GAME_EVENT(oPlayer, Create_0) { GameFrame frame(kEntry_oPlayer_Create_0); }
GAME_EVENT(oPlayer, Step_1) { GameFrame frame(kEntry_oPlayer_Step_1); }
GAME_EVENT(oPlayer, Step_0) { GameFrame frame(kEntry_oPlayer_Step_0); }
GAME_EVENT(oPlayer, Step_2) { GameFrame frame(kEntry_oPlayer_Step_2); }
GAME_EVENT(oPlayer, Draw_0) { GameFrame frame(kEntry_oPlayer_Draw_0); }
GAME_EVENT(oPlayer, PreCreate_0) { GameFrame frame(kEntry_oPlayer_PreCreate_0); }
