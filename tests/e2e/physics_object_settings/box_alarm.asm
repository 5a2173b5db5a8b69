; show_debug_message("box " + string(round(y)) + " hit " + string(global.hit)); game_end()
.builtin y
push.s "box "
conv.s.v
push.v $y$
call.i round argc=1
call.i string argc=1
add.v.v
push.s " hit "
conv.s.v
add.v.v
push.v $hit$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
