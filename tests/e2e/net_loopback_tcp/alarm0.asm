.builtin alarm
; network_destroy(global.client); show("client destroyed"); alarm[1] = 3
push.v $client$ scope=global
call.i network_destroy argc=1
popz.v
push.s "client destroyed"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.i 3
conv.i.v
push.i 1
pop.v.v $alarm$ index
