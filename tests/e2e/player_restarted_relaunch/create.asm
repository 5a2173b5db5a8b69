; "restarted " + string(qdg_player_restarted())
push.s "restarted "
conv.s.v
call.i qdg_player_restarted argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; if (qdg_player_restarted() == 0) qdg_player_run("game.win", "launched", 0, 0) else game_end()
call.i qdg_player_restarted argc=0
push.d 0
conv.d.v
set.v.v eq
bf ending
push.d 0
conv.d.v
push.d 0
conv.d.v
push.s "launched"
conv.s.v
push.s "game.win"
conv.s.v
call.i qdg_player_run argc=4
popz.v
exit.i
ending: call.i game_end argc=0
popz.v
