call.i draw_get_colour argc=0
call.i show_debug_message argc=1
popz.v
