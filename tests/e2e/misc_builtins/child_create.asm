push.s "child create"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i event_inherited argc=0
popz.v
push.i 15
conv.i.v
call.i event_user argc=1
popz.v
; alarm_set(0, 2.7); show(alarm_get(0))
push.d 2.7
conv.d.v
push.i 0
conv.i.v
call.i alarm_set argc=2
popz.v
push.i 0
conv.i.v
call.i alarm_get argc=1
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
