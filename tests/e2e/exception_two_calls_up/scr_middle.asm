push.s "middle runs"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i scr_inner argc=0
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
ret.v
