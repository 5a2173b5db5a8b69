push.s "before"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.d 5
conv.d.v
call.i @@new@@ argc=1
popz.v
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
