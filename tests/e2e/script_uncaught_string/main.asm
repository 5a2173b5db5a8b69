push.s "thrown text"
conv.s.v
call.i @@throw@@ argc=1
popz.v
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
