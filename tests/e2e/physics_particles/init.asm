; room_instance_add(0, 160, 200, oFloor); room_instance_add(0, 160, 100, oWater)
push.i 0
conv.i.v
push.i 200
conv.i.v
push.i 160
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 1
conv.i.v
push.i 100
conv.i.v
push.i 160
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
