; prints x and y, then game_end()
.builtin x
.builtin y
push.v $x$
call.i show_debug_message argc=1
popz.v
push.v $y$
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
