; room_instance_add(0, 10, 10, oSaver); global.step = 0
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
pop.v.v $step$ scope=global
