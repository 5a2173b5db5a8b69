; show_debug_message("B step " + string(x) + " relative " + string(argument_relative)), then a bad move
.builtin x
.builtin argument_relative
push.s "B step "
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
call.i show_debug_message argc=1
popz.v
push.i 4
conv.i.v
push.s "bad"
conv.s.v
call.i action_move argc=2
popz.v
