push.s "room change"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
call.i room_goto argc=1
popz.v
