; a string value in a local and strings of both kinds on the stack when the call below throws
push.s "middle's local"
conv.s.v
pop.v.v $kept$ scope=local
push.s "middle runs"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.s "typed in middle"
push.i 3
push.s "value in middle"
conv.s.v
push.s "argument"
conv.s.v
call.i scr_inner argc=1
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
ret.v
