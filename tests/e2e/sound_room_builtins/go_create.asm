; room_goto(1)
push.d 1
conv.d.v
call.i room_goto argc=1
popz.v
