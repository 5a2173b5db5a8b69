; show("count " + string(init_count())); game_end()
push.s "count "
conv.s.v
call.i init_count argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
