push.s "one"
conv.s.v
call.i show_debug_message argc=63
popz.v
push.s "after"
conv.s.v
call.i show_debug_message argc=1
popz.v
