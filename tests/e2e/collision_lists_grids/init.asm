; room_instance_add(0, 10, 0, oBox); room_instance_add(0, 40, 0, oBox); room_instance_add(0, 0, 100, oCtl)
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 40
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 1
conv.i.v
push.i 100
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
