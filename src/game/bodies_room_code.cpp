// Instance creation codes of the rooms: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_ROOM_CODE(room0, 0) { GameFrame frame(kEntry_RoomCC_room0_0); }
GAME_ROOM_CODE(room0, 1) { GameFrame frame(kEntry_RoomCC_room0_1); }
GAME_ROOM_CODE(room0, 2) { GameFrame frame(kEntry_RoomCC_room0_2); }
GAME_ROOM_CODE(room0, 3) { GameFrame frame(kEntry_RoomCC_room0_3); }
GAME_ROOM_CODE(room0, 4) { GameFrame frame(kEntry_RoomCC_room0_4); }
GAME_ROOM_CODE(room1, 0) { GameFrame frame(kEntry_RoomCC_room1_0); }
