call.i debug_get_callstack argc=0
call.i show_debug_message argc=1
popz.v
