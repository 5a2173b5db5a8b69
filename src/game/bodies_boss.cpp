// The boss head, hands and shock waves: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(oBossHead, Create_0) { GameFrame frame(kEntry_oBossHead_Create_0); }
GAME_EVENT(oBossHead, Step_0) { GameFrame frame(kEntry_oBossHead_Step_0); }
GAME_EVENT(oBossHead, Draw_0) { GameFrame frame(kEntry_oBossHead_Draw_0); }
GAME_EVENT(oBossHead, PreCreate_0) { GameFrame frame(kEntry_oBossHead_PreCreate_0); }
GAME_EVENT(oBossHand, Create_0) { GameFrame frame(kEntry_oBossHand_Create_0); }
GAME_EVENT(oBossHand, Step_0) { GameFrame frame(kEntry_oBossHand_Step_0); }
GAME_EVENT(oBossHand, Other_7) { GameFrame frame(kEntry_oBossHand_Other_7); }
GAME_EVENT(oBossHand, Draw_0) { GameFrame frame(kEntry_oBossHand_Draw_0); }
GAME_EVENT(oBossHand, PreCreate_0) { GameFrame frame(kEntry_oBossHand_PreCreate_0); }
GAME_EVENT(oBossShockwave, Create_0) { GameFrame frame(kEntry_oBossShockwave_Create_0); }
GAME_EVENT(oBossShockwave, Step_0) { GameFrame frame(kEntry_oBossShockwave_Step_0); }
GAME_EVENT(oBossShockwave, PreCreate_0) { GameFrame frame(kEntry_oBossShockwave_PreCreate_0); }
