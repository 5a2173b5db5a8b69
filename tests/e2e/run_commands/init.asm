; global.n = 0; room_instance_add(r, 0, 0, oCtl) for the rooms 0, 1 and 2
push.i 0
pop.v.i $n$ scope=global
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
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 1
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 2
conv.i.v
call.i room_instance_add argc=4
popz.v
