; room_instance_add(rMain, 10, 20, oCtl)
push.i 0
conv.i.v
push.i 20
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
