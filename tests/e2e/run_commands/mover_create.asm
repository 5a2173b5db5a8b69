; move_towards_point(100, 10, 2); show_debug_message("mover hspeed " + string(hspeed) + " vspeed " + string(vspeed))
push.i 2
conv.i.v
push.i 10
conv.i.v
push.i 100
conv.i.v
call.i move_towards_point argc=3
popz.v
.builtin hspeed
.builtin vspeed
push.s "mover hspeed "
conv.s.v
push.v $hspeed$
call.i string argc=1
add.v.v
push.s " vspeed "
conv.s.v
add.v.v
push.v $vspeed$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
