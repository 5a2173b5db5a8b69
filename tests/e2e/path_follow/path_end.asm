; show_debug_message(string(x) + " " + string(y))
.builtin x
.builtin y
push.s "end "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $y$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
