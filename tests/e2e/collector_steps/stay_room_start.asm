push.v $label$
call.i show_debug_message argc=1
popz.v
