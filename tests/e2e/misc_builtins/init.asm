.builtin os_type
; variable_global_set("ammo", 3)
push.i 3
conv.i.v
push.s "ammo"
conv.s.v
call.i variable_global_set argc=2
popz.v
push.s "ammo"
conv.s.v
call.i variable_global_exists argc=1
call.i show_debug_message argc=1
popz.v
push.s "ammo"
conv.s.v
call.i variable_global_get argc=1
call.i show_debug_message argc=1
popz.v
push.s "x"
conv.s.v
call.i variable_global_exists argc=1
call.i show_debug_message argc=1
popz.v
push.s "score"
conv.s.v
call.i variable_global_exists argc=1
call.i show_debug_message argc=1
popz.v
; game_set_speed(50000, 1); game_get_speed(0)
push.i 1
conv.i.v
push.i 50000
conv.i.v
call.i game_set_speed argc=2
popz.v
push.i 0
conv.i.v
call.i game_get_speed argc=1
call.i show_debug_message argc=1
popz.v
push.v $os_type$
call.i show_debug_message argc=1
popz.v
; room_instance_add(0, 0, 0, oChild)
push.i 2
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
