; show_debug_message("step " + string(global.steps) + " " + string(x) + " " + string(other.x))
.builtin x
push.s "step "
conv.s.v
push.v $steps$ scope=global
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $x$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $x$ scope=other
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
