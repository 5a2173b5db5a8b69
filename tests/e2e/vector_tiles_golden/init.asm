; room_instance_add(rMain, 8, 8, oVec), then oShapes at (0, 0)
push.d 0
conv.d.v
push.d 8
conv.d.v
push.d 8
conv.d.v
push.d 0
conv.d.v
call.i room_instance_add argc=4
popz.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i room_instance_add argc=4
popz.v
