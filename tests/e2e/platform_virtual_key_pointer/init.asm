push.d 65
conv.d.v
push.d 50
conv.d.v
push.d 50
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i virtual_key_add argc=5
pop.v.v $key$ scope=global
push.s "handle "
conv.s.v
push.v $key$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.v $key$ scope=global
call.i virtual_key_show argc=1
popz.v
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
