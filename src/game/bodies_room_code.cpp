// Instance creation codes of the rooms: they wire each switch to its device by the device's fixed
// instance id (the device may be created after the switch; the switch looks it up every step) and give
// each elevator its two points, its own position first.
#include "game/game_code.h"

namespace {
void SetDevice(CInstance* self, double device) { Game_SetNumber(Game_SelfVar(self, gamevar::device), device); }

// ds_list_add(path, [x, y]) for the elevator's own position and then for the position moved by (dx, dy).
void AddPoints(CInstance* self, CInstance* other, int entry, double dx, double dy) {
    RValue& s = Game_Scratch(entry);
    RValue x, y;
    Game_GetBuiltin(self, gamevar::x, &x);
    Game_GetBuiltin(self, gamevar::y, &y);
    for (int i = 0; i < 2; ++i) {
        RValue px(Game_Real(x) + dx * i), py(Game_Real(y) + dy * i), point, path = *Game_SelfVar(self, gamevar::path);
        Game_NewArray(self, other, point, {&px, &py});
        Game_Call(self, other, s, gamefn::ds_list_add, {&path, &point});
        RValue_ReleaseToUndefined(&s);
    }
}
}  // namespace

GAME_ROOM_CODE(room0, 0) {
    GameFrame frame(kEntry_RoomCC_room0_0);
    SetDevice(self, 100001);
}

GAME_ROOM_CODE(room0, 1) {
    GameFrame frame(kEntry_RoomCC_room0_1);
    AddPoints(self, other, kEntry_RoomCC_room0_1, 0, 144);
}

GAME_ROOM_CODE(room0, 2) {
    GameFrame frame(kEntry_RoomCC_room0_2);
    AddPoints(self, other, kEntry_RoomCC_room0_2, 96, 0);
}

GAME_ROOM_CODE(room0, 3) {
    GameFrame frame(kEntry_RoomCC_room0_3);
    SetDevice(self, 100002);
}

GAME_ROOM_CODE(room0, 4) {
    GameFrame frame(kEntry_RoomCC_room0_4);
    SetDevice(self, 100012);
}

GAME_ROOM_CODE(room1, 0) {
    GameFrame frame(kEntry_RoomCC_room1_0);
    SetDevice(self, 100054);
}
