; room_instance_add(0, 10, 10, oKeeper); global.step = 0; global.hp = 7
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
push.i 7
conv.i.v
pop.v.v $hp$ scope=global
