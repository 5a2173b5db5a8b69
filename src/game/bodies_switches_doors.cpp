// Triggers, switches and doors: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(oTriggerParent, Create_0) { GameFrame frame(kEntry_oTriggerParent_Create_0); }
GAME_EVENT(oTriggerParent, Step_0) { GameFrame frame(kEntry_oTriggerParent_Step_0); }
GAME_EVENT(oTriggerParent, Draw_0) { GameFrame frame(kEntry_oTriggerParent_Draw_0); }
GAME_EVENT(oTriggerParent, PreCreate_0) { GameFrame frame(kEntry_oTriggerParent_PreCreate_0); }
GAME_EVENT(oSwitch, PreCreate_0) { GameFrame frame(kEntry_oSwitch_PreCreate_0); }
GAME_EVENT(oDoor, Create_0) { GameFrame frame(kEntry_oDoor_Create_0); }
GAME_EVENT(oDoor, Step_0) { GameFrame frame(kEntry_oDoor_Step_0); }
GAME_EVENT(oDoor, Draw_0) { GameFrame frame(kEntry_oDoor_Draw_0); }
GAME_EVENT(oDoor, PreCreate_0) { GameFrame frame(kEntry_oDoor_PreCreate_0); }
