; three oItem (x 10, 20, 30), two oPair (x 40, 50) and the controller oCtl (x 5) in room 0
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
push.i 40
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 50
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 2
conv.i.v
push.i 0
conv.i.v
push.i 5
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
; global.steps = 0
push.d 0
conv.d.v
pop.v.v $steps$ scope=global
