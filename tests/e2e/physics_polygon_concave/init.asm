; room_instance_add(0, 100, 100, oShape)
push.i 0
conv.i.v
push.i 100
conv.i.v
push.i 100
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
