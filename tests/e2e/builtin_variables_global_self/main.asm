.builtin x
push.s "before"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.v $x$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
