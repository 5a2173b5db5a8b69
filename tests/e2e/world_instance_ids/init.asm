; two makers from the initialisation: room_instance_add(0, 10, 10, oMaker) twice
push.i 0
conv.i.v
push.i 10
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 0
conv.i.v
push.i 20
conv.i.v
push.i 20
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
