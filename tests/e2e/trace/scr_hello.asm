push.s "hello"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
ret.v
