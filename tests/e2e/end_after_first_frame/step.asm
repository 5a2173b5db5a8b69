push.s "step"
conv.s.v
call.i show_debug_message argc=1
popz.v
