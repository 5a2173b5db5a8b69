push.s "before"
conv.s.v
call.i show_debug_message argc=1
popz.v
; buffer_create(0, buffer_fixed, 1)
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i buffer_create argc=3
popz.v
push.s "after"
conv.s.v
call.i show_debug_message argc=1
popz.v
