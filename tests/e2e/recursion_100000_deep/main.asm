push.d 100000
conv.d.v
call.i depth argc=1
call.i show_debug_message argc=1
popz.v
push.d 3
conv.d.v
call.i depth argc=1
call.i show_debug_message argc=1
popz.v
