; room_instance_add(0, 160, 50, oAnchor); room_instance_add(0, 224, 50, oBob)
push.i 0
conv.i.v
push.i 50
conv.i.v
push.i 160
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 1
conv.i.v
push.i 50
conv.i.v
push.i 224
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
