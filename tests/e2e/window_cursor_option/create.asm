; show_debug_message(window_get_cursor())
call.i window_get_cursor argc=0
call.i show_debug_message argc=1
popz.v
