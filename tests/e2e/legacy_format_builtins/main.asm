; show_debug_message("background_add_alpha " + string(background_add_alpha("missing.png", 0)))
push.s "background_add_alpha "
conv.s.v
push.i 0
conv.i.v
push.s "missing.png"
conv.s.v
call.i background_add_alpha argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
