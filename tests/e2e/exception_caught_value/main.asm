call.i scr_kept argc=0
popz.v
push.g.v $kept$ scope=global
call.i show_debug_message argc=1
popz.v
call.i scr_finally argc=0
call.i show_debug_message argc=1
popz.v
call.i scr_after argc=0
call.i show_debug_message argc=1
popz.v
push.g.v $kept$ scope=global
call.i show_debug_message argc=1
popz.v
