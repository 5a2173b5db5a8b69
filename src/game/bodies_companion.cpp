// The companion and its shield: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(oCompanion, Create_0) { GameFrame frame(kEntry_oCompanion_Create_0); }
GAME_EVENT(oCompanion, Step_0) { GameFrame frame(kEntry_oCompanion_Step_0); }
GAME_EVENT(oCompanion, Draw_0) { GameFrame frame(kEntry_oCompanion_Draw_0); }
GAME_EVENT(oCompanion, Draw_73) { GameFrame frame(kEntry_oCompanion_Draw_73); }
GAME_EVENT(oCompanion, PreCreate_0) { GameFrame frame(kEntry_oCompanion_PreCreate_0); }
GAME_EVENT(oCompShield, Create_0) { GameFrame frame(kEntry_oCompShield_Create_0); }
GAME_EVENT(oCompShield, Other_7) { GameFrame frame(kEntry_oCompShield_Other_7); }
GAME_EVENT(oCompShield, PreCreate_0) { GameFrame frame(kEntry_oCompShield_PreCreate_0); }
