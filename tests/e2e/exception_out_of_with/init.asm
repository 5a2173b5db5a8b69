; three oItem instances and the controller, oCtl, in room 0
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
push.i 20
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 30
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
