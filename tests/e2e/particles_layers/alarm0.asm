push.i 1
conv.i.v
call.i room_goto argc=1
popz.v
