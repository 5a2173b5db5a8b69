; global.png = buffer_load("img.png")
push.s "img.png"
conv.s.v
call.i buffer_load argc=1
pop.v.v $png$ scope=global
; room_instance_add(0, 0, 0, oNet)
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
