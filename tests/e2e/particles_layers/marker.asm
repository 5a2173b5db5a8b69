push.s "room 1: "
conv.s.v
push.v $a$ scope=global
call.i part_system_exists argc=1
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $b$ scope=global
call.i part_system_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
