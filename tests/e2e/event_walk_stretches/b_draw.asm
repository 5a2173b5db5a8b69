; show_debug_message("B draw " + string(x))
.builtin x
push.s "B draw "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
