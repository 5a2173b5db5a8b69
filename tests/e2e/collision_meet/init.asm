; global.steps = 0; room_instance_add(0, 10, 10, oLeft); room_instance_add(0, 50, 10, oRight)
push.i 0
pop.v.i $steps$ scope=global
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
push.i 1
conv.i.v
push.i 10
conv.i.v
push.i 50
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
