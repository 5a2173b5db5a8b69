// The projectile parent, the companion's and the player's projectiles: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(oParProjectile, Create_0) { GameFrame frame(kEntry_oParProjectile_Create_0); }
GAME_EVENT(oParProjectile, Step_0) { GameFrame frame(kEntry_oParProjectile_Step_0); }
GAME_EVENT(oParProjectile, PreCreate_0) { GameFrame frame(kEntry_oParProjectile_PreCreate_0); }
GAME_EVENT(oCompProjectile, Step_0) { GameFrame frame(kEntry_oCompProjectile_Step_0); }
GAME_EVENT(oCompProjectile, PreCreate_0) { GameFrame frame(kEntry_oCompProjectile_PreCreate_0); }
GAME_EVENT(oPlayerProjectile, Create_0) { GameFrame frame(kEntry_oPlayerProjectile_Create_0); }
GAME_EVENT(oPlayerProjectile, Step_0) { GameFrame frame(kEntry_oPlayerProjectile_Step_0); }
GAME_EVENT(oPlayerProjectile, Other_7) { GameFrame frame(kEntry_oPlayerProjectile_Other_7); }
GAME_EVENT(oPlayerProjectile, Draw_0) { GameFrame frame(kEntry_oPlayerProjectile_Draw_0); }
GAME_EVENT(oPlayerProjectile, PreCreate_0) { GameFrame frame(kEntry_oPlayerProjectile_PreCreate_0); }
