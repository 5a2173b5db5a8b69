// Pickups: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(oPickupParent, Step_0) { GameFrame frame(kEntry_oPickupParent_Step_0); }
GAME_EVENT(oPickupParent, PreCreate_0) { GameFrame frame(kEntry_oPickupParent_PreCreate_0); }
GAME_EVENT(oPeashooter, Step_0) { GameFrame frame(kEntry_oPeashooter_Step_0); }
GAME_EVENT(oPeashooter, PreCreate_0) { GameFrame frame(kEntry_oPeashooter_PreCreate_0); }
GAME_EVENT(oBouncerAmmo, Step_0) { GameFrame frame(kEntry_oBouncerAmmo_Step_0); }
GAME_EVENT(oBouncerAmmo, PreCreate_0) { GameFrame frame(kEntry_oBouncerAmmo_PreCreate_0); }
GAME_EVENT(oMissileAmmo, Step_0) { GameFrame frame(kEntry_oMissileAmmo_Step_0); }
GAME_EVENT(oMissileAmmo, PreCreate_0) { GameFrame frame(kEntry_oMissileAmmo_PreCreate_0); }
GAME_EVENT(oFlamerAmmo, Step_0) { GameFrame frame(kEntry_oFlamerAmmo_Step_0); }
GAME_EVENT(oFlamerAmmo, PreCreate_0) { GameFrame frame(kEntry_oFlamerAmmo_PreCreate_0); }
