; Create of oChild: made by a relative action, it runs with the flag 0
.builtin x
.builtin y
.builtin argument_relative
push.s "child relative "
conv.s.v
push.v $argument_relative$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "child x "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "child y "
conv.s.v
push.v $y$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
