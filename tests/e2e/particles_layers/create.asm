; global.a = part_system_create_layer("fx", false)
push.i 0
conv.i.v
push.s "fx"
conv.s.v
call.i part_system_create_layer argc=2
pop.v.v $a$ scope=global
push.s "on layer "
conv.s.v
push.v $a$ scope=global
call.i part_system_get_layer argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; part_system_create_layer("nope")
push.s "missing layer "
conv.s.v
push.s "nope"
conv.s.v
call.i part_system_create_layer argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; global.b = part_system_create(); part_system_layer(b, "fx")
call.i part_system_create argc=0
pop.v.v $b$ scope=global
push.s "moved "
conv.s.v
push.s "fx"
conv.s.v
push.v $b$ scope=global
call.i part_system_layer argc=2
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $b$ scope=global
call.i part_system_get_layer argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; array_length_1d(layer_get_all_elements("fx"))
push.s "fx elements "
conv.s.v
push.s "fx"
conv.s.v
call.i layer_get_all_elements argc=1
call.i array_length_1d argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; alarm[0] = 2
.builtin alarm
push.i 2
conv.i.v
push.i 0
pop.v.v $alarm$ index
