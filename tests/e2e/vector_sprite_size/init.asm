; room_instance_add(rMain, 0, 0, oVec)
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i room_instance_add argc=4
popz.v
