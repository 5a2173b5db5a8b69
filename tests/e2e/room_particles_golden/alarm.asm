.builtin id
push.s "done "
conv.s.v
push.v $id$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
