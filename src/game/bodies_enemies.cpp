// The enemy parent, the grunt, the drone and its projectile: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_EVENT(oEnemyParent, Create_0) { GameFrame frame(kEntry_oEnemyParent_Create_0); }
GAME_EVENT(oEnemyParent, Step_0) { GameFrame frame(kEntry_oEnemyParent_Step_0); }
GAME_EVENT(oEnemyParent, Other_40) { GameFrame frame(kEntry_oEnemyParent_Other_40); }
GAME_EVENT(oEnemyParent, Other_50) { GameFrame frame(kEntry_oEnemyParent_Other_50); }
GAME_EVENT(oEnemyParent, PreCreate_0) { GameFrame frame(kEntry_oEnemyParent_PreCreate_0); }
GAME_EVENT(oEnemyGrunt, Create_0) { GameFrame frame(kEntry_oEnemyGrunt_Create_0); }
GAME_EVENT(oEnemyGrunt, PreCreate_0) { GameFrame frame(kEntry_oEnemyGrunt_PreCreate_0); }
GAME_EVENT(oEnemyDrone, Create_0) { GameFrame frame(kEntry_oEnemyDrone_Create_0); }
GAME_EVENT(oEnemyDrone, Step_0) { GameFrame frame(kEntry_oEnemyDrone_Step_0); }
GAME_EVENT(oEnemyDrone, Draw_0) { GameFrame frame(kEntry_oEnemyDrone_Draw_0); }
GAME_EVENT(oEnemyDrone, CleanUp_0) { GameFrame frame(kEntry_oEnemyDrone_CleanUp_0); }
GAME_EVENT(oEnemyDrone, PreCreate_0) { GameFrame frame(kEntry_oEnemyDrone_PreCreate_0); }
GAME_EVENT(oEnemyDroneProj, Step_0) { GameFrame frame(kEntry_oEnemyDroneProj_Step_0); }
GAME_EVENT(oEnemyDroneProj, PreCreate_0) { GameFrame frame(kEntry_oEnemyDroneProj_PreCreate_0); }
