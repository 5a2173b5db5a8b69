// Room and game flow built-ins: they ask for a room change, the end or restart of the game, a save or a
// load, and never carry it out themselves (the frame loop acts on the room-change code).
#include "core/value.h"
#include "core/run_state.h"
#include "core/value_convert.h"
#include "core/run_state.h"
#include "core/timing.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/game_save.h"
#include "world/room.h"

void Direct_GameEnd() { Run_RequestRoomChange(ROOM_CHANGE_END_GAME); }
void Direct_GameRestart() {
    Run_RequestRoomChange(ROOM_CHANGE_RESTART);
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CRoom* room = Room_Get(QDGetInt32(args, 0, argc));
    const float x = float(QDGetReal(args, 1, argc)), y = float(QDGetReal(args, 2, argc));
    const int32_t object = QDGetInt32(args, 3, argc);
    RValue_SetReal(&result, room ? room->AddInstanceDefinition(x, y, object) : -1);
}

void F_RoomGoto(RValue&, CInstance*, CInstance*, int argc, RValue* args) { Command_RoomGoto(QDGetInt32(args, 0, argc)); }
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RoomGotoPrevious(); }
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RoomGotoNext(); }
void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RoomRestart(); }

void F_RoomNext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t room = QDGetInt32(args, 0, argc);
    RValue_SetReal(&result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t room = QDGetInt32(args, 0, argc);
    RValue_SetReal(&result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int, RValue*) { Direct_GameEnd(); }
void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) { Direct_GameRestart(); }
void F_TransitionDefine(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, -1); }
void F_TransitionExists(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, -1); }

void F_Sleep(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The product is formed in 32 bits; the sleep itself stops at 3 seconds.
    const int32_t ms = QDGetInt32(args, 0, argc);
    Timing_SleepFor(int64_t(int32_t(uint32_t(ms) * 1000u)));
}
