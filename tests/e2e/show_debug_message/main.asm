push.d 1.5
conv.d.v
call.i show_debug_message argc=1
popz.v
push.i 42
conv.i.v
call.i show_debug_message argc=1
popz.v
push.d -0.25
conv.d.v
call.i show_debug_message argc=1
popz.v
push.l 1234567890123
conv.l.v
call.i show_debug_message argc=1
popz.v
push.b true
conv.b.v
call.i show_debug_message argc=1
popz.v
push.s "two words"
conv.s.v
call.i show_debug_message argc=1
popz.v
