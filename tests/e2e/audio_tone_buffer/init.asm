; room_instance_add(0, 0, 0, object 0): the room's one instance, whose events run the case
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
