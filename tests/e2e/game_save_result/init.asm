; room_instance_add(0, 4, 0, oSaver); global.step = 0
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 4
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 0
conv.i.v
pop.v.v $step$ scope=global
