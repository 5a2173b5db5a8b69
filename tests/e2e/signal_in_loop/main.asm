push.s "looping"
conv.s.v
call.i show_debug_message argc=1
popz.v
forever:
b forever
