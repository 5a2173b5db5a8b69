// Moving platforms and the elevator: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(oPlatformParent, Create_0) { GameFrame frame(kEntry_oPlatformParent_Create_0); }
GAME_EVENT(oPlatformParent, Step_0) { GameFrame frame(kEntry_oPlatformParent_Step_0); }
GAME_EVENT(oPlatformParent, Draw_0) { GameFrame frame(kEntry_oPlatformParent_Draw_0); }
GAME_EVENT(oPlatformParent, CleanUp_0) { GameFrame frame(kEntry_oPlatformParent_CleanUp_0); }
GAME_EVENT(oPlatformParent, PreCreate_0) { GameFrame frame(kEntry_oPlatformParent_PreCreate_0); }
GAME_EVENT(oElevator, Create_0) { GameFrame frame(kEntry_oElevator_Create_0); }
GAME_EVENT(oElevator, PreCreate_0) { GameFrame frame(kEntry_oElevator_PreCreate_0); }
