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

QD_BUILTIN(F_RoomInstanceAdd) {
    CRoom* room = Room_Get(BuiltinArgs{args, argc}.Int());
    const float x = float(BuiltinArgs{args, argc}.At(1).Real()), y = float(BuiltinArgs{args, argc}.At(2).Real());
    const int32_t object = BuiltinArgs{args, argc}.At(3).Int();
    RValue_SetReal(&result, room ? room->AddInstanceDefinition(x, y, object) : -1);
}

QD_BUILTIN(F_RoomGoto) { Command_RoomGoto(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_RoomGotoPrevious) { Command_RoomGotoPrevious(); }
QD_BUILTIN(F_RoomGotoNext) { Command_RoomGotoNext(); }
QD_BUILTIN(F_RoomRestart) { Command_RoomRestart(); }

QD_BUILTIN(F_RoomNext) {
    const int32_t room = BuiltinArgs{args, argc}.Int();
    RValue_SetReal(&result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

QD_BUILTIN(F_RoomPrevious) {
    const int32_t room = BuiltinArgs{args, argc}.Int();
    RValue_SetReal(&result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

QD_BUILTIN(F_GameEnd) { Direct_GameEnd(); }
QD_BUILTIN(F_GameRestart) { Direct_GameRestart(); }
QD_BUILTIN(F_TransitionDefine) { RValue_SetReal(&result, -1); }
QD_BUILTIN(F_TransitionExists) { RValue_SetReal(&result, -1); }

QD_BUILTIN(F_Sleep) {
    // The product is formed in 32 bits; the sleep itself stops at 3 seconds.
    const int32_t ms = BuiltinArgs{args, argc}.Int();
    Timing_SleepFor(int64_t(int32_t(uint32_t(ms) * 1000u)));
}
