; show_debug_message("A step " + string(x) + " relative " + string(argument_relative) + " depth " + string(deep(5000)))
; then relative mode on for whatever comes next
.builtin x
.builtin argument_relative
push.s "A step "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
push.s " relative "
conv.s.v
add.v.v
push.v $argument_relative$
call.i string argc=1
add.v.v
push.s " depth "
conv.s.v
add.v.v
push.i 5000
conv.i.v
call.i deep argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
call.i action_set_relative argc=1
popz.v
