; show_debug_message("ball " + string(round(x)) + " " + string(round(y)) + " hit " + string(global.ballhit))
.builtin x
.builtin y
push.s "ball "
conv.s.v
push.v $x$
call.i round argc=1
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $y$
call.i round argc=1
call.i string argc=1
add.v.v
push.s " hit "
conv.s.v
add.v.v
push.v $ballhit$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
