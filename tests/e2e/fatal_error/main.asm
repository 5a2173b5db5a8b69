push.s "before"
conv.s.v
call.i show_debug_message argc=1
popz.v
; read an instance variable never set
push.v $never_set$
popz.v
push.s "after"
conv.s.v
call.i show_debug_message argc=1
popz.v
