; show_debug_message(string(x) + " " + string(y))
.builtin x
.builtin y
push.v $x$
call.i string argc=1
push.s " "
conv.s.v
add.v.v
push.v $y$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
