.builtin x
push.s "stopped create "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
