; Alarm 0 of oCtl: destroy itself and end the game
call.i action_kill_object argc=0
popz.v
call.i action_end_game argc=0
popz.v
