; global.hit = 0; global.ballhit = 0; room_instance_add(0, 160, 200, oFloor); room_instance_add(0, 160, 100, oBox);
; room_instance_add(0, 220, 100, oBall)
push.i 0
pop.v.i $hit$ scope=global
push.i 0
pop.v.i $ballhit$ scope=global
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
push.i 2
conv.i.v
push.i 100
conv.i.v
push.i 220
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
