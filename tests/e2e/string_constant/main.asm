; show_debug_message("Hello, world")
push.s "Hello, world"
conv.s.v
call.i show_debug_message argc=1
popz.v
