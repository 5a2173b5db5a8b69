push.s "alarm"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
